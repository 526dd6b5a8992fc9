// SPDX-License-Identifier: MIT
// OpenDocument spreadsheets (.ods): every sheet is a table:table of content.xml, in order; rows
// and cells may stand for several (number-rows-repeated, number-columns-repeated), and a cell's
// value is in its office: attributes, its text in its paragraphs.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/messages.h"
#include "engine/run_error.h"
#include "engine/workbook/book_parts.h"
#include "engine/workbook/cell_text.h"

namespace tabulink {
namespace {

enum Namespace { kOffice, kTable, kText, kCalcExtension, kManifest, kStyle };

const std::vector<XmlReader::Namespace>& Namespaces() {
  static const std::vector<XmlReader::Namespace> kNamespaces = {
      {"urn:oasis:names:tc:opendocument:xmlns:office:1.0", kOffice},
      {"urn:oasis:names:tc:opendocument:xmlns:table:1.0", kTable},
      {"urn:oasis:names:tc:opendocument:xmlns:text:1.0", kText},
      {"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0", kCalcExtension},
      {"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0", kManifest},
      {"urn:oasis:names:tc:opendocument:xmlns:style:1.0", kStyle},
  };
  return kNamespaces;
}

constexpr std::string_view kContent = "content.xml";
// A repetition larger than this is cut to it (the programs write at most about a million).
constexpr uint64_t kLargestRepeat = uint64_t{1} << 31;

uint64_t Repeat(std::string_view text) {
  uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return 1;
    value = std::min(value * 10 + static_cast<uint64_t>(c - '0'), kLargestRepeat);
  }
  return std::max<uint64_t>(value, 1);
}

// Appends `text` with its tabs and line ends as blanks and no blank after a blank (`space`: the
// last character was one, or none came yet).
void AppendCollapsed(std::string_view text, bool& space, std::string& out) {
  for (char c : text) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    if (c == ' ' && space) continue;
    out += c;
    space = c == ' ';
  }
}

// The text of a cell's paragraphs, one line each, with white space collapsed as OpenDocument
// reads it: runs of blanks to one, none at a paragraph's start (text:s, text:tab and
// text:line-break spell the spaces that stay); notes and annotations are no part of it.
void ReadParagraphs(XmlReader& xml, std::string& out) {
  const size_t cell_depth = xml.depth();
  size_t paragraphs = 0;
  bool space = true;  // the last character was a collapsible blank, or none came yet
  for (;;) {
    const XmlReader::Token token = xml.Next();
    if (token == XmlReader::Token::kEnd && xml.depth() == cell_depth - 1) break;
    if (token == XmlReader::Token::kText) {
      if (xml.depth() == cell_depth) continue;  // blanks between paragraphs
      AppendCollapsed(xml.text(), space, out);
      continue;
    }
    if (token != XmlReader::Token::kStart) continue;
    if (xml.ns() != kText) {
      xml.Skip();  // annotations, frames and drawings
      continue;
    }
    const std::string_view name = xml.name();
    if (name == "p" || name == "h") {
      if (paragraphs++ > 0) out += '\n';
      space = true;
    } else if (name == "s") {
      const uint64_t count = std::min<uint64_t>(Repeat(xml.Attribute(kText, "c", "1")), 1u << 16);
      out.append(static_cast<size_t>(count), ' ');
      space = false;
    } else if (name == "tab") {
      out += '\t';
      space = false;
    } else if (name == "line-break") {
      out += '\n';
      space = true;
    } else if (name == "note" || name == "ruby-text" || name == "tracked-changes") {
      xml.Skip();
    }
  }
}

class OdsSheet : public SheetReader {
 public:
  OdsSheet(std::unique_ptr<ByteSource> stream, std::unique_ptr<XmlReader> xml,
           const std::string& archive, SheetLimits limits, bool hidden)
      : stream_(std::move(stream)),
        xml_(std::move(xml)),
        archive_(archive),
        limits_(limits),
        table_depth_(xml_->depth()) {
    hidden_ = hidden;
  }

