// SPDX-License-Identifier: MIT
// The byte scans against plain loops, with the bytes they look for at the offsets where a 16-byte
// step begins or ends, and at the very ends of spans of every length up to a few steps. Built both
// ways: with SIMD in the normal build, on the plain path where TABULINK_SCALAR_SCANS is set.
#include "engine/byte_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tabulink {
namespace {

using Positions = std::vector<size_t>;

Positions Plainly(const std::string& data, const std::string& bytes) {
  Positions at;
  for (size_t i = 0; i < data.size(); ++i) {
    if (bytes.find(data[i]) != std::string::npos) at.push_back(i);
  }
  return at;
}

// Spans of every length up to 70 holding `bytes` at the offsets 0, 1, 15, 16, 17, 31, 32 and the
// last two places, each inside a larger buffer so that a scan that reads outside its span would
// meet the same bytes there.
std::vector<std::string> Spans(char byte) {
  std::vector<std::string> spans;
  for (size_t size = 0; size <= 70; ++size) {
    for (size_t at : {size_t{0}, size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{31},
                      size_t{32}, size - 2, size - 1}) {
      std::string span(size, 'x');
      if (at < size) span[at] = byte;
      if (size > 40) span[size / 2] = byte;
      spans.push_back(span);
    }
  }
  return spans;
}

TEST(ByteScanTest, EveryScanFindsWhatAPlainLoopFinds) {
  for (const char byte : {'\n', ';', '"', '\'', '\r', '\x1a'}) {
    for (const std::string& span : Spans(byte)) {
      SCOPED_TRACE("size " + std::to_string(span.size()) + " byte " + std::to_string(byte));
      const std::string around = std::string(32, byte) + span + std::string(32, byte);
      const char* const data = around.data() + 32;

      Positions found;
      ForEachByte(data, span.size(), byte, [&](size_t at) {
        found.push_back(at);
        return true;
      });
      EXPECT_EQ(found, Plainly(span, std::string(1, byte)));

      const Positions expected_first = Plainly(span, std::string(1, byte));
      const char* first = FindByte(data, span.size(), byte);
      EXPECT_EQ(first == nullptr ? span.size() : static_cast<size_t>(first - data),
                expected_first.empty() ? span.size() : expected_first.front());

      found.clear();
      ForEachByteOfTwo(data, span.size(), byte, 'y', [&](size_t at) {
        found.push_back(at);
        return true;
      });
      EXPECT_EQ(found, Plainly(span, std::string(1, byte) + "y"));

      // Stopping early: only the first hit.
      found.clear();
      ForEachByteOfTwo(data, span.size(), 'y', byte, [&](size_t at) {
        found.push_back(at);
        return false;
      });
      EXPECT_EQ(found, expected_first.empty() ? Positions{} : Positions{expected_first.front()});

      found.clear();
      ForEachQuote(data, span.size(), [&](size_t at) { found.push_back(at); });
      EXPECT_EQ(found, Plainly(span, "\"'"));

      const ByteScan scan = ScanBytes(data, span.size());
      EXPECT_EQ(scan.has_cr_or_eof, !Plainly(span, "\r\x1a").empty());
      EXPECT_EQ(scan.has_quote, !Plainly(span, "\"'").empty());
      EXPECT_EQ(CountLineFeeds(data, span.size()),
                static_cast<int64_t>(Plainly(span, "\n").size()));
    }
  }
}

TEST(ByteScanTest, PlainTextEndsAtTheFirstNulOrByteAbove127) {
  for (const char byte : {'\0', '\x80', '\xC3', '\xFF'}) {
    for (const std::string& span : Spans(byte)) {
      SCOPED_TRACE("size " + std::to_string(span.size()) + " byte " + std::to_string(byte));
      const std::string around = std::string(32, byte) + span + std::string(32, byte);
      const size_t stop = span.find(byte);
      EXPECT_EQ(PlainTextLength(around.data() + 32, span.size()),
                stop == std::string::npos ? span.size() : stop);
    }
  }
}

TEST(ByteScanTest, CountLineFeedsPastTheByteCounters) {
  // More than 255 steps of 16 bytes, where the SIMD count adds its byte counters up.
  const std::string lines(16 * 300 + 5, '\n');
  EXPECT_EQ(CountLineFeeds(lines.data(), lines.size()), static_cast<int64_t>(lines.size()));
}

}  // namespace
}  // namespace tabulink
