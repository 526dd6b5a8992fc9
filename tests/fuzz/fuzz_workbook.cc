// SPDX-License-Identifier: MIT
// Fuzz target: the workbook reader. An input that starts as a zip archive is read as the whole
// workbook; any other is the XML of one part, packed (stored) into a small workbook around it:
// after a first byte that chooses the .xlsx sheet, its shared strings or styles, or the .ods
// content. Every sheet is read to its end; a RunError is the one way to refuse an input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/run_error.h"
#include "engine/workbook/inflate.h"
#include "engine/workbook/workbook.h"
#include "engine/workbook/zip_archive.h"

namespace {

void Put16(std::string& out, uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8 & 0xFF);
}

void Put32(std::string& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// A zip archive of stored parts.
std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& parts) {
  std::string out;
  std::string directory;
  for (const auto& [name, data] : parts) {
    const uint32_t crc = tabulink::Crc32(0, data.data(), data.size());
    const auto offset = static_cast<uint32_t>(out.size());
    for (std::string* record : {&out, &directory}) {
      const bool central = record == &directory;
      Put32(*record, central ? 0x02014b50 : 0x04034b50);
      if (central) Put16(*record, 20);
      Put16(*record, 20);
      Put16(*record, 0);  // flags
      Put16(*record, 0);  // stored
      Put32(*record, 0);  // time and date
      Put32(*record, crc);
      Put32(*record, static_cast<uint32_t>(data.size()));
      Put32(*record, static_cast<uint32_t>(data.size()));
      Put16(*record, static_cast<uint32_t>(name.size()));
      Put16(*record, 0);
      if (central) {
        Put16(*record, 0);
        Put32(*record, 0);  // disk, internal attributes
        Put32(*record, 0);  // external attributes
        Put32(*record, offset);
      }
      *record += name;
    }
    out += data;
  }
  const auto directory_offset = static_cast<uint32_t>(out.size());
  out += directory;
  Put32(out, 0x06054b50);
  Put32(out, 0);
  Put16(out, static_cast<uint32_t>(parts.size()));
  Put16(out, static_cast<uint32_t>(parts.size()));
  Put32(out, static_cast<uint32_t>(directory.size()));
  Put32(out, directory_offset);
  Put16(out, 0);
  return out;
}

constexpr std::string_view kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

std::string Xlsx(std::string sheet, std::string shared, std::string styles) {
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  return StoredZip({
      {"xl/workbook.xml", "<workbook xmlns=\"" + std::string(kMain) + "\" xmlns:r=\"" + rel +
                              "\"><workbookPr date1904=\"1\"/><sheets><sheet name=\"S\" "
                              "r:id=\"a\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"a\" Type=\"/worksheet\" Target=\"s.xml\"/>"
       "<Relationship Id=\"b\" Type=\"/sharedStrings\" Target=\"t.xml\"/>"
       "<Relationship Id=\"c\" Type=\"/styles\" Target=\"/xl/y.xml\"/></Relationships>"},
      {"xl/s.xml", std::move(sheet)},
      {"xl/t.xml", std::move(shared)},
      {"xl/y.xml", std::move(styles)},
  });
}

const std::string kSheet = "<worksheet xmlns=\"" + std::string(kMain) +
                           "\"><sheetData><row><c t=\"s\"><v>0</v></c><c s=\"1\"><v>1.5</v></c>"
                           "</row></sheetData><mergeCells><mergeCell ref=\"A1:B1\"/></mergeCells>"
                           "</worksheet>";
const std::string kShared = "<sst xmlns=\"" + std::string(kMain) + "\"><si><t>a</t></si></sst>";
const std::string kStyles = "<styleSheet xmlns=\"" + std::string(kMain) +
                            "\"><cellXfs><xf/><xf numFmtId=\"22\"/></cellXfs></styleSheet>";

void ReadAll(const std::string& data) {
  tabulink::MemoryRandomAccess file(data);
  tabulink::SheetLimits limits;
  // Small limits, so that rows and cells written once with a large count stay quick to read out.
  limits.rows = 1 << 12;
  limits.columns = 1 << 8;
  try {
    const std::unique_ptr<tabulink::Workbook> book = tabulink::Workbook::Open(file, "fuzz", limits);
    std::string name;
    const std::vector<tabulink::SheetInfo> sheets = book->Sheets();
    for (size_t k = 0; k <= sheets.size() && k < 4; ++k) {
      std::unique_ptr<tabulink::SheetReader> sheet =
          book->OpenSheet(k == 0 ? std::string() : sheets[k - 1].name, name);
      if (sheet == nullptr) continue;
      if (k == 2) sheet->LimitColumns(2);
      tabulink::SheetRow row;
      int64_t last = 0;
      while (sheet->Next(row)) {
        if (row.number <= last || row.size() == 0) std::abort();
        last = row.number;
      }
    }
  } catch (const tabulink::RunError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(bytes), size);
  if (tabulink::ZipArchive::LooksLikeZip(input)) {
    ReadAll(std::string(input));
    return 0;
  }
  if (size < 1) return 0;
  std::string part(input.substr(1));
  switch (bytes[0] % 4) {
    case 0:
      ReadAll(Xlsx(std::move(part), kShared, kStyles));
      break;
    case 1:
      ReadAll(Xlsx(kSheet, std::move(part), kStyles));
      break;
    case 2:
      ReadAll(Xlsx(kSheet, kShared, std::move(part)));
      break;
    default:
      ReadAll(StoredZip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                         {"content.xml", std::move(part)}}));
      break;
  }
  return 0;
}