  bool Next(SheetRow& row) override {
    for (;;) {
      if (repeats_left_ > 0) {
        --repeats_left_;
        row = held_;
        return Emit(row);
      }
      if (finished_) return false;
      // The common row, <table:table-row ...>, in one step.
      if (Spellings() && xml_->OpenElement(row_name_, kTable, row_leaf_)) {
        const uint64_t repeat = Repeat(row_leaf_.Attribute(rows_repeated_name_, "1"));
        if (ReadRepeatedRow(row, repeat)) return Emit(row);
        continue;
      }
      const XmlReader::Token token = xml_->Next();
      if (token == XmlReader::Token::kEnd && xml_->depth() < table_depth_) {
        finished_ = true;
        return false;
      }
      if (token != XmlReader::Token::kStart) continue;
      if (xml_->ns() != kTable) {
        xml_->Skip();
        continue;
      }
      const std::string_view name = xml_->name();
      if (name == "table-header-rows" || name == "table-rows" || name == "table-row-group") {
        continue;  // rows inside
      }
      if (name != "table-row") {
        xml_->Skip();
        continue;
      }
      const uint64_t repeat = Repeat(xml_->Attribute(kTable, "number-rows-repeated", "1"));
      if (ReadRepeatedRow(row, repeat)) return Emit(row);
    }
  }

 private:
  // The row whose start tag was read last, written once for `repeat` rows; false when it has no
  // text (the rows are counted).
  bool ReadRepeatedRow(SheetRow& row, uint64_t repeat) {
    ReadRow(row);
    if (!row.Settle()) {
      next_row_ += static_cast<int64_t>(repeat);
      return false;
    }
    if (repeat > 1) {
      held_ = row;
      repeats_left_ = repeat - 1;
    }
    return true;
  }

  bool Emit(SheetRow& row) {
    if (next_row_ > limits_.rows) {
      throw BadWorkbookError(
          archive_, messages::WorkbookTooLarge("rows", static_cast<uint64_t>(limits_.rows)));
    }
    row.number = next_row_++;
    return true;
  }

  // What ReadCell needs of a cell's start tag.
  struct CellAttributes {
    std::string_view type;        // office:value-type
    bool error = false;           // calcext:value-type="error"
    bool formula = false;         // table:formula
    std::string_view value;       // office:value
    std::string_view date;        // office:date-value
    std::string_view time;        // office:time-value
    std::string_view boolean;     // office:boolean-value
    bool has_string = false;      // office:string-value
    std::string_view string;
  };

  // The qualified names of the elements and attributes that the one-step path of ReadRow
  // compares, as the part spells them where the reader is; false when a namespace has no prefix.
  // Made anew when the namespace declarations change.
  bool Spellings() {
    if (spellings_version_ == xml_->declarations_version()) return spellings_;
    spellings_version_ = xml_->declarations_version();
    spellings_ = MakeSpellings();
    return spellings_;
  }
  bool MakeSpellings() {
    std::string_view table, office, text, calc;
    if (!xml_->PrefixOf(kTable, table) || !xml_->PrefixOf(kOffice, office) ||
        !xml_->PrefixOf(kText, text)) {
      return false;
    }
    const bool has_calc = xml_->PrefixOf(kCalcExtension, calc);
    const auto name = [](std::string_view prefix, std::string_view local) {
      return std::string(prefix) + ":" + std::string(local);
    };
    row_name_ = name(table, "table-row");
    rows_repeated_name_ = name(table, "number-rows-repeated");
    cell_name_ = name(table, "table-cell");
    paragraph_name_ = name(text, "p");
    repeat_name_ = name(table, "number-columns-repeated");
    columns_spanned_name_ = name(table, "number-columns-spanned");
    rows_spanned_name_ = name(table, "number-rows-spanned");
    formula_name_ = name(table, "formula");
    type_name_ = name(office, "value-type");
    // An attribute name that no attribute has, when the namespace is not declared.
    calc_type_name_ = has_calc ? name(calc, "value-type") : "=";
    value_name_ = name(office, "value");
    date_name_ = name(office, "date-value");
    time_name_ = name(office, "time-value");
    boolean_name_ = name(office, "boolean-value");
    string_name_ = name(office, "string-value");
    return true;
  }

