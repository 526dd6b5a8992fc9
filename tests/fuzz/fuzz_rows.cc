// Fuzz target: the row reader, the line counter, quote removal, trimming and the splitter, compared
// with the plain reference rules. The first bytes choose the reader's block size, the pattern of
// short reads, the separator and the field limit; the rest is the input.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/field_splitter.h"
#include "tests/fuzz/reference.h"

namespace {

using tabulink::ByteSource;

// Delivers the input in reads of varying, often tiny, sizes.
class ChoppySource : public ByteSource {
 public:
  ChoppySource(std::string_view data, uint8_t pattern) : data_(data), pattern_(pattern) {}
  size_t Read(char* buffer, size_t size) override {
    if (pos_ == data_.size() || size == 0) return 0;
    size_t chunk = pattern_ == 0 ? size : 1 + (pattern_ * (++calls_)) % 97;
    chunk = std::min<size_t>({chunk, size, data_.size() - pos_});
    std::memcpy(buffer, data_.data() + pos_, chunk);
    pos_ += chunk;
    return chunk;
  }

 private:
  std::string_view data_;
  uint8_t pattern_;
  size_t pos_ = 0;
  size_t calls_ = 0;
};

constexpr std::string_view kSeparators[] = {";", ",", " ", "\t", "::", "ab", "", "\r", "\"", ";;;"};

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size < 4) return 0;
  const size_t block = 1 + bytes[0] % 64;
  const uint8_t pattern = bytes[1];
  const std::string_view separator = kSeparators[bytes[2] % std::size(kSeparators)];
  const int64_t max_fields = bytes[3] < 200 ? 10000 : bytes[3] - 199;
  const std::string_view data(reinterpret_cast<const char*>(bytes) + 4, size - 4);

  const std::vector<std::string> expected = tabulink::reference::Rows(data);

  ChoppySource source(data, pattern);
  tabulink::RowReader reader(source, block);
  tabulink::Fields fields;
  std::string scratch;
  size_t row = 0;
  while (!reader.AtEnd()) {
    Check(!reader.AtEnd());  // the test consumes nothing
    Check(row < expected.size());
    const std::string_view got = reader.ReadRow();
    Check(got == expected[row]);

    const std::string clean = tabulink::reference::RemoveQuotes(got);
    const std::string_view unquoted = tabulink::RemoveQuotes(got, scratch);
    Check(unquoted == clean);
    if (!reader.RowMayHoldQuotes()) Check(clean == got);
    Check(tabulink::Trim(got) == tabulink::reference::Trim(got));

    const auto want = tabulink::reference::Split(clean, separator, static_cast<size_t>(max_fields));
    const int64_t count = tabulink::SplitLine(unquoted, separator, fields, max_fields);
    Check(count == static_cast<int64_t>(want.size()) && count == fields.count());
    for (int64_t k = 0; k <= count + 1; ++k) {
      Check(fields[k] == (k >= 1 && k <= count ? std::string_view(want[k - 1]) : ""));
    }
    ++row;
  }
  Check(row == expected.size());
  Check(reader.ReadRow().empty() && reader.AtEnd());

  ChoppySource again(data, pattern);
  Check(tabulink::CountRows(again, block) == static_cast<int64_t>(expected.size()));
  return 0;
}
