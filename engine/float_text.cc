// SPDX-License-Identifier: MIT
#include "engine/float_text.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tabulink {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The bits of a double (std::bit_cast, which some C++ libraries lack).
uint64_t BitsOf(double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// A nonnegative integer of any size, in base 2^32, the least significant limb first, with no zero
// limb on top (zero has none). Only what the exact paths below need.
class BigNumber {
 public:
  explicit BigNumber(uint64_t value = 0) {
    while (value != 0) {
      limbs_.push_back(static_cast<uint32_t>(value));
      value >>= 32;
    }
  }

  bool IsZero() const { return limbs_.empty(); }

  int BitLength() const {
    if (limbs_.empty()) return 0;
    return static_cast<int>(32 * (limbs_.size() - 1) + std::bit_width(limbs_.back()));
  }

  // *this = *this * factor + add.
  void MultiplyAdd(uint32_t factor, uint32_t add) {
    uint64_t carry = add;
    for (uint32_t& limb : limbs_) {
      const uint64_t product = uint64_t{limb} * factor + carry;
      limb = static_cast<uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<uint32_t>(carry));
  }

  void MultiplyByPow10(int64_t n) { MultiplyByPowers(n, 1000000000, 9, 10); }
  void MultiplyByPow5(int64_t n) { MultiplyByPowers(n, 1220703125, 13, 5); }

  void ShiftLeft(int bits) {
    if (limbs_.empty() || bits == 0) return;
    const auto whole = static_cast<size_t>(bits / 32);
    const int part = bits % 32;
    if (part != 0) {
      uint32_t carry = 0;
      for (uint32_t& limb : limbs_) {
        const uint32_t next = limb >> (32 - part);
        limb = (limb << part) | carry;
        carry = next;
      }
      if (carry != 0) limbs_.push_back(carry);
    }
    limbs_.insert(limbs_.begin(), whole, 0);
  }

  void ShiftRightOne() {
    uint32_t carry = 0;
    for (size_t i = limbs_.size(); i-- > 0;) {
      const uint32_t next = limbs_[i] << 31;
      limbs_[i] = (limbs_[i] >> 1) | carry;
      carry = next;
    }
    Trim();
  }

  int Compare(const BigNumber& other) const {
    if (limbs_.size() != other.limbs_.size()) return limbs_.size() < other.limbs_.size() ? -1 : 1;
    for (size_t i = limbs_.size(); i-- > 0;) {
      if (limbs_[i] != other.limbs_[i]) return limbs_[i] < other.limbs_[i] ? -1 : 1;
    }
    return 0;
  }

  // *this -= other; `other` is not greater.
  void Subtract(const BigNumber& other) {
    uint64_t borrow = 0;
    for (size_t i = 0; i < limbs_.size(); ++i) {
      const uint64_t take = (i < other.limbs_.size() ? other.limbs_[i] : 0) + borrow;
      borrow = limbs_[i] < take ? 1 : 0;
      limbs_[i] = static_cast<uint32_t>((uint64_t{limbs_[i]} | (borrow << 32)) - take);
    }
    Trim();
  }

  // *this /= divisor; returns the remainder.
  uint32_t DivideSmall(uint32_t divisor) {
    uint64_t rest = 0;
    for (size_t i = limbs_.size(); i-- > 0;) {
      const uint64_t part = (rest << 32) | limbs_[i];
      limbs_[i] = static_cast<uint32_t>(part / divisor);
      rest = part % divisor;
    }
    Trim();
    return static_cast<uint32_t>(rest);
  }

  // The decimal digits, without leading zeros ("" for zero).
  std::string Decimal() const {
    BigNumber rest = *this;
    std::vector<uint32_t> groups;  // nine digits each, the last group first
    while (!rest.IsZero()) groups.push_back(rest.DivideSmall(1000000000));
    std::string text;
    for (size_t i = groups.size(); i-- > 0;) {
      std::string group = std::to_string(groups[i]);
      if (i + 1 != groups.size()) text.append(9 - group.size(), '0');
      text += group;
    }
    return text;
  }

 private:
  void MultiplyByPowers(int64_t n, uint32_t big, int64_t big_exponent, uint32_t base) {
    for (; n >= big_exponent; n -= big_exponent) MultiplyAdd(big, 0);
    uint32_t factor = 1;
    for (; n > 0; --n) factor *= base;
    MultiplyAdd(factor, 0);
  }

  void Trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }

  std::vector<uint32_t> limbs_;
};

// Every power of ten that a double holds exactly.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr uint64_t kExactMantissa = uint64_t{1} << 53;