  void ReadRow(SheetRow& row) {
    row.Clear();
    const size_t outer = xml_->depth() - 1;
    uint64_t column = 0;  // from 0
    XmlReader::LeafElement leaf;
    const bool spellings = Spellings();
    for (;;) {
      // The common cell, <table:table-cell ...><text:p>text</text:p></table:table-cell> or
      // <table:table-cell .../>, in one step.
      if (spellings && xml_->Leaf(cell_name_, paragraph_name_, kTable, kText, leaf)) {
        CellAttributes cell;
        uint64_t repeat = 1;
        uint64_t columns_spanned = 1;
        uint64_t rows_spanned = 1;
        for (size_t k = 0; k < leaf.attribute_count; ++k) {
          const auto& [name, value] = leaf.attributes[k];
          if (name == type_name_) {
            cell.type = value;
          } else if (name == repeat_name_) {
            repeat = Repeat(value);
          } else if (name == columns_spanned_name_) {
            columns_spanned = Repeat(value);
          } else if (name == rows_spanned_name_) {
            rows_spanned = Repeat(value);
          } else if (name == calc_type_name_) {
            cell.error = value == "error";
          } else if (name == formula_name_) {
            cell.formula = true;
          } else if (name == string_name_) {
            cell.has_string = true;
            cell.string = value;
          } else if (name == value_name_) {
            cell.value = value;
          } else if (name == date_name_) {
            cell.date = value;
          } else if (name == time_name_) {
            cell.time = value;
          } else if (name == boolean_name_) {
            cell.boolean = value;
          }
        }
        const uint64_t first = column;
        column += repeat;
        if (columns_spanned > 1 || rows_spanned > 1) Span(first, columns_spanned, rows_spanned);
        if (column_limit_ != 0 && first >= column_limit_) continue;
        if (!CellValue(cell, first)) {
          text_plain_ = leaf.has_child ? CollapsedText(leaf.child_text, text_) : true;
        } else if (cell.error && leaf.has_child) {
          CollapsedText(leaf.child_text, error_text_);
        }
        PlaceError(row, cell.error, first, column);
        PlaceCell(row, first, column);
        continue;
      }
      if (xml_->CloseElement()) break;
      const XmlReader::Token token = xml_->Next();
      if (token == XmlReader::Token::kEnd && xml_->depth() == outer) break;
      if (token != XmlReader::Token::kStart) continue;
      const bool cell = xml_->Is(kTable, "table-cell");
      if (!cell && !xml_->Is(kTable, "covered-table-cell")) {
        xml_->Skip();
        continue;
      }
      const uint64_t repeat = Repeat(xml_->Attribute(kTable, "number-columns-repeated", "1"));
      const uint64_t first = column;
      column += repeat;
      if (cell) {
        const uint64_t columns_spanned =
            Repeat(xml_->Attribute(kTable, "number-columns-spanned", "1"));
        const uint64_t rows_spanned = Repeat(xml_->Attribute(kTable, "number-rows-spanned", "1"));
        if (columns_spanned > 1 || rows_spanned > 1) Span(first, columns_spanned, rows_spanned);
      }
      // Covered cells belong to the merged cell before them, which alone holds the value.
      if (!cell || (column_limit_ != 0 && first >= column_limit_)) {
        if (!cell) PlaceCovered(row, first, column);
        xml_->Skip();
        continue;
      }
      const bool error = ReadCell(first);
      PlaceError(row, error, first, column);
      PlaceCell(row, first, column);
    }
  }

