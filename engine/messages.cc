// SPDX-License-Identifier: MIT
#include "engine/messages.h"

#include <cerrno>

#include "engine/field_splitter.h"
#include "engine/run_error.h"
#include "engine/run_options.h"
#include "engine/table_preview.h"
#include "engine/weight.h"

namespace tabulink::messages {
namespace {

// ErrorText without what a group's undo adds.
std::string ErrorTextAlone(const RunError& error, std::string_view shown_file);

// Builds the shared shape of the dataset messages. The head must end with an open "(row number "
// because the closing parenthesis is added here. With row 3, "a" and "b" the tail reads "3: a b)".
// The blank between the two texts is written even when one of them is empty.
std::string RowMessage(std::string_view head, int64_t row, std::string_view first,
                       std::string_view second) {
  std::string text(head);
  text += std::to_string(row);
  text += ": ";
  text += first;
  text += ' ';
  text += second;
  text += ')';
  return text;
}

// A number that no double holds, for the weights and vectors.
constexpr std::string_view kBeyondRange =
    " is beyond the range of a number (about -1.8e308 to 1.8e308)";
// Like the text above it, this starts with a blank and has no full stop, so that a caller can
// append it straight after "in column 3" and then add its own advice behind a semicolon.
constexpr std::string_view kBelowRange =
    " is beyond the range of a number (too close to 0: apart from 0, the smallest size is about "
    "2.2e-308)";

}  // namespace

std::string LinesInTextFile(int64_t count) {
  return std::to_string(count) + " lines in the text file";
}

std::string EmptyCellInfo(int64_t row, std::string_view first, std::string_view second) {
  return RowMessage("Info: Dataset contains an empty cell! (row number ", row, first, second);
}

std::string EmptyCellError(int64_t row, std::string_view first, std::string_view second) {
  return RowMessage("Error: Dataset contains an empty cell! (row number ", row, first, second);
}

std::string LoopInfo(int64_t row, std::string_view first, std::string_view second) {
  return RowMessage("Info: Dataset contains a loop! (row number ", row, first, second);
}

std::string LoopError(int64_t row, std::string_view first, std::string_view second) {
  return RowMessage("Error: Dataset contains a loop! (row number ", row, first, second);
}

namespace {

// The counterpart of RowMessage for warnings that show one text instead of two. Here too the head
// has to bring the open parenthesis that the last step closes.
std::string RowWarning(std::string_view head, int64_t row, std::string_view text) {
  std::string warning(head);
  warning += std::to_string(row);
  warning += ": ";
  warning += text;
  warning += ')';
  return warning;
}

// Gives the count with its noun and no punctuation, because WarningCount ends it with a full stop
// and FinishedWithWarnings with an exclamation mark. Just 1 takes the singular, so 0 reads "0
// warnings".
std::string Warnings(int64_t count) {
  return std::to_string(count) + (count == 1 ? " warning" : " warnings");
}

}  // namespace

std::string QuotedSeparatorWarning(int64_t row, std::string_view quoted) {
  return RowWarning("Warning: Separator inside quotes! (row number ", row, quoted);
}

std::string ValueNotANumberWarning(int64_t row, std::string_view value) {
  return RowWarning("Warning: Line value is not a number! (row number ", row, value);
}

// The count is of the rows left out of the list, not of all warnings. With 1 it reads "... and 1
// more such row", with 4 "... and 4 more such rows".
std::string MoreWarningRows(int64_t rows) {
  return "... and " + std::to_string(rows) + " more such " + (rows == 1 ? "row" : "rows");
}

std::string WarningCount(int64_t count) { return Warnings(count) + "."; }

std::string FinishedWithWarnings(int64_t count) { return "Finished with " + Warnings(count) + "!"; }

// In a one-mode network second_mode is ignored, so first_mode has to be the full count there. In a
// two-mode network the total is the sum: 3 and 2 give "5 vertices created. 1st mode: 3, 2nd mode:
// 2". That form ends without a full stop, unlike the one-mode form.
std::string VerticesCreated(int64_t first_mode, int64_t second_mode, bool two_mode) {
  if (!two_mode) return std::to_string(first_mode) + " vertices created.";
  return std::to_string(first_mode + second_mode) +
         " vertices created. 1st mode: " + std::to_string(first_mode) +
         ", 2nd mode: " + std::to_string(second_mode);
}

std::string NotAValidInteger(std::string_view text) {
  std::string message = "'";
  message += text;
  message += "' is not a valid integer value";
  return message;
}

std::string NotAValidNumber(std::string_view text, std::string_view file, int64_t line) {
  std::string message = "'";
  message += text;
  message += "' is not a valid number (";
  message += file;
  message += ", line ";
  message += std::to_string(line);
  message += ')';
  return message;
}

namespace {

// The number of an error as Linux and Windows number it, which the "I/O error N" texts show on
// every system: the names are the same everywhere, the values of some C libraries (a browser's) are
// not. Errors without a name here show their own value.
int SharedErrorNumber(int errno_value) {
  static constexpr struct {
    int value;
    int shared;
  } kNumbers[] = {
      {EPERM, 1},    {ENOENT, 2},  {ESRCH, 3},   {EINTR, 4},   {EIO, 5},     {ENXIO, 6},
      {E2BIG, 7},    {ENOEXEC, 8}, {EBADF, 9},   {ECHILD, 10}, {EAGAIN, 11}, {ENOMEM, 12},
      {EACCES, 13},  {EFAULT, 14}, {EBUSY, 16},  {EEXIST, 17}, {EXDEV, 18},  {ENODEV, 19},
      {ENOTDIR, 20}, {EISDIR, 21}, {EINVAL, 22}, {ENFILE, 23}, {EMFILE, 24}, {ENOTTY, 25},
      {EFBIG, 27},   {ENOSPC, 28}, {ESPIPE, 29}, {EROFS, 30},  {EMLINK, 31}, {EPIPE, 32},
      {EDOM, 33},    {ERANGE, 34},
  };
  // A linear search is enough for this short table, which is read when an error message is made.
  // The pairs need no order, as each names a different error.
  for (const auto& n : kNumbers) {
    if (n.value == errno_value) return n.shared;
  }
  return errno_value;
}

}  // namespace

// Groups the errno values that mean the same to a user under one sentence, and falls back to a
// number for the rest. ErrorTextAlone adds the file name afterwards, so the texts here have
// neither a name nor a full stop.
std::string IoErrorText(int errno_value) {
  switch (errno_value) {
    case ENOENT:
      return "File not found";
    // Four different errors share this answer: missing permission, an operation not permitted, a
    // read-only file system and a folder opened as a file.
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return "File access denied";
    case EMFILE:
    case ENFILE:
      return "Too many open files";
    case ENOSPC:
#ifdef EDQUOT  // a C library without disk quotas has no such error
    case EDQUOT:
#endif
      return "Disk full";
    case ENAMETOOLONG:
      return "Invalid filename";
    default:
      // EIO, for example, ends here as "I/O error 5". The values named in the cases above do not
      // reach the table, although it also holds numbers for most of them.
      return "I/O error " + std::to_string(SharedErrorNumber(errno_value));
  }
}

// Columns count from 1, the header vector from 0. Column 2 of a header with "from" and "to" gives
// "2 (to)". A table without a header passes an empty vector and gets the bare number.
std::string ColumnText(int64_t column, const std::vector<std::string>& header) {
  std::string text = std::to_string(column);
  // The lower bound is tested before the cast because a zero or negative column turned into size_t
  // would be a huge value or, after subtracting 1, a wrong index. A column past the header's end
  // is shown by its number alone.
  if (column >= 1 && static_cast<size_t>(column) <= header.size()) {
    text += " (";
    text += header[static_cast<size_t>(column - 1)];
    text += ')';
  }
  return text;
}

// The column is expected as ready text, such as ColumnText makes. An empty error_value means that
// the cell holds nothing; otherwise the value is shown, because a user who sees an error value in
// a spreadsheet would not recognise the cell as empty.
std::string EmptyCellText(std::string_view column, std::string_view error_value) {
  std::string text = "empty cell in column ";
  text += column;
  if (!error_value.empty()) text += " (the cell holds " + std::string(error_value) + ")";
  text += "; use --empty=drop or --empty=keep";
  return text;
}

std::string RepeatedHeaderText(int64_t line) {
  return "line " + std::to_string(line) +
         " repeats the header: tables joined one after another? remove the line";
}

// The mark has no visible shape, so the quoted name would look faultless. It is replaced by a
// readable tag before the name is quoted.
std::string ByteOrderMarkInNameText(std::string_view name) {
  std::string shown(name);
  // The search starts from the front again after each replacement, so several marks in one name
  // are all shown. It ends because the tag is plain ASCII and cannot form the three searched bytes
  // again.
  for (size_t at; (at = shown.find("\xEF\xBB\xBF")) != std::string::npos;) {
    shown.replace(at, 3, "<U+FEFF>");
  }
  return "the name " + Quoted(shown) +
         " holds a byte order mark (U+FEFF, invisible in labels): a second file joined to this "
         "one? remove the mark";
}

std::string TextAfterQuoteText(std::string_view cell) {
  return "the cell " + Quoted(cell) +
         " goes on after its closing quote (under --quotes csv a quote closes a cell only before "
         "the delimiter or the line end); double the quotes inside it (\"\"), or give --quotes none "
         "to read quotes as text";
}

// Differs from EmptyCellText in naming the option whose template uses the column, and in the
// advice, which depends on that option.
std::string EmptyAppendedText(std::string_view column, std::string_view error_value,
                              std::string_view option) {
  std::string text = "empty cell in column ";
  text += column;
  if (!error_value.empty()) text += " (the cell holds " + std::string(error_value) + ")";
  // The option is turned into a std::string because, before C++26, the + of strings does not take
  // a string_view, while += does. The same conversion appears in the other messages for this
  // reason.
  text += ", which " + std::string(option) + " writes";
  // A vertex is not removed for an empty template cell, so --empty=drop is left out of the advice
  // here. The comparison is by the option's full spelling, which the caller must pass exactly.
  if (option == "--vertex-append") {
    return text + "; use --empty=keep to write the template without it (a vertex is not dropped)";
  }
  return text + "; use --empty=drop or --empty=keep";
}

// Rewrites the control characters as escapes before quoting, so that the message about a broken
// line does not itself break over several lines. A template "a", line break, "b" is shown as
// 'a\nb'.
std::string TemplateControlText(std::string_view text, std::string_view option) {
  std::string shown;
  for (const char c : text) {
    // The comparison and the shifts below need an unsigned value. Where char is signed, a byte of
    // a UTF-8 letter is negative: it would count as less than 0x20 and give a negative index into
    // the digits.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      shown += "\\n";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (c == '\t') {
      // The remaining ASCII control characters, DEL (0x7F) included, become two hexadecimal
      // digits: 0x1B is shown as \x1b, from 1 as the high half and 11 as the low half. Bytes from
      // 0x80 up go on to the last branch unchanged, so UTF-8 text stays readable.
      shown += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      constexpr char kHex[] = "0123456789abcdef";
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 15];
    } else {
      shown += c;
    }
  }
  return std::string(option) + " " + Quoted(shown) +
         " holds a line break or another control character, which would break the line it is "
         "written on; give the template on one line without them";
}