// A decimal's digits beyond this many cannot change its rounding (the midpoints between doubles
// have fewer); those dropped leave a sticky 1 when any was not zero.
constexpr size_t kKeptDigits = 800;

// digits × 10^exponent (digits without leading or trailing zeros, not empty) rounded to the nearest
// double; false when that is zero or infinite.
bool RoundDecimal(const std::string& digits, int64_t exponent, double& value) {
  const auto count = static_cast<int64_t>(digits.size());
  // At least 10^309, or below 10^-324 (less than half the smallest double).
  if (count - 1 + exponent > 308 || count + exponent < -323) return false;
  if (count <= 19) {
    uint64_t whole = 0;
    for (const char c : digits) whole = whole * 10 + static_cast<uint64_t>(c - '0');
    // One exact operand and one rounding: the result is rounded correctly.
    if (whole <= kExactMantissa && exponent >= -22 && exponent <= 22) {
      const auto d = static_cast<double>(whole);
      value = exponent >= 0 ? d * kExactPowers[exponent] : d / kExactPowers[-exponent];
      return true;
    }
  }
  // Exactly: numerator / denominator, scaled by 2^scale to a quotient of 56 or 57 bits.
  BigNumber numerator;
  for (size_t at = 0; at < digits.size(); at += 9) {
    const size_t size = std::min<size_t>(9, digits.size() - at);
    uint32_t group = 0;
    uint32_t factor = 1;
    for (size_t k = 0; k < size; ++k) {
      group = group * 10 + static_cast<uint32_t>(digits[at + k] - '0');
      factor *= 10;
    }
    numerator.MultiplyAdd(factor, group);
  }
  BigNumber denominator(1);
  if (exponent >= 0) {
    numerator.MultiplyByPow10(exponent);
  } else {
    denominator.MultiplyByPow10(-exponent);
  }
  const int scale = numerator.BitLength() - denominator.BitLength() - 56;
  if (scale > 0) {
    denominator.ShiftLeft(scale);
  } else {
    numerator.ShiftLeft(-scale);
  }
  const int top = numerator.BitLength() - denominator.BitLength();
  denominator.ShiftLeft(top);
  uint64_t quotient = 0;
  for (int bit = top; bit >= 0; --bit) {
    if (numerator.Compare(denominator) >= 0) {
      numerator.Subtract(denominator);
      quotient |= uint64_t{1} << bit;
    }
    denominator.ShiftRightOne();
  }
  const bool sticky = !numerator.IsZero();
  // The value is (quotient + a fraction) × 2^scale; its leading bit is worth 2^lead.
  const auto bits = static_cast<int>(std::bit_width(quotient));
  const int lead = scale + bits - 1;
  if (lead > 1023) return false;
  const int precision = lead >= -1022 ? 53 : 53 - (-1022 - lead);  // fewer bits below the normals
  const int drop = bits - precision;
  uint64_t mantissa = 0;
  if (drop < 64) {
    mantissa = quotient >> drop;
    const uint64_t rest = quotient & ((uint64_t{1} << drop) - 1);
    const uint64_t half = uint64_t{1} << (drop - 1);
    if (rest > half || (rest == half && (sticky || (mantissa & 1) != 0))) ++mantissa;
  }
  if (mantissa == 0) return false;
  const double rounded = std::ldexp(static_cast<double>(mantissa), scale + drop);
  if (std::isinf(rounded)) return false;
  value = rounded;
  return true;
}

// A decimal digits × 10^exponent, digits below 10^17.
struct Decimal {
  uint64_t digits = 0;
  int exponent = 0;
};

bool ReadsBackAs(Decimal decimal, double value) {
  double read = 0;
  return ReadDouble(std::to_string(decimal.digits) + "e" + std::to_string(decimal.exponent),
                    read) &&
         read == value;
}

// The p-digit decimal that reads back as `value` (positive, finite), whose exact digits times
// 10^exponent it is: the nearer of the two around it that does; false when neither does.
bool DigitsOfLength(const std::string& exact, int exponent, int p, double value, Decimal& found) {
  const auto length = static_cast<int>(exact.size());
  if (p >= length) {
    found = {std::stoull(exact), exponent};
    return true;
  }
  const Decimal below{std::stoull(exact.substr(0, static_cast<size_t>(p))), exponent + length - p};
  Decimal above{below.digits + 1, below.exponent};
  if (std::to_string(above.digits).size() > static_cast<size_t>(p)) {
    above = {above.digits / 10, above.exponent + 1};
  }
  // The cut digits are not all zero: `exact` ends in a digit that is not.
  const char first_cut = exact[static_cast<size_t>(p)];
  const bool above_nearer = first_cut > '5' || (first_cut == '5' && length > p + 1) ||
                            (first_cut == '5' && below.digits % 2 == 1);
  const Decimal nearer = above_nearer ? above : below;
  const Decimal farther = above_nearer ? below : above;
  if (ReadsBackAs(nearer, value)) {
    found = nearer;
    return true;
  }
  if (ReadsBackAs(farther, value)) {
    found = farther;
    return true;
  }
  return false;
}