  // A merged cell at column `first` (from 0) of this row, spanning so many columns and rows.
  void Span(uint64_t first, uint64_t columns, uint64_t rows) {
    const auto left = static_cast<size_t>(first + 1);
    const auto right = static_cast<size_t>(std::min<uint64_t>(first + columns, limits_.columns));
    const int64_t bottom = next_row_ + static_cast<int64_t>(std::min<uint64_t>(rows, 1u << 24)) - 1;
    spans_.push_back({next_row_, bottom, left, right,
                      ColumnLetters(left) + std::to_string(next_row_) + ":" +
                          ColumnLetters(right) + std::to_string(bottom)});
  }

  // Cells `first` to `end` (from 0) as covered by the merged cell that spans them.
  void PlaceCovered(SheetRow& row, uint64_t first, uint64_t end) {
    std::erase_if(spans_, [this](const MergedSpan& span) { return span.bottom < next_row_; });
    if (column_limit_ != 0) end = std::min<uint64_t>(end, column_limit_);
    end = std::min<uint64_t>(end, first + 64);
    for (uint64_t k = first; k < end; ++k) {
      const auto column = static_cast<size_t>(k + 1);
      for (const MergedSpan& span : spans_) {
        if (span.top <= next_row_ && column >= span.left && column <= span.right) {
          row.SetCovered(static_cast<size_t>(k), span.text);
          break;
        }
      }
    }
  }

  // Cells `first` to `end` (from 0) as having held the error value error_text_.
  void PlaceError(SheetRow& row, bool error, uint64_t first, uint64_t end) {
    if (!error || error_text_.empty()) return;
    if (column_limit_ != 0) end = std::min<uint64_t>(end, column_limit_);
    // A repeated error cell names its value in the first few cells; the rest read empty alike.
    end = std::min<uint64_t>(end, first + 64);
    for (uint64_t k = first; k < end; ++k) row.SetError(static_cast<size_t>(k), error_text_);
    error_text_.clear();
  }

  // Cells `first` to `end` (from 0) as text_, when it is not empty.
  void PlaceCell(SheetRow& row, uint64_t first, uint64_t end) {
    if (text_.empty()) return;
    if (end > limits_.columns) {
      throw BadWorkbookError(archive_, messages::WorkbookTooLarge("columns", limits_.columns));
    }
    uint64_t last = end;
    if (column_limit_ != 0) last = std::min<uint64_t>(last, column_limit_);
    for (uint64_t k = first; k < last; ++k) row.Set(static_cast<size_t>(k), text_plain_) = text_;
  }

  // One paragraph's text into `out`, collapsed as ReadParagraphs does; true when it holds no
  // double quote, CR or LF.
  static bool CollapsedText(std::string_view text, std::string& out) {
    bool blank = true;  // the last character was a blank, or none came yet
    bool plain = true;
    for (const char c : text) {
      if (c == '\t' || c == '\n' || c == '\r' || (c == ' ' && blank)) {
        blank = true;
        AppendCollapsed(text, blank, out);
        return out.find('"') == std::string::npos;
      }
      blank = c == ' ';
      plain = plain && c != '"';
    }
    out.assign(text);
    return plain;
  }

  // The value that a cell's attributes give, into text_ (with text_plain_); false when its text
  // is in its paragraphs. Throws for a formula without a value.
  bool CellValue(const CellAttributes& cell, uint64_t column) {
    text_.clear();
    std::optional<std::string> value;
    const std::string_view type = cell.type;
    if (cell.error) {
      // Error values (#N/A, #DIV/0!) are empty cells.
    } else if (type == "float" || type == "percentage" || type == "currency") {
      if (IsNumberText(cell.value)) {
        text_.assign(cell.value);
        text_plain_ = true;
        return true;
      }
      const std::optional<double> number = ParseStoredNumber(cell.value);
      if (number) value = NumberText(*number);
    } else if (type == "date") {
      value = IsoDateText(cell.date);
    } else if (type == "time") {
      value = IsoDurationText(cell.time);
    } else if (type == "boolean") {
      value = cell.boolean == "true" || cell.boolean == "1" ? "TRUE" : "FALSE";
    } else if (type == "string" && cell.has_string) {
      value = std::string(cell.string);
    } else if (type.empty() && cell.formula) {
      throw BadRowError(
          next_row_, messages::FormulaWithoutValue(ColumnLetters(static_cast<size_t>(column + 1)) +
                                                   std::to_string(next_row_)));
    }
    if (!cell.error && !value) return false;
    if (value) text_ = *value;
    // A number, a date or a truth value is written plainly; a string may hold anything.
    text_plain_ = type != "string";
    return true;
  }

