// SPDX-License-Identifier: MIT
#include "engine/number_text.h"

#include "engine/field_splitter.h"

namespace tabulink {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number of digits at `text[at]` on.
size_t Digits(std::string_view text, size_t at) {
  size_t n = 0;
  while (at + n < text.size() && IsDigit(text[at + n])) ++n;
  return n;
}

}  // namespace

std::optional<std::string> NormalizeNumber(std::string_view text, DecimalMark mark) {
  text = Trim(text);
  const char decimal = mark == DecimalMark::kComma ? ',' : '.';
  std::string out;
  size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    if (text[at] == '-') out += '-';
    ++at;
  }
  size_t n = Digits(text, at);
  if (n == 0) return std::nullopt;
  out += text.substr(at, n);
  at += n;
  if (at < text.size() && text[at] == decimal) {
    n = Digits(text, ++at);
    if (n == 0) return std::nullopt;
    out += '.';
    out += text.substr(at, n);
    at += n;
  }
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    out += text[at++];
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) out += text[at++];
    n = Digits(text, at);
    if (n == 0) return std::nullopt;
    out += text.substr(at, n);
    at += n;
  }
  if (at != text.size()) return std::nullopt;
  return out;
}

std::optional<int32_t> ParseDecimalInteger(std::string_view text) {
  text = Trim(text);
  size_t at = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) ++at;
  if (at == text.size()) return std::nullopt;
  int64_t value = 0;
  for (; at < text.size(); ++at) {
    if (!IsDigit(text[at])) return std::nullopt;
    value = value * 10 + (text[at] - '0');
    if (value > int64_t{INT32_MAX} + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
  return static_cast<int32_t>(value);
}

}  // namespace tabulink