// The two quick ways to the p-digit decimal that reads back as a double, where they apply: 1 when
// found, 0 when no decimal of p digits reads back as it, -1 when the way does not apply.

// Exactly, in 128-bit integers: value = mantissa × 2^power; the decimals of p digits around it
// are d × 10^k with k = x - p + 1 (x the value's decimal exponent); for k <= 0 the value is
// mantissa × 5^-k / 2^s in units of 10^k, s = k - power, which fits when -k and s are small.
int WithIntegers(uint64_t mantissa, int power, bool lower_closer, int x, int p, Decimal& found) {
  __extension__ using U128 = unsigned __int128;
  const int k = x - p + 1;
  const int s = k - power;
  if (k > 0 || -k > 27 || s < 0 || s > 68) return -1;
  U128 five = 1;
  for (int i = 0; i < -k; ++i) five *= 5;
  const U128 scaled = static_cast<U128>(mantissa) * five;
  const U128 below = scaled >> s;
  U128 ten = 1;
  for (int i = 0; i < p; ++i) ten *= 10;
  if (below >= ten || below * 10 < ten) return -1;  // x was not the decimal exponent
  // The doubles nearest the value's neighbours meet halfway; that point reads as the value when its
  // mantissa is even. In units of 10^k / 2^(s+2):
  const U128 high = static_cast<U128>(4 * mantissa + 2) * five;
  const U128 low = static_cast<U128>(4 * mantissa - (lower_closer ? 1 : 2)) * five;
  const bool even = mantissa % 2 == 0;
  const auto reads_back = [&](U128 d) {
    const U128 at = d << (s + 2);
    return even ? low <= at && at <= high : low < at && at < high;
  };
  const bool below_reads = below > 0 && reads_back(below);
  const bool above_reads = reads_back(below + 1);
  if (!below_reads && !above_reads) return 0;
  bool take_above = above_reads;
  if (below_reads && above_reads) {
    const U128 twice_rest = (scaled - (below << s)) * 2;
    const U128 unit = static_cast<U128>(1) << s;
    take_above = twice_rest > unit || (twice_rest == unit && below % 2 == 1);
  }
  found = {static_cast<uint64_t>(take_above ? below + 1 : below), k};
  return 1;
}

// In doubles, for p <= 15 digits and k within the exact powers of ten: at most one decimal of so
// few digits lies within half a unit of the value, the value / 10^k is within 1 of it, and
// d × 10^k is rounded correctly in one operation.
int WithDoubles(double value, int x, int p, Decimal& found) {
  const int k = x - p + 1;
  if (p > 15 || k < -22 || k > 22) return -1;
  const double scaled = k >= 0 ? value / kExactPowers[k] : value * kExactPowers[-k];
  const auto nearest = static_cast<uint64_t>(std::llround(scaled));
  for (uint64_t d = nearest == 0 ? 1 : nearest - 1; d <= nearest + 1; ++d) {
    const auto digits = static_cast<double>(d);
    if ((k >= 0 ? digits * kExactPowers[k] : digits / kExactPowers[-k]) == value) {
      found = {d, k};
      return 1;
    }
  }
  return 0;
}

// The shortest decimal that reads back as `value` (positive, finite), the nearest of that length.
Decimal Shortest(double value) {
  if (value < static_cast<double>(kExactMantissa) && value == std::floor(value)) {
    return {static_cast<uint64_t>(value), 0};  // no shorter decimal lies within half a unit
  }
  // value = mantissa × 2^power exactly.
  const auto bits = BitsOf(value);
  const auto biased = static_cast<int>(bits >> 52);
  const uint64_t fraction = bits & (kExactMantissa / 2 - 1);
  uint64_t mantissa = fraction;
  int power = -1074;
  if (biased != 0) {
    mantissa |= kExactMantissa / 2;
    power = biased - 1075;
  }
  // Below a power of two the doubles lie twice as close (but not below the smallest normal one).
  const bool lower_closer = fraction == 0 && biased > 1;
  const auto x = static_cast<int>(std::floor(std::log10(value)));  // checked where it matters
  // Else: all the value's decimal digits, from which any length is cut and checked by reading.
  std::string exact;
  int exponent = 0;
  const auto works = [&](int p, Decimal& found) {
    int quick = WithIntegers(mantissa, power, lower_closer, x, p, found);
    if (quick < 0) quick = WithDoubles(value, x, p, found);
    if (quick >= 0) return quick == 1;
    if (exact.empty()) {
      BigNumber number(mantissa);
      if (power >= 0) {
        number.ShiftLeft(power);
      } else {
        number.MultiplyByPow5(-power);  // m × 2^-n = m × 5^n × 10^-n
        exponent = power;
      }
      exact = number.Decimal();
      while (exact.back() == '0') {
        exact.pop_back();
        ++exponent;
      }
    }
    return DigitsOfLength(exact, exponent, p, value, found);
  };
  // A length that works makes every longer one work (the neighbours on its side are nearer), and
  // 17 digits always do: the shortest is found by halving.
  int low = 1;
  int high = 17;
  Decimal found;
  while (low < high) {
    const int mid = (low + high) / 2;
    if (works(mid, found)) {
      high = mid;
    } else {
      low = mid + 1;
    }
  }
  works(low, found);
  return found;
}

