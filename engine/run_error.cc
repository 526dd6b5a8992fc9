#include "engine/run_error.h"

#include "engine/messages.h"

namespace tabulink {

RunError::RunError(std::string message, int code, std::string file)
    : std::runtime_error(std::move(message)), code_(code), file_(std::move(file)) {}

RunError IoError(int errno_value, std::string_view file) {
  std::string message = messages::IoErrorText(errno_value);
  if (!file.empty()) {
    message += " (";
    message += file;
    message += ')';
  }
  return RunError(std::move(message), errno_value, std::string(file));
}

RunError ConversionError(std::string_view text) {
  return RunError(messages::NotAValidInteger(text));
}

}  // namespace tabulink
