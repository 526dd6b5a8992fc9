#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Makes the workbook fixtures of the tests.

Workbooks written by a real spreadsheet program: the tables below as flat OpenDocument, which
LibreOffice (headless) saves as .xlsx and .ods, and as CSV for the comparison with text tables.
The generated files are committed, so that the tests need no LibreOffice; run this again after
changing a table:

    tests/data/workbooks/make_workbooks.py        # needs soffice (libreoffice-calc-nogui)

Parts that LibreOffice never writes (inline strings, phonetic runs, escapes, a formula saved
without its value, prefixed names) and the damaged and hostile archives are written by
make_archives.py, which needs only Python.
"""
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
from xml.sax.saxutils import escape, quoteattr

HERE = pathlib.Path(__file__).resolve().parent

NAMESPACES = {
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "style": "urn:oasis:names:tc:opendocument:xmlns:style:1.0",
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
    "table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
    "number": "urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0",
    "fo": "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0",
    "of": "urn:oasis:names:tc:opendocument:xmlns:of:1.2",
}

STYLES = """
<number:date-style style:name="N_DATE">
 <number:year number:style="long"/><number:text>-</number:text>
 <number:month number:style="long"/><number:text>-</number:text>
 <number:day number:style="long"/>
</number:date-style>
<number:date-style style:name="N_DATETIME">
 <number:year number:style="long"/><number:text>-</number:text>
 <number:month number:style="long"/><number:text>-</number:text>
 <number:day number:style="long"/><number:text> </number:text>
 <number:hours number:style="long"/><number:text>:</number:text>
 <number:minutes number:style="long"/>
</number:date-style>
<number:time-style style:name="N_TIME">
 <number:hours number:style="long"/><number:text>:</number:text>
 <number:minutes number:style="long"/>
</number:time-style>
<number:boolean-style style:name="N_BOOL"><number:boolean/></number:boolean-style>
<number:percentage-style style:name="N_PERCENT">
 <number:number number:decimal-places="0" number:min-integer-digits="1"/>
 <number:text>%</number:text>
