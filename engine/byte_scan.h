// Fast scans over raw bytes, used by the row reader and the counting pass.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tabulink {

struct ByteScan {
  bool has_cr_or_eof = false;  // a CR (13) or a byte 26
  bool has_quote = false;      // a double quote or an apostrophe
};

ByteScan ScanBytes(const char* data, size_t size);

// The number of LF bytes in [data, data + size).
int64_t CountLineFeeds(const char* data, size_t size);

}  // namespace tabulink
