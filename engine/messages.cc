// SPDX-License-Identifier: MIT
#include "engine/messages.h"

#include <cerrno>

#include "engine/run_error.h"

namespace tabulink::messages {
namespace {

// ErrorText without what a group's undo adds.
std::string ErrorTextAlone(const RunError& error, std::string_view shown_file);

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

std::string IoErrorText(int errno_value) {
  switch (errno_value) {
    case ENOENT:
      return "File not found";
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
      return "I/O error " + std::to_string(errno_value);
  }
}

std::string ColumnText(int64_t column, const std::vector<std::string>& header) {
  std::string text = std::to_string(column);
  if (column >= 1 && static_cast<size_t>(column) <= header.size()) {
    text += " (";
    text += header[static_cast<size_t>(column - 1)];
    text += ')';
  }
  return text;
}

std::string EmptyCellText(std::string_view column) {
  std::string text = "empty cell in column ";
  text += column;
  text += "; use --empty=drop or --empty=keep";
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

std::string BadWeightText(std::string_view weight, std::string_view column, bool decimal_comma) {
  std::string text = "weight '";
  text += weight;
  text += "' in column ";
  text += column;
  text += " is not a number; ";
  if (!decimal_comma && weight.find(',') != std::string_view::npos) {
    text += "use --decimal-comma for decimal commas, or ";
  } else {
    text += "use ";
  }
  text += "--weights=text to copy weights unchecked";
  return text;
}

std::string BadVectorText(std::string_view value, std::string_view column, bool decimal_comma) {
  std::string text = "vector value '";
  text += value;
  text += "' in column ";
  text += column;
  text += " is not a number";
  if (!decimal_comma && value.find(',') != std::string_view::npos) {
    text += "; use --decimal-comma for decimal commas";
  }
  return text;
}

std::string EmptyKeyText(std::string_view column) {
  std::string text = "empty key in column ";
  text += column;
  text += "; every row of a vertex table needs a key";
  return text;
}

std::string KeyTwiceText(std::string_view key, int64_t first_line, int64_t line) {
  std::string text = "key '";
  text += key;
  text += "' is given twice, on lines " + std::to_string(first_line) + " and " +
          std::to_string(line) + "; a vertex table holds every vertex once";
  return text;
}

std::string UnknownNameText(std::string_view name, std::string_view table, int64_t more) {
  std::string text = "'";
  text += name;
  text += "' is not in the vertex table ";
  text += table;
  if (more > 0) {
    text += " (nor " + std::string(more == 1 ? "is 1 more name" : "are " + std::to_string(more) +
                                                                      " more names") +
            ")";
  }
  text += "; use --unknown=add to add such names or --unknown=drop to drop their rows";
  return text;
}

std::string BadCoordinateText(std::string_view value, std::string_view column,
                              bool decimal_comma) {
  std::string text = "coordinate '";
  text += value;
  text += "' in column ";
  text += column;
  text += " is not a number";
  if (!decimal_comma && value.find(',') != std::string_view::npos) {
    text += "; use --decimal-comma for decimal commas";
  }
  return text;
}

std::string PartialCoordinatesText(std::string_view given, std::string_view empty) {
  std::string text = "coordinate in column ";
  text += given;
  text += " but none in column ";
  text += empty;
  text += "; a vertex has all its coordinates or none";
  return text;
}

std::string NoCoordinatesText(std::string_view vertex, bool in_table) {
  std::string text = "vertex '";
  text += vertex;
  text += in_table ? "' has no coordinates" : "' is not in the vertex table, so it has no coordinates";
  text += ", while other vertices have them; give them or use --missing-xy=center";
  return text;
}

std::string DelimiterName(std::string_view separator) {
  if (separator == "\t") return "tab";
  if (separator == ",") return "comma";
  if (separator == ";") return "semicolon";
  if (separator == " ") return "space";
  if (separator == "|") return "pipe";
  std::string quoted(1, '\'');
  quoted += separator;
  quoted += '\'';
  return quoted;
}

std::string NoDelimiterText(const std::vector<std::string>& tied, int64_t fields) {
  std::string text = "cannot detect the delimiter: ";
  if (!tied.empty()) {
    text += "with ";
    for (size_t k = 0; k < tied.size(); ++k) {
      text += (k == 0 ? "" : k + 1 == tied.size() ? " and " : ", ") + DelimiterName(tied[k]);
    }
    text += " every row has " + std::to_string(fields) + " fields";
  } else {
    text +=
        "none of comma, semicolon, tab and pipe splits the first rows into the same number of "
        "fields";
  }
  return text + "; use -d";
}

std::string TemporaryFileIn(std::string_view folder) {
  return "temporary file in " + std::string(folder);
}

std::string ErrorText(const RunError& error) { return ErrorText(error, error.file()); }

std::string ErrorText(const RunError& error, std::string_view shown_file) {
  std::string text = ErrorTextAlone(error, shown_file);
  if (error.undo() == Undo::kComplete) text += kUndoComplete;
  if (error.undo() == Undo::kIncomplete) {
    text += kUndoIncomplete;
    text += error.not_undone();
  }
  return text;
}

namespace {

std::string ErrorTextAlone(const RunError& error, std::string_view shown_file) {
  switch (error.kind()) {
    case ErrorKind::kFile: {
      std::string text = IoErrorText(error.code());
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
      return error.text();
  }
  return {};
}

}  // namespace

std::string ErrorBoxText(std::string_view message) {
  std::string text(message);
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return text;
}

}  // namespace tabulink::messages