</number:percentage-style>
<style:style style:name="ce_date" style:family="table-cell" style:data-style-name="N_DATE"/>
<style:style style:name="ce_datetime" style:family="table-cell" style:data-style-name="N_DATETIME"/>
<style:style style:name="ce_time" style:family="table-cell" style:data-style-name="N_TIME"/>
<style:style style:name="ce_bool" style:family="table-cell" style:data-style-name="N_BOOL"/>
<style:style style:name="ce_percent" style:family="table-cell" style:data-style-name="N_PERCENT"/>
<style:style style:name="T_bold" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>
"""


# Cells: a str is a text cell, an int or float a number; tuples for the rest.
def cell_xml(cell):
    if cell is None:
        return "<table:table-cell/>"
    if isinstance(cell, bool):
        return bool_cell(cell)
    if isinstance(cell, (int, float)):
        return (f'<table:table-cell office:value-type="float" office:value="{cell!r}">'
                f"<text:p>{cell!r}</text:p></table:table-cell>")
    if isinstance(cell, str):
        paragraphs = "".join(f"<text:p>{escape(line)}</text:p>" for line in cell.split("\n"))
        return f'<table:table-cell office:value-type="string">{paragraphs}</table:table-cell>'
    kind = cell[0]
    if kind == "date":
        return (f'<table:table-cell table:style-name="ce_date" office:value-type="date" '
                f'office:date-value="{cell[1]}"><text:p>{cell[1]}</text:p></table:table-cell>')
    if kind == "datetime":
        return (f'<table:table-cell table:style-name="ce_datetime" office:value-type="date" '
                f'office:date-value="{cell[1]}"><text:p>{cell[1]}</text:p></table:table-cell>')
    if kind == "time":
        return (f'<table:table-cell table:style-name="ce_time" office:value-type="time" '
                f'office:time-value="{cell[1]}"><text:p>{cell[1]}</text:p></table:table-cell>')
    if kind == "percent":
        return (f'<table:table-cell table:style-name="ce_percent" office:value-type="percentage" '
                f'office:value="{cell[1]!r}"><text:p>{cell[1] * 100:g}%</text:p></table:table-cell>')
    if kind == "formula":  # ("formula", "of:=1+2", cached value cell)
        inner = cell_xml(cell[2])
        return inner.replace("<table:table-cell", f"<table:table-cell table:formula={quoteattr(cell[1])}", 1)
    if kind == "error":  # ("error", "of:=1/0"[, shown text])
        shown = cell[2] if len(cell) > 2 else "#DIV/0!"
        return (f"<table:table-cell table:formula={quoteattr(cell[1])} office:value-type=\"float\" "
                f'office:value="0"><text:p>{shown}</text:p></table:table-cell>')
    if kind == "rich":  # ("rich", [(text, bold), ...])
        spans = "".join(f'<text:span text:style-name="T_bold">{escape(t)}</text:span>' if bold
                        else escape(t) for t, bold in cell[1])
        return f'<table:table-cell office:value-type="string"><text:p>{spans}</text:p></table:table-cell>'
    if kind == "merge":  # ("merge", columns, rows, content)
        inner = cell_xml(cell[3])
        return inner.replace("<table:table-cell",
                             f'<table:table-cell table:number-columns-spanned="{cell[1]}" '
                             f'table:number-rows-spanned="{cell[2]}"', 1)
    if kind == "covered":  # ("covered", hidden content or None)
        inner = cell_xml(cell[1])
        return inner.replace("table:table-cell", "table:covered-table-cell")
    raise ValueError(cell)


def bool_cell(value):
    word = "TRUE" if value else "FALSE"
    return (f'<table:table-cell table:style-name="ce_bool" office:value-type="boolean" '
            f'office:boolean-value="{str(value).lower()}"><text:p>{word}</text:p></table:table-cell>')


def flat_document(sheets, null_date=None):
    declarations = " ".join(f'xmlns:{p}="{u}"' for p, u in NAMESPACES.items())
    settings = ""
    if null_date:
        settings = (f'<table:calculation-settings><table:null-date table:date-value="{null_date}"/>'
                    "</table:calculation-settings>")
    tables = []
    for name, rows in sheets:
        body = []
        for row in rows:
            if row is None:
                body.append("<table:table-row><table:table-cell/></table:table-row>")
            else:
                body.append("<table:table-row>" + "".join(cell_xml(c) for c in row) + "</table:table-row>")
        tables.append(f"<table:table table:name={quoteattr(name)}>" + "".join(body) + "</table:table>")
    return (f'<?xml version="1.0" encoding="UTF-8"?>\n<office:document {declarations} '
            'office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">'
            f"<office:automatic-styles>{STYLES}</office:automatic-styles>"
            f"<office:body><office:spreadsheet>{settings}{''.join(tables)}"
            "</office:spreadsheet></office:body></office:document>\n")


# The co-author workbook: an edges sheet and a nodes sheet, names with commas, quotes and letters
# beyond ASCII, empty rows, a formula, rich text; only texts and integers in the columns that the
# comparison with LibreOffice's CSV export converts.
BOOK = [
    ("Edges", [
        ["author", "coauthor", "papers", "first", "note"],
        ["Ann Lee", "Bob Stone", 3, ("date", "2019-03-14"), "met at a workshop"],
        ["Zoë Öst", "Łukasz Żak", 1, ("datetime", "2019-03-14T08:30:00"), None],
        None,
        ["ann lee", "北京 Wang", 2, ("date", "2020-01-31"), "Beijing"],
        ["Bob Stone", "Smith, J.", ("formula", "of:=2+3", 5), None, 'the "Stones"'],
        None,
        None,
        ["Zoë Öst", "Ann Lee", 4, None, "two\nlines"],
        [("rich", [("Łukasz ", False), ("Żak", True)]), "Bob Stone", 1, None, None],
        ["Smith, J.", "Zoë Öst", 12, ("date", "1999-12-31"), None],
    ]),
    ("Nodes", [
        ["name", "department", "senior", "joined"],
        ["Ann Lee", "Physics", True, ("date", "2001-09-01")],
        ["Bob Stone", "Maths", False, ("date", "2010-02-15")],
        ["Zoë Öst", "Physics", True, None],
        ["Łukasz Żak", "Chemistry", False, None],
        ["北京 Wang", "Maths", False, None],
        ["Smith, J.", "Chemistry", True, None],
    ]),
]

# The cell rules, one case a row: what the cell holds, then the cell.
CELLS = [
    ("Cells", [
        ["case", "cell"],
        ["text", "Ann Lee"],
        ["integer", 57],
        ["decimal", 0.1],
        ["negative", -3.25],
        ["large", 123456789012],
        ["tiny", 1.5e-9],
        ["date", ("date", "2019-03-14")],
        ["datetime", ("datetime", "2019-03-14T08:30:00")],
        ["time", ("time", "PT08H30M00S")],
        ["true", True],
        ["false", False],
        ["percent", ("percent", 0.5)],
        ["sum", ("formula", "of:=40+17", 57)],
        ["joined", ("formula", 'of:="Ann"&" "&"Lee"', "Ann Lee")],
        ["error", ("error", "of:=1/0")],
        ["rich", ("rich", [("Zoë ", False), ("Öst", True)])],
        ["lines", "first\nsecond"],
        ["blank", None],
        None,
        ["merged", ("merge", 2, 2, "top left"), ("covered", "hidden")],
        ["below", ("covered", "hidden"), ("covered", "hidden too")],
        ["old date", ("date", "1900-03-01")],
        ["spaces", "  Ann  Lee "],
    ]),
    ("Second", [["only", "row"]]),
    # Rows and cells alike, which OpenDocument writes once with a count.
    ("Repeated", [["a", "b"], ["a", "b"], ["a", "b"], None, ["c", "c", "c"]]),
]

# Choosing sheets: a first sheet of one column; error values where names and weights are expected; times and date-times with seconds shown by
# formats without them.
SHEETS = [
    ("Names", [["name"], ["Ann Lee"], ["Bob Stone"]]),
    ("Edges", [
        ["source", "target", "weight", "when"],
        ["Ann Lee", "Bob Stone", 2, ("time", "PT13H30M00S")],
        ["Bob Stone", "Ann Lee", ("error", "of:=1/0"), ("datetime", "2019-03-14T08:30:15")],
        [("error", "of:=NA()", "#N/A"), "Ann Lee", 1, ("time", "PT00H05M07S")],
    ]),
]

DATES_1904 = [
    ("Dates", [
        ["case", "cell"],
        ["date", ("date", "2019-03-14")],
        ["datetime", ("datetime", "2019-03-14T08:30:00")],
        ["early", ("date", "1904-01-02")],
    ]),
]


def convert(soffice, source, target_dir, format_name):
    profile = tempfile.mkdtemp(prefix="tabulink-lo-")
    try:
        subprocess.run([soffice, f"-env:UserInstallation=file://{profile}", "--headless",
                        "--convert-to", format_name, "--outdir", str(target_dir), str(source)],
                       check=True, stdout=subprocess.DEVNULL, timeout=300)
    finally:
        shutil.rmtree(profile, ignore_errors=True)


def main():
    soffice = shutil.which("soffice") or shutil.which("libreoffice")
    if not soffice:
        sys.exit("make_workbooks.py: needs soffice (apt-get install libreoffice-calc-nogui)")
    with tempfile.TemporaryDirectory() as work:
        work = pathlib.Path(work)
        for name, sheets, null_date in (("book", BOOK, None), ("cells", CELLS, None),
                                        ("dates-1904", DATES_1904, "1904-01-01"),
                                        ("sheets", SHEETS, None)):
            flat = work / f"{name}.fods"
            flat.write_text(flat_document(sheets, null_date), encoding="utf-8")
            for format_name in ("xlsx", "ods"):
                convert(soffice, flat, work, format_name)
                shutil.copy(work / f"{name}.{format_name}", HERE / f"{name}.{format_name}")
        # Each sheet of the co-author workbook as CSV (UTF-8, comma, quoted text, every sheet).
        convert(soffice, work / "book.ods", work,
                "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1")
        for sheet in ("Edges", "Nodes"):
            shutil.copy(work / f"book-{sheet}.csv", HERE / f"book-{sheet}.csv")
    print("wrote", ", ".join(sorted(p.name for p in HERE.iterdir() if p.suffix != ".py")))


if __name__ == "__main__":
    main()
