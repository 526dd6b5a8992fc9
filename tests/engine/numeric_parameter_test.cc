// SPDX-License-Identifier: MIT
#include "engine/numeric_parameter.h"

#include <gtest/gtest.h>

#include <optional>

#include "engine/messages.h"
#include "engine/run_error.h"

namespace tabulink {
namespace {

// Checks which texts read as 32-bit integers, from a table where nullopt marks a refusal, and that
// ToInteger throws an error quoting the text it refuses. Leading blanks and a sign are accepted,
// but a trailing blank or a leading tab is not. Decimal values must fit the signed range, while
// hex digits may fill all 32 bits and are then read as a bit pattern, so $FFFFFFFF gives -1 and
// $100000000 is refused.
TEST(ParseIntegerTest, FollowsTheNumberRule) {
  const struct {
    const char* text;
    std::optional<int32_t> value;
  } cases[] = {
      {"0", 0},
      {"42", 42},
      {"+7", 7},
      {"-3", -3},
      {"   12", 12},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"$1F", 31},
      {"x1f", 31},
      {"X10", 16},
      {"0x10", 16},
      {"0XfF", 255},
      {"-$10", -16},
      {"$FFFFFFFF", -1},
      {"$80000000", INT32_MIN},
      {"$000000001", 1},
      {"", std::nullopt},
      {" ", std::nullopt},
      {"12 ", std::nullopt},
      {"\t1", std::nullopt},
      {"1.5", std::nullopt},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"$100000000", std::nullopt},
      {"$", std::nullopt},
      {"0x", std::nullopt},
      {"+", std::nullopt},
      {"--1", std::nullopt},
      {"1x", std::nullopt},
      {"$G", std::nullopt},
      {"one", std::nullopt},
      {"99999999999999999999999", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseInteger(c.text), c.value) << "'" << c.text << "'";
  }
}

TEST(ParseIntegerTest, ToIntegerNamesTheTextInItsError) {
  EXPECT_EQ(ToInteger("-1"), -1);
  try {
    ToInteger("abc");
    // Reached only when ToInteger returns; without it, a call that threw nothing would skip the
    // handler and the test would pass.
    FAIL() << "no error";
  } catch (const RunError& error) {
    EXPECT_EQ(messages::ErrorText(error), "'abc' is not a valid integer value");
  }
}

}  // namespace
}  // namespace tabulink