// An error value such as a failed formula's is told apart from an empty weight: under --empty=keep
// it is refused rather than turned into a 0 that nobody entered.
std::string ErrorWeightText(std::string_view column, std::string_view error_value) {
  std::string text = "the weight in column ";
  text += column;
  text += " is the error value " + std::string(error_value) +
          ", which --empty=keep does not write as 0; mend the cell, or use --empty=drop";
  return text;
}

std::string MergedCellText(std::string_view column, std::string_view range) {
  std::string text = "empty cell in column ";
  text += column;
  // The value of merged cells is kept in their first cell, the part of the range before the colon:
  // "A2:A4" names A2. Without a colon find returns npos, and substr then takes the whole text.
  text += ": it is inside the merged cells " + std::string(range) + ", whose value is in " +
          std::string(range.substr(0, range.find(':'))) +
          " only; unmerge the cells in the spreadsheet and fill the value into each row";
  return text;
}

std::string LoopText(std::string_view first, std::string_view second) {
  std::string text = "loop: '";
  text += first;
  text += "' and '";
  text += second;
  text += "' name the same vertex; use --loops=keep or --loops=drop";
  return text;
}

// Chooses among three explanations: the weight is a number too large for a double, one too close
// to zero, or no number at all. The column is ready text, and decimal_comma must be the setting
// the weight was read with, because it decides how the text is parsed.
std::string BadWeightText(std::string_view weight, std::string_view column, bool decimal_comma) {
  std::string text = "weight '";
  text += weight;
  text += "' in column ";
  text += column;
  // The range is tested first, since a weight out of range is still written as a number. Saying
  // "is not a number" about it would mislead, and a hint about decimal commas would not help.
  if (WeightOutOfRange(weight, decimal_comma)) {
    text += WeightTooCloseToZero(weight, decimal_comma) ? kBelowRange : kBeyondRange;
    text += "; use --weights=text to copy weights unchecked";
    return text;
  }
  text += " is not a number; ";
  std::string with_comma;
  // Tries the weight again with decimal commas on and offers that option just when it would make
  // the weight readable. If commas are already on there is nothing to offer. The call needs a
  // string for its result, which is not used here.
  if (!decimal_comma && CheckWeight(weight, true, with_comma)) {
    text += "use --decimal-comma for decimal commas, or ";
  } else {
    text += "use ";
  }
  text += "--weights=text to copy weights unchecked";
  return text;
}

// This concerns weights copied as they stand. The edge line separates its values by blanks, so a
// weight "1 000" would be read back as two values, 1 and 000.
std::string SplitTextWeightText(std::string_view weight, std::string_view column) {
  std::string text = "weight '";
  text += weight;
  text += "' in column ";
  text += column;
  text +=
      " holds a blank, which makes two values of it on the edge line; a weight copied by "
      "--weights=text must be one word (remove the blanks from such cells)";
  return text;
}

std::string SumBeyondRangeText(std::string_view weight) {
  std::string text = "the sum of the weights of this row's pair, with its weight '";
  text += weight;
  // No blank follows the comma because kBeyondRange brings its own. The weight shown is the one of
  // the current row, while the overflow is in the sum for its pair, so the weight itself may be an
  // ordinary number.
  text += "',";
  text += kBeyondRange;
  text += "; use --duplicates=max or --duplicates=keep";
  return text;
}

namespace {

// "WHAT 'x' in column N is not a number", and the hint for decimal commas where one would help.
std::string NotANumberInColumn(std::string_view what, std::string_view value,
                               std::string_view column, bool decimal_comma) {
  std::string text(what);
  text += " '";
  text += value;
  text += "' in column ";
  text += column;
  // The checks get the value without its outer blanks, while the message above quotes it as it
  // came, so the user can find the cell by its exact content. Out of range is again settled before
  // "not a number".
  if (WeightOutOfRange(Trim(value), decimal_comma)) {
    text += WeightTooCloseToZero(Trim(value), decimal_comma) ? kBelowRange : kBeyondRange;
    return text;
  }
  text += " is not a number";
  std::string with_comma;
  if (!decimal_comma && CheckWeight(Trim(value), true, with_comma)) {
    text += "; use --decimal-comma for decimal commas";
  }
  return text;
}

}  // namespace

std::string BadVectorText(std::string_view value, std::string_view column, bool decimal_comma) {
  return NotANumberInColumn("vector value", value, column, decimal_comma);
}

std::string WorkbookDamaged(std::string_view what) {
  std::string text = "damaged workbook: ";
  text += what;
  return text;
}

// The declared size is the limit that unpacking went beyond, not the size it reached, so the text
// says "more than" and gives no total.
std::string WorkbookBomb(std::string_view part, uint64_t declared) {
  std::string text = "damaged workbook: part '";
  text += part;
  text += "' unpacks to more than the " + std::to_string(declared) +
          " bytes its directory declares (a zip bomb?)";
  return text;
}

std::string WorkbookPathOutside(std::string_view name) {
  std::string text = "refused: the zip archive holds a path outside itself ('";
  text += name;
  text += "')";
  return text;
}

std::string WorkbookMethod(std::string_view part, int method) {
  std::string text = "part '";
  text += part;
  text += "' is packed by method " + std::to_string(method) +
          ", which is not read (only stored and deflated parts are); save the workbook again "
          "with a spreadsheet program";
  return text;
}

