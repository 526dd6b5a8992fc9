// SPDX-License-Identifier: MIT
#include "engine/vertex_dictionary.h"

#include <algorithm>
#include <bit>
#include <new>
#include <utility>

#include "engine/messages.h"
#include "engine/platform/page_memory.h"
#include "engine/run_error.h"

namespace tabulink {
namespace {

constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHighBits = 0x8080808080808080ULL;
constexpr size_t kInitialSlots = 1024;
constexpr size_t kSpareSlots = 1024;
// The table grows when it is this full: the slots of a lookup mostly share a cache line.
constexpr uint64_t kFullTenths = 7;

// Folds the letters a to z of eight bytes at once to A to Z; bytes of 128 and above stay as they
// are.
inline uint64_t FoldWord(uint64_t word) {
  const uint64_t low7 = word & ~kHighBits;
  const uint64_t at_least_a = low7 + (0x80 - 'a') * kOnes;
  const uint64_t above_z = low7 + (0x80 - 'z' - 1) * kOnes;
  const uint64_t lower = at_least_a & ~above_z & ~word & kHighBits;
  return word - (lower >> 2);
}

// The word as a slot holds it: folded, or as it is.
template <bool kFold>
inline uint64_t SlotWord(uint64_t word) {
  if constexpr (kFold) {
    return FoldWord(word);
  } else {
    return word;
  }
}

static_assert(std::endian::native == std::endian::little, "words are read little-endian");

inline uint64_t Load8(const char* data) {
  uint64_t word;
  std::memcpy(&word, data, sizeof word);
  return word;
}

inline uint64_t Load4(const char* data) {
  uint32_t word;
  std::memcpy(&word, data, sizeof word);
  return word;
}

// The `size` (1 to 7) bytes at `data` of a name shorter than eight bytes, zero-padded. Built from
// loads that overlap instead of a copy of variable length, whose byte stores would stall the word
// load that follows them.
inline uint64_t LoadShort(const char* data, size_t size) {
  if (size >= 4) return Load4(data) | Load4(data + size - 4) << (8 * (size - 4));
  const auto byte = [data](size_t i) { return uint64_t{static_cast<unsigned char>(data[i])}; };
  return byte(0) | byte(size / 2) << (8 * (size / 2)) | byte(size - 1) << (8 * (size - 1));
}

// Word `i` (counted in bytes, a multiple of 8) of a name of `size` bytes, zero-padded past its end.
inline uint64_t LoadWord(const char* data, size_t i, size_t size) {
  const size_t left = size - i;
  if (left >= 8) return Load8(data + i);
  if (size >= 8) return Load8(data + size - 8) >> (8 * (8 - left));
  return LoadShort(data, left);
}

inline uint64_t Mix(uint64_t a, uint64_t b) { return a * b ^ MultiplyHigh(a, b); }

template <bool kFold>
bool NamesEqual(const char* a, const char* b, size_t size) {
  if constexpr (kFold) {
    for (size_t i = 0; i < size; i += 8) {
      const uint64_t wa = LoadWord(a, i, size);
      const uint64_t wb = LoadWord(b, i, size);
      // Most lookups meet the name in the spelling it was stored in; fold only where it differs.
      if (wa != wb && FoldWord(wa) != FoldWord(wb)) return false;
    }
    return true;
  } else {
    return std::memcmp(a, b, size) == 0;
  }
}

// Sixteen bytes per multiplication: the two folded words, each mixed with a constant, are
// multiplied with each other.
template <bool kFold>
[[gnu::always_inline]] inline uint64_t HashName(const char* data, size_t size) {
  uint64_t hash = 0x243F6A8885A308D3ULL;
  for (size_t i = 0; i < size; i += 16) {
    const uint64_t a = SlotWord<kFold>(LoadWord(data, i, size));
    const uint64_t b = i + 8 < size ? SlotWord<kFold>(LoadWord(data, i + 8, size)) : 0;
    hash = Mix(a ^ hash ^ 0xA0761D6478BD642FULL, b ^ 0xE7037ED1A0B428DBULL);
  }
  return Mix(hash ^ size, 0x9E3779B97F4A7C15ULL);
}

// How far ahead of the lookup in hand the batch fetches slots.
constexpr size_t kSlotsAhead = 32;
constexpr size_t kHashBatch = 256;
// ... and the labels of long names, which are compared with the name; their slots must be there.
constexpr size_t kLabelsAhead = 16;

// The hash of a short name from its slot words; two multiplications.
inline uint64_t ShortHash(uint64_t a, uint64_t b, uint64_t c, uint64_t d) {
  const uint64_t hash = Mix(a ^ 0xA0761D6478BD642FULL, b ^ 0xE7037ED1A0B428DBULL);
  return Mix(hash ^ c ^ 0x8EBC6AF09C88C6E3ULL, d ^ 0x9E3779B97F4A7C15ULL);
}

}  // namespace

template <bool kFold>
[[gnu::always_inline]] inline VertexDictionary::Key VertexDictionary::MakeKeyInline(
    std::string_view name) {
  const char* data = name.data();
  const size_t size = name.size();
  if (size > kInlineBytes) {
    const uint64_t hash = HashName<kFold>(data, size);
    return {{hash, 0, kNotAnOffset, kLongMark}, hash};
  }
  const uint64_t a = size > 0 ? SlotWord<kFold>(LoadWord(data, 0, size)) : 0;
  const uint64_t b = size > 8 ? SlotWord<kFold>(LoadWord(data, 8, size)) : 0;
  const uint64_t c = size > 16 ? SlotWord<kFold>(LoadWord(data, 16, size)) : 0;
  const uint64_t d = (size > 24 ? SlotWord<kFold>(LoadWord(data, 24, size)) : 0) | uint64_t{size}
                                                                                       << 24;
  return {{a, b, c, d}, ShortHash(a, b, c, d)};
}

VertexDictionary::Key VertexDictionary::MakeKey(std::string_view name) {
  return MakeKeyInline<true>(name);
}

VertexDictionary::VertexDictionary(NameFolding folding) : VertexDictionary(folding, 0) {}

VertexDictionary::VertexDictionary(NameFolding folding, uint64_t expected)
    : fold_(folding == NameFolding::kAscii), capacity_(kInitialSlots), spare_(kSpareSlots) {
  // A power of two, as the capacities that growing gives are 2^k and 1.5 * 2^k.
  constexpr uint64_t kLargestStart = uint64_t{1} << 24;
  const uint64_t wanted = std::min(expected, kLargestStart) * 10 / kFullTenths + 1;
  capacity_ = std::bit_ceil(std::max<uint64_t>(capacity_, wanted));
  slots_ = PageBlock(TableBytes());
  PrepareForWriting(slots_.get(), slots_.size());
}

VertexDictionary::~VertexDictionary() = default;

uint64_t VertexDictionary::Hash(std::string_view name) { return MakeKey(name).hash; }

size_t VertexDictionary::AppendLabel(std::string_view name) {
  if (name.size() > UINT32_MAX) {
    throw RunError(ErrorKind::kLimit, 0, {}, std::string(messages::kNameTooLong));
  }
  const size_t need = kLabelHeader + name.size();
  if (labels_.size() - labels_size_ < need) {
    size_t capacity = labels_.size() ? labels_.size() : size_t{1} << 16;
    while (capacity - labels_size_ < need) capacity *= 2;
    labels_.Grow(capacity);
  }
  const size_t at = labels_size_;
  const auto length = static_cast<uint32_t>(name.size());
  std::memcpy(labels_.get() + at, &length, sizeof length);
  if (!name.empty()) std::memcpy(labels_.get() + at + kLabelHeader, name.data(), name.size());
  labels_size_ += need;
  return at;
}

template <bool kFold>
bool VertexDictionary::LabelMatches(uint64_t at, std::string_view name) const {
  uint32_t length;
  std::memcpy(&length, labels_.get() + at, sizeof length);
  return length == name.size() &&
         NamesEqual<kFold>(labels_.get() + at + kLabelHeader, name.data(), length);
}

void VertexDictionary::PrefetchLabel(const Key& key) const {
  // The first slot that holds this name's hash; a long name seldom lies beyond it.
  for (uint64_t i = Home(key.hash);; ++i) {
    const uint64_t* const slot = Slots() + kSlotWords * i;
    if ((slot[3] >> 32) == 0) return;
    if (static_cast<uint32_t>(slot[3]) == kLongMark && slot[0] == key.hash) {
      __builtin_prefetch(labels_.get() + slot[2]);
      return;
    }
  }
}

template <bool kFold>
inline uint32_t VertexDictionary::Lookup(std::string_view name, const Key& key) {
  const uint32_t last = static_cast<uint32_t>(key.words[3]);
  for (uint64_t i = Home(key.hash);; ++i) {
    uint64_t* const slot = Slots() + kSlotWords * i;
    const uint64_t top = slot[3];
    if ((top >> 32) == 0) return Insert(name, key, slot);
    if (static_cast<uint32_t>(top) == last && slot[0] == key.words[0] && slot[1] == key.words[1] &&
        (slot[2] == key.words[2] || (last == kLongMark && LabelMatches<kFold>(slot[2], name)))) {
      return static_cast<uint32_t>(top >> 32);
    }
  }
}

template <bool kFold>
uint32_t VertexDictionary::Probe(std::string_view name, const Key& key) const {
  const uint32_t last = static_cast<uint32_t>(key.words[3]);
  for (uint64_t i = Home(key.hash);; ++i) {
    const uint64_t* const slot = Slots() + kSlotWords * i;
    const uint64_t top = slot[3];
    if ((top >> 32) == 0) return 0;
    if (static_cast<uint32_t>(top) == last && slot[0] == key.words[0] && slot[1] == key.words[1] &&
        (slot[2] == key.words[2] || (last == kLongMark && LabelMatches<kFold>(slot[2], name)))) {
      return static_cast<uint32_t>(top >> 32);
    }
  }
}

uint32_t VertexDictionary::Find(std::string_view name) const {
  if (!fold_) return Probe<false>(name, MakeKeyInline<false>(name));
  return Probe<true>(name, MakeKey(name));
}

uint32_t VertexDictionary::Insert(std::string_view name, const Key& key, uint64_t* slot) {
  if (count_ == UINT32_MAX) {
    throw RunError(ErrorKind::kLimit, 0, {}, std::string(messages::kTooManyVertices));
  }
  const uint32_t number = count_ + 1;
  const size_t at = AppendLabel(name);
  slot[0] = key.words[0];
  slot[1] = key.words[1];
  slot[2] = key.words[3] == kLongMark ? at : key.words[2];
  slot[3] = key.words[3] | uint64_t{number} << 32;
  count_ = number;
  KeepLastSlotEmpty(static_cast<uint64_t>(slot - Slots()) / kSlotWords);
  if (uint64_t{count_} * 10 > capacity_ * kFullTenths) Grow();
  return number;
}

uint32_t VertexDictionary::FindOrAdd(std::string_view name) {
  // The exact form out of line, so that the folding one stays as small as it was.
  if (!fold_) [[unlikely]]
    return FindOrAddExact(name);
  return Lookup<true>(name, MakeKey(name));
}

uint32_t VertexDictionary::FindOrAddExact(std::string_view name) {
  return Lookup<false>(name, MakeKeyInline<false>(name));
}

std::vector<uint32_t> VertexDictionary::AddAll(const VertexDictionary& other) {
  std::vector<uint32_t> map;
  map.reserve(other.size());
  other.ForEachVertex([&](uint32_t, std::string_view label) { map.push_back(FindOrAdd(label)); });
  return map;
}

void VertexDictionary::FindOrAddAll(const std::string_view* names, size_t count,
                                    uint32_t* numbers) {
  if (fold_) {
    FindOrAddBatches<true>(names, count, numbers);
  } else {
    FindOrAddBatches<false>(names, count, numbers);
  }
}

template <bool kFold>
void VertexDictionary::FindOrAddBatches(const std::string_view* names, size_t count,
                                        uint32_t* numbers) {
  Key keys[kHashBatch];
  for (size_t start = 0; start < count; start += kHashBatch) {
    const size_t n = count - start < kHashBatch ? count - start : kHashBatch;
    const std::string_view* batch = names + start;
    for (size_t i = 0; i < n; ++i) {
      keys[i] = MakeKeyInline<kFold>(batch[i]);
      if (i < kSlotsAhead) Prefetch(keys[i].hash);
    }
    for (size_t i = 0; i < n && i < kLabelsAhead; ++i) {
      if (keys[i].words[3] == kLongMark) PrefetchLabel(keys[i]);
    }
    for (size_t i = 0; i < n; ++i) {
      if (i + kSlotsAhead < n) Prefetch(keys[i + kSlotsAhead].hash);
      if (i + kLabelsAhead < n && keys[i + kLabelsAhead].words[3] == kLongMark) {
        PrefetchLabel(keys[i + kLabelsAhead]);
      }
      numbers[start + i] = Lookup<kFold>(batch[i], keys[i]);
    }
  }
}

void VertexDictionary::KeepLastSlotEmpty(uint64_t index) {
  const uint64_t slot_count = capacity_ + spare_;
  if (index + 1 < slot_count) return;
  slots_.Grow(SlotBytes(slot_count + kSpareSlots));
  spare_ += kSpareSlots;
}

void VertexDictionary::Place(const uint64_t* slot, uint64_t hash) {
  uint64_t i = Home(hash);
  uint64_t* const slots = Slots();
  while ((slots[kSlotWords * i + 3] >> 32) != 0) ++i;
  std::memcpy(slots + kSlotWords * i, slot, kSlotBytes);
  KeepLastSlotEmpty(i);
}

void VertexDictionary::Grow() {
  // Capacities of 2^k and 1.5 * 2^k, so that a grown table is not much bigger than it must be.
  const uint64_t capacity = std::has_single_bit(capacity_) ? capacity_ / 2 * 3 : capacity_ / 3 * 4;
  const PageBlock old_block = std::move(slots_);
  const auto* const old = reinterpret_cast<const uint64_t*>(old_block.get());
  const uint64_t old_slots = capacity_ + spare_;
  capacity_ = capacity;
  spare_ = kSpareSlots;
  slots_ = PageBlock(TableBytes());
  // The old slots come in about in the order of the hashes, so the new table fills from its start
  // to its end, and the old one is given back as it is read: the two never take their full memory
  // together. The new table's pages are written before they are read (PrepareForWriting), a
  // stretch at a time just ahead of the slots being placed.
  constexpr size_t kGiveBack = size_t{2} << 20;
  size_t given_back = 0;
  size_t prepared = 0;
  const auto prepare_through = [this, &prepared](size_t bytes) {
    const size_t end = std::min(slots_.size(), (bytes / kGiveBack + 1) * kGiveBack);
    if (end <= prepared) return;
    PrepareForWriting(slots_.get() + prepared, end - prepared);
    prepared = end;
  };
  for (uint64_t n = 0; n < old_slots; ++n) {
    const uint64_t* from = old + kSlotWords * n;
    if ((from[3] >> 32) != 0) {
      const bool long_name = static_cast<uint32_t>(from[3]) == kLongMark;
      const uint64_t hash =
          long_name ? from[0] : ShortHash(from[0], from[1], from[2], from[3] & 0xFFFFFFFF);
      // A slot lies a few slots past its first one at most, as a rule.
      prepare_through(static_cast<size_t>(Home(hash) + 64) * kSlotBytes);
      Place(from, hash);
    }
    // The bytes read so far fit size_t, as the whole table does.
    const size_t read = static_cast<size_t>(n + 1) * kSlotBytes / kGiveBack * kGiveBack;
    if (read > given_back) {
      ReleasePages(old_block.get() + given_back, read - given_back);
      given_back = read;
    }
  }
  prepare_through(slots_.size());
}

}  // namespace tabulink