  // The text of the cell in `column` (from 0) whose start tag was read last, into text_; true
  // when it holds an error value (into error_text_).
  bool ReadCell(uint64_t column) {
    CellAttributes cell;
    cell.type = xml_->Attribute(kOffice, "value-type");
    cell.error = xml_->Attribute(kCalcExtension, "value-type") == "error";
    cell.formula = xml_->HasAttribute(kTable, "formula");
    cell.value = xml_->Attribute(kOffice, "value");
    cell.date = xml_->Attribute(kOffice, "date-value");
    cell.time = xml_->Attribute(kOffice, "time-value");
    cell.boolean = xml_->Attribute(kOffice, "boolean-value");
    cell.has_string = xml_->HasAttribute(kOffice, "string-value");
    cell.string = xml_->Attribute(kOffice, "string-value");
    if (cell.error) {
      error_text_.clear();
      ReadParagraphs(*xml_, error_text_);
      return true;
    }
    if (CellValue(cell, column)) {
      xml_->Skip();
      return false;
    }
    text_plain_ = false;
    // Strings, and values that did not read: the text the cell shows.
    ReadParagraphs(*xml_, text_);
    return false;
  }

  std::unique_ptr<ByteSource> stream_;
  std::unique_ptr<XmlReader> xml_;
  const std::string& archive_;
  SheetLimits limits_;
  size_t table_depth_;
  bool finished_ = false;
  int64_t next_row_ = 1;
  SheetRow held_;
  uint64_t repeats_left_ = 0;
  std::string text_;
  bool text_plain_ = false;
  std::string error_text_;
  // The merged cells that reach this row or below, with their range as text ("A2:B3").
  struct MergedSpan {
    int64_t top;
    int64_t bottom;
    size_t left;
    size_t right;
    std::string text;
  };
  std::vector<MergedSpan> spans_;
  // The spellings of the one-step path, made anew when the namespace declarations change.
  uint64_t spellings_version_ = UINT64_MAX;
  bool spellings_ = false;
  XmlReader::LeafElement row_leaf_;
  std::string row_name_, rows_repeated_name_, cell_name_, paragraph_name_, repeat_name_, formula_name_, type_name_,
      calc_type_name_, value_name_, date_name_, time_name_, boolean_name_, string_name_,
      columns_spanned_name_, rows_spanned_name_;
};

class OdsBook : public Workbook {
 public:
  OdsBook(std::unique_ptr<ZipArchive> archive, SheetLimits limits)
      : archive_(std::move(archive)), limits_(limits) {
    // An encrypted document keeps its zip archive and encrypts the parts inside.
    if (const ZipEntry* manifest = archive_->Find("META-INF/manifest.xml")) {
      const std::string text = archive_->ReadAll(*manifest, kLargestSmallPart);
      if (text.find("encryption-data") != std::string::npos) {
        throw BadWorkbookError(archive_->name(), std::string(messages::kWorkbookEncrypted));
      }
    }
    RequirePart(*archive_, kContent);
  }

  WorkbookKind kind() const override { return WorkbookKind::kOds; }

  std::vector<SheetInfo> Sheets() override {
    if (!names_known_) {
      std::string unused;
      Find("", 0, unused, true);
    }
    std::vector<SheetInfo> sheets;
    for (size_t k = 0; k < names_.size(); ++k) sheets.push_back({names_[k], hidden_[k] != 0});
    return sheets;
  }