std::string WorkbookMissingPart(std::string_view part) {
  std::string text = "damaged workbook: it has no part '";
  text += part;
  text += "'";
  return text;
}

std::string WorkbookBadXml(std::string_view part, std::string_view what) {
  std::string text = "damaged workbook: part '";
  text += part;
  text += "' is not well-formed (";
  text += what;
  text += ")";
  return text;
}

std::string WorkbookTooLarge(std::string_view what, uint64_t limit) {
  std::string text = "the sheet has ";
  text += what;
  text += " beyond " + std::to_string(limit) + ", more than spreadsheet programs keep";
  return text;
}

std::string FormulaWithoutValue(std::string_view cell) {
  std::string text = "the formula in cell ";
  text += cell;
  text +=
      " was saved without its value; open the workbook in a spreadsheet program, let it "
      "calculate and save it";
  return text;
}
namespace {

// Two digits for each byte, with a blank between bytes: C3 and 28 become "C3 28". Text that is
// still empty marks the first byte, which gets no blank. An empty input gives an empty string.
std::string HexBytes(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const char c : bytes) {
    // Without the cast a byte from 0x80 up could be negative, and its shifted value would index
    // before the start of the digits.
    const auto byte = static_cast<unsigned char>(c);
    if (!text.empty()) text += ' ';
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

}  // namespace

// Puts the text between apostrophes and changes nothing in it: an apostrophe inside stays single,
// and line breaks pass through. Names that may hold line breaks go through ShownName first.
std::string Quoted(std::string_view text) {
  std::string quoted(1, '\'');
  quoted += text;
  quoted += '\'';
  return quoted;
}

std::string InvalidDelimiter(std::string_view value) {
  return "invalid delimiter " + Quoted(value) +
         "\nA delimiter is one character, or one of: tab, comma, semicolon, space, pipe, \\t";
}

// The common start of the messages about numbers. InvalidThreadCount and InvalidMissingClass
// append what their option accepts, so no full stop or line break may be added here.
std::string InvalidNumberFor(std::string_view value, std::string_view option) {
  return "invalid number " + Quoted(value) + " for " + Quoted(option);
}

std::string InvalidThreadCount(std::string_view value, std::string_view option) {
  return InvalidNumberFor(value, option) + "; give a number of threads from 1 to 256";
}

// Lists the accepted words in the caller's order, quoted and separated by commas, on a second
// line. An empty list would leave that line ending at the colon.
std::string InvalidArgument(std::string_view value, std::string_view option,
                            const std::vector<std::string_view>& valid) {
  std::string text =
      "invalid argument " + Quoted(value) + " for " + Quoted(option) + "\nValid arguments are:";
  for (size_t k = 0; k < valid.size(); ++k) {
    text += k == 0 ? " " : ", ";
    text += Quoted(valid[k]);
  }
  return text;
}

// Explains why a row came out as a single field. The result is part of a sentence: "it" is the
// row, which OneFieldRowText and PastLastColumn introduce before they append this text. given
// tells whether the user chose the delimiter with -d.
std::string OneFieldText(std::string_view row, std::string_view separator, bool given) {
  std::string text = "the delimiter " + DelimiterName(separator) + " does not split it";
  // The first candidate in the list's order that occurs in the row is suggested, and the current
  // separator is passed over. For the row "a;b" read with a comma the result ends in "semicolon
  // does: use -d semicolon". Presence is all that is tested: quotes and field counts play no part.
  for (const std::string_view candidate : kSeparatorCandidates) {
    if (candidate != separator && row.find(candidate) != std::string_view::npos) {
      return text + ", " + DelimiterName(candidate) + " does: use -d " + DelimiterName(candidate);
    }
  }
  // A user who gave -d needs to hear that the other common delimiters fail as well; one who did
  // not is simply asked for it.
  if (given) {
    return text + ", nor does another of comma, semicolon, tab and pipe: give -d the delimiter "
                  "the table was saved with";
  }
  return text + "; give the table's delimiter with -d";
}

std::string OneFieldRowText(std::string_view row, std::string_view separator, bool given) {
  return "this row has one field: " + OneFieldText(row, separator, given);
}

// Starts with the two widths, for example "this row has 4 fields, the header 3", and then adds the
// first explanation that applies: a title above the table, empty cells at the row's end, a name
// holding the delimiter, or the general guess. The order matters because several may be given at
// once, and the earlier ones explain more.
std::string RaggedRowText(int64_t fields, int64_t width, bool header, std::string_view name,
                          std::string_view title, bool extra_empty) {
  std::string text = "this row has " + std::to_string(fields) + " fields, the " +
                     (header ? "header " : "first row ") + std::to_string(width);
  if (!title.empty()) return text + "; " + std::string(title);
  // The surplus cells hold nothing, so reading by the first fields loses no text. This is why
  // --ragged is recommended here, while the next branch warns that it would cut names.
  if (extra_empty) {
    return text + ", and its cells past the " + (header ? "header's" : "first row's") +
           " are empty (a delimiter at the end of the row?); give --ragged to read the rows by "
           "their first " + std::to_string(width) + " fields (the cells cut are counted in the "
           "summary)";
  }
  if (!name.empty()) {
    return text + ": " + Quoted(name) +
           " looks like a name with the delimiter in it; quote such names (\"" + std::string(name) +
           "\"), or save the table with another delimiter and give it with -d (--ragged would "
           "cut such names)";
  }
  return text +
         " (a cell with the delimiter in it, unquoted?); quote such cells, or give --ragged to "
         "read every row by its first fields";
}

namespace {

// A name in a message, its line breaks shown as \n and \r.
std::string ShownName(std::string_view name) {
  std::string shown;
  for (const char c : name) {
    if (c == '\n') {
      shown += "\\n";
    } else if (c == '\r') {
      shown += "\\r";
    } else {
      shown += c;
    }
  }
  return Quoted(shown);
}

// Why two spellings are written alike, and what tells them apart.
std::string WrittenAlikeText(std::string_view first, std::string_view second,
                             std::string_view what) {
  // As labels write it: a double quote as an apostrophe, a line break (CR LF too) as a blank.
  std::string label;
  for (size_t i = 0; i < first.size(); ++i) {
    const char c = first[i];
    // The CR of a CR LF pair is skipped and the LF after it gives the blank, so the pair counts as
    // one break. A CR without an LF gives a blank of its own.
    if (c == '\r' && i + 1 < first.size() && first[i + 1] == '\n') continue;
    label += c == '"' ? '\'' : c == '\n' || c == '\r' ? ' ' : c;
  }
  // True if either spelling holds at least one of the given characters. find_first_of treats its
  // argument as a set, so "\r\n" below matches a lone CR or a lone LF too.
  const auto has = [&](std::string_view bytes) {
    return first.find_first_of(bytes) != std::string_view::npos ||
           second.find_first_of(bytes) != std::string_view::npos;
  };
  const bool quote = has("\"");
  const bool line_break = has("\r\n");
  // The reason names a double quote, a line break or both, depending on what the two names hold.
  // The last choice also serves as the fallback, so the names are expected to clash over one of
  // these.
  std::string text = "would both be written as the " + std::string(what) + " \"" + label + "\" (" +
                     "a " + std::string(what) + " cannot hold " +
                     (quote && line_break ? "a double quote or a line break"
                      : line_break        ? "a line break"
                                          : "a double quote") +
                     ") and become one";
  return text;
}

}  // namespace

// An empty first_table means that the first spelling is in the table the message is about, and its
// line alone is given. Otherwise the table's name stands before the line, as the two spellings
// come from different tables.
std::string LabelClashText(std::string_view first, int64_t first_line, std::string_view second,
                           std::string_view first_table) {
  const std::string where = first_table.empty() ? "line " + std::to_string(first_line)
                                                : std::string(first_table) + " line " +
                                                      std::to_string(first_line);
  std::string text = "the names " + ShownName(first) + " (" + where + ") and " + ShownName(second) +
                     " " + WrittenAlikeText(first, second, "label") +
                     " vertex; spell them alike in the table";
  // Stripping quotes can settle a clash over quotes but not one over line breaks, so the option is
  // offered when one of the spellings holds a double quote.
  if (first.find('"') != std::string_view::npos || second.find('"') != std::string_view::npos) {
    text += ", or give --quotes=strip to drop quotes and apostrophes from every name";
  }
  return text;
}

std::string RelationClashText(std::string_view first, int64_t first_line,
                              std::string_view second) {
  std::string text = "the relation values " + ShownName(first) + " (line " +
                     std::to_string(first_line) + ") and " + ShownName(second) + " " +
                     WrittenAlikeText(first, second, "relation name") +
                     " relation; spell them alike in the table";
  if (first.find('"') != std::string_view::npos || second.find('"') != std::string_view::npos) {
    text += ", or give --quotes=strip to drop quotes and apostrophes from every value";
  }
  return text;
}

std::string NumericHeaderText(std::string_view row, int64_t line) {
  return "the first row, " + Quoted(row) +
         ", holds only numbers, as the names below it do: is it a header, or the first edge? "
         "give --no-header if it is data, or --skip " +
         std::to_string(line) + " --no-header to skip it as a header";
}

// The same doubt as in NumericHeaderText, but raised by the weight column alone. If the column can
// be given by name, naming it confirms the header, since a name exists just where there is a
// header; otherwise the cell itself has to be changed.
std::string NumericWeightHeaderText(int64_t column, std::string_view cell, bool by_name) {
  std::string text = "the first row's cell in the weight column " + std::to_string(column) + ", " +
                     Quoted(cell) +
                     ", is a number, as the weights below it are: is the first row a header, or "
                     "the first edge? give --no-header if it is data, or ";
  if (by_name) {
    return text + "name the weight column by its header (-w '" + std::string(cell) +
           "') to confirm the header";
  }
  return text + "give the header's cell a name that is no number to confirm the header";
}

// Meant for a run that left no edge: if there were rows, the text states that they were all
// dropped, without comparing the counts. Three rows with 2 empty cells and 1 loop give "all 3 data
// rows were dropped (2 with an empty cell by --empty=drop, 1 loop by --loops=drop)".
std::string NothingToConvertText(const RowCounts& counts) {
  std::string text = "nothing to convert: ";
  // No rows at all has its own two texts, because there would be no reason to list and "all 0 data
  // rows" would say nothing.
  if (counts.rows == 0) {
    return text + (counts.header_read ? "the table has a header row but no data rows"
                                      : "the table has no rows");
  }
  text += counts.rows == 1 ? "its one data row was dropped ("
                           : "all " + std::to_string(counts.rows) + " data rows were dropped (";
  // The reasons are collected first so that the join below can put a comma before each but the
  // first, whichever of the three counts are zero.
  std::vector<std::string> reasons;
  if (counts.dropped_empty > 0) {
    reasons.push_back(std::to_string(counts.dropped_empty) + " with an empty cell by --empty=drop");
  }
  if (counts.dropped_loops > 0) {
    reasons.push_back(std::to_string(counts.dropped_loops) +
                      (counts.dropped_loops == 1 ? " loop" : " loops") + " by --loops=drop");
  }
  if (counts.dropped_unknown > 0) {
    reasons.push_back(std::to_string(counts.dropped_unknown) +
                      " naming a vertex the vertex table lacks, by --unknown=drop");
  }
  for (size_t i = 0; i < reasons.size(); ++i) text += (i == 0 ? "" : ", ") + reasons[i];
  return text + ")";
}

// Shows the offending bytes in hexadecimal, as they cannot be printed as text. The single byte E9
// gives "not UTF-8: byte E9 here is no UTF-8 character"; more than one byte changes the noun and
// the verb.
std::string NotUtf8Text(std::string_view bytes) {
  return "not UTF-8: " + std::string(bytes.size() == 1 ? "byte " : "bytes ") + HexBytes(bytes) +
         " here " + (bytes.size() == 1 ? "is" : "are") +
         " no UTF-8 character; for a table saved as Windows \"ANSI\" (Excel's CSV) use "
         "--encoding cp1252, for ISO 8859-1 --encoding latin1";
}

std::string NulByteText(NulKind kind) {
  // There is no default case, so a compiler that checks switches over enums can point out a kind
  // added later. kBinary leaves the switch for the shared return below, which also gives the
  // function a result on each path.
  switch (kind) {
    case NulKind::kUtf16Le:
      return "a NUL byte: UTF-16 without a byte order mark? use --encoding utf-16le";
    case NulKind::kUtf16Be:
      return "a NUL byte: UTF-16 without a byte order mark? use --encoding utf-16be";
    case NulKind::kBinary:
      break;
  }
  return "a NUL byte: this is a binary file, not a text table";
}

std::string UndefinedByteText(unsigned char byte, std::string_view encoding) {
  // The one byte is viewed in place as text for HexBytes. The length 1 is given explicitly because
  // no NUL follows the byte, and because the byte may itself be 0. The view is used before the
  // function returns, while the parameter still exists.
  return "byte " + HexBytes(std::string_view(reinterpret_cast<const char*>(&byte), 1)) +
         " has no character in " + std::string(encoding) + "; give the table's --encoding";
}

// In contrast to UndefinedByteText the byte does have a meaning in this encoding, but one that
// text has no use for. That points to the wrong encoding having been chosen, so the advice names
// cp1252.
std::string C1ControlText(unsigned char byte, std::string_view encoding) {
  return "byte " + HexBytes(std::string_view(reinterpret_cast<const char*>(&byte), 1)) +
         " is a control character in " + std::string(encoding) +
         ", no text; a table saved as Windows \"ANSI\" (Excel's CSV) holds the euro sign, "
         "curly quotes and dashes there: use --encoding cp1252";
}

namespace {

std::string CodeUnit(uint32_t unit) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  // Takes the four hexadecimal digits from the highest down, by shifts of 12, 8, 4 and 0, and so
  // keeps leading zeros: 0x41 gives "0041". Bits above the lowest 16 are not shown, which suits a
  // UTF-16 code unit.
  for (int shift = 12; shift >= 0; shift -= 4) text += kDigits[(unit >> shift) & 15];
  return text;
}

}  // namespace

