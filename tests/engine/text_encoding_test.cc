// SPDX-License-Identifier: MIT
// The decoding of a table's text encoding into UTF-8, with its checks and the lone CR as a line
// end, read in pieces of every size so that characters and CR LF pairs cross the reads.
#include "engine/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/run_error.h"
#include "tests/support/memory_source.h"

namespace tabulink {
namespace {

using namespace std::string_literals;

// The whole text, read in reads of `read_size` bytes (0: small and large reads by turns) from a
// source that hands out `pattern` pieces (0: all at once).
std::string Decode(const std::string& bytes, Encoding encoding, bool lone_cr, uint8_t pattern,
                   size_t read_size) {
  testing::MemorySource raw(bytes, SIZE_MAX, pattern);
  // The decoder is built on the raw source and declared after it, so it is destroyed first and
  // never outlives what it reads from.
  DecodedSource decoded(raw, encoding, lone_cr);
  std::string text;
  // At least 4096 bytes even when read_size is 0, because the alternating reads below ask for up
  // to that many; a read_size of 65536 enlarges it.
  std::string buffer(std::max<size_t>(read_size, 4096), '\0');
  for (size_t k = 0;; ++k) {
    // With read_size 0 the requests go 3, 4096, 3, 4096 and so on. Three bytes are too few for a
    // four-byte UTF-8 character, so a small read can end inside one and the next large read must
    // carry on from there.
    const size_t wanted = read_size > 0 ? read_size : k % 2 == 0 ? 3 : 4096;
    const size_t n = decoded.Read(buffer.data(), wanted);
    if (n == 0) break;
    // Only the first n bytes belong to this read; what lies behind them in the buffer is left from
    // earlier reads.
    text.append(buffer, 0, n);
  }
  return text;
}

// Decode in every way; all must agree.
std::string DecodeEveryWay(const std::string& bytes, Encoding encoding, bool lone_cr = false) {
  // The reference result: the source hands out everything at once and the reads are large. The 18
  // combinations below are compared with it, while the callers compare it with the expected text,
  // so a fault common to every way of reading still shows.
  const std::string text = Decode(bytes, encoding, lone_cr, 0, 65536);
  for (const uint8_t pattern : {1, 7, 31}) {
    for (const size_t read_size : {0, 1, 5, 16, 17, 4096}) {
      SCOPED_TRACE("pattern " + std::to_string(pattern) + ", reads of " +
                   std::to_string(read_size));
      // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
      // returns a value.
      EXPECT_EQ(Decode(bytes, encoding, lone_cr, pattern, read_size), text);
    }
  }
  return text;
}

TEST(DecodedSourceTest, EveryEncodingBecomesUtf8) {
  // Literals with embedded zeros carry the s suffix, without which the string would end at its
  // first zero. Marks are often split from the text after them because a hex escape takes every
  // hex digit that follows: "\xBF" and "a" in one literal would read as a single escape. In the
  // little-endian row the bytes 3D D8 00 DE are the units D83D DE00, which make U+1F600, in UTF-8
  // F0 9F 98 80.
  const struct {
    std::string bytes;
    Encoding encoding;
    std::string text;
  } cases[] = {
      {"\xEF\xBB\xBF"
       "a,\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\n",
       Encoding::kAuto, "a,\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\n"},
      {"\xEF\xBB\xBF"
       "x",
       Encoding::kUtf8, "x"},
      {"\xFF\xFE"
       "a\0\xE9\0=\xD8\0\xDE\n\0"s,
       Encoding::kAuto, "a\xC3\xA9\xF0\x9F\x98\x80\n"},
      {"\xFE\xFF\xD8\x3D\xDE\0"s, Encoding::kAuto, "\xF0\x9F\x98\x80"},
      {"", Encoding::kAuto, ""},
      {"a\0b\0"s, Encoding::kUtf16Le, "ab"},
      {"\0a\0b"s, Encoding::kUtf16Be, "ab"},
      {"\x80;\xE9\n", Encoding::kWindows1252, "\xE2\x82\xAC;\xC3\xA9\n"},
      {"\xA0;\xE9\xFF\n", Encoding::kLatin1, "\xC2\xA0;\xC3\xA9\xC3\xBF\n"},
      {"\x82\x81", Encoding::kDos850, "\xC3\xA9\xC3\xBC"},
      {"\x8E\x9F", Encoding::kMacRoman, "\xC3\xA9\xC3\xBC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(EncodingName(c.encoding)) + ": " + c.bytes);
    // The lone CR option is left at its default of false here, so these cases test the conversion
    // of characters alone.
    EXPECT_EQ(DecodeEveryWay(c.bytes, c.encoding), c.text);
  }
}

TEST(DecodedSourceTest, ALoneCrEndsALineWhenAsked) {
  // One input holds each position of a CR: alone between fields, before an LF, doubled before an
  // LF, and last in the file. In "e\r\r\n" the first CR becomes an LF and the second stays with
  // its own LF, giving "e\n\r\n". For the last CR only the end of the input tells that no LF
  // follows.
  const std::string bytes = "a,b\rc,d\r\ne\r\r\nf\r";
  EXPECT_EQ(DecodeEveryWay(bytes, Encoding::kAuto, true), "a,b\nc,d\r\ne\n\r\nf\n");
  EXPECT_EQ(DecodeEveryWay(bytes, Encoding::kAuto, false), bytes);
  // In UTF-16 a CR is the two bytes 0D 00, so line ends have to be recognised as characters and
  // not as single bytes of the source.
  EXPECT_EQ(DecodeEveryWay("\xFF\xFE"
                           "a\0\r\0b\0\r\0"s,
                           Encoding::kAuto, true),
            "a\nb\n");
  EXPECT_EQ(DecodeEveryWay("\xE9\r\xE9\r\n", Encoding::kWindows1252, true),
            "\xC3\xA9\n\xC3\xA9\r\n");
}

TEST(DecodedSourceTest, FaultsStopAtTheirLineAndSayWhatToUse) {
  const struct {
    std::string bytes;
    Encoding encoding;
    int64_t line;
    // The whole message is compared, so each byte value, size and suggested option in it is fixed
    // by this table. A size counts the mark too: 2 bytes of mark and 9 of text give the 11 in the
    // odd-length case.
    std::string text;
  } cases[] = {
      {"a,b\nc,d\r\xE9t\xE9\n", Encoding::kAuto, 3,
       "not UTF-8: byte E9 here is no UTF-8 character; for a table saved as Windows \"ANSI\" "
       "(Excel's CSV) use --encoding cp1252, for ISO 8859-1 --encoding latin1"},
      {"ok\n\xC3\n", Encoding::kUtf8, 2,
       "not UTF-8: byte C3 here is no UTF-8 character; "
       "for a table saved as Windows \"ANSI\" (Excel's CSV) use --encoding cp1252, for ISO 8859-1 "
       "--encoding latin1"},
      {"\xC0\xAF", Encoding::kAuto, 1,
       "not UTF-8: bytes C0 AF here are no UTF-8 character; "
       "for a table saved as Windows \"ANSI\" (Excel's CSV) use --encoding cp1252, for ISO 8859-1 "
       "--encoding latin1"},  // an overlong '/'
      {"\xED\xA0\x80", Encoding::kAuto, 1,
       "not UTF-8: bytes ED A0 80 here are no UTF-8 "
       "character; for a table saved as Windows \"ANSI\" (Excel's CSV) use --encoding cp1252, for "
       "ISO 8859-1 --encoding latin1"},  // a surrogate
      {"a\0,\0b\0\n\0"s, Encoding::kAuto, 1,
       "a NUL byte: UTF-16 without a byte order mark? use --encoding utf-16le"},
      {"\0a\0,\0b\0\n"s, Encoding::kAuto, 1,
       "a NUL byte: UTF-16 without a byte order mark? use --encoding utf-16be"},
      {"x\ny\n\x7F\x45LF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0"s, Encoding::kAuto, 3,
       "a NUL byte: this is a binary file, not a text table"},
      {"a\rb\n\x81", Encoding::kWindows1252, 3,
       "byte 81 has no character in cp1252; give the table's --encoding"},
      // The other holes of cp1252, which Windows maps to C1 controls and iconv refuses.
      {"\x8D", Encoding::kWindows1252, 1,
       "byte 8D has no character in cp1252; give the table's --encoding"},
      {"x\n\x8F", Encoding::kWindows1252, 2,
       "byte 8F has no character in cp1252; give the table's --encoding"},
      {"\x80\x90", Encoding::kWindows1252, 1,
       "byte 90 has no character in cp1252; give the table's --encoding"},
      {"\x9D", Encoding::kWindows1252, 1,
       "byte 9D has no character in cp1252; give the table's --encoding"},
      // Latin-1's C1 controls: what Windows "ANSI" writes there is text.
      {"a,b\n\x80x,y\n", Encoding::kLatin1, 2,
       "byte 80 is a control character in latin1, no text; a table saved as Windows \"ANSI\" "
       "(Excel's CSV) holds the euro sign, curly quotes and dashes there: use --encoding cp1252"},
      {"\x9F", Encoding::kLatin1, 1,
       "byte 9F is a control character in latin1, no text; a table saved as Windows \"ANSI\" "
       "(Excel's CSV) holds the euro sign, curly quotes and dashes there: use --encoding cp1252"},
      // A surrogate without its other half, little- and big-endian, and a file cut short.
      {"\xFF\xFE"
       "a\0,\0b\0\n\0\x00\xD8,\0y\0\n\0"s,
       Encoding::kAuto, 2,
       "not UTF-16: code units D800 002C here are no UTF-16 character (the first half of a "
       "surrogate pair without its second); the file is damaged or not UTF-16"},
      {"\xFE\xFF\0x\0\n\xDC\x01"s, Encoding::kAuto, 2,
       "not UTF-16: code unit DC01 here is the second half of a surrogate pair without its "
       "first; the file is damaged or not UTF-16"},
      {"\0x\xDE\0\xD8\x3D"s, Encoding::kUtf16Be, 1,  // a pair in the wrong order
       "not UTF-16: code unit DE00 here is the second half of a surrogate pair without its "
       "first; the file is damaged or not UTF-16"},
      {"x\0\x00\xD8\n\0"s, Encoding::kUtf16Le, 1,
       "not UTF-16: code units D800 000A here are no UTF-16 character (the first half of a "
       "surrogate pair without its second); the file is damaged or not UTF-16"},
      {"\xFF\xFE"
       "a\0,\0b\0\n\0c"s,
       Encoding::kAuto, 2,
       "the file ends in the middle of a UTF-16 character (truncated file?): its size is 11 "
       "bytes, an odd number"},
      {"\0a\0\n\xD8\0"s, Encoding::kUtf16Be, 2,
       "the file ends in the middle of a UTF-16 character (truncated file?): its size is 6 "
       "bytes, and its last code unit D800 is half a pair"},
      // No code page makes a NUL byte text, nor does UTF-16 make U+0000 one.
      {"a\rb\n\xE9\0zzzzzzzz"s, Encoding::kWindows1252, 3,
       "a NUL byte: this is a binary file, not a text table"},
      {"x\na\0,\0b\0\n\0c\0,\0d\0\n\0"s, Encoding::kLatin1, 2,
       "a NUL byte: UTF-16 without a byte order mark? use --encoding utf-16le"},
      {"a\0\n\0\0\0"s, Encoding::kUtf16Le, 2,
       "a NUL byte: this is a binary file, not a text table"},
      // A mark of another encoding than the one asked for.
      {"\xEF\xBB\xBF", Encoding::kLatin1, 1,
       "the file starts with a byte order mark of UTF-8: drop --encoding, or give --encoding "
       "utf-8"},
      {"\xFF\xFEx\0"s, Encoding::kUtf16Be, 1,
       "the file starts with a byte order mark of UTF-16LE: drop --encoding, or give --encoding "
       "utf-16le"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The line and the text of an error must not depend on how the source cuts its bytes, even
    // where a cut falls inside the faulty character.
    for (const uint8_t pattern : {0, 1, 7}) {
      try {
        Decode(c.bytes, c.encoding, true, pattern, 4096);
        // Reached only if Decode returned normally. The failure is not fatal, so the remaining
        // patterns and cases still run.
        ADD_FAILURE() << "no error";
      } catch (const RunError& error) {
        EXPECT_EQ(error.kind(), ErrorKind::kBadRow);
        EXPECT_EQ(error.line(), c.line);
        EXPECT_EQ(error.text(), c.text);
      }
    }
  }
}

TEST(DecodedSourceTest, TellsWhatTheMarkSaid) {
  // All cases ask for kAuto, so the answer comes from the bytes alone; without a mark it is UTF-8.
  const struct {
    std::string bytes;
    Encoding found;
    bool mark;
  } cases[] = {
      {"\xEF\xBB\xBFx", Encoding::kUtf8, true},
      {"\xFF\xFEx\0"s, Encoding::kUtf16Le, true},
      {"\xFE\xFF\0x"s, Encoding::kUtf16Be, true},
      {"x", Encoding::kUtf8, false},
  };
  for (const auto& c : cases) {
    testing::MemorySource raw(c.bytes);
    DecodedSource decoded(raw, Encoding::kAuto, false);
    char buffer[64];
    // The expected count of 1 shows that the mark is swallowed: were the UTF-8 mark passed on, its
    // 3 bytes and the x would make 4. The encoding and the mark are asked for after this read, so
    // the test says nothing about their values before it.
    EXPECT_EQ(decoded.Read(buffer, sizeof buffer), 1u);
    EXPECT_EQ(decoded.encoding(), c.found);
    EXPECT_EQ(decoded.had_mark(), c.mark);
  }
}

}  // namespace
}  // namespace tabulink
