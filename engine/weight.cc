// SPDX-License-Identifier: MIT
#include "engine/weight.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "engine/float_text.h"

namespace tabulink {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The digits at `at`; returns their number.
size_t Digits(std::string_view text, size_t& at) {
  const size_t start = at;
  while (at < text.size() && IsDigit(text[at])) ++at;
  return at - start;
}

// An optional exponent at `at`: false when one starts and is broken.
bool Exponent(std::string_view text, size_t& at) {
  if (at == text.size() || (text[at] != 'e' && text[at] != 'E')) return true;
  ++at;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  return Digits(text, at) > 0;
}

// Appends `size` bytes of `text` from `at`, one by one (which the compiler's overlap check does not
// mistake for an overlapping copy).
void Put(std::string& out, std::string_view text, size_t at, size_t size) {
  for (size_t k = 0; k < size; ++k) out += text[at + k];
}

// The power of ten of a number's first significant digit, plus one: 3 for "123.4", 0 for "0.5",
// -2 for "0.005e0", 402 for "12e400"; 0 for zero. `written` is a CheckWeight text with a point.
int64_t DecimalMagnitude(std::string_view written) {
  size_t at = 0;
  if (at < written.size() && (written[at] == '+' || written[at] == '-')) ++at;
  int64_t magnitude = 0;
  bool significant = false;
  for (; at < written.size() && IsDigit(written[at]); ++at) {
    significant |= written[at] != '0';
    if (significant) ++magnitude;
  }
  if (at < written.size() && written[at] == '.') {
    for (++at; at < written.size() && IsDigit(written[at]); ++at) {
      if (significant) continue;
      if (written[at] != '0') {
        significant = true;
      } else {
        --magnitude;
      }
    }
  }
  if (!significant) return 0;
  if (at < written.size()) {  // the exponent, held within a range that no double comes near
    ++at;
    const bool negative = at < written.size() && written[at] == '-';
    if (at < written.size() && (written[at] == '+' || written[at] == '-')) ++at;
    int64_t exponent = 0;
    for (; at < written.size(); ++at) {
      exponent = std::min<int64_t>(exponent * 10 + (written[at] - '0'), 1000000);
    }
    magnitude += negative ? -exponent : exponent;
  }
  return magnitude;
}

// A number with a point but no digit on one side of it (".5", "5.", "-.5e3") in the form that every
// reader of Pajek files takes: a 0 before the point, or no point after the last digit. `point` is
// the point's place in `written`, after the sign (`sign` bytes) and `whole` digits.
void MendPoint(std::string& written, size_t sign, size_t point, size_t whole, size_t fraction) {
  if (fraction == 0) {
    written.erase(point, 1);
  } else if (whole == 0) {
    written.insert(sign, 1, '0');
  }
}

// Where a number lies against the doubles: beyond their range, or so close to zero, though not
// zero, that it would read as 0 or as a double of less precision (below about 2.2e-308).
enum class Fit { kWithin, kTooLarge, kTooSmall };

Fit FitOf(std::string_view written) {
  // Without an exponent, fewer than 300 digits always fit.
  if (written.size() < 300 && written.find_first_of("eE") == std::string_view::npos) {
    return Fit::kWithin;
  }
  double value = 0;
  if (ReadDouble(written, value)) {  // which tells zero from a number that rounds to it
    return value == 0 || std::fabs(value) >= std::numeric_limits<double>::min() ? Fit::kWithin
                                                                                : Fit::kTooSmall;
  }
  return DecimalMagnitude(written) > 0 ? Fit::kTooLarge : Fit::kTooSmall;
}

// CheckWeight without the range.
bool CheckWeightSyntax(std::string_view text, bool decimal_comma, std::string& written) {
  size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  if (!decimal_comma) {
    const size_t sign = at;
    const size_t whole = Digits(text, at);
    size_t fraction = 0;
    const size_t point = at;
    const bool has_point = at < text.size() && text[at] == '.';
    if (has_point) {
      ++at;
      fraction = Digits(text, at);
    }
    if (whole + fraction == 0 || !Exponent(text, at) || at != text.size()) return false;
    written.assign(text);
    if (has_point && (whole == 0 || fraction == 0)) {
      MendPoint(written, sign, point, whole, fraction);
    }
    return true;
  }
  written.clear();
  if (at > 0) written += text[0];
  // The whole part: plain digits, or groups of three after a first group of one to three digits.
  const size_t first = at;
  size_t digits = Digits(text, at);
  Put(written, text, first, at - first);
  if (at < text.size() && text[at] == '.') {
    if (digits == 0 || digits > 3) return false;
    while (at < text.size() && text[at] == '.') {
      ++at;
      const size_t group = at;
      if (Digits(text, at) != 3) return false;
      Put(written, text, group, 3);
      digits += 3;
    }
  }
  if (at < text.size() && text[at] == ',') {
    ++at;
    const size_t fraction = at;
    const size_t more = Digits(text, at);
    digits += more;
    written += '.';
    Put(written, text, fraction, more);
  }
  const size_t exponent = at;
  if (digits == 0 || !Exponent(text, at) || at != text.size()) return false;
  Put(written, text, exponent, text.size() - exponent);
  const size_t sign = text[0] == '+' || text[0] == '-' ? 1 : 0;
  const size_t point = written.find('.');
  if (point != std::string::npos) {
    const size_t whole = point - sign;
    size_t fraction = 0;
    while (point + 1 + fraction < written.size() && IsDigit(written[point + 1 + fraction])) {
      ++fraction;
    }
    if (whole == 0 || fraction == 0) MendPoint(written, sign, point, whole, fraction);
  }
  return true;
}

}  // namespace