// The decimal digits of a whole number (positive, finite).
std::string WholeDigits(double value) {
  const auto bits = BitsOf(value);
  BigNumber number((bits & (kExactMantissa / 2 - 1)) | kExactMantissa / 2);
  number.ShiftLeft(static_cast<int>(bits >> 52) - 1075);
  return number.Decimal();
}

}  // namespace

bool ReadDouble(std::string_view text, double& value) {
  size_t at = 0;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  std::string digits;    // the significant digits
  int64_t exponent = 0;  // the number is digits × 10^exponent
  bool any = false;
  bool dropped = false;  // a digit that is not zero was dropped
  const auto take = [&](char c, bool fraction) {
    any = true;
    if (digits.empty() && c == '0') {
      if (fraction) --exponent;
    } else if (digits.size() < kKeptDigits) {
      digits += c;
      if (fraction) --exponent;
    } else {
      dropped = dropped || c != '0';
      if (!fraction) ++exponent;
    }
  };
  for (; at < text.size() && IsDigit(text[at]); ++at) take(text[at], false);
  if (at < text.size() && text[at] == '.') {
    for (++at; at < text.size() && IsDigit(text[at]); ++at) take(text[at], true);
  }
  if (!any) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    bool below = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) below = text[at++] == '-';
    if (at == text.size() || !IsDigit(text[at])) return false;
    int64_t written = 0;
    for (; at < text.size() && IsDigit(text[at]); ++at) {
      written = std::min<int64_t>(written * 10 + (text[at] - '0'), int64_t{1} << 40);
    }
    exponent += below ? -written : written;
  }
  if (at != text.size()) return false;
  if (digits.empty()) {
    value = negative ? -0.0 : 0.0;
    return true;
  }
  if (dropped) {
    digits += '1';
    --exponent;
  }
  while (digits.back() == '0') {
    digits.pop_back();
    ++exponent;
  }
  double magnitude = 0;
  if (!RoundDecimal(digits, exponent, magnitude)) return false;
  value = negative ? -magnitude : magnitude;
  return true;
}

std::string WriteDouble(double value) {
  std::string text = std::signbit(value) ? "-" : "";
  if (std::isnan(value)) return text + "nan";
  if (std::isinf(value)) return text + "inf";
  if (value == 0) return text + "0";
  Decimal decimal = Shortest(std::fabs(value));
  while (decimal.digits % 10 == 0) {
    decimal.digits /= 10;
    ++decimal.exponent;
  }
  const std::string digits = std::to_string(decimal.digits);
  const auto count = static_cast<int>(digits.size());
  const int j = decimal.exponent;
  const auto point = static_cast<size_t>(count + j);  // when 0 < count + j
  std::string fixed;
  if (j >= 0) {
    // A whole number is written with all its digits, as exact as it is stored.
    fixed = std::fabs(value) >= static_cast<double>(kExactMantissa)
                ? WholeDigits(std::fabs(value))
                : digits + std::string(static_cast<size_t>(j), '0');
  } else if (count + j > 0) {
    fixed.append(digits, 0, point).append(1, '.').append(digits, point);
  } else {
    fixed.append("0.").append(static_cast<size_t>(-(count + j)), '0').append(digits);
  }
  const int power = count - 1 + j;
  const int magnitude = power < 0 ? -power : power;
  std::string scientific(1, digits[0]);
  if (count > 1) scientific.append(1, '.').append(digits, 1);
  scientific.append(power < 0 ? "e-" : "e+");
  if (magnitude < 10) scientific += '0';
  scientific += std::to_string(magnitude);
  return text + (fixed.size() <= scientific.size() ? fixed : scientific);
}

}  // namespace tabulink
