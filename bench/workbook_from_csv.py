#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes a CSV table of plain cells (no quotes) as a one-sheet workbook, for the workbook
benchmark: .xlsx as Excel writes it (shared strings, numbers as numbers, a reference on every
cell) or .ods as LibreOffice does (typed cells, text in paragraphs).

    bench/workbook_from_csv.py TABLE.csv BOOK.xlsx|BOOK.ods
"""
import sys
import zipfile
from xml.sax.saxutils import escape

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"


def column_letters(n):
    letters = ""
    while n > 0:
        n, r = divmod(n - 1, 26)
        letters = chr(65 + r) + letters
    return letters


def is_number(text):
    try:
        float(text)
        return text.strip() == text and text != ""
    except ValueError:
        return False


def xlsx(rows, path):
    index, strings = {}, []
    sheet = [f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
             f'<worksheet xmlns="{MAIN}" xmlns:r="{REL}"><sheetData>']
    for r, cells in enumerate(rows, start=1):
        out = [f'<row r="{r}" spans="1:{len(cells)}">']
        for c, text in enumerate(cells, start=1):
            ref = f"{column_letters(c)}{r}"
            if is_number(text):
                out.append(f'<c r="{ref}"><v>{text}</v></c>')
            else:
                if text not in index:
                    index[text] = len(strings)
                    strings.append(text)
                out.append(f'<c r="{ref}" t="s"><v>{index[text]}</v></c>')
        out.append("</row>")
        sheet.append("".join(out))
    sheet.append("</sheetData></worksheet>")
    shared = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<sst xmlns="{MAIN}" '
              f'count="{len(strings)}" uniqueCount="{len(strings)}">'
              + "".join(f"<si><t>{escape(s)}</t></si>" for s in strings) + "</sst>")
    workbook = (f'<?xml version="1.0"?><workbook xmlns="{MAIN}" xmlns:r="{REL}"><sheets>'
                '<sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>')
    rels = ('<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/'
            f'2006/relationships"><Relationship Id="rId1" Type="{REL}/worksheet" '
            f'Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="{REL}/sharedStrings" '
            'Target="sharedStrings.xml"/></Relationships>')
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("xl/workbook.xml", workbook)
        z.writestr("xl/_rels/workbook.xml.rels", rels)
        z.writestr("xl/worksheets/sheet1.xml", "".join(sheet))
        z.writestr("xl/sharedStrings.xml", shared)


def ods(rows, path):
    ns = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
          'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
          'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"')
    body = [f'<?xml version="1.0" encoding="UTF-8"?>\n<office:document-content {ns}><office:body>'
            '<office:spreadsheet><table:table table:name="Sheet1">']
    for cells in rows:
        out = ["<table:table-row>"]
        for text in cells:
            if is_number(text):
                out.append(f'<table:table-cell office:value-type="float" office:value="{text}">'
                           f"<text:p>{text}</text:p></table:table-cell>")
            else:
                out.append('<table:table-cell office:value-type="string">'
                           f"<text:p>{escape(text)}</text:p></table:table-cell>")
        out.append("</table:table-row>")
        body.append("".join(out))
    body.append("</table:table></office:spreadsheet></office:body></office:document-content>")
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.spreadsheet")
        z.writestr("content.xml", "".join(body))


def main():
    source, target = sys.argv[1], sys.argv[2]
    with open(source, encoding="utf-8") as f:
        rows = [line.rstrip("\r\n").split(",") for line in f if line.strip()]
    (ods if target.endswith(".ods") else xlsx)(rows, target)


if __name__ == "__main__":
    main()
