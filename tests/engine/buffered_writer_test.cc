// SPDX-License-Identifier: MIT
// The writer keeps small writes in its buffer and hands the sink whole buffers, in order; a large
// write goes to the sink directly, after what was buffered before it.
#include "engine/buffered_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "engine/file_io.h"
#include "engine/run_error.h"

namespace tabulink {
namespace {

class RecordingSink : public ByteSink {
 public:
  void Write(const char* data, size_t size) override { calls.emplace_back(data, size); }
  std::string All() const {
    std::string all;
    for (const std::string& call : calls) all += call;
    return all;
  }
  std::vector<std::string> calls;
};

constexpr size_t kCapacity = 32;  // room for the longest number

TEST(BufferedWriterTest, KeepsTheOrderOfEveryKindOfWrite) {
  // Each case fills the buffer to a point and then writes across its end in one way.
  const struct {
    const char* name;
    size_t before;  // bytes written with Put first
    std::function<void(BufferedWriter&, std::string&)> write;
  } cases[] = {
      {"put into a full buffer", kCapacity,
       [](BufferedWriter& out, std::string& expected) {
         out.Put('x');
         expected += 'x';
       }},
      {"write that just fits", kCapacity - 10,
       [](BufferedWriter& out, std::string& expected) {
         out.Write("0123456789");
         expected += "0123456789";
       }},
      {"write one byte too long", kCapacity - 9,
       [](BufferedWriter& out, std::string& expected) {
         out.Write("0123456789");
         expected += "0123456789";
       }},
      {"write of the buffer's size", 3,
       [](BufferedWriter& out, std::string& expected) {
         const std::string block(kCapacity, 'b');
         out.Write(block);
         expected += block;
       }},
      {"write far larger than the buffer", 5,
       [](BufferedWriter& out, std::string& expected) {
         std::string large;
         for (int i = 0; i < 1000; ++i) large += static_cast<char>('a' + i % 26);
         out.Write(large);
         expected += large;
       }},
      {"number at the end", kCapacity - 19,
       [](BufferedWriter& out, std::string& expected) {
         out.WriteNumber(18446744073709551615ULL);
         expected += "18446744073709551615";
       }},
      {"four record bytes at the end", kCapacity - 3,
       [](BufferedWriter& out, std::string& expected) {
         out.WriteU32(0x64636261);
         expected += "abcd";
       }},
      {"space at the end", kCapacity - 7,
       [](BufferedWriter& out, std::string& expected) {
         char* p = out.Space(8);
         std::memcpy(p, "spacious", 8);
         out.Wrote(5);
         expected += "spaci";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingSink sink;
    std::string expected;
    {
      BufferedWriter out(sink, kCapacity);
      for (size_t i = 0; i < c.before; ++i) {
        out.Put(static_cast<char>('A' + i % 26));
        expected += static_cast<char>('A' + i % 26);
      }
      c.write(out, expected);
      out.Write("!");
      expected += '!';
      out.Flush();
    }
    EXPECT_EQ(sink.All(), expected);
    // Nothing but a write larger than the buffer reaches the sink in a piece larger than it.
    for (const std::string& call : sink.calls) {
      EXPECT_TRUE(call.size() <= kCapacity || call.size() == 1000) << call.size();
    }
  }
}

TEST(BufferedWriterTest, CallsTheSinkOnlyForWholeBuffers) {
  RecordingSink sink;
  BufferedWriter out(sink, 64);
  for (int i = 0; i < 1000; ++i) out.Put(static_cast<char>('0' + i % 10));
  ASSERT_EQ(sink.calls.size(), 1000u / 64);
  for (const std::string& call : sink.calls) EXPECT_EQ(call.size(), 64u);
  out.Flush();
  out.Flush();  // nothing left: the sink is not called for nothing
  ASSERT_EQ(sink.calls.size(), 1000u / 64 + 1);
  EXPECT_EQ(sink.calls.back().size(), 1000u % 64);
}

class FailingSink : public ByteSink {
 public:
  void Write(const char*, size_t) override { throw IoError(ENOSPC, "out.net"); }
};

TEST(BufferedWriterTest, AFailingSinkReportsItsError) {
  // A sink that refuses, and a descriptor that cannot be written (open for reading only).
  FailingSink failing;
  File read_only = File::OpenForReading("/dev/null", false);
  DescriptorSink descriptor(read_only.descriptor(), "read-only.net");
  const struct {
    const char* name;
    ByteSink& sink;
    int code;
    const char* file;
  } cases[] = {
      {"refusing sink", failing, ENOSPC, "out.net"},
      {"read-only descriptor", descriptor, EBADF, "read-only.net"},
  };
  const std::function<void(BufferedWriter&)> writes[] = {
      [](BufferedWriter& out) { out.Flush(); },
      [](BufferedWriter& out) { out.Write(std::string(100, 'x')); },
      [](BufferedWriter& out) { out.Write(std::string(9, 'x')); },
      [](BufferedWriter& out) { out.WriteNumber(123456789); },
  };
  for (const auto& c : cases) {
    for (const auto& write : writes) {
      SCOPED_TRACE(c.name);
      BufferedWriter out(c.sink, kCapacity);
      out.Write(std::string(kCapacity - 5, 'y'));  // too little room left for the writes below
      try {
        write(out);
        ADD_FAILURE() << "no error";
      } catch (const RunError& error) {
        EXPECT_EQ(error.code(), c.code);
        EXPECT_EQ(error.file(), c.file);
      }
    }
  }
}

}  // namespace
}  // namespace tabulink
