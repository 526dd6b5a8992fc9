// SPDX-License-Identifier: MIT
// The single-byte code pages that spreadsheets and old programs save tables in, by the system's own
// conversion tables (iconv on POSIX, MultiByteToWideChar on Windows).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace tabulink {

enum class CodePage {
  kWindows1252,  // Windows "ANSI" in western Europe and the Americas; Excel's CSV there
  kLatin1,       // ISO 8859-1
  kDos850,       // the DOS code page of western Europe
  kMacRoman,     // the classic Mac OS code page
};

// A byte that the code page leaves undefined.
inline constexpr char32_t kNoCharacter = 0xFFFFFFFF;

// The character of every byte of `page`, or kNoCharacter; nullopt when the system cannot convert
// the code page at all.
std::optional<std::array<char32_t, 256>> CodePageTable(CodePage page);

}  // namespace tabulink
