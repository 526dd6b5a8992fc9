// SPDX-License-Identifier: MIT
// Office Open XML workbooks (.xlsx): xl/workbook.xml lists the sheets, its relationships lead to
// their parts, the shared strings and the styles; each sheet's cells are in its sheetData.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/messages.h"
#include "engine/run_error.h"
#include "engine/workbook/book_parts.h"
#include "engine/workbook/cell_text.h"
#include "engine/workbook/row_spool.h"

namespace tabulink {
namespace {

// Opens an .xlsx package as a workbook and turns one sheet's cells into rows of text. Constructing
// the book reads the relationships and then the sheet list; opening a sheet loads the styles and
// shared strings, once per book. The sheet reader runs the whole part into a spool on its first
// Next, because the merged ranges come after the cells, and then hands the rows out of the spool.
// Shared strings reach the rows as views and the sheet keeps a reference to its book, so the book
// must outlive its sheet readers.
enum Namespace { kMain, kRelationship, kPackage };

// Each id stands for both URIs in which a vocabulary may be spelled, so the code below compares
// ids and reads either kind of workbook alike. The list is built on the first call and shared by
// all readers.
const std::vector<XmlReader::Namespace>& Namespaces() {
  static const std::vector<XmlReader::Namespace> kNamespaces = {
      {"http://schemas.openxmlformats.org/spreadsheetml/2006/main", kMain},
      {"http://purl.oclc.org/ooxml/spreadsheetml/main", kMain},
      {"http://schemas.openxmlformats.org/officeDocument/2006/relationships", kRelationship},
      {"http://purl.oclc.org/ooxml/officeDocument/relationships", kRelationship},
      {"http://schemas.openxmlformats.org/package/2006/relationships", kPackage},
  };
  return kNamespaces;
}

// A relationship's target as a part name: relative to `folder` ("xl/"), or from the package's
// root when it starts with "/"; "." and ".." steps resolved. Empty when it leads out.
std::string PartName(std::string_view folder, std::string_view target) {
  // With folder "xl/", "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml", while
  // "/xl/styles.xml" just loses its slash, since part names here have no leading one.
  std::string path = target.starts_with('/') ? std::string(target.substr(1))
                                             : std::string(folder) + std::string(target);
  std::vector<std::string> steps;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string step = path.substr(start, end - start);
    if (step == "..") {
      // A ".." with nothing left to drop would climb above the package's root. "../../a" from
      // "xl/" drops "xl", then has no step left and gives an empty name.
      if (steps.empty()) return {};
      steps.pop_back();
    } else if (!step.empty() && step != ".") {
      steps.push_back(step);
    }
    start = end + 1;
  }
  std::string name;
  for (const std::string& step : steps) name += (name.empty() ? "" : "/") + step;
  return name;
}

// The digit's value, or -1 for a character that is no hex digit; DecodeEscapes depends on the
// negative value to tell the two apart.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Office Open XML spells characters that XML cannot hold as _xHHHH_ ("_x000D_" for a CR, and
// "_x005F_" for an underscore that would start such a form).
void DecodeEscapes(std::string& text) {
  if (text.find("_x") == std::string::npos) return;
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // The whole form is seven characters, the closing underscore at i + 6, so a text that ends
    // earlier is copied as it stands.
    if (text[i] == '_' && i + 6 < text.size() && text[i + 1] == 'x' && text[i + 6] == '_') {
      int code = 0;
      bool hex = true;
      for (size_t k = 2; k < 6; ++k) {
        const int digit = HexValue(text[i + k]);
        hex = hex && digit >= 0;
        code = code * 16 + std::max(digit, 0);
      }
      // Surrogate halves are no characters of their own and have no UTF-8 form, so such an escape
      // stays in the text as written.
      if (hex && (code < 0xD800 || code > 0xDFFF)) {
        AppendUtf8(static_cast<uint32_t>(code), out);
        // Six here and one from the loop pass the whole form, so the decoded character is not
        // looked at again: "_x005F_x000D_" gives "_" and then the literal "x000D_", not a CR.
        i += 6;
        continue;
      }
    }
    out += text[i];
  }
  text = std::move(out);
}

// The text of a shared or inline string (<si> or <is>): its <t>, or the <t> of its runs; the
// phonetic runs (<rPh>) are no part of it.
void ReadRichText(XmlReader& xml, std::string& out) {
  // The element's start tag has just been read, so its end is the end token that brings the depth
  // back to one less. A self-closed <si/> ends at once and leaves the text empty.
  const size_t outer = xml.depth() - 1;
  for (;;) {
    const XmlReader::Token token = xml.Next();
    if (token == XmlReader::Token::kEnd && xml.depth() == outer) break;
    if (token != XmlReader::Token::kStart) continue;
    if (xml.Is(kMain, "t")) {
      xml.AppendText(out);
    } else if (!xml.Is(kMain, "r")) {
      // A run <r> is entered so that its <t> is met by this same loop. Everything else is skipped
      // whole, which is what keeps the <t> inside an <rPh> out of the text.
      xml.Skip();
    }
  }
  DecodeEscapes(out);
}

