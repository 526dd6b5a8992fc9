// SPDX-License-Identifier: MIT
// The numbers that side files take from the table's cells: vector values (by the weights' rule, so
// that a column reads the same as a weight and as a vector) and whole numbers (partition classes).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tabulink {

// The character between the whole part and the fraction.
enum class DecimalMark { kPoint, kComma };

// A decimal number by the rule of the edge weights (CheckWeight in weight.h), after characters of
// code 32 or less are dropped at both ends: an optional sign, digits with at most one decimal mark,
// and an optional exponent; with kComma the mark is "," and "." only separates groups of three
// digits in the whole part ("1.000,5"). Returns the number as a Pajek file spells it, as a checked
// weight is written (the mark ".", no thousands separators) and without a leading "+"; nullopt
// when `text` breaks the rule.
std::optional<std::string> NormalizeNumber(std::string_view text, DecimalMark mark);

// A whole number in decimal: after characters of code 32 or less are dropped at both ends, an
// optional sign and one or more digits, within the signed 32-bit range. nullopt otherwise (hex
// forms are not numbers here: "x1" is a text).
std::optional<int32_t> ParseDecimalInteger(std::string_view text);

}  // namespace tabulink
