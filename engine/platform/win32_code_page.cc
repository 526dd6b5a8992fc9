// SPDX-License-Identifier: MIT
#include <cstddef>

#include "engine/platform/code_page.h"
#include "engine/platform/win32_unicode.h"

namespace tabulink {
namespace {

// Builds the 256-entry table from byte to character by asking Windows to decode each byte alone; a
// code page that the system lacks gives nullopt.
UINT CodePageNumber(CodePage page) {
  switch (page) {
    case CodePage::kWindows1252:
      return 1252;
    case CodePage::kLatin1:
      return 28591;
    case CodePage::kDos850:
      return 850;
    case CodePage::kMacRoman:
      return 10000;
  }
  return 0;
}

}  // namespace

std::optional<std::array<char32_t, 256>> CodePageTable(CodePage page) {
  const UINT number = CodePageNumber(page);
  if (IsValidCodePage(number) == 0) return std::nullopt;
  std::array<char32_t, 256> table;
  for (size_t b = 0; b < table.size(); ++b) {
    const char in = static_cast<char>(b);
    wchar_t out[2] = {};
    // The flag makes an undefined byte fail with length 0 instead of being replaced, so it becomes
    // kNoCharacter below.
    const int length = MultiByteToWideChar(number, MB_ERR_INVALID_CHARS, &in, 1, out, 2);
    table[b] = length == 1 ? static_cast<char32_t>(out[0]) : kNoCharacter;
  }
  return table;
}

}  // namespace tabulink