// Digits only, within `limit`; false otherwise.
bool ParseIndex(std::string_view text, uint64_t limit, uint64_t& value) {
  // Eighteen digits stay below 10^18, so the sum cannot overflow 64 bits before it is compared
  // with the limit. Empty or longer text returns before `value` is touched, which leaves a
  // caller's preset default in place.
  if (text.empty() || text.size() > 18) return false;
  value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value <= limit;
}

// A cell reference ("B7", "$B$7"): its column from 1, 0 when it is none.
size_t ColumnOfReference(std::string_view reference, size_t& letters) {
  size_t at = 0;
  if (at < reference.size() && reference[at] == '$') ++at;
  size_t column = 0;
  const size_t start = at;
  // Four letters reach at most column 475254 (ZZZZ), so the number stays small however long the
  // text is; the caller compares it with its own limit.
  while (at < reference.size() && at - start < 4) {
    char c = reference[at];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c < 'A' || c > 'Z') break;
    // Letters count in base 26 with digits from 1 to 26, there being no zero: "AA" is 1 * 26 + 1 =
    // 27, the column after Z.
    column = column * 26 + static_cast<size_t>(c - 'A' + 1);
    ++at;
  }
  // The offset just past the letters, a leading "$" included: 1 for "B7", 2 for "$B$7". ParseCell
  // goes on from there.
  letters = at;
  return at > start ? column : 0;
}

// A range "A1:C3" (or one cell "A1"), columns and rows from 1.
struct CellRange {
  int64_t top;
  int64_t bottom;
  size_t left;
  size_t right;
};

// Both a column and a row are needed, and the row counts from 1, so "B", "7" and "B0" all give
// false. The outputs mean something just when the result is true.
bool ParseCell(std::string_view reference, size_t& column, int64_t& row) {
  size_t letters = 0;
  column = ColumnOfReference(reference, letters);
  std::string_view digits = reference.substr(letters);
  if (!digits.empty() && digits[0] == '$') digits.remove_prefix(1);
  uint64_t number = 0;
  // The bound of 2^40 lets the row fit an int64_t with ample room for adding to it.
  if (column == 0 || !ParseIndex(digits, uint64_t{1} << 40, number) || number == 0) return false;
  row = static_cast<int64_t>(number);
  return true;
}

// Without a colon both corners are the same cell. Ranges of whole columns or rows, such as "A:C",
// have a corner without a row or column and are refused.
bool ParseRange(std::string_view text, CellRange& range) {
  const size_t colon = text.find(':');
  const std::string_view first = text.substr(0, colon);
  const std::string_view last = colon == std::string_view::npos ? first : text.substr(colon + 1);
  if (!ParseCell(first, range.left, range.top) || !ParseCell(last, range.right, range.bottom)) {
    return false;
  }
  // The corners may come in any order and each axis is put right by itself: "C1:A3" becomes left
  // 1, right 3, top 1, bottom 3. BlankCovered relies on left <= right and top <= bottom.
  if (range.right < range.left) std::swap(range.left, range.right);
  if (range.bottom < range.top) std::swap(range.top, range.bottom);
  return true;
}

std::string RangeText(const CellRange& range) {
  return ColumnLetters(range.left) + std::to_string(range.top) + ":" +
         ColumnLetters(range.right) + std::to_string(range.bottom);
}

struct SheetEntry {
  std::string name;
  // Filled from the relationships; ReadWorkbook refuses a sheet for which it stays empty, so
  // OpenSheet can use it without a check.
  std::string part;
  bool hidden = false;
};

class XlsxBook;

// A sheet's merged ranges are listed after its cells, and a cell that a merged cell covers reads
// empty even where the part still holds a value there (LibreOffice keeps hidden contents). The
// part is unpacked and read once: its rows go into a spool, its merged ranges are read after
// them, and the rows are handed out from the spool with the covered cells emptied.
class XlsxSheet : public SheetReader {
 public:
  // The sheet in `part`, whose unpacked bytes `stream` gives.
  XlsxSheet(XlsxBook& book, const ZipEntry& part, std::unique_ptr<ByteSource> stream,
            bool hidden);
  bool Next(SheetRow& row) override;

