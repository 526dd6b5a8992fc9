// SPDX-License-Identifier: MIT
#include "engine/name_watch.h"

#include "engine/messages.h"
#include "engine/row_pass.h"
#include "engine/run_error.h"

namespace tabulink {
namespace {

// Names are decoded one character at a time, and what happens next depends on the character. A
// control character ends the look with an exception; a name with invisible ones is kept together
// with a copy stripped of them. That copy becomes a key under which the line of a later vertex
// with the plain name is noted. Once the dictionaries are complete, the search looks up each
// stripped copy and reports the first match.
bool IsControl(uint32_t c) { return (c < 0x20 && c != '\t') || (c >= 0x7F && c <= 0x9F); }

bool IsInvisible(uint32_t c) {
  return c == 0xAD || (c >= 0x200B && c <= 0x200F) || c == 0x2060 || c == 0xFEFF;
}

// The character that starts at name[at] and its length in bytes; a byte that starts none (which
// no decoding hands out) is taken alone.
uint32_t CharacterAt(std::string_view name, size_t at, size_t& length) {
  const auto byte = [&](size_t k) {
    return static_cast<uint32_t>(static_cast<unsigned char>(name[k]));
  };
  const uint32_t lead = byte(at);
  length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (at + length > name.size()) length = 1;
  if (length == 1) return lead;
  // The shift keeps the payload bits of the lead byte. For E2 80 8B the length is 3 and the mask
  // 0x0F, so c goes 0x2, 0x80, 0x200B.
  uint32_t c = lead & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) c = c << 6 | (byte(at + k) & 0x3F);
  return c;
}

}  // namespace

const std::array<uint8_t, 256> NameWatch::kLooked = [] {
  std::array<uint8_t, 256> looked{};
  for (size_t b = 0; b < 0x20; ++b) looked[b] = b != '\t';
  // These lead bytes also begin harmless characters, which Look sorts out. A character added to
  // the tests above needs its lead byte here, or MayHold passes over it.
  looked[0x7F] = looked[0xC2] = looked[0xE2] = looked[0xEF] = 1;
  return looked;
}();

std::string NameWatch::Shown(std::string_view name) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string shown;
  for (size_t at = 0, length = 0; at < name.size(); at += length) {
    const uint32_t c = CharacterAt(name, at, length);
    if (!IsControl(c) && !IsInvisible(c)) {
      shown.append(name, at, length);
      continue;
    }
    shown += "<U+";
    // Four digits are enough, as every character that gets here is below 0x10000: U+00AD gives
    // 00AD.
    for (int shift = 12; shift >= 0; shift -= 4) shown += kDigits[(c >> shift) & 15];
    shown += '>';
  }
  return shown;
}

void NameWatch::Look(int set, uint32_t number, std::string_view name, int64_t line) {
  uint32_t invisible = 0;
  std::string without;
  for (size_t at = 0, length = 0; at < name.size(); at += length) {
    const uint32_t c = CharacterAt(name, at, length);
    if (IsControl(c)) {
      if (range_) throw NeedsOnePass{};
      throw BadRowError(line, messages::ControlInNameText(Shown(name), c));
    }
    if (IsInvisible(c)) {
      if (invisible == 0) invisible = c;
    } else {
      without.append(name, at, length);
    }
  }
  if (invisible == 0) return;
  if (range_) throw NeedsOnePass{};
  // An entry already there keeps its line. The key is copied here, before the next statement moves
  // the string away.
  partners_[set].emplace(without, 0);
  kept_.push_back({set, number, std::string(name), std::move(without), invisible, line});
}

void NameWatch::NotePartner(int set, std::string_view name, int64_t line) {
  const auto found = partners_[set].find(std::string(name));
  // Only the first line is noted, since 0 means none yet.
  if (found != partners_[set].end() && found->second == 0) found->second = line;
}

std::optional<LookAlike> NameWatch::FindLookAlike(const VertexDictionary* const dictionaries[2],
                                                  uint64_t second_offset) const {
  std::optional<LookAlike> found;
  for (const Kept& kept : kept_) {
    const VertexDictionary* const dictionary = dictionaries[kept.set];
    if (dictionary == nullptr || kept.without.empty()) continue;
    const uint32_t partner = dictionary->Find(kept.without);
    // Find gives 0 for a name the dictionary lacks; a vertex is no partner of itself.
    if (partner == 0 || partner == kept.number) continue;
    if (found) {
      ++found->more;
      continue;
    }
    const uint64_t offset = kept.set == 1 ? second_offset : 0;
    found.emplace();
    found->name = Shown(kept.name);
    found->partner = kept.without;
    found->character = kept.character;
    found->vertices[0] = kept.number + offset;
    found->vertices[1] = partner + offset;
    found->lines[0] = kept.line;
    const auto line = partners_[kept.set].find(kept.without);
    // It stays 0 when the partner was made before the first name that strips to it.
    found->lines[1] = line != partners_[kept.set].end() ? line->second : 0;
  }
  return found;
}

}  // namespace tabulink