std::string LoneSurrogateText(uint32_t high, uint32_t unit) {
  // high is 0 when no first half was waiting. A first half lies from D800 to DBFF, so 0 cannot be
  // mistaken for one. A unit DC00 on its own takes this branch; D83D followed by 0041 takes the
  // one below and shows both units.
  if (high == 0) {
    return "not UTF-16: code unit " + CodeUnit(unit) +
           " here is the second half of a surrogate pair without its first; the file is damaged "
           "or not UTF-16";
  }
  return "not UTF-16: code units " + CodeUnit(high) + " " + CodeUnit(unit) +
         " here are no UTF-16 character (the first half of a surrogate pair without its "
         "second); the file is damaged or not UTF-16";
}

// Two different endings are covered. If high is set, the file stops after the first half of a
// surrogate pair, and the size may well be even. With high 0 the cause is a leftover single byte,
// so the size must be odd for the text to be true.
std::string TruncatedUtf16Text(uint64_t size, uint32_t high) {
  std::string text =
      "the file ends in the middle of a UTF-16 character (truncated file?): its size is " +
      std::to_string(size) + " bytes";
  if (high != 0) return text + ", and its last code unit " + CodeUnit(high) + " is half a pair";
  return text + ", an odd number";
}

std::string ContradictedMarkText(std::string_view marked) {
  std::string upper(marked);
  // Raises ASCII letters without the locale's help; digits and hyphens stay. "utf-16le" is shown
  // as UTF-16LE in the sentence, while the option's value keeps the spelling that was passed in.
  for (char& c : upper) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  return "the file starts with a byte order mark of " + upper + ": drop --encoding, or give " +
         "--encoding " + std::string(marked);
}

std::string NoCodePageText(std::string_view encoding) {
  return "this system cannot convert " + std::string(encoding) + " text (--encoding " +
         std::string(encoding) + ")";
}

std::string InvalidMissingClass(std::string_view value) {
  return InvalidNumberFor(value, "--missing") + "; partition classes are whole numbers";
}

std::string ExtraOperand(std::string_view text) { return "extra operand " + Quoted(text); }

std::string UnrecognizedOption(std::string_view text) {
  return "unrecognized option " + Quoted(text);
}

std::string OptionTakesNoArgument(std::string_view name) {
  return "option '--" + std::string(name) + "' doesn't allow an argument";
}

std::string OptionNeedsArgument(std::string_view name) {
  return "option '--" + std::string(name) + "' requires an argument";
}