 private:
  // Reads the whole part: the rows into spool_, then the merged ranges.
  void SpoolRows();
  void ReadMerge();
  // The row whose start tag was read last, its attribute r `number_text`.
  bool ReadRow(SheetRow& row, std::string_view number_text);
  void ReadCell(SheetRow& row, int64_t row_number, size_t column, std::string_view type,
                uint64_t style);
  // The cell's text from what ReadCell, or the one-step path of ReadRow, found in it.
  void FinishCell(SheetRow& row, int64_t row_number, size_t column, std::string_view type,
                  uint64_t style, bool has_value, bool has_formula, bool has_inline,
                  std::string_view value);
  // The column of a cell from its reference, checked against the row so far.
  size_t CellColumn(std::string_view reference, size_t next_column) const;
  void BlankCovered(SheetRow& row);
  // A formula saved without its value: the first one is told when the rows reach it.
  void NoValue(int64_t row_number, size_t column);
  [[noreturn]] void Damaged(std::string_view what) const;

  XlsxBook& book_;
  std::string part_name_;
  // Must stand before xml_, which is constructed from *stream_: members are initialized in the
  // order of their declaration.
  std::unique_ptr<ByteSource> stream_;
  XmlReader xml_;
  RowSpool spool_;
  // One row reused for the whole part; ReadRow clears it and spool_ takes it before the next is
  // read.
  SheetRow scratch_;
  bool spooled_ = false;
  // The number of the last row read, 0 before the first. Row numbers have to rise from it, and a
  // row without a number takes the next one.
  int64_t last_row_ = 0;
  int64_t no_value_row_ = 0;  // 0: none
  size_t no_value_column_ = 0;
  // Holds a cell's value while the rest of that cell is read, since a view into the reader's
  // buffer would not survive it.
  std::string value_;
  std::string value_name_ = "v";   // <v> as the cells spell it, with their prefix
  std::vector<CellRange> merges_;  // sorted by top row
  // The first of merges_ whose top row has not been reached. It moves forward only, as the rows
  // do.
  size_t next_merge_ = 0;
  // The ranges that have begun and not yet ended at the row being handed out, so a row is not
  // checked against every range of the sheet.
  std::vector<CellRange> active_merges_;
};

class XlsxBook : public Workbook {
 public:
  // The order matters: ReadWorkbook turns each sheet's relationship id into a part through
  // targets_, which ReadRelationships fills.
  XlsxBook(std::unique_ptr<ZipArchive> archive, SheetLimits limits)
      : archive_(std::move(archive)), limits_(limits) {
    ReadRelationships();
    ReadWorkbook();
  }

  WorkbookKind kind() const override { return WorkbookKind::kXlsx; }

  std::vector<SheetInfo> Sheets() override {
    std::vector<SheetInfo> sheets;
    for (const SheetEntry& entry : sheets_) sheets.push_back({entry.name, entry.hidden});
    return sheets;
  }

  std::unique_ptr<SheetReader> OpenSheet(std::string_view choice, std::string& name) override {
    if (sheets_.empty())
      throw BadWorkbookError(archive_->name(), std::string(messages::kWorkbookNoSheets));
    // An empty choice means the first sheet in the workbook's order, hidden or not.
    const SheetEntry* chosen = choice.empty() ? &sheets_.front() : nullptr;
    if (chosen == nullptr) {
      std::vector<std::string> names;
      for (const SheetEntry& entry : sheets_) names.push_back(entry.name);
      const size_t named = SheetNamed(names, choice);
      if (named != std::string::npos) chosen = &sheets_[named];
    }
    size_t number = 0;
    // The choice is tried as a number after the names, so a sheet named "2" is found by its name
    // before the second sheet is considered. Numbers count from 1.
    if (chosen == nullptr && SheetNumber(choice, number) && number <= sheets_.size()) {
      chosen = &sheets_[number - 1];
    }
    if (chosen == nullptr) return nullptr;
    name = chosen->name;
    // Has to come before the sheet is built: its constructor passes shared_text() to the spool,
    // and its cells are resolved through the strings and styles.
    LoadShared();
    const ZipEntry& part = RequirePart(*archive_, chosen->part);
    return std::make_unique<XlsxSheet>(*this, part, MaybeAhead(archive_->Open(part)),
                                       chosen->hidden);
  }

