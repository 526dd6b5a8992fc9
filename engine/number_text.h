// SPDX-License-Identifier: MIT
// The rules for numbers that come from the table's cells: decimal numbers (edge weights, vector
// values) and whole numbers (partition classes). One place, so that every check agrees.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tabulink {

// The character between the whole part and the fraction.
enum class DecimalMark { kPoint, kComma };

// A decimal number: after characters of code 32 or less are dropped at both ends, an optional
// sign, one or more digits, optionally the decimal mark followed by one or more digits, and
// optionally an exponent ("e" or "E", an optional sign, one or more digits). Nothing else; in
// particular the other mark ("," with kPoint, "." with kComma) is refused. Returns the number as a
// Pajek file spells it: no "+", "." as the mark, the digits as they were; nullopt when `text`
// breaks the rule.
std::optional<std::string> NormalizeNumber(std::string_view text, DecimalMark mark);

// A whole number in decimal: after characters of code 32 or less are dropped at both ends, an
// optional sign and one or more digits, within the signed 32-bit range. nullopt otherwise (hex
// forms are not numbers here: "x1" is a text).
std::optional<int32_t> ParseDecimalInteger(std::string_view text);

}  // namespace tabulink
