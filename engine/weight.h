// SPDX-License-Identifier: MIT
// The weights of edges as numbers: the check of a weight cell, its value, and the sums and maxima
// of merged edges.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tabulink {

// A checked weight: a 64-bit integer when it has no decimal point and no exponent and fits, else a
// double.
struct Weight {
  bool integer = true;
  int64_t whole = 0;
  double real = 0;

  double AsDouble() const { return integer ? static_cast<double>(whole) : real; }
};

// Checks that `text` is a number: an optional sign, digits with at most one decimal point, and an
// optional exponent (e or E, a sign, digits). With `decimal_comma` the decimal mark is ',' and '.'
// may only separate groups of three digits in the whole part ("1.000,5"). Puts the number as it is
// to be written into `written` (the text itself, or with a decimal comma the text with a decimal
// point and without the thousands separators; a point without a digit before it gets a 0, and
// one without a digit after it is dropped: ".5" is written 0.5, "5." 5) and returns true; false
// when it is no number, or a number beyond the range of a double (1e400, -1e400), which no sum or
// maximum could hold, or one that is not zero but lies below the smallest normal double,
// about 2.2e-308 (1e-400, 1e-310), which would read as 0 or lose its precision. `tiny_as_zero`
// accepts the latter (0e5 and 0.000 are zero, and fine either way).
bool CheckWeight(std::string_view text, bool decimal_comma, std::string& written,
                 bool tiny_as_zero = false);
// True when `text` is a number by CheckWeight's rule that lies out of the range of a double, too
// large or too close to zero; WeightTooCloseToZero only for the latter.
bool WeightOutOfRange(std::string_view text, bool decimal_comma);
bool WeightTooCloseToZero(std::string_view text, bool decimal_comma);

// The value of a weight that CheckWeight wrote.
Weight WeightValue(std::string_view written);

// a + b: exact while both are integers and the sum fits, else in doubles.
Weight AddWeights(const Weight& a, const Weight& b);
// The greater of the two (the first when they are equal).
Weight MaxWeight(const Weight& a, const Weight& b);

// The shortest text that reads back as the value (WriteDouble, the bytes of std::to_chars without a
// precision).
std::string FormatWeight(const Weight& weight);

}  // namespace tabulink
