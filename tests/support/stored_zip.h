// SPDX-License-Identifier: MIT
// Zip archives made in the tests, their parts stored without compression: workbooks that show one
// case each, written where the test runs.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/workbook/inflate.h"

namespace tabulink {

// A zip archive of the parts, stored without compression.
inline std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& parts) {
  std::string archive;
  std::string directory;
  // Appends the low `bytes` bytes of the value, lowest first, whatever the byte order of the
  // machine: 20 in two bytes becomes 20, 0.
  const auto put = [](std::string& out, uint32_t value, int bytes) {
    for (int k = 0; k < bytes; ++k) out += static_cast<char>(value >> (8 * k) & 0xFF);
  };
  for (const auto& [name, data] : parts) {
    // Taken before the local header is appended, because the directory entry has to point at that
    // header's first byte.
    const auto offset = static_cast<uint32_t>(archive.size());
    const uint32_t crc = Crc32(0, data.data(), data.size());
    const auto size = static_cast<uint32_t>(data.size());
    const auto name_size = static_cast<uint32_t>(name.size());
    put(archive, 0x04034b50, 4);
    put(archive, 20, 2), put(archive, 0, 2), put(archive, 0, 2), put(archive, 0, 4);
    // The size is written twice, as compressed and as uncompressed size; for a stored part the two
    // are equal.
    put(archive, crc, 4), put(archive, size, 4), put(archive, size, 4);
    put(archive, name_size, 2), put(archive, 0, 2);
    archive += name + data;
    // The directory entries are gathered in a string of their own, since they must follow the last
    // part.
    put(directory, 0x02014b50, 4);
    put(directory, 20, 2), put(directory, 20, 2), put(directory, 0, 2), put(directory, 0, 2);
    put(directory, 0, 4), put(directory, crc, 4), put(directory, size, 4), put(directory, size, 4);
    put(directory, name_size, 2), put(directory, 0, 2), put(directory, 0, 2);
    put(directory, 0, 2), put(directory, 0, 2), put(directory, 0, 4), put(directory, offset, 4);
    directory += name;
  }
  // Read before the directory is appended: the end record tells where the directory starts.
  // Without parts it is 0 and the archive is the end record alone.
  const auto directory_offset = static_cast<uint32_t>(archive.size());
  archive += directory;
  put(archive, 0x06054b50, 4);
  put(archive, 0, 2), put(archive, 0, 2);
  put(archive, static_cast<uint32_t>(parts.size()), 2);
  put(archive, static_cast<uint32_t>(parts.size()), 2);
  put(archive, static_cast<uint32_t>(directory.size()), 4), put(archive, directory_offset, 4);
  put(archive, 0, 2);
  return archive;
}

}  // namespace tabulink