std::string InvalidShortOption(char option) {
  // The parentheses matter: std::string(1, option) is one copy of the character, while braces
  // would make a string of two characters, the first with the value 1. The temporary lives until
  // the whole expression is done, so the view Quoted takes of it stays valid.
  return "invalid option -- " + Quoted(std::string(1, option));
}

std::string ShortOptionNeedsArgument(char option) {
  return "option requires an argument -- " + Quoted(std::string(1, option));
}

// Starts with a line break because it is meant to follow an error about a column. With a header
// each name is listed beside its number from 1; without one the text explains the numbering
// instead. A width of 0 means that the number of columns is not known, and it is left out.
std::string ColumnList(const std::vector<std::string>& header, bool have_header, int64_t width) {
  if (!have_header) {
    if (width == 0) return "\nWithout a header, columns are numbers from 1.";
    return "\nWithout a header, columns are numbers from 1; the first row has " +
           std::to_string(width) + ".";
  }
  std::string text = "\nThe columns are:";
  for (size_t k = 0; k < header.size(); ++k) {
    text += "\n  " + std::to_string(k + 1) + "  " + header[k];
  }
  return text;
}

std::string InvalidColumn(std::string_view value, std::string_view option) {
  return "invalid column " + Quoted(value) + " for " + Quoted(option) + "; columns count from 1";
}

std::string SameSourceAndTarget(std::string_view column) {
  return "'--source' and '--target' name the same column, " + std::string(column) +
         ", so that every row would join a name to itself; give two different columns";
}

// Refuses a column for names that turned out to be empty. header means that the table has a header
// row, in which this column's cell is empty as well. rows is how many data rows were looked at, so
// the text claims nothing about the later ones.
std::string EmptyNameColumnText(int64_t column, bool header, size_t rows,
                                const std::vector<int64_t>& names) {
  std::string text = "column " + std::to_string(column) + (header ? " has no header and" : "") +
                     " is empty in " + (rows == 1 ? "the first row" : "each of the first " +
                     std::to_string(rows) + " rows") +
                     ": it holds no names; give the columns that hold them with -s and -t";
  // names holds the columns proposed for source and target. With any size but 2 there is no pair
  // to propose, and the example is left out. With 2 and 3 it reads "(e.g. -s 2 -t 3)".
  if (names.size() == 2) {
    text += " (e.g. -s " + std::to_string(names[0]) + " -t " + std::to_string(names[1]) + ")";
  }
  return text;
}

std::string ColumnNameWithoutHeader(std::string_view value, std::string_view option) {
  return "column " + Quoted(value) + " for " + Quoted(option) +
         " is a name, but --no-header gives the columns no names";
}

std::string UnknownColumn(std::string_view value, std::string_view option, bool ambiguous) {
  return (ambiguous ? "ambiguous column " : "unknown column ") + Quoted(value) + " for " +
         Quoted(option);
}

std::string ColumnNamedTwice(std::string_view value, std::string_view option,
                             const std::vector<int64_t>& columns) {
  std::string text = "ambiguous column " + Quoted(value) + " for " + Quoted(option) + ": columns ";
  for (size_t k = 0; k < columns.size(); ++k) {
    // The first column gets no separator, the last one " and ", those between a comma: 2, 4 and 7
    // give "2, 4 and 7". The test for the first comes before the one for the last, so a single
    // column would not start with "and".
    text += (k == 0 ? "" : k + 1 == columns.size() ? " and " : ", ") + std::to_string(columns[k]);
  }
  return text + " have that name; give the column's number";
}

// A header cell may itself be a number. If "3" is the third column and also the name of the fifth,
// the text advises to give column 3 by its name, or column 5 as 5. Each column is thus addressed
// by the way that does not lead back to the other.
std::string NumberAndName(std::string_view value, std::string_view option, int64_t number,
                          int64_t named) {
  const std::string by_number = std::to_string(number);
  const std::string by_name = std::to_string(named);
  return "ambiguous column " + Quoted(value) + " for " + Quoted(option) + ": it is column " +
         by_number + " by number and column " + by_name + " by name; give column " + by_number +
         " by its name, or column " + by_name + " as " + by_name;
}

std::string PastLastColumn(std::string_view value, std::string_view option, int64_t width,
                           std::string_view whole_row, std::string_view separator,
                           std::string_view title, bool separator_given) {
  std::string text = "column " + Quoted(value) + " for " + Quoted(option) +
                     " is past the last column: the table has " + std::to_string(width);
  // Title lines explain a wrong width better than the delimiter does, so they are reported first
  // and alone.
  if (!title.empty()) return text + "; " + std::string(title);
  // One column in all suggests that the delimiter did not split the table, and OneFieldText then
  // looks for a better one in the row. An empty separator means there is none to blame, and the
  // plain sentence is returned.
  if (width == 1 && !separator.empty()) {
    text += ", as " + OneFieldText(whole_row, separator, separator_given);
  }
  return text;
}

// The brace is appended as a character each time. Adding a char to a string literal with + would
// move a pointer instead of joining text. For '{' the advice ends in "use {{ for a brace".
std::string UnmatchedBrace(char brace, std::string_view text, std::string_view option) {
  std::string message = "unmatched '";
  message += brace;
  message += "' in " + std::string(option) + " " + Quoted(text) + "; use ";
  message += brace;
  message += brace;
  return message + " for a brace";
}

std::string InvalidColumnPair(std::string_view value, std::string_view option) {
  return "invalid argument " + Quoted(value) + " for " + Quoted(option) + "; give COL or COL,COL2";
}

std::string OutputsClash(std::string_view first, std::string_view first_option,
                         std::string_view second, std::string_view second_option) {
  return "two outputs are the same file: " + Quoted(first) + " (" + std::string(first_option) +
         ") and " + Quoted(second) + " (" + std::string(second_option) +
         "); give --legend or -o another name";
}

std::string OutputIsTable(std::string_view file, std::string_view option, std::string_view table,
                          std::string_view rename) {
  return Quoted(file) + " (" + std::string(option) + ") is " + std::string(table) + "; give " +
         std::string(rename) + " another name";
}

std::string OutputIsFolder(std::string_view rename) {
  return "is a folder, not a file; give " + std::string(rename) + " another name";
}

std::string BlankOutputName(std::string_view option) {
  return "the name given to " + std::string(option) + " is blank; give a file name";
}

std::string FolderMissing(std::string_view folder) {
  return "the folder " + Quoted(folder) + " does not exist";
}

std::string NotAFolder(std::string_view folder) {
  return Quoted(folder) + " is a file, not a folder";
}

// Begins with the same words as IoErrorText uses for a refused file, so both refusals read alike
// to the user, and then names the folder as the place that refuses.
std::string FolderRefusesFiles(std::string_view folder) {
  return "File access denied: no file can be made in the folder " + Quoted(folder) +
         "; write elsewhere";
}

std::string InspectWhy(std::string_view why) { return "why: " + std::string(why); }

std::string InspectNote(std::string_view note) { return "note: " + std::string(note); }

// The note on the source is chosen in order: detected wins over the sep= line. If neither holds,
// no note is written, whereas SummaryDelimiterText says "from -d" in that case.
std::string InspectDelimiter(std::string_view separator, bool detected, bool from_sep_line) {
  return "delimiter: " + DelimiterName(separator) +
         (detected ? " (detected)" : from_sep_line ? " (from the sep= line)" : "");
}

std::string SepLineClash(std::string_view sep_line, std::string_view option) {
  return "the table's first line sep=" + std::string(sep_line) + " names the delimiter " +
         DelimiterName(sep_line) + ", -d " + DelimiterName(option) + ": drop -d, or give -d " +
         DelimiterName(sep_line);
}

std::string InspectQuotes(std::string_view rule) { return "quotes: " + std::string(rule); }

std::string InspectColumns(size_t columns, bool header) {
  return "columns: " + std::to_string(columns) + (header ? " (names from the header)" : "");
}

