// SPDX-License-Identifier: MIT
#include "engine/run_error.h"

#include <cerrno>

namespace tabulink {

// Line, column and undo state keep their defaults (0, 0, Undo::kNone) until AtLine, InColumn or
// AfterUndo sets them.
RunError::RunError(ErrorKind kind, int code, std::string file, std::string text)
    : kind_(kind), code_(code), file_(std::move(file)), text_(std::move(text)) {}

// Returns string literals, so asking for the name allocates nothing, even for kOutOfMemory.
const char* RunError::what() const noexcept {
  switch (kind_) {
    case ErrorKind::kFile:
      return "file operation failed";
    case ErrorKind::kNotAnInteger:
      return "not a whole number";
    case ErrorKind::kOutOfMemory:
      return "out of memory";
    case ErrorKind::kDamagedTemporary:
      return "damaged temporary file";
    case ErrorKind::kUnclosedQuote:
      return "unclosed quote";
    case ErrorKind::kNotANumber:
      return "not a number";
    case ErrorKind::kBadRow:
      return "row breaks a rule";
    case ErrorKind::kBadWorkbook:
      return "unreadable workbook";
    case ErrorKind::kBadTable:
      return "table cannot be read";
    case ErrorKind::kLimit:
      return "limit reached";
  }
  // Reached only if kind_ matches no case; without a default label, compilers can warn when a new
  // ErrorKind lacks one.
  return "run error";
}

// The errno value comes as an argument because later calls, the string copy here included, may
// overwrite errno.
RunError IoError(int errno_value, std::string_view file) {
  return RunError(ErrorKind::kFile, errno_value, std::string(file));
}

RunError NotAnIntegerError(std::string_view text) {
  return RunError(ErrorKind::kNotAnInteger, 0, {}, std::string(text));
}

}  // namespace tabulink

namespace tabulink {

// AtLine returns an lvalue reference to the temporary, so without std::move the return would copy
// the error's strings.
RunError UnclosedQuoteError(int64_t line) {
  return std::move(RunError(ErrorKind::kUnclosedQuote).AtLine(line));
}

RunError BadRowError(int64_t line, std::string message) {
  return std::move(RunError(ErrorKind::kBadRow, 0, {}, std::move(message)).AtLine(line));
}

}  // namespace tabulink

namespace tabulink {

// Copies both views, so the error may outlive the input buffer; column() stays 0 unless the caller
// adds InColumn.
RunError NotANumberError(std::string_view text, std::string_view file, int64_t line) {
  return std::move(
      RunError(ErrorKind::kNotANumber, 0, std::string(file), std::string(text)).AtLine(line));
}

}  // namespace tabulink

namespace tabulink {

RunError BadWorkbookError(std::string_view file, std::string message) {
  return RunError(ErrorKind::kBadWorkbook, 0, std::string(file), std::move(message));
}

}  // namespace tabulink