  ZipArchive& archive() { return *archive_; }
  const SheetLimits& limits() const { return limits_; }
  bool date1904() const { return date1904_; }
  // The text that the shared strings view.
  std::string_view shared_text() const { return strings_; }
  // string_starts_ holds one entry more than there are strings, and is empty until LoadShared has
  // run, which the first case covers.
  size_t string_count() const { return string_starts_.empty() ? 0 : string_starts_.size() - 1; }
  // The index must be below string_count(). With "ab" and "cde" stored, the starts are 0, 2 and 5,
  // and index 1 gives the 3 bytes from offset 2.
  std::string_view shared_string(size_t index) const {
    return std::string_view(strings_).substr(string_starts_[index],
                                             string_starts_[index + 1] - string_starts_[index]);
  }
  bool shared_string_plain(size_t index) const { return string_plain_[index] != 0; }
  // A style index past the table, as in a workbook without a styles part, counts as no date
  // format, so the number is shown as a number.
  DateKind style_kind(uint64_t style) const {
    return style < style_kinds_.size() ? style_kinds_[static_cast<size_t>(style)] : DateKind::kNone;
  }

 private:
  XmlReader Reader(ByteSource& stream, const std::string& part) const {
    return XmlReader(stream, Namespaces(), archive_->name(), part);
  }

  void ReadRelationships() {
    const std::string part = "xl/_rels/workbook.xml.rels";
    const std::unique_ptr<ByteSource> stream = archive_->Open(RequirePart(*archive_, part));
    XmlReader xml = Reader(*stream, part);
    for (XmlReader::Token token; (token = xml.Next()) != XmlReader::Token::kEndOfDocument;) {
      if (token != XmlReader::Token::kStart || !xml.Is(kPackage, "Relationship")) continue;
      // An external target is an address outside the package and not a part name, so it must not
      // enter targets_.
      if (xml.Attribute(XmlReader::kNoNamespace, "TargetMode") == "External") continue;
      const std::string_view type = xml.Attribute(XmlReader::kNoNamespace, "Type");
      const std::string target = PartName("xl/", xml.Attribute(XmlReader::kNoNamespace, "Target"));
      // The type is a URI with more than one possible beginning, so its ending is compared.
      if (type.ends_with("/sharedStrings")) shared_strings_part_ = target;
      if (type.ends_with("/styles")) styles_part_ = target;
      targets_.emplace_back(xml.Attribute(XmlReader::kNoNamespace, "Id"), target);
    }
  }

  void ReadWorkbook() {
    const std::string part = "xl/workbook.xml";
    const std::unique_ptr<ByteSource> stream = archive_->Open(RequirePart(*archive_, part));
    XmlReader xml = Reader(*stream, part);
    for (XmlReader::Token token; (token = xml.Next()) != XmlReader::Token::kEndOfDocument;) {
      if (token != XmlReader::Token::kStart) continue;
      if (xml.Is(kMain, "workbookPr")) {
        const std::string_view flag = xml.Attribute(XmlReader::kNoNamespace, "date1904");
        date1904_ = flag == "1" || flag == "true";
      } else if (xml.Is(kMain, "sheet")) {
        SheetEntry entry;
        entry.name = xml.Attribute(XmlReader::kNoNamespace, "name");
        const std::string_view state = xml.Attribute(XmlReader::kNoNamespace, "state");
        entry.hidden = state == "hidden" || state == "veryHidden";
        const std::string_view id = xml.Attribute(kRelationship, "id");
        // There is no early exit, so of several relationships with the same id the last one
        // counts.
        for (const auto& [target_id, target] : targets_) {
          if (target_id == id) entry.part = target;
        }
        // This also catches a relationship whose target led out of the package, for which PartName
        // gave an empty name.
        if (entry.part.empty()) {
          throw BadWorkbookError(
              archive_->name(),
              messages::WorkbookDamaged("sheet '" + entry.name + "' has no part of its own"));
        }
        sheets_.push_back(std::move(entry));
      } else if (xml.Is(kMain, "definedNames") || xml.Is(kMain, "extLst")) {
        xml.Skip();
      }
    }
  }

  // The shared strings and the date formats of the styles, read once, when a sheet is opened.
  void LoadShared() {
    if (loaded_) return;
    // After this pass strings_ is not changed again. Views into it are handed to rows and to the
    // spool, and another append could move the bytes under them.
    loaded_ = true;
    if (!styles_part_.empty()) {
      if (const ZipEntry* entry = archive_->Find(styles_part_)) ReadStyles(*entry);
    }
    // The start of the first string. ReadSharedStrings adds the end of each string, which is also
    // the start of the next one.
    string_starts_.push_back(0);
    if (!shared_strings_part_.empty()) {
      if (const ZipEntry* entry = archive_->Find(shared_strings_part_)) ReadSharedStrings(*entry);
    }
  }

