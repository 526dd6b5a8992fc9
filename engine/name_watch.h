// SPDX-License-Identifier: MIT
// Characters that a label cannot show, watched in the names of new vertices. A control character
// (any but a tab; the C1 ones, U+0080 to U+009F, too) stops the run at the line of the name. An
// invisible format character (a zero-width space or joiner, a direction mark, a word joiner, a
// byte order mark, which the row rules refuse before, a soft hyphen) is a name's own, and kept; but a name with one is told when
// another vertex of its set has the name without it, since both labels look the same. Names are
// UTF-8, as every decoding hands them out. A name is looked at byte by byte only when it holds a
// control byte or a lead byte C2, E2 or EF, where those characters begin.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/run_options.h"
#include "engine/vertex_dictionary.h"

namespace tabulink {

class NameWatch {
 public:
  // `range`: a range of a table read apart, which leaves every such name to the one-thread pass
  // (throws NeedsOnePass), so that the first in the table is the one told.
  explicit NameWatch(bool range) : range_(range) {}

  // The name of vertex `number` of set `set` (0, or 1 for the second set of a 2-mode network),
  // new at `line`. Throws the BadRowError of a control character.
  void NewName(int set, uint32_t number, std::string_view name, int64_t line) {
    if (MayHold(name)) Look(set, number, name, line);
    if (!partners_[set].empty()) NotePartner(set, name, line);
  }

  // Whether a name with an invisible character was met, so that every new name must be told.
  bool HasPartners() const { return !partners_[0].empty() || !partners_[1].empty(); }

  // Whether `name` may hold such a character: eight bytes at a time, any byte below 0x20 or above
  // 0x7E looked at by the table (a name of printable ASCII passes in a few steps).
  static bool MayHold(std::string_view name) {
    constexpr uint64_t kOnes = 0x0101010101010101;
    constexpr uint64_t kHighs = 0x8080808080808080;
    size_t at = 0;
    uint64_t odd = 0;
    for (; at + 8 <= name.size(); at += 8) {
      uint64_t word;
      std::memcpy(&word, name.data() + at, sizeof word);
      odd |= ((word - kOnes * 0x20) | (word + kOnes * 0x01) | word) & kHighs;
    }
    uint8_t any = 0;
    if (odd != 0) at = 0;
    for (; at < name.size(); ++at) any |= kLooked[static_cast<unsigned char>(name[at])];
    return any != 0;
  }

  // After the pass: the first name with an invisible character whose set has it without, by the
  // dictionaries of the sets; none when no such pair is.
  std::optional<LookAlike> FindLookAlike(const VertexDictionary* const dictionaries[2],
                                         uint64_t second_offset) const;

  // `name` with every control and invisible format character written as <U+XXXX>.
  static std::string Shown(std::string_view name);

 private:
  static const std::array<uint8_t, 256> kLooked;
  void Look(int set, uint32_t number, std::string_view name, int64_t line);
  void NotePartner(int set, std::string_view name, int64_t line);

  struct Kept {
    int set = 0;
    uint32_t number = 0;
    std::string name;
    std::string without;     // the name without its invisible characters
    uint32_t character = 0;  // the first of them
    int64_t line = 0;
  };
  bool range_;
  std::vector<Kept> kept_;
  // The names without their invisible characters, and the line where a vertex so named was made
  // after them (0: none yet).
  std::unordered_map<std::string, int64_t> partners_[2];
};

}  // namespace tabulink
