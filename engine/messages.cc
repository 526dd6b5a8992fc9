// SPDX-License-Identifier: MIT
#include "engine/messages.h"

#include <cerrno>

#include "engine/run_error.h"

namespace tabulink::messages {
namespace {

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

std::string TemporaryFileIn(std::string_view folder) {
  return "temporary file in " + std::string(folder);
}

std::string ErrorText(const RunError& error) { return ErrorText(error, error.file()); }

std::string ErrorText(const RunError& error, std::string_view shown_file) {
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
  }
  return {};
}

std::string ErrorBoxText(std::string_view message) {
  std::string text(message);
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return text;
}

}  // namespace tabulink::messages
