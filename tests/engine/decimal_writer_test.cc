// SPDX-License-Identifier: MIT
// The decimal writer counts digits from the bit length; the counts change at the powers of ten.
#include <gtest/gtest.h>

#include <string>

#include "engine/buffered_writer.h"

namespace tabulink {
namespace {

TEST(DecimalWriter, WritesEveryLengthAroundThePowersOfTen) {
  StringSink sink;
  std::string expected;
  {
    BufferedWriter out(sink, 64);  // a small buffer, so that numbers meet its end
    uint64_t power = 1;
    for (int digits = 1; digits <= 20; ++digits) {
      for (uint64_t value : {power - 1, power, power + 1, power * 2, power * 9}) {
        if (digits == 20 && value == power * 2) value = UINT64_MAX;
        if (digits == 20 && value == power * 9) continue;
        out.WriteNumber(value);
        out.Put(' ');
        expected += std::to_string(value) + ' ';
      }
      if (digits < 20) power *= 10;
    }
    out.Flush();
  }
  EXPECT_EQ(sink.bytes(), expected);
}

}  // namespace
}  // namespace tabulink