namespace {

// Joins a count to its noun, with the singular for exactly 1, so 0 takes the plural: "0 rows", "1
// row", "2 rows". The callers pass both forms because some, such as vertex and vertices, are not
// made with an s.
std::string Plural(int64_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace

// Lists the classes of a partition by number from 1, each with its text. At most 20 are shown to
// keep the line readable; with 21 the list stops after number 20 and the total follows, with the
// option that writes all of them.
std::string LegendText(const SideLegend& legend) {
  constexpr size_t kShown = 20;
  const auto plain = [](std::string_view text) {
    std::string out(text);
    for (char& c : out) {
      // Names and class texts come from table cells and may hold line breaks or tabs; each becomes
      // a blank so that the legend stays on one line. The cast keeps the bytes of UTF-8 letters
      // from counting as less than 32 where char is signed.
      if (static_cast<unsigned char>(c) < 32) c = ' ';
    }
    return out;
  };
  std::string text = "partition " + plain(legend.name) + ":";
  for (size_t k = 0; k < legend.texts.size() && k < kShown; ++k) {
    text += (k == 0 ? " " : ", ") + std::to_string(k + 1) + " " + plain(legend.texts[k]);
  }
  if (legend.texts.size() > kShown) {
    text += ", ... (" + std::to_string(legend.texts.size()) + " classes; --legend FILE lists all)";
  }
  return text;
}

std::string InspectSheet(size_t number, std::string_view name, int64_t rows, int64_t last_row,
                         size_t columns, bool hidden) {
  std::string text = "  " + std::to_string(number) + "  ";
  text += name;
  text += "  " + Plural(rows, "row", "rows") + " with text, " +
          Plural(static_cast<int64_t>(columns), "column", "columns");
  // rows counts the rows with text, so a last row beyond that count means there are gaps above it.
  // Three rows with text that end in row 5 add "(the last is row 5)".
  if (last_row > rows) text += " (the last is row " + std::to_string(last_row) + ")";
  if (hidden) text += "; hidden";
  return text;
}

// Each sheet is shown with its number, name and size so that the user can choose. Hidden sheets
// are listed and counted too, so the numbers are positions among all the sheets passed in.
std::string PickSheetText(std::string_view sheet_option, const std::vector<SheetSizeText>& sheets) {
  std::string text = "pick the sheet with " + std::string(sheet_option) + ":";
  for (size_t k = 0; k < sheets.size(); ++k) {
    text += (k == 0 ? " " : ", ") + std::to_string(k + 1) + " " + Quoted(sheets[k].name) + " (" +
            Plural(sheets[k].rows, "row", "rows") + ", " +
            Plural(static_cast<int64_t>(sheets[k].columns), "column", "columns") +
            (sheets[k].hidden ? ", hidden)" : ")");
  }
  return text;
}

std::string PastOneColumnSheet(std::string_view value, std::string_view option,
                               std::string_view sheet, std::string_view sheet_option,
                               const std::vector<SheetSizeText>& sheets) {
  return "column " + Quoted(value) + " for " + Quoted(option) +
         " is past the last column: sheet " + Quoted(sheet) + " has one column; " +
         PickSheetText(sheet_option, sheets);
}

std::string InspectChosenSheet(std::string_view name) {
  std::string text = "sheet: ";
  text += name;
  return text;
}

namespace {

// ": 1 'Hidden' (hidden), 2 'Edges'", or "none".
std::string SheetNames(const std::vector<SheetNameText>& sheets) {
  // Only an empty list lacks the leading blank. A caller that writes "its sheets:" in front
  // therefore has to treat the empty case itself, as UnknownSheetText does with "it has none".
  if (sheets.empty()) return "none";
  std::string text;
  for (size_t k = 0; k < sheets.size(); ++k) {
    text += (k == 0 ? " " : ", ") + std::to_string(k + 1) + " " + Quoted(sheets[k].name);
    if (sheets[k].hidden) text += " (hidden)";
  }
  return text;
}

}  // namespace

std::string UnknownSheetText(std::string_view wanted, std::string_view file,
                             const std::vector<SheetNameText>& sheets) {
  return "no sheet " + Quoted(wanted) + " in " + Quoted(file) + "; " +
         (sheets.empty() ? "it has none" : "its sheets:" + SheetNames(sheets));
}

std::string FirstSheetHiddenText(std::string_view file, std::string_view option,
                                 const std::vector<SheetNameText>& sheets) {
  return "the first sheet of " + Quoted(file) + ", " +
         Quoted(sheets.empty() ? std::string_view() : std::string_view(sheets.front().name)) +
         ", is hidden; give " + std::string(option) + " NAME|N to read it or another: its sheets:" +
         SheetNames(sheets);
}

// The sheet counterpart of NumberAndName: a sheet may be named "2" without being the second. The
// one found by number is to be given by its name, which is shown to make this possible, and the
// one found by name by its number.
std::string AmbiguousSheetText(std::string_view value, std::string_view option, size_t number,
                               std::string_view numbered, size_t named) {
  const std::string by_number = std::to_string(number);
  const std::string by_name = std::to_string(named);
  return "ambiguous sheet " + Quoted(value) + " for " + Quoted(option) + ": it is sheet " +
         by_number + " (" + Quoted(numbered) + ") by number and sheet " + by_name +
         " by name; give sheet " + by_number + " by its name, or sheet " + by_name + " as " +
         by_name;
}

std::string OptionForTextTables(std::string_view option, std::string_view file,
                                std::string_view what) {
  std::string text(option);
  text += " is for text tables; " + Quoted(file) + " is a workbook, whose cells need no ";
  text += what;
  return text;
}

std::string SheetOfTextTable(std::string_view option, std::string_view file) {
  std::string text(option);
  text += " picks a sheet of a workbook (.xlsx or .ods); " + Quoted(file) + " is a text table";
  return text;
}

// Builds the one-line report of a finished run. The vertices, edges and rows are given in any
// case; after them each clause is added just when its count or list has something to say, so a
// plain run stays short. Clauses start with "; ", and the line ends with a line break, which the
// other texts leave to their callers.
std::string SummaryText(uint64_t first_count, uint64_t second_count, bool two_mode, bool directed,
                        int64_t edges, const RowCounts& c, const SideSummary& side,
                        std::string_view delimiter, int64_t empty_rows, const JoinSummary& join) {
  const auto vertices = static_cast<int64_t>(first_count + second_count);
  std::string text = Plural(vertices, "vertex", "vertices");
  if (two_mode) {
    text += " (" + std::to_string(first_count) + " + " + std::to_string(second_count) + ")";
  }
  text += ", " + Plural(edges, directed ? "arc" : "edge", directed ? "arcs" : "edges");
  text += " from " + Plural(c.rows, "row", "rows");
  // The delimiter's text is expected ready-made, in the form SummaryDelimiterText gives. An empty
  // one leaves out the parentheses as well.
  if (!delimiter.empty()) {
    text += " (";
    text += delimiter;
    text += ')';
  }
  if (empty_rows > 0) text += "; " + Plural(empty_rows, "empty row", "empty rows") + " skipped";
  // The total of the rows that wrote no edge because of a drop option. Merged duplicates are not
  // part of it, since their rows went into an edge already there; they get a clause of their own
  // below.
  const int64_t dropped = c.dropped_empty + c.dropped_loops + c.dropped_unknown;
  if (dropped > 0) {
    std::vector<std::string> reasons;
    if (c.dropped_empty > 0)
      reasons.push_back(Plural(c.dropped_empty, "empty cell", "empty cells"));
    if (c.dropped_loops > 0) reasons.push_back(Plural(c.dropped_loops, "loop", "loops"));
    if (c.dropped_unknown > 0) {
      reasons.push_back(std::to_string(c.dropped_unknown) + " not in the vertex table");
    }
    // With 2 empty cells and 1 loop this gives "; 3 dropped (2 empty cells, 1 loop)". The reasons
    // are limited to counts above zero, so their sum equals the total in front.
    text += "; " + std::to_string(dropped) + " dropped (";
    for (size_t i = 0; i < reasons.size(); ++i) text += (i == 0 ? "" : ", ") + reasons[i];
    text += ")";
  }
  if (c.merged > 0) text += "; " + Plural(c.merged, "duplicate", "duplicates") + " merged";
  // Cutting rows is reported even though --ragged asked for it, because the cut cells are missing
  // from the result. The width is named after the row it was taken from. For a single row its line
  // is given, for several the line of the first.
  if (c.ragged > 0) {
    text += "; " + Plural(c.ragged, "row", "rows") + " cut to the " +
            (c.header_read ? "header's" : "first row's") + " width by --ragged (" +
            (c.ragged == 1 ? "line " : "the first at line ") + std::to_string(c.first_ragged_line);
    // A name is present when the first fields of some row seem to have been split inside a name.
    // Such a row was read wrongly rather than just shortened, so the advice is to quote or to
    // change the delimiter.
    if (!c.ragged_name.empty()) {
      text += ": " + Quoted(c.ragged_name) +
              " looks like a name with the delimiter in it; quote such names, or use another "
              "delimiter and -d instead";
    }
    text += ")";
  }
  if (join.without_edges > 0) {
    text += "; " + Plural(static_cast<int64_t>(join.without_edges), "vertex", "vertices") +
            " without edges";
  }
  if (!join.relations.empty()) {
    constexpr size_t kShown = 20;
    text += join.relations.size() == 1 ? "; relation:" : "; relations:";
    for (size_t r = 0; r < join.relations.size() && r < kShown; ++r) {
      text += (r == 0 ? " " : ", ") + std::to_string(r + 1) + " " + join.relations[r];
    }
    // The same limit as for the classes in LegendText: 20 names, then the total number of
    // relations in parentheses.
    if (join.relations.size() > kShown) {
      text += ", ... (" + std::to_string(join.relations.size()) + " relations)";
    }
  }
  if (c.labels_changed > 0) {
    text += "; " + Plural(c.labels_changed, "label", "labels") +
            " changed (\" to ', line breaks to blanks)";
  }
  for (const SideLegend& legend : side.legends) text += "; " + LegendText(legend);
  // The side files by the names they got (made safe, numbered when taken), the network's aside
  // unless its relations were split into networks of their own.
  const size_t first_listed = join.split ? 0 : 1;
  // Comparing with first_listed leaves out the whole clause when the network is the one file
  // written, and it also covers an empty list. For a network, a partition and a vector without a
  // split, the last two are named.
  if (side.files.size() > first_listed) {
    text += "; wrote";
    for (size_t i = first_listed; i < side.files.size(); ++i) {
      text += (i == first_listed ? " " : ", ") + side.files[i];
    }
    if (side.empty_legend) {
      text += " (an empty legend: every partition value is a number, which is its own class)";
    }
  }
  return text + "\n";
}

std::string EmptyKeyText(std::string_view column) {
  std::string text = "empty key in column ";
  text += column;
  text += "; every row of a vertex table needs a key";
  return text;
}

// The line numbers are of the earlier and the later row in the same table, so no file name is
// needed here.
std::string KeyTwiceText(std::string_view key, int64_t first_line, int64_t line) {
  std::string text = "key '";
  text += key;
  text += "' is given twice, on lines " + std::to_string(first_line) + " and " +
          std::to_string(line) + "; a vertex table holds every vertex once";
  return text;
}

// Made as a warning and not an error, since the vertices remain distinct by number; it is their
// labels that are equal. It starts with the place of the second vertex as "file:line", the form
// many editors can jump to.
std::string LabelTwiceWarning(std::string_view label, uint64_t first, std::string_view first_file,
                              int64_t first_line, uint64_t second, std::string_view second_file,
                              int64_t second_line, int64_t more) {
  const auto place = [](std::string_view file, int64_t line) {
    return std::string(file) + ":" + std::to_string(line);
  };
  std::string text = place(second_file, second_line) + ": warning: vertices " +
                     std::to_string(first) + " and " + std::to_string(second) +
                     " are both labelled " + Quoted(label) + " (";
  text += first_file == second_file
              ? "lines " + std::to_string(first_line) + " and " + std::to_string(second_line)
              : place(first_file, first_line) + " and " + place(second_file, second_line);
  // more counts the further vertices that repeat some label, beyond the pair shown, so that one
  // warning can stand for them all.
  if (more > 0) {
    text += "; " + (more == 1 ? std::string("1 more vertex repeats a label")
                              : std::to_string(more) + " more vertices repeat a label");
  }
  return text + "); programs that read vertices by label (networkx) merge them";
}

namespace {

std::string CodePoint(uint32_t c) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text = "U+";
  // Writes four digits as CodeUnit does, after "U+": 0x200B becomes U+200B. It therefore suits
  // characters up to U+FFFF; higher bits would not be shown.
  for (int shift = 12; shift >= 0; shift -= 4) text += kDigits[(c >> shift) & 15];
  return text;
}

}  // namespace

std::string ControlInNameText(std::string_view shown, uint32_t character) {
  std::string text = "the name " + Quoted(shown) + " holds the control character " +
                     CodePoint(character) + ", which a label cannot show; remove it from the table";
  // Among control characters a value from 0x80 up belongs to U+0080 to U+009F. Those are the usual
  // trace of cp1252 text read as ISO 8859-1, so the cause is explained; for a lower one, such as
  // U+0007, removal is the sole advice.
  if (character >= 0x80) {
    text += " (U+0080 to U+009F come from Windows \"ANSI\" text converted as ISO 8859-1: "
            "convert it from cp1252)";
  }
  return text;
}

// Index 0 in lines and vertices is the name that holds the invisible character, index 1 its
// look-alike, and the warning is placed at the former. Swapping them would send the user to the
// name that needs no change.
std::string LookAlikeWarning(std::string_view file, const LookAlike& pair) {
  std::string text = std::string(file) + ":" + std::to_string(pair.lines[0]) +
                     ": warning: vertex " + std::to_string(pair.vertices[0]) + ", " +
                     Quoted(pair.name) + ", holds the invisible character " +
                     CodePoint(pair.character) + " and looks like vertex " +
                     std::to_string(pair.vertices[1]) + ", " + Quoted(pair.partner);
  // A line of 0 means that none is known for the partner, and the mention is left out.
  if (pair.lines[1] > 0) text += " (line " + std::to_string(pair.lines[1]) + ")";
  if (pair.more > 0) {
    text += "; " + (pair.more == 1 ? std::string("1 more pair looks alike")
                                   : std::to_string(pair.more) + " more pairs look alike");
  }
  return text + "; programs show them as one label";
}

std::string UnknownNameText(std::string_view name, std::string_view table, int64_t more) {
  std::string text = "'";
  text += name;
  text += "' is not in the vertex table ";
  text += table;
  // more counts the other names missing from the same table. One example is quoted and the rest
  // are summed up, as "(nor are 4 more names)", since one option settles them all.
  if (more > 0) {
    text +=
        " (nor " +
        std::string(more == 1 ? "is 1 more name" : "are " + std::to_string(more) + " more names") +
        ")";
  }
  text += "; use --unknown=add to add such names or --unknown=drop to drop their rows";
  return text;
}

std::string BadCoordinateText(std::string_view value, std::string_view column, bool decimal_comma) {
  return NotANumberInColumn("coordinate", value, column, decimal_comma);
}

// given and empty are the columns of one vertex's coordinates, one filled and one not. The row is
// refused because a position with a part missing cannot be placed.
std::string PartialCoordinatesText(std::string_view given, std::string_view empty) {
  std::string text = "coordinate in column ";
  text += given;
  text += " but none in column ";
  text += empty;
  text += "; a vertex has all its coordinates or none";
  return text;
}

// in_table tells the two causes apart: the vertex has a row with blank coordinates, or it has no
// row at all. The advice is the same for both.
std::string NoCoordinatesText(std::string_view vertex, bool in_table) {
  std::string text = "vertex '";
  text += vertex;
  text +=
      in_table ? "' has no coordinates" : "' is not in the vertex table, so it has no coordinates";
  text += ", while other vertices have them; give them or use --missing-xy=center";
  return text;
}

// Lets the messages written for the edge table serve the vertex table too, by replacing the option
// names in their advice. "use --encoding utf-16le" becomes "use --vertex-encoding utf-16le". The
// match is on the exact phrases, so rewording the advice elsewhere in these messages affects what
// is replaced here.
std::string ForVertexTable(std::string_view text) {
  static constexpr std::pair<std::string_view, std::string_view> kAdvice[] = {
      {"--encoding ", "--vertex-encoding "}, {"use -d", "use --vertex-delimiter"}};
  std::string out(text);
  for (const auto& [edge, vertex] : kAdvice) {
    // The search goes on behind the text just inserted, so each place is changed once and the new
    // option name is not examined again.
    for (size_t at = out.find(edge); at != std::string::npos;
         at = out.find(edge, at + vertex.size())) {
      out.replace(at, edge.size(), vertex);
    }
  }
  return out;
}

// Added to the end of another error to say which vertex table it is about, hence the leading line
// break and the parentheses. shared adds a reminder that an option's pair COL,COL2 has one column
// for each of the two tables.
std::string InSecondVertexTable(std::string_view table, bool shared) {
  std::string text = "\n(in the --vertices2 table ";
  text += table;
  text += shared ? "; COL,COL2 names a column of each table)" : ")";
  return text;
}

std::string NeedsVertices(std::string_view option) {
  std::string text(option);
  text += " needs --vertices FILE (a table of vertices)";
  return text;
}

// Gives the word for the five common delimiters and quotes any other. InvalidDelimiter lists the
// same five words as accepted values, so a message can print the result directly behind -d as
// advice; the two have to stay in step.
std::string DelimiterName(std::string_view separator) {
  if (separator == "\t") return "tab";
  if (separator == ",") return "comma";
  if (separator == ";") return "semicolon";
  if (separator == " ") return "space";
  if (separator == "|") return "pipe";
  return Quoted(separator);
}

// Says how the rows at the top differ from the table below. One title row with 1 field above 9
// rows of 3 gives "the first row has 1 field and the 9 rows below it 3". Several title rows may
// differ among themselves, so their own field counts are left out.
std::string TitleLinesText(const TitleLines& title, std::string_view separator) {
  std::string text =
      title.rows == 1
          ? "the first row has " +
                Plural(static_cast<int64_t>(title.title_fields), "field", "fields") + " and the " +
                std::to_string(title.rows_below) + " rows below it " + std::to_string(title.fields)
          : "the first " + std::to_string(title.rows) +
                " rows have other numbers of fields than the " + std::to_string(title.rows_below) +
                " rows below them (" + std::to_string(title.fields) + ")";
  // An empty separator means that the delimiter is not in question, and it is not named.
  if (!separator.empty()) text += " with " + DelimiterName(separator);
  return text + ": a title above the table? use --skip " + std::to_string(title.skip);
}

std::string TrailingDelimitersText(const TrailingDelimiters& trailing) {
  const std::string d = DelimiterName(trailing.separator);
  std::string text = "with " + d + " the first row has " +
                     Plural(static_cast<int64_t>(trailing.first_fields), "field", "fields") +
                     " and line " + std::to_string(trailing.line) + " has " +
                     std::to_string(trailing.fields) +
                     "; the rows differ only by empty cells at their ends (a delimiter at the "
                     "end of some rows?): ";
  if (trailing.fields > trailing.first_fields) {
    return text + "give -d " + d + " --ragged to read the rows by the first row's " +
           std::to_string(trailing.first_fields) + " fields (the cells cut are counted in the "
           "summary)";
  }
  return text + "give -d " + d;
}

// Covers both ways in which detection fails: no candidate fits, or several fit equally well. In
// the first case a title above the table is considered before delimiters at the row ends; skip and
// line above 0 tell whether each was found.
std::string NoDelimiterText(const std::vector<SeparatorCandidate>& qualified,
                            const TitleLines& title, std::string_view title_separator,
                            const TrailingDelimiters& trailing) {
  std::string text = "cannot detect the delimiter: ";
  if (qualified.empty() && title.skip > 0) return text + TitleLinesText(title, title_separator);
  if (qualified.empty() && trailing.line > 0) return text + TrailingDelimitersText(trailing);
  if (qualified.empty()) {
    return text +
           "none of comma, semicolon, tab and pipe splits the first rows into the same number of "
           "fields; use -d";
  }
  // Reached when at least one candidate qualified. Each is named with its field count so the user
  // can recognise the right one: "each of comma (2 fields) and tab (3 fields) splits every one of
  // the first rows alike".
  text += "each of ";
  for (size_t k = 0; k < qualified.size(); ++k) {
    text += (k == 0                      ? ""
             : k + 1 == qualified.size() ? " and "
                                         : ", ") +
            DelimiterName(qualified[k].separator) + " (" + std::to_string(qualified[k].fields) +
            " fields)";
  }
  return text + " splits every one of the first rows alike; say which with -d";
}

std::string SummaryDelimiterText(std::string_view separator, bool detected, bool from_sep_line) {
  std::string text = "delimiter ";
  // A tab or a blank between apostrophes could not be told apart by eye, so these two are written
  // as words. Others, such as a semicolon, are clearer as the character itself.
  if (separator == "\t" || separator == " ") {
    text += DelimiterName(separator);
  } else {
    text += '\'';
    text += separator;
    text += '\'';
  }
  return text + (detected ? " detected" : from_sep_line ? " from the sep= line" : " from -d");
}

// Gives the reason for the choice of delimiter; "it" is the delimiter, which has to be named
// beforehand. With a single row there is nothing to compare, so the text speaks of splitting it
// and not of splitting them alike.
std::string DetectedText(const SeparatorDetection& detection) {
  std::string text = "every one of the first " + std::to_string(detection.rows) +
                     (detection.rows == 1 ? " row has " : " rows has ") +
                     std::to_string(detection.fields) + " fields with it";
  return text + (detection.rows == 1 ? ", and no other candidate splits it"
                                     : ", and no other candidate splits them alike");
}

std::string BadThreadCount(std::string_view value) {
  return "TABULINK_THREADS is '" + std::string(value) +
         "'; set it to a number of threads from 1 to 256, or unset it to use every core";
}

std::string TemporaryFileIn(std::string_view folder) {
  return "temporary file in " + std::string(folder);
}

// Uses the file name stored in the error. The overload below takes the name separately, for
// callers that show the file under another name.
std::string ErrorText(const RunError& error) { return ErrorText(error, error.file()); }

std::string ErrorText(const RunError& error, std::string_view shown_file) {
  std::string text = ErrorTextAlone(error, shown_file);
  // The state of the undo is told after the error itself. For a value other than these two nothing
  // is added. After an incomplete undo the text goes on with what could not be undone, so the
  // order of the two appends matters.
  if (error.undo() == Undo::kComplete) text += kUndoComplete;
  if (error.undo() == Undo::kIncomplete) {
    text += kUndoIncomplete;
    text += error.not_undone();
  }
  return text;
}

namespace {

// Maps each kind of error to its text. Some kinds carry just data, such as a code or a line, and
// the sentence is made here; others carry a finished sentence in text(). The file name is used by
// the kinds kFile, kNotANumber and kBadWorkbook and ignored by the rest.
std::string ErrorTextAlone(const RunError& error, std::string_view shown_file) {
  switch (error.kind()) {
    case ErrorKind::kFile: {
      std::string text = IoErrorText(error.code());
      // The name is optional: without one the reason stands alone, with no empty parentheses
      // behind it.
      if (!shown_file.empty()) {
        text += " (";
        text += shown_file;
        text += ')';
      }
      return text;
    }
    case ErrorKind::kNotAnInteger:
      return NotAValidInteger(error.text());
    case ErrorKind::kOutOfMemory:
      return std::string(kOutOfMemory);
    case ErrorKind::kDamagedTemporary:
      return std::string(kDamagedTemporary);
    case ErrorKind::kUnclosedQuote:
      return std::string(kUnclosedQuote);
    case ErrorKind::kNotANumber:
      return NotAValidNumber(error.text(), shown_file, error.line());
    case ErrorKind::kBadRow:
    case ErrorKind::kBadTable:
    case ErrorKind::kLimit:
      // The text of these three kinds was completed where the error was raised, so it is returned
      // unchanged and shown_file is not added.
      return error.text();
    case ErrorKind::kBadWorkbook:
      // Here the file comes first, as "book.xlsx: damaged workbook: ...", since the workbook texts
      // are whole sentences that do not name the file.
      return shown_file.empty() ? error.text() : std::string(shown_file) + ": " + error.text();
    case ErrorKind::kBadThreadCount:
      return BadThreadCount(error.text());
  }
  // The cases above return, so this is reached just for a value that none of them names. It gives
  // an empty text and keeps the function from ending without a result.
  return {};
}

}  // namespace

std::string ErrorBoxText(std::string_view message) {
  std::string text(message);
  // Adds a full stop if the last byte sorts after '.', as letters and digits do. A text ending in
  // '.', '!', ')' or an apostrophe sorts at or before it and is left alone, so "File not found"
  // gains a stop while "(a.txt)" does not. The cast makes the last byte of a UTF-8 letter count as
  // high, and the empty test must come first because back() needs a character.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return text;
}

}  // namespace tabulink::messages
