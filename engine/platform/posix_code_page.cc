// SPDX-License-Identifier: MIT
#include <iconv.h>

#include <cstddef>

#include "engine/platform/code_page.h"

namespace tabulink {
namespace {

const char* IconvName(CodePage page) {
  switch (page) {
    case CodePage::kWindows1252:
      return "CP1252";
    case CodePage::kLatin1:
      return "ISO-8859-1";
    case CodePage::kDos850:
      return "CP850";
    case CodePage::kMacRoman:
      return "MACINTOSH";
  }
  return "";
}

}  // namespace

std::optional<std::array<char32_t, 256>> CodePageTable(CodePage page) {
  const iconv_t converter = iconv_open("UTF-32LE", IconvName(page));
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::array<char32_t, 256> table;
  // One byte at a time: a single-byte code page has no state, and a byte it leaves undefined
  // shows as the one that fails.
  for (size_t b = 0; b < table.size(); ++b) {
    char in = static_cast<char>(b);
    unsigned char out[8] = {};
    char* in_at = &in;
    size_t in_left = 1;
    char* out_at = reinterpret_cast<char*>(out);
    size_t out_left = sizeof out;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    const bool converted =
        iconv(converter, &in_at, &in_left, &out_at, &out_left) != static_cast<size_t>(-1) &&
        in_left == 0 && out_left == sizeof out - 4;
    const auto byte = [&out](int k) { return static_cast<uint32_t>(out[k]); };
    table[b] = converted
                   ? static_cast<char32_t>(byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24)
                   : kNoCharacter;
  }
  iconv_close(converter);
  return table;
}

}  // namespace tabulink