bool CheckWeight(std::string_view text, bool decimal_comma, std::string& written,
                 bool tiny_as_zero) {
  if (!CheckWeightSyntax(text, decimal_comma, written)) return false;
  const Fit fit = FitOf(written);
  return fit == Fit::kWithin || (tiny_as_zero && fit == Fit::kTooSmall);
}

bool WeightOutOfRange(std::string_view text, bool decimal_comma) {
  std::string written;
  return CheckWeightSyntax(text, decimal_comma, written) && FitOf(written) != Fit::kWithin;
}

bool WeightTooCloseToZero(std::string_view text, bool decimal_comma) {
  std::string written;
  return CheckWeightSyntax(text, decimal_comma, written) && FitOf(written) == Fit::kTooSmall;
}

Weight WeightValue(std::string_view written) {
  Weight weight;
  const char* begin = written.data();
  const char* const end = begin + written.size();
  {
    // The usual weight, a few digits with an optional sign, without a search or a library call.
    const char* p = begin;
    const bool negative = p != end && *p == '-';
    if (p != end && (*p == '-' || *p == '+')) ++p;
    if (p != end && end - p <= 18) {
      uint64_t value = 0;
      for (; p != end; ++p) {
        const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
        if (digit > 9) break;
        value = value * 10 + digit;
      }
      if (p == end) {
        weight.whole = negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
        return weight;
      }
    }
  }
  if (written.find_first_of(".eE") == std::string_view::npos) {
    if (begin != end && *begin == '+') ++begin;
    const auto [ptr, ec] = std::from_chars(begin, end, weight.whole);
    if (ec == std::errc() && ptr == end) return weight;
    begin = written.data();
  }
  weight.integer = false;
  if (begin != end && *begin == '+') ++begin;
  // A number out of range (which only an unchecked text can be) keeps the value 0.
  ReadDouble(std::string_view(begin, static_cast<size_t>(end - begin)), weight.real);
  return weight;
}

Weight AddWeights(const Weight& a, const Weight& b) {
  Weight sum;
  if (a.integer && b.integer && !__builtin_add_overflow(a.whole, b.whole, &sum.whole)) return sum;
  sum.integer = false;
  sum.real = a.AsDouble() + b.AsDouble();
  return sum;
}

Weight MaxWeight(const Weight& a, const Weight& b) {
  if (a.integer && b.integer) return b.whole > a.whole ? b : a;
  return b.AsDouble() > a.AsDouble() ? b : a;
}

std::string FormatWeight(const Weight& weight) {
  if (!weight.integer) return WriteDouble(weight.real);
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, weight.whole);
  return std::string(text, result.ptr);
}

}  // namespace tabulink
