// SPDX-License-Identifier: MIT
// Doubles as text, the same bytes on every system: a correctly rounded reader of decimal numbers
// and a writer of the shortest text that reads back as the same double. Neither depends on the C
// library's locale or on its floating-point conversions, which some libraries lack.
#pragma once

#include <string>
#include <string_view>

namespace tabulink {

// Reads `text`, an optional '-' or '+', digits with at most one '.', and an optional exponent (e or
// E, a sign, digits), rounded to the nearest double (ties to even). False, with `value` untouched,
// when the text is no such number, or when its magnitude rounds to infinity or, though not zero, to
// zero (std::from_chars's result_out_of_range).
bool ReadDouble(std::string_view text, double& value);

// The shortest text that ReadDouble reads back as `value`, the closest to it of that length, in
// fixed or exponent notation, whichever is shorter (fixed on a tie): "0.1", "1e+22", "0.000123",
// "1.5e-07", "-0", "inf", "-nan". These are the bytes of std::to_chars without a precision.
std::string WriteDouble(double value);

}  // namespace tabulink
