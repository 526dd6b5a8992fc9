#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Makes the workbook fixtures that no spreadsheet program writes: an .xlsx written by hand with
the parts LibreOffice leaves out (inline strings, phonetic runs, _xHHHH_ escapes, prefixed names,
the 1904 date system, a formula saved without its value), and damaged and hostile archives. Needs
only Python; run it again after changing it (the files are committed):

    tests/data/workbooks/make_archives.py
"""
import pathlib
import struct
import zipfile
import zlib

HERE = pathlib.Path(__file__).resolve().parent
HOSTILE = HERE / "hostile"
MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PACKAGE = "http://schemas.openxmlformats.org/package/2006/relationships"
FIXED_TIME = (2020, 1, 1, 0, 0, 0)


def write_zip(path, parts, compression=zipfile.ZIP_DEFLATED):
    with zipfile.ZipFile(path, "w", compression) as archive:
        for name, data in parts:
            info = zipfile.ZipInfo(name, FIXED_TIME)
            info.compress_type = compression
            archive.writestr(info, data)


def workbook_parts(sheets, shared=None, styles=None, date1904=False, prefix=""):
    """The parts of an .xlsx: sheets is a list of (name, sheet XML)."""
    p = f"{prefix}:" if prefix else ""
    ns = f'xmlns:{prefix}="{MAIN}"' if prefix else f'xmlns="{MAIN}"'
    entries = "".join(f'<{p}sheet name="{name}" sheetId="{i + 1}" r:id="rId{i + 1}"/>'
                      for i, (name, _) in enumerate(sheets))
    flag = f'<{p}workbookPr date1904="{"true" if date1904 else "false"}"/>'
    workbook = (f'<?xml version="1.0" encoding="UTF-8"?><{p}workbook {ns} xmlns:r="{REL}">'
                f"{flag}<{p}sheets>{entries}</{p}sheets></{p}workbook>")
    rels = "".join(f'<Relationship Id="rId{i + 1}" Type="{REL}/worksheet" '
                   f'Target="worksheets/sheet{i + 1}.xml"/>' for i in range(len(sheets)))
    rels += f'<Relationship Id="rIdS" Type="{REL}/sharedStrings" Target="sharedStrings.xml"/>'
    rels += f'<Relationship Id="rIdT" Type="{REL}/styles" Target="/xl/styles.xml"/>'
    parts = [("[Content_Types].xml", '<?xml version="1.0"?><Types/>'),
             ("xl/workbook.xml", workbook),
             ("xl/_rels/workbook.xml.rels",
              f'<?xml version="1.0"?><Relationships xmlns="{PACKAGE}">{rels}</Relationships>')]
    for i, (_, xml) in enumerate(sheets):
        parts.append((f"xl/worksheets/sheet{i + 1}.xml", xml))
    if shared is not None:
        parts.append(("xl/sharedStrings.xml", shared))
    if styles is not None:
        parts.append(("xl/styles.xml", styles))
    return parts


def sheet(rows, prefix="", tail=""):
    p = f"{prefix}:" if prefix else ""
    ns = f'xmlns:{prefix}="{MAIN}"' if prefix else f'xmlns="{MAIN}"'
    return (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n<{p}worksheet {ns}>'
            f"<{p}dimension ref=\"A1:C9\"/><{p}sheetData>{rows}</{p}sheetData>{tail}</{p}worksheet>")


def handmade():
    shared = (f'<sst xmlns="{MAIN}" count="4" uniqueCount="4">'
              "<si><t>name</t></si>"
              "<si><t>other</t></si>"
              # Runs, with a phonetic run that is no part of the text.
              "<si><r><t>東京</t></r><r><rPr><b/></rPr><t> Tower</t></r>"
              "<rPh sb=\"0\" eb=\"2\"><t>トウキョウ</t></rPh><phoneticPr fontId=\"1\"/></si>"
              "<si><t>line_x000D_&#10;break and _x005F_x0041_</t></si>"
              "</sst>")
    styles = (f'<styleSheet xmlns="{MAIN}"><numFmts count="1">'
              '<numFmt numFmtId="170" formatCode="[$-409]d\\ mmmm\\ yyyy;@"/></numFmts>'
              '<cellStyleXfs count="1"><xf numFmtId="14"/></cellStyleXfs>'
              '<cellXfs count="4"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="170"/>'
              '<xf numFmtId="46"/></cellXfs></styleSheet>')
    rows = ('<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c></row>'
            # Inline strings, plain and with runs; a cell without a reference follows its left one.
            '<row r="2"><c r="A2" t="inlineStr"><is><t xml:space="preserve"> Ann </t></is></c>'
            '<c t="inlineStr"><is><r><t>Bo</t></r><r><t>b</t></r></is></c></row>'
            '<row r="4"><c r="A4" t="s"><v>2</v></c><c r="B4" t="s"><v>3</v></c></row>'
            # Dates in the 1904 system: a built-in format, a custom one, an elapsed time.
            '<row r="5"><c r="A5" s="1"><v>42076</v></c><c r="B5" s="2"><v>42076.5</v></c>'
            '<c r="C5" s="3"><v>1.5</v></c></row>'
            # A date cell, an error, a string formula, a boolean.
            '<row r="6"><c r="A6" t="d"><v>2019-03-14T08:30:00</v></c><c r="B6" t="e"><v>#N/A</v></c>'
            '<c r="C6" t="str"><f>A1</f><v>name</v></c><c r="D6" t="b"><v>1</v></c></row>'
            # A row of empty cells that carry only a style.
            '<row r="7"><c r="A7" s="1"/><c r="B7" s="2"/></row>'
            '<row r="9"><x:c xmlns:x="' + MAIN + '" r="A9"><x:v>7</x:v></x:c>'
            '<c r="B9"><v>1e21</v></c></row>')
    no_value = '<row r="1"><c r="A1" t="s"><v>0</v></c></row><row r="3"><c r="B3"><f>1+1</f></c></row>'
    parts = workbook_parts([("Handmade", sheet(rows)), ("NoValue", sheet(no_value))],
                           shared, styles, date1904=True)
    write_zip(HERE / "handmade.xlsx", parts)
    # The same first sheet with every name prefixed and stored without compression.
    prefixed_rows = rows.replace("<row", "<s:row").replace("</row", "</s:row") \
        .replace("<c ", "<s:c ").replace("</c>", "</s:c>").replace("<v>", "<s:v>") \
        .replace("</v>", "</s:v>").replace("<is>", "<s:is>").replace("</is>", "</s:is>") \
        .replace("<t>", "<s:t>").replace("<t ", "<s:t ").replace("</t>", "</s:t>") \
        .replace("<r>", "<s:r>").replace("</r>", "</s:r>").replace("<f>", "<s:f>").replace("</f>", "</s:f>") \
        .replace("<c t=", "<s:c t=")
    parts = workbook_parts([("Handmade", sheet(prefixed_rows, prefix="s"))], shared, styles,
                           date1904=True, prefix="s")
    write_zip(HERE / "prefixed.xlsx", parts, zipfile.ZIP_STORED)


def handmade_ods():
    """An OpenDocument spreadsheet with what LibreOffice writes only at times: rows and cells
    written once with a count, covered cells with a count, spaces spelt as text:s, an annotation,
    an error value, several paragraphs, and a formula saved without its value."""
    ns = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
          'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
          'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
          'xmlns:calcext="urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0"')
    s = '<table:table-cell office:value-type="string"><text:p>{}</text:p></table:table-cell>'
    content = (
        f'<?xml version="1.0" encoding="UTF-8"?><office:document-content {ns}><office:body>'
        '<office:spreadsheet><table:table table:name="Counts">'
        '<table:table-column table:number-columns-repeated="4"/>'
        '<table:table-header-rows><table:table-row>' + s.format("name") + s.format("other") +
        '</table:table-row></table:table-header-rows>'
        '<table:table-row table:number-rows-repeated="3">' + s.format("a") +
        '<table:table-cell office:value-type="float" office:value="2" '
        'table:number-columns-repeated="2"><text:p>2</text:p></table:table-cell></table:table-row>'
        '<table:table-row table:number-rows-repeated="2"><table:table-cell '
        'table:number-columns-repeated="1024"/></table:table-row>'
        '<table:table-row><table:table-cell office:value-type="string" '
        'table:number-columns-spanned="2"><text:p><text:s text:c="2"/>two  spaces<text:s/></text:p>'
        '<office:annotation><text:p>a note</text:p></office:annotation></table:table-cell>'
        '<table:covered-table-cell table:number-columns-repeated="1" office:value-type="string">'
        '<text:p>hidden</text:p></table:covered-table-cell>'
        '<table:table-cell table:formula="of:=1/0" office:value-type="float" office:value="0" '
        'calcext:value-type="error"><text:p>#DIV/0!</text:p></table:table-cell>'
        '<table:table-cell office:value-type="string"><text:p>first</text:p>'
        '<text:p>second<text:tab/>tab</text:p></table:table-cell></table:table-row>'
        '<table:table-row table:number-rows-repeated="1048000"><table:table-cell '
        'table:number-columns-repeated="1024"/></table:table-row>'
        '</table:table><table:table table:name="NoValue"><table:table-row>' + s.format("x") +
        '</table:table-row><table:table-row><table:table-cell/><table:table-cell '
        'table:formula="of:=1+1"/></table:table-row></table:table>'
        "</office:spreadsheet></office:body></office:document-content>")
    write_zip(HERE / "handmade.ods",
              [("mimetype", "application/vnd.oasis.opendocument.spreadsheet"),
               ("content.xml", content)])


def patch(data, offset, fmt, value):
    return data[:offset] + struct.pack(fmt, value) + data[offset + struct.calcsize(fmt):]


def central_headers(data):
    """Offsets of the central directory headers."""
    end = data.rfind(b"PK\x05\x06")
    count, _, start = struct.unpack_from("<HII", data, end + 10)
    offsets = []
    at = start
    for _ in range(count):
        offsets.append(at)
        name, extra, comment = struct.unpack_from("<HHH", data, at + 28)
        at += 46 + name + extra + comment
    return offsets


def entry_name(data, header):
    length = struct.unpack_from("<H", data, header + 28)[0]
    return data[header + 46:header + 46 + length].decode()


def hostile():
    HOSTILE.mkdir(exist_ok=True)
    good = (HERE / "book.xlsx").read_bytes()
    (HOSTILE / "cut-short.xlsx").write_bytes(good[: len(good) // 2])
    (HOSTILE / "compound.xlsx").write_bytes(b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + bytes(504))
    write_zip(HOSTILE / "not-a-workbook.zip", [("notes.txt", "no workbook here\n")])

    # A changed byte in the sheet's packed data: its checksum or its deflate stream fails.
    damaged = bytearray(good)
    for header in central_headers(good):
        if entry_name(good, header) == "xl/worksheets/sheet1.xml":
            local = struct.unpack_from("<I", good, header + 42)[0]
            name, extra = struct.unpack_from("<HH", good, local + 26)
            data_start = local + 30 + name + extra
            packed = struct.unpack_from("<I", good, header + 20)[0]
            damaged[data_start + packed // 2] ^= 0x55
    (HOSTILE / "damaged.xlsx").write_bytes(bytes(damaged))

    # Every part marked encrypted.
    encrypted = good
    for header in central_headers(good):
        encrypted = patch(encrypted, header + 8, "<H", struct.unpack_from("<H", good, header + 8)[0] | 1)
    (HOSTILE / "encrypted.xlsx").write_bytes(encrypted)

    # Sizes only in ZIP64 records.
    with zipfile.ZipFile(HERE / "book.xlsx") as source, \
            zipfile.ZipFile(HOSTILE / "zip64.xlsx", "w", zipfile.ZIP_DEFLATED) as target:
        for info in source.infolist():
            with source.open(info) as part, target.open(info.filename, "w", force_zip64=True) as out:
                out.write(part.read())
    data = (HOSTILE / "zip64.xlsx").read_bytes()
    for header in central_headers(data):
        data = patch(data, header + 20, "<I", 0xFFFFFFFF)
        data = patch(data, header + 24, "<I", 0xFFFFFFFF)
    (HOSTILE / "zip64.xlsx").write_bytes(data)

    # A sheet that unpacks to 64 MiB while the directory declares 2000 bytes.
    rows = "".join(f'<row r="{r}"><c r="A{r}"><v>{r}</v></c></row>' for r in range(1, 50))
    big = sheet(rows + "<row r=\"60\"><c r=\"A60\" t=\"inlineStr\"><is><t>"
                + "A" * (64 << 20) + "</t></is></c></row>")
    parts = workbook_parts([("Bomb", big)])
    write_zip(HOSTILE / "bomb.xlsx", parts)
    data = (HOSTILE / "bomb.xlsx").read_bytes()
    for header in central_headers(data):
        if entry_name(data, header) == "xl/worksheets/sheet1.xml":
            data = patch(data, header + 24, "<I", 2000)
            local = struct.unpack_from("<I", data, header + 42)[0]
            data = patch(data, local + 22, "<I", 2000)
    (HOSTILE / "bomb.xlsx").write_bytes(data)

    # A part whose name leads out of the archive.
    parts = workbook_parts([("Sheet1", sheet('<row r="1"><c r="A1"><v>1</v></c></row>'))])
    parts.append(("../../outside.txt", "escaped\n"))
    write_zip(HOSTILE / "outside.xlsx", parts)

    # Two directory entries for the same bytes (as the parts of a non-recursive zip bomb are).
    parts = workbook_parts([("Sheet1", sheet('<row r="1"><c r="A1"><v>1</v></c></row>'))])
    write_zip(HOSTILE / "overlap.xlsx", parts)
    data = (HOSTILE / "overlap.xlsx").read_bytes()
    headers = central_headers(data)
    first = struct.unpack_from("<I", data, headers[1] + 42)[0]
    data = patch(data, headers[2] + 42, "<I", first)
    (HOSTILE / "overlap.xlsx").write_bytes(data)

    # An OpenDocument file whose manifest says its parts are encrypted.
    manifest = ('<?xml version="1.0"?><manifest:manifest xmlns:manifest='
                '"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0"><manifest:file-entry '
                'manifest:full-path="content.xml"><manifest:encryption-data/></manifest:file-entry>'
                "</manifest:manifest>")
    write_zip(HOSTILE / "encrypted.ods",
              [("mimetype", "application/vnd.oasis.opendocument.spreadsheet"),
               ("META-INF/manifest.xml", manifest), ("content.xml", zlib.compress(b"x" * 100))])

    # A document type declaration with an entity that expands a billion times.
    laughs = ('<?xml version="1.0"?><!DOCTYPE lolz [<!ENTITY lol "lol">'
              '<!ENTITY lol2 "&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;">]>'
              f'<worksheet xmlns="{MAIN}"><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>&lol2;'
              "</t></is></c></row></sheetData></worksheet>")
    write_zip(HOSTILE / "entities.xlsx", workbook_parts([("Sheet1", laughs)]))


if __name__ == "__main__":
    handmade()
    handmade_ods()
    hostile()
    print("wrote", ", ".join(sorted(p.name for p in HERE.glob("*.xlsx"))),
          "and", ", ".join(sorted(p.name for p in HOSTILE.iterdir())))
