// The one error type of the engine: what the user reads, the platform's error code, and the file it
// concerns. Thrown where a file operation, a number conversion or an allocation fails; caught once
// per entry point (the command line prints it, the window shows the error box).
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace tabulink {

class RunError : public std::runtime_error {
 public:
  // `message` is the whole text the user reads; `code` is the errno value (0 when none applies);
  // `file` names the file concerned, or is empty.
  RunError(std::string message, int code = 0, std::string file = {});

  int code() const { return code_; }
  const std::string& file() const { return file_; }

 private:
  int code_;
  std::string file_;
};

// The error of a failed file operation: the text for `errno_value` ("File not found", "Disk full",
// ..., "I/O error N"), followed by the file in parentheses when `file` is not empty.
RunError IoError(int errno_value, std::string_view file);

// The error of a text that must be a whole number and is not one.
RunError ConversionError(std::string_view text);

}  // namespace tabulink