  // A cell's s attribute is an index into the <xf> entries of cellXfs, so one kind is stored for
  // each of these in order; leaving one out would shift all that follow.
  void ReadStyles(const ZipEntry& entry) {
    const std::unique_ptr<ByteSource> stream = archive_->Open(entry);
    XmlReader xml = Reader(*stream, entry.name);
    // The formats that the part declares itself, by id. They must be read before cellXfs, because
    // the kind is settled as soon as an <xf> is met.
    std::vector<std::pair<uint64_t, DateKind>> formats;
    bool in_cell_formats = false;
    for (XmlReader::Token token; (token = xml.Next()) != XmlReader::Token::kEndOfDocument;) {
      if (token == XmlReader::Token::kEnd && xml.Is(kMain, "cellXfs")) in_cell_formats = false;
      if (token != XmlReader::Token::kStart) continue;
      if (xml.Is(kMain, "numFmt")) {
        uint64_t id = 0;
        if (ParseIndex(xml.Attribute(XmlReader::kNoNamespace, "numFmtId"), 1u << 30, id)) {
          formats.emplace_back(
              id, DateKindOfFormat(xml.Attribute(XmlReader::kNoNamespace, "formatCode")));
        }
      } else if (xml.Is(kMain, "cellXfs")) {
        in_cell_formats = true;
      } else if (xml.Is(kMain, "xf") && in_cell_formats) {
        uint64_t id = 0;
        ParseIndex(xml.Attribute(XmlReader::kNoNamespace, "numFmtId", "0"), 1u << 30, id);
        DateKind kind = DateKindOfBuiltInFormat(static_cast<int>(id));
        // A declared format overrides the built-in one of the same id, and a later declaration an
        // earlier one.
        for (const auto& [format_id, format_kind] : formats) {
          if (format_id == id) kind = format_kind;
        }
        style_kinds_.push_back(kind);
      } else if (xml.Is(kMain, "cellStyleXfs") || xml.Is(kMain, "dxfs") || xml.Is(kMain, "fonts") ||
                 xml.Is(kMain, "fills") || xml.Is(kMain, "borders")) {
        // These hold formats of their own, cellStyleXfs even <xf> elements, which are not what a
        // cell's style index counts.
        xml.Skip();
      }
    }
  }

  void ReadSharedStrings(const ZipEntry& entry) {
    const std::unique_ptr<ByteSource> stream = archive_->Open(entry);
    XmlReader xml = Reader(*stream, entry.name);
    std::string text;
    for (XmlReader::Token token; (token = xml.Next()) != XmlReader::Token::kEndOfDocument;) {
      if (token != XmlReader::Token::kStart || !xml.Is(kMain, "si")) continue;
      text.clear();
      ReadRichText(xml, text);
      strings_ += text;
      string_starts_.push_back(strings_.size());
      // A double quote, CR or LF makes a string not plain. It is worked out once here and reused
      // by every cell that refers to the string.
      string_plain_.push_back(text.find_first_of("\"\r\n") == std::string::npos ? 1 : 0);
    }
  }

  std::unique_ptr<ZipArchive> archive_;
  SheetLimits limits_;
  bool date1904_ = false;
  std::vector<std::pair<std::string, std::string>> targets_;  // relationship id, part
  std::vector<SheetEntry> sheets_;
  std::string shared_strings_part_;
  std::string styles_part_;
  bool loaded_ = false;
  std::string strings_;
  std::vector<size_t> string_starts_;  // where each string starts in strings_, and the end
  std::vector<char> string_plain_;     // whether each holds no double quote, CR or LF
  std::vector<DateKind> style_kinds_;  // of every cell format, by its index
};

// The name of the part is copied for later messages, and the reader gets the stream through
// stream_, since the parameter has been moved from by then.
XlsxSheet::XlsxSheet(XlsxBook& book, const ZipEntry& part, std::unique_ptr<ByteSource> stream,
                     bool hidden)
    : book_(book),
      part_name_(part.name),
      stream_(std::move(stream)),
      xml_(*stream_, Namespaces(), book.archive().name(), part.name),
      spool_(book.shared_text()) {
  hidden_ = hidden;
}

void XlsxSheet::Damaged(std::string_view what) const {
  throw BadWorkbookError(
      book_.archive().name(),
      messages::WorkbookDamaged("part '" + part_name_ + "' " + std::string(what)));
}