  std::unique_ptr<SheetReader> OpenSheet(std::string_view choice, std::string& name) override {
    if (choice.empty()) {
      std::unique_ptr<SheetReader> first = Find("", 1, name, false);
      if (first == nullptr) {
        throw BadWorkbookError(archive_->name(), std::string(messages::kWorkbookNoSheets));
      }
      return first;
    }
    if (std::unique_ptr<SheetReader> named = Find(choice, 0, name, false)) return named;
    if (names_.empty()) {
      throw BadWorkbookError(archive_->name(), std::string(messages::kWorkbookNoSheets));
    }
    // Not named exactly: a name that differs only in letter case.
    const size_t named = SheetNamed(names_, choice);
    if (named != std::string::npos) return Find("", named + 1, name, false);
    size_t number = 0;
    if (SheetNumber(choice, number) && number <= names_.size()) {
      return Find("", number, name, false);
    }
    return nullptr;
  }

 private:
  // Reads content.xml up to the table named `choice` (or the table with `number` from 1), and
  // returns a reader of its rows; with `all`, or when none is found, reads every table's name.
  std::unique_ptr<SheetReader> Find(std::string_view choice, size_t number, std::string& name,
                                    bool all) {
    auto stream = MaybeAhead(archive_->Open(RequirePart(*archive_, kContent)));
    auto xml =
        std::make_unique<XmlReader>(*stream, Namespaces(), archive_->name(), std::string(kContent));
    std::vector<std::string> names;
    std::vector<char> hidden;
    // The table styles that hide their tables (table:display="false"), which come before them.
    std::vector<std::string> hiding_styles;
    for (XmlReader::Token token; (token = xml->Next()) != XmlReader::Token::kEndOfDocument;) {
      if (token != XmlReader::Token::kStart) continue;
      if (xml->ns() == kOffice) continue;  // the document, its styles, its body, the spreadsheet
      if (xml->Is(kStyle, "style") && xml->Attribute(kStyle, "family") == "table") {
        std::string style(xml->Attribute(kStyle, "name"));
        if (HidesTables(*xml)) hiding_styles.push_back(std::move(style));
        continue;
      }
      if (!xml->Is(kTable, "table")) {
        xml->Skip();
        continue;
      }
      names.emplace_back(xml->Attribute(kTable, "name"));
      const std::string_view style = xml->Attribute(kTable, "style-name");
      hidden.push_back(!style.empty() && std::find(hiding_styles.begin(), hiding_styles.end(),
                                                   style) != hiding_styles.end());
      const bool chosen = !all && (number != 0 ? names.size() == number : names.back() == choice);
      if (chosen) {
        name = names.back();
        return std::make_unique<OdsSheet>(std::move(stream), std::move(xml), archive_->name(),
                                          limits_, hidden.back() != 0);
      }
      xml->Skip();
    }
    names_ = std::move(names);
    hidden_ = std::move(hidden);
    names_known_ = true;
    return nullptr;
  }

  // Whether the table style whose start tag was read last hides its tables; reads up to its end.
  static bool HidesTables(XmlReader& xml) {
    const size_t depth = xml.depth();
    bool hides = false;
    for (;;) {
      const XmlReader::Token token = xml.Next();
      if (token == XmlReader::Token::kEndOfDocument) return hides;
      if (token == XmlReader::Token::kEnd && xml.depth() < depth) return hides;
      if (token != XmlReader::Token::kStart) continue;
      if (xml.Is(kStyle, "table-properties")) hides = xml.Attribute(kTable, "display") == "false";
      xml.Skip();
    }
  }

  std::unique_ptr<ZipArchive> archive_;
  SheetLimits limits_;
  std::vector<std::string> names_;
  std::vector<char> hidden_;  // whether each sheet is hidden
  bool names_known_ = false;
};

}  // namespace

std::unique_ptr<Workbook> OpenOds(std::unique_ptr<ZipArchive> archive, SheetLimits limits) {
  return std::make_unique<OdsBook>(std::move(archive), limits);
}

}  // namespace tabulink
