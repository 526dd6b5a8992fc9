// SPDX-License-Identifier: MIT
// Fuzz target: the table reader, the line counter, quote removal, trimming and the splitter,
// compared with the plain reference rules. The first bytes choose the reader's block size, the
// pattern of short reads, the separator and the field limit; the rest is the input.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/table_reader.h"
#include "tests/support/memory_source.h"
#include "tests/support/reference.h"

namespace {

using tabulink::testing::MemorySource;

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

  MemorySource source(data, SIZE_MAX, pattern);
  tabulink::TableReader::Layout layout;
  layout.separator = std::string(separator);
  layout.max_fields = max_fields;
  tabulink::TableReader reader(source, layout, block);
  tabulink::Fields fields;
  size_t row = 0;
  for (tabulink::TableReader::Row kind;
       (kind = reader.Next(fields)) != tabulink::TableReader::Row::kEnd; ++row) {
    Check(row < expected.size());
    const std::string& raw = expected[row];
    Check((kind == tabulink::TableReader::Row::kBlank) == tabulink::reference::Trim(raw).empty());
    Check(tabulink::Trim(raw) == tabulink::reference::Trim(raw));
    const std::string clean = tabulink::reference::RemoveQuotes(raw);
    std::string scratch;
    Check(tabulink::RemoveQuotes(raw, scratch) == clean);

    const auto want = tabulink::reference::Split(clean, separator, static_cast<size_t>(max_fields));
    const int64_t count = fields.count();
    Check(count == static_cast<int64_t>(want.size()));
    for (int64_t k = 0; k <= count + 1; ++k) {
      Check(fields[k] == (k >= 1 && k <= count ? std::string_view(want[k - 1]) : ""));
    }
  }
  Check(row == expected.size());
  Check(reader.Next(fields) == tabulink::TableReader::Row::kEnd);

  MemorySource again(data, SIZE_MAX, pattern);
  Check(tabulink::TableReader::CountRows(again, block) == static_cast<int64_t>(expected.size()));
  return 0;
}
