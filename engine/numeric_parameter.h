// SPDX-License-Identifier: MIT
// The rule for numeric command-line parameters: signed 32-bit whole numbers, decimal or
// hexadecimal.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tabulink {

// Optional leading blanks (code 32 only), an optional sign, then decimal digits within the signed
// 32-bit range, or a hexadecimal number introduced by "$", "x", "X", "0x" or "0X" whose value fits
// in 32 bits and is taken as a 32-bit pattern. Nothing may follow. nullopt when `text` breaks the
// rule.
std::optional<int32_t> ParseInteger(std::string_view text);

// ParseInteger, throwing the conversion error "'text' is not a valid integer value" on failure.
int32_t ToInteger(std::string_view text);

}  // namespace tabulink