// Leaves the spool rewound and the merges sorted, ready for Next. The reader is at the end of the
// part afterwards, so this can run just once.
void XlsxSheet::SpoolRows() {
  for (XmlReader::Token token; (token = xml_.Next()) != XmlReader::Token::kEndOfDocument;) {
    if (token != XmlReader::Token::kStart) continue;
    if (xml_.Is(kMain, "mergeCell")) {
      ReadMerge();
    } else if (xml_.Is(kMain, "sheetData")) {
      const size_t outer = xml_.depth() - 1;
      XmlReader::LeafElement row;
      for (;;) {
        // The common row, <row r="7" ...>, in one step.
        if (xml_.OpenElement("row", kMain, row)) {
          if (ReadRow(scratch_, row.Attribute("r"))) spool_.Add(scratch_);
          continue;
        }
        token = xml_.Next();
        if (token == XmlReader::Token::kEnd && xml_.depth() == outer) break;
        if (token == XmlReader::Token::kEndOfDocument) xml_.Fail("the part ends inside its cells");
        if (token != XmlReader::Token::kStart) continue;
        if (!xml_.Is(kMain, "row")) {
          // Whatever else stands in sheetData is passed over whole, so that the depth test above
          // sees the end of sheetData itself.
          xml_.Skip();
        } else if (ReadRow(scratch_, xml_.Attribute(XmlReader::kNoNamespace, "r"))) {
          spool_.Add(scratch_);
        }
      }
    } else if (xml_.depth() >= 2 && !xml_.Is(kMain, "mergeCells")) {
      xml_.Skip();
    }
  }
  // BlankCovered walks the ranges once alongside the rows, which works if they are in order of
  // their top rows.
  std::stable_sort(merges_.begin(), merges_.end(),
                   [](const CellRange& a, const CellRange& b) { return a.top < b.top; });
  spool_.Rewind();
}

void XlsxSheet::ReadMerge() {
  CellRange range;
  // A reference that does not parse is left out, and the cells it meant keep their values.
  if (ParseRange(xml_.Attribute(XmlReader::kNoNamespace, "ref"), range)) merges_.push_back(range);
}

bool XlsxSheet::Next(SheetRow& row) {
  if (!spooled_) {
    spooled_ = true;
    SpoolRows();
  }
  for (;;) {
    const bool more = spool_.Next(row);
    // A row is spooled just when ReadRow returns true, so the recorded one may be missing from the
    // spool. The test is therefore for a row at or after it, or for the end: a formula alone in
    // row 5 is told when row 9 comes up. Rows before it have been handed out by then.
    if (no_value_row_ != 0 && (!more || row.number >= no_value_row_) &&
        (column_limit_ == 0 || no_value_column_ <= column_limit_)) {
      throw BadRowError(no_value_row_, messages::FormulaWithoutValue(
                                           ColumnLetters(no_value_column_) +
                                           std::to_string(no_value_row_)));
    }
    if (!more) return false;
    if (column_limit_ != 0 && row.size() > column_limit_) {
      // Cells are indexed from 0 and the limit counts columns from 1, so index column_limit_ is
      // the first column beyond it: with a limit of 3, blanking starts at D.
      for (size_t k = column_limit_; k < row.size(); ++k) row.Blank(k);
    }
    if (!merges_.empty()) BlankCovered(row);
    // Blanking may have changed what the row holds, so it is settled anew; when that gives false,
    // the loop goes on to the next row.
    if (row.Settle()) return true;
  }
}

void XlsxSheet::NoValue(int64_t row_number, size_t column) {
  // Cells are read in order, so the first call names the earliest cell, and later ones must not
  // replace it. Throwing here instead would lose the rows before it, as none has been handed out
  // yet.
  if (no_value_row_ == 0) {
    no_value_row_ = row_number;
    no_value_column_ = column;
  }
}

