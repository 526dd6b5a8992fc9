// SPDX-License-Identifier: MIT
// The one error type of the engine: what went wrong, the platform's error code and the file it
// concerns. Thrown where a file operation, a number conversion or an allocation fails; caught once
// per entry point, which renders it with messages::ErrorText (the command line prints it, the
// window shows the error box).
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace tabulink {

enum class ErrorKind {
  kFile,              // a file operation failed: code() is the errno value
  kNotAnInteger,      // a text that must be a whole number is not one: text() is that text
  kOutOfMemory,       // an allocation failed
  kDamagedTemporary,  // the run's own records did not read back as they were written
  kUnclosedQuote,     // a quoted field of the table is still open at its end: line() is its start
  kNotANumber,        // a vector's value is no number: text() is the value, file(), line() and
                      // column() its place in the input
  kBadRow,            // a row breaks a row rule of the run: text() says how, line() where
  kBadWorkbook,       // a workbook cannot be read: text() says why, file() names it
  kBadTable,          // the table cannot be read as asked: text() says why, file() names it
  kLimit,             // the input goes beyond a limit of the program: text() says which
};

// What became of the outputs that a group had put in place before the error.
enum class Undo {
  kNone,        // none had been put in place
  kComplete,    // every one was put back: old files restored, new ones removed
  kIncomplete,  // some could not be put back: not_undone() names them
};

class RunError : public std::exception {
 public:
  // `code` is the errno value (0 when none applies); `file` names the file concerned, or is empty;
  // `text` is the text that the error concerns, for kNotAnInteger.
  explicit RunError(ErrorKind kind, int code = 0, std::string file = {}, std::string text = {});

  ErrorKind kind() const { return kind_; }
  int code() const { return code_; }
  const std::string& file() const { return file_; }
  const std::string& text() const { return text_; }
  // The line of the input that the error concerns (from 1), or 0.
  int64_t line() const { return line_; }
  RunError& AtLine(int64_t line) {
    line_ = line;
    return *this;
  }
  // The column of the table that the error concerns (from 1), or 0.
  int64_t column() const { return column_; }
  RunError& InColumn(int64_t column) {
    column_ = column;
    return *this;
  }
  // Records what became of the outputs put in place before the error: `not_undone` names those
  // that could not be put back (comma separated), or is empty when all were.
  RunError& AfterUndo(std::string not_undone) {
    undo_ = not_undone.empty() ? Undo::kComplete : Undo::kIncomplete;
    not_undone_ = std::move(not_undone);
    return *this;
  }
  Undo undo() const { return undo_; }
  const std::string& not_undone() const { return not_undone_; }
  // The kind's name, for logs; what the user reads comes from messages::ErrorText.
  const char* what() const noexcept override;

 private:
  ErrorKind kind_;
  int code_;
  std::string file_;
  std::string text_;
  int64_t line_ = 0;
  int64_t column_ = 0;
  Undo undo_ = Undo::kNone;
  std::string not_undone_;
};

// The error of a failed file operation on `file` (may be empty).
RunError IoError(int errno_value, std::string_view file);

// The error of a text that must be a whole number and is not one.
RunError NotAnIntegerError(std::string_view text);

// The error of a vector value `text` that is no number, at `line` of the input `file`.
RunError NotANumberError(std::string_view text, std::string_view file, int64_t line);

// The error of a quoted field that opens at `line` and is not closed before the end of the input.
RunError UnclosedQuoteError(int64_t line);

// The error of a row at `line` that breaks a row rule; `message` is the whole text.
RunError BadRowError(int64_t line, std::string message);

// The error of a workbook `file` that cannot be read; `message` says why (messages::Workbook...).
RunError BadWorkbookError(std::string_view file, std::string message);

}  // namespace tabulink
