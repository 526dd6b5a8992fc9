// SPDX-License-Identifier: MIT
// Fuzz target: the numeric parameter rule against its plain restatement, and the round trip of
// every 32-bit number through its decimal and hexadecimal texts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/messages.h"
#include "engine/numeric_parameter.h"
#include "engine/run_error.h"
#include "tests/support/reference.h"

namespace {
void Check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  const std::optional<int32_t> got = tabulink::ParseInteger(text);
  Check(got == tabulink::reference::ParseInteger(text));
  try {
    Check(tabulink::ToInteger(text) == *got);
  } catch (const tabulink::RunError& error) {
    // Parameters come from C strings, so the text holds no byte 0 where the message is shown.
    Check(!got);
    if (text.find('\0') == std::string_view::npos) {
      Check(tabulink::messages::ErrorText(error) ==
            "'" + std::string(text) + "' is not a valid integer value");
    }
  }

  if (size >= 4) {
    int32_t value;
    std::memcpy(&value, bytes, sizeof value);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%d", value);
    Check(tabulink::ParseInteger(buffer) == value);
    std::snprintf(buffer, sizeof buffer, "  0x%X", static_cast<unsigned>(value));
    Check(tabulink::ParseInteger(buffer) == value);
    std::snprintf(buffer, sizeof buffer, "-$%x", static_cast<unsigned>(value));
    Check(tabulink::ParseInteger(buffer) ==
          static_cast<int32_t>(0u - static_cast<unsigned>(value)));
  }
  return 0;
}