// Called right after the row's start tag, and reads through its end. number_text may view the
// reader's buffer, so it is parsed before anything more is read. False tells SpoolRows not to keep
// the row.
bool XlsxSheet::ReadRow(SheetRow& row, std::string_view number_text) {
  int64_t number = last_row_ + 1;
  if (!number_text.empty()) {
    uint64_t parsed = 0;
    if (!ParseIndex(number_text, uint64_t{1} << 40, parsed) || parsed == 0) {
      Damaged("has a row without a number");
    }
    number = static_cast<int64_t>(parsed);
  }
  // Rising numbers also rule out duplicates. Both the handing out of a valueless formula's message
  // and the walk over the merged ranges depend on this order.
  if (number <= last_row_) Damaged("has its rows out of order");
  if (number > book_.limits().rows) {
    throw BadWorkbookError(
        book_.archive().name(),
        messages::WorkbookTooLarge("rows", static_cast<uint64_t>(book_.limits().rows)));
  }
  last_row_ = number;
  row.Clear();
  row.number = number;
  const size_t outer = xml_.depth() - 1;
  size_t next_column = 1;
  XmlReader::LeafElement leaf;
  for (;;) {
    // The common cell, <c r="B7" s="1" t="s"><v>12</v></c>, in one step.
    if (xml_.Leaf("c", "v", kMain, kMain, leaf)) {
      const size_t column = CellColumn(leaf.Attribute("r"), next_column);
      // Updated before the limit is looked at, so the order is checked for ignored cells too.
      // After B the next column is 3: a cell without a reference becomes C, and a second B is out
      // of order.
      next_column = column + 1;
      if (column_limit_ != 0 && column > column_limit_) continue;
      uint64_t style = 0;
      ParseIndex(leaf.Attribute("s", "0"), uint64_t{1} << 32, style);
      FinishCell(row, number, column, leaf.Attribute("t"), style, leaf.has_child, false, false,
                 leaf.child_text);
      continue;
    }
    // Tries the plain </row> first; the end token below does the same for any other spelling, and
    // for a self-closed row.
    if (xml_.CloseElement()) break;
    const XmlReader::Token token = xml_.Next();
    if (token == XmlReader::Token::kEnd && xml_.depth() == outer) break;
    if (token == XmlReader::Token::kEndOfDocument) xml_.Fail("the part ends inside a row");
    if (token != XmlReader::Token::kStart) continue;
    if (!xml_.Is(kMain, "c")) {
      xml_.Skip();
      continue;
    }
    const size_t column = CellColumn(xml_.Attribute(XmlReader::kNoNamespace, "r"), next_column);
    next_column = column + 1;
    if (column_limit_ != 0 && column > column_limit_) {
      // Here just the start tag has been read, so the rest of the cell must be passed over; in the
      // one-step path above the cell is already consumed.
      xml_.Skip();
      continue;
    }
    // The attribute views the buffer, which moves as ReadCell reads on, so the type is copied.
    // Eleven characters hold "inlineStr", the longest type compared, and the zero filling ends the
    // string.
    char type[12] = {};
    const std::string_view type_text = xml_.Attribute(XmlReader::kNoNamespace, "t");
    type_text.copy(type, std::min(type_text.size(), sizeof type - 1));
    uint64_t style = 0;
    ParseIndex(xml_.Attribute(XmlReader::kNoNamespace, "s", "0"), uint64_t{1} << 32, style);
    ReadCell(row, number, column, type, style);
  }
  return row.Settle();
}

void XlsxSheet::ReadCell(SheetRow& row, int64_t row_number, size_t column, std::string_view type,
                         uint64_t style) {
  const size_t outer = xml_.depth() - 1;
  bool has_value = false;
  bool has_formula = false;
  bool has_inline = false;
  std::string_view value;
  // The common cell, <c ...><v>57</v></c>, is read in one step.
  const std::string_view element = xml_.qualified_name();
  // Swaps the last letter of the cell's own tag for "v": "c" gives "v" and "x:c" gives "x:v". The
  // name is rebuilt when the prefix differs from that of the cell before.
  if (element.size() != value_name_.size() ||
      element.substr(0, element.size() - 1) !=
          std::string_view(value_name_).substr(0, element.size() - 1)) {
    value_name_.assign(element.substr(0, element.size() - 1));
    value_name_ += 'v';
  }
  // With the same prefix as the cell and no attributes, the child is sure to be in the cell's
  // namespace, so SimpleChild need not check it.
  if (xml_.SimpleChild(value_name_, value)) {
    // Kept: reading on may move the reader's buffer.
    has_value = true;
    value_.assign(value);
    value = value_;
  }
  for (;;) {
    const XmlReader::Token token = xml_.Next();
    if (token == XmlReader::Token::kEnd && xml_.depth() == outer) break;
    if (token == XmlReader::Token::kEndOfDocument) xml_.Fail("the part ends inside a cell");
    if (token != XmlReader::Token::kStart) continue;
    if (xml_.Is(kMain, "v")) {
      has_value = true;
      value_.clear();
      xml_.AppendText(value_);
      value = value_;
    } else if (xml_.Is(kMain, "is")) {
      has_inline = true;
      ReadRichText(xml_, row.Set(column - 1));
    } else {
      // The formula's text is not used, just the fact that there is one: it tells a formula
      // without a stored value from a cell that is merely empty.
      has_formula = has_formula || xml_.Is(kMain, "f");
      xml_.Skip();
    }
  }
  FinishCell(row, row_number, column, type, style, has_value, has_formula, has_inline, value);
}

