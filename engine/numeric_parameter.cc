// SPDX-License-Identifier: MIT
#include "engine/numeric_parameter.h"

#include "engine/run_error.h"

namespace tabulink {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<int32_t> ParseInteger(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  // The sign stands before the hexadecimal prefix: "-$10" is -16, while "$-10" fails at its "-",
  // which is no digit.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

  bool hex = false;
  if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // Refuses a text that ends before its first digit, such as "", "-", "$" or "0x".
  if (i == text.size()) return std::nullopt;

  uint64_t value = 0;
  for (; i < text.size(); ++i) {
    const int digit =
        hex ? HexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    if (digit < 0) return std::nullopt;
    value = value * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    // Checked at each digit, so the next multiplication cannot overflow 64 bits. The decimal limit
    // is 2147483648, which only a minus sign makes valid.
    if (value > (hex ? uint64_t{0xFFFFFFFF} : uint64_t{0x80000000})) return std::nullopt;
  }
  if (hex) {
    // The 32-bit pattern is the number; a sign negates it with 32-bit wrap-around.
    const uint32_t pattern = static_cast<uint32_t>(value);
    // "$FFFFFFFF" gives -1 and "-$FFFFFFFF" gives 1. The subtraction is unsigned because there
    // wrap-around is defined.
    return static_cast<int32_t>(negative ? 0u - pattern : pattern);
  }
  if (!negative && value > 0x7FFFFFFF) return std::nullopt;
  // Negated in 64 bits, since 2147483648 has no positive form in 32.
  return static_cast<int32_t>(negative ? -static_cast<int64_t>(value)
                                       : static_cast<int64_t>(value));
}

int32_t ToInteger(std::string_view text) {
  const std::optional<int32_t> value = ParseInteger(text);
  if (!value) throw NotAnIntegerError(text);
  return *value;
}

}  // namespace tabulink
