// SPDX-License-Identifier: MIT
// The double reader and writer: hard cases by hand, and where the C++ library has floating-point
// std::from_chars and std::to_chars, the same results as they give over many generated values.
#include "engine/float_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace tabulink {
namespace {

TEST(FloatText, WritesTheShortestTextInTheShorterNotation) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e22, "1e+22"},
      {1e23, "1e+23"},
      {123456, "123456"},
      {100000, "1e+05"},
      {0.0001, "1e-04"},
      {0.000123, "0.000123"},  // a tie goes to the fixed notation
      {1.5e-7, "1.5e-07"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {9007199254740993.0 * 2, "18014398509481984"},  // whole numbers with all their digits
      {std::ldexp(1.0, 64), "18446744073709551616"},
      {-2.5, "-2.5"},
      {0.0, "0"},
      {-0.0, "-0"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
  };
  for (const auto& c : cases) EXPECT_EQ(WriteDouble(c.value), c.text) << c.text;
}

TEST(FloatText, ReadsTheNearestDoubleAndRefusesWhatIsOutOfRange) {
  const struct {
    const char* text;
    bool read;
    double value;
  } cases[] = {
      {"0.1", true, 0.1},
      {"-0", true, -0.0},
      {".5", true, 0.5},
      {"5.", true, 5},
      {"+1E3", true, 1000},
      {"9007199254740993", true, 9007199254740992.0},  // a tie rounds to the even mantissa
      {"9007199254740993.000000000000000000001", true, 9007199254740994.0},
      {"2.4703282292062328e-324", true, 5e-324},  // just above half the smallest double
      {"2.4703282292062327e-324", false, 0},      // just below: zero, which is out of range
      {"1.7976931348623158e308", true, 1.7976931348623157e308},
      {"1.7976931348623159e308", false, 0},  // rounds to infinity
      {"1e400", false, 0},
      {"-1e-400", false, 0},
      {"0e99999999999999999999", true, 0},
      {"", false, 0},
      {".", false, 0},
      {"1e", false, 0},
      {"1x", false, 0},
  };
  for (const auto& c : cases) {
    double value = 7;
    EXPECT_EQ(ReadDouble(c.text, value), c.read) << c.text;
    EXPECT_EQ(std::bit_cast<uint64_t>(value), std::bit_cast<uint64_t>(c.read ? c.value : 7.0))
        << c.text;
  }
  // Digits far beyond those that matter still round by every one of them.
  double value = 0;
  std::string long_text = "1.";
  long_text.append(2000, '0').append("1e0");
  ASSERT_TRUE(ReadDouble(long_text, value));
  EXPECT_EQ(value, 1.0);
  long_text = "0.5";
  long_text.append(2000, '0').append("1e-323");
  ASSERT_TRUE(ReadDouble(long_text, value));
  EXPECT_EQ(value, 5e-324);
}

#if defined(__cpp_lib_to_chars) || (defined(__GLIBCXX__) && __GNUC__ >= 11)
// Values of every kind: any bit pattern, whole numbers near 2^53, sums of short decimals, and texts
// with up to 30 digits and exponents across the whole range.
TEST(FloatText, GivesTheBytesOfTheLibrarysConversions) {
  std::mt19937_64 random(20261224);
  for (int i = 0; i < 200000; ++i) {
    double value = 0;
    switch (i % 3) {
      case 0:
        value = std::bit_cast<double>(random());
        break;
      case 1:
        value =
            std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 80) - 60);
        break;
      default:
        value = static_cast<double>(random() % 1000) * 0.1 +
                static_cast<double>(random() % 1000) * 0.01;
    }
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    ASSERT_EQ(WriteDouble(value), std::string(buffer, written.ptr)) << std::hexfloat << value;

    std::string text;
    if (random() % 2) text += '-';
    const auto digits = 1 + random() % 30;
    const auto point = random() % 2 ? random() % digits : digits;  // digits: no point
    for (uint64_t k = 0; k < digits; ++k) {
      if (k == point) text += '.';
      text += static_cast<char>('0' + random() % 10);
    }
    text += random() % 2 ? "e-" : "e";
    text += std::to_string(random() % 330);
    double expected = 7;
    double read = 7;
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), expected);
    ASSERT_EQ(ReadDouble(text, read), parsed.ec == std::errc()) << text;
    ASSERT_EQ(std::bit_cast<uint64_t>(read), std::bit_cast<uint64_t>(expected)) << text;
  }
}
#endif

}  // namespace
}  // namespace tabulink