void XlsxSheet::FinishCell(SheetRow& row, int64_t row_number, size_t column, std::string_view type,
                           uint64_t style, bool has_value, bool has_formula, bool has_inline,
                           std::string_view value) {
  // The text of an <is> is already in the row, put there by ReadCell, so there is nothing more to
  // store in that case.
  if (type == "inlineStr") {
    if (!has_inline && has_formula && !has_value) return NoValue(row_number, column);
    if (!has_inline) {
      std::string& cell = row.Set(column - 1);
      cell = value;
      DecodeEscapes(cell);
    }
    return;
  }
  // A cell with neither value nor formula, often there for its style alone, leaves its column
  // unset.
  if (!has_value) {
    if (has_formula) NoValue(row_number, column);
    return;
  }
  if (type == "s") {
    uint64_t index = 0;
    // The value is a position in the shared strings, from 0. The check matters because
    // shared_string does not test its index.
    if (!ParseIndex(value, UINT64_MAX >> 8, index) || index >= book_.string_count()) {
      Damaged("refers to a shared string that it does not have");
    }
    // No copy is made: the row views the book's text, which stays put once loaded.
    row.SetView(column - 1, book_.shared_string(static_cast<size_t>(index)),
                book_.shared_string_plain(static_cast<size_t>(index)));
  } else if (type == "str") {
    std::string& cell = row.Set(column - 1);
    cell = value;
    DecodeEscapes(cell);
  } else if (type == "b") {
    row.SetView(column - 1, value == "1" || value == "true" ? "TRUE" : "FALSE", true);
  } else if (type == "e") {
    // Error values (#N/A, #DIV/0!) are empty cells; which one it was is kept for messages.
    row.SetError(column - 1, value);
  } else if (type == "d") {
    const std::optional<std::string> date = IsoDateText(value);
    row.Set(column - 1, date.has_value()) = date ? *date : std::string(value);
  } else {
    const DateKind kind = book_.style_kind(style);
    // A number without a date format is kept as stored when its text already has the right form,
    // which saves the way through a double and back.
    if (kind == DateKind::kNone && IsNumberText(value)) {
      row.Set(column - 1, true).assign(value);
      return;
    }
    const std::optional<double> number = ParseStoredNumber(value);
    // Numbers and dates are written plainly; a stored text that is none may hold anything.
    std::string& cell = row.Set(column - 1, number.has_value());
    if (!number) {
      cell = value;
      return;
    }
    std::optional<std::string> text;
    // A date format decides the text first; a number that gives no date falls back to its number
    // text, and then to the text as stored.
    if (kind != DateKind::kNone) text = SerialDateText(*number, kind, book_.date1904());
    if (!text) text = NumberText(*number);
    cell = text ? *text : std::string(value);
  }
}

// Without a reference the cell takes the column after the last one. The row number in a reference
// is not compared with the row's own.
size_t XlsxSheet::CellColumn(std::string_view reference, size_t next_column) const {
  size_t column = next_column;
  if (!reference.empty()) {
    size_t letters = 0;
    column = ColumnOfReference(reference, letters);
    if (column == 0) Damaged("has a cell without a column");
  }
  if (column < next_column) Damaged("has its cells out of order");
  if (column > book_.limits().columns) {
    throw BadWorkbookError(book_.archive().name(),
                           messages::WorkbookTooLarge("columns", book_.limits().columns));
  }
  return column;
}

// Must be called with rising row numbers. For A1:C3, row 1 keeps A and blanks B and C, while rows
// 2 and 3 blank all three.
void XlsxSheet::BlankCovered(SheetRow& row) {
  const int64_t number = row.number;
  while (next_merge_ < merges_.size() && merges_[next_merge_].top <= number) {
    active_merges_.push_back(merges_[next_merge_++]);
  }
  // Done after the adding, because rows may be missing: a range over rows 4 to 6 is taken in and
  // dropped in one call when row 9 follows row 3.
  std::erase_if(active_merges_, [number](const CellRange& range) { return range.bottom < number; });
  for (const CellRange& range : active_merges_) {
    // A wide range names itself in its first few cells; the rest read empty alike.
    size_t right = std::min(range.right, range.left + 63);
    if (column_limit_ != 0) right = std::min(right, column_limit_);
    for (size_t column = range.left; column <= right; ++column) {
      // The top left cell holds the value of the whole range and stays.
      if (number == range.top && column == range.left) continue;
      row.Blank(column - 1);
      row.SetCovered(column - 1, RangeText(range));
    }
  }
}

}  // namespace

// The relationships and the sheet list are read here, in the constructor, so damage in them is
// thrown from this call and not first from OpenSheet.
std::unique_ptr<Workbook> OpenXlsx(std::unique_ptr<ZipArchive> archive, SheetLimits limits) {
  return std::make_unique<XlsxBook>(std::move(archive), limits);
}

}  // namespace tabulink
