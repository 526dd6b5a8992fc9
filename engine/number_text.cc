// SPDX-License-Identifier: MIT
#include "engine/number_text.h"

#include "engine/field_splitter.h"
#include "engine/weight.h"

namespace tabulink {

std::optional<std::string> NormalizeNumber(std::string_view text, DecimalMark mark) {
  std::string written;
  // A cell that breaks the weight rule ends here, so the text in `written` is used only after a
  // successful check.
  if (!CheckWeight(Trim(text), mark == DecimalMark::kComma, written)) return std::nullopt;
  if (!written.empty() && written[0] == '+') written.erase(0, 1);
  return written;
}

std::optional<int32_t> ParseDecimalInteger(std::string_view text) {
  text = Trim(text);
  size_t at = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) ++at;
  // Nothing left after trimming, or a lone sign, has no digits; without this test it would read as
  // 0.
  if (at == text.size()) return std::nullopt;
  int64_t value = 0;
  for (; at < text.size(); ++at) {
    if (text[at] < '0' || text[at] > '9') return std::nullopt;
    value = value * 10 + (text[at] - '0');
    // Testing after every digit keeps `value` far from overflow however long the text is. The
    // limit is one above INT32_MAX so that "-2147483648" gets through; the same digits without the
    // minus are refused after the loop.
    if (value > int64_t{INT32_MAX} + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
  return static_cast<int32_t>(value);
}

}  // namespace tabulink
