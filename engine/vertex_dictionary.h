// SPDX-License-Identifier: MIT
// The vertex dictionary: gives every distinct name a vertex number, in order of first appearance.
// By default names match when they are equal after folding the letters a to z to A to Z; every
// other byte is compared as it is. Without folding, names match only when all their bytes are
// equal. The first spelling of a name is its label.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/platform/page_memory.h"

namespace tabulink {

// The high 64 bits of a × b. A 32-bit system has no 128-bit product, and the library call that
// stands in for it is slower than four 32-bit products.
inline uint64_t MultiplyHigh(uint64_t a, uint64_t b) {
#if UINTPTR_MAX > 0xFFFFFFFFu
  __extension__ using U128 = unsigned __int128;
  return static_cast<uint64_t>((static_cast<U128>(a) * b) >> 64);
#else
  const uint64_t a_low = a & 0xFFFFFFFF, a_high = a >> 32;
  const uint64_t b_low = b & 0xFFFFFFFF, b_high = b >> 32;
  const uint64_t low_low = a_low * b_low, high_low = a_high * b_low;
  const uint64_t low_high = a_low * b_high, high_high = a_high * b_high;
  const uint64_t cross = (low_low >> 32) + (high_low & 0xFFFFFFFF) + low_high;  // fits 64 bits
  return high_high + (high_low >> 32) + (cross >> 32);
#endif
}

// How a dictionary compares names; chosen once, when it is made.
enum class NameFolding {
  kAscii,  // the letters a to z match A to Z
  kNone,   // every byte as it is
};

class VertexDictionary {
 public:
  explicit VertexDictionary(NameFolding folding = NameFolding::kAscii);
  // With room for about `expected` names before the table first grows.
  VertexDictionary(NameFolding folding, uint64_t expected);
  ~VertexDictionary();
  VertexDictionary(const VertexDictionary&) = delete;
  VertexDictionary& operator=(const VertexDictionary&) = delete;

  // The hash of the folded name; equal for names that match when folding.
  static uint64_t Hash(std::string_view name);

  // Asks the memory system for the slot that a lookup of `hash` reads first.
  void Prefetch(uint64_t hash) const { __builtin_prefetch(Slots() + kSlotWords * Home(hash)); }

  // The vertex number of `name` (1, 2, 3 ... in order of first appearance); a new name becomes the
  // next vertex, labelled with this spelling.
  uint32_t FindOrAdd(std::string_view name);

  // The vertex number of `name`, or 0 when no vertex has it; adds nothing.
  uint32_t Find(std::string_view name) const;

  // numbers[i] = FindOrAdd(names[i]) for i = 0 .. count - 1, in this order, so the numbering is
  // the same; the slots of the names ahead are fetched early, so that the cache misses of many
  // lookups overlap.
  void FindOrAddAll(const std::string_view* names, size_t count, uint32_t* numbers);

  // Adds the names of `other` (a dictionary of the same folding that numbered a later part of the
  // same input apart) in its number order, as FindOrAdd would meet them, and returns the map from
  // its numbers to this one's: map[k - 1] is the number here of other's vertex k. A name new here
  // keeps other's label, its first spelling in that part.
  std::vector<uint32_t> AddAll(const VertexDictionary& other);

  // The number of vertices.
  uint32_t size() const { return count_; }

  // Gives the memory of the lookup table back, for a dictionary whose names are complete: after it
  // only size() and ForEachVertex may be called.
  void ReleaseLookups() { slots_ = PageBlock(); }

  // Where the vertices numbered so far end: their count and their labels' bytes.
  struct Mark {
    uint32_t count = 0;
    size_t label_bytes = 0;
  };
  Mark End() const { return {count_, labels_size_}; }

  // Calls `visit(number, label)` for every vertex in number order.
  template <class Visit>
  void ForEachVertex(Visit&& visit) const {
    ForEachVertex(Mark{}, End(), visit);
  }
  // ... for the vertices after `begin` up to `end`, two marks of this dictionary.
  template <class Visit>
  void ForEachVertex(Mark begin, Mark end, Visit&& visit) const {
    size_t at = begin.label_bytes;
    for (uint32_t number = begin.count + 1; number <= end.count; ++number) {
      uint32_t length;
      std::memcpy(&length, labels_.get() + at, sizeof length);
      visit(number, std::string_view(labels_.get() + at + kLabelHeader, length));
      at += kLabelHeader + length;
    }
  }

  // Exchanges the whole content with `other`, which must compare names in the same way.
  void Swap(VertexDictionary& other) noexcept {
    std::swap(slots_, other.slots_);
    std::swap(capacity_, other.capacity_);
    std::swap(spare_, other.spare_);
    std::swap(count_, other.count_);
    std::swap(labels_, other.labels_);
    std::swap(labels_size_, other.labels_size_);
  }

  // Names of at most this many bytes are kept, folded, in their slot, so that finding one reads a
  // single slot; longer ones are compared with their label.
  static constexpr size_t kInlineBytes = 27;

  // The folded form of a name as a slot holds it; see the slot layout below.
  struct Key {
    uint64_t words[4];
    uint64_t hash;
  };
  static Key MakeKey(std::string_view name);

 private:
  // A slot is four words, two to a cache line. For a name of up to kInlineBytes bytes: its folded
  // (without folding: its own) bytes 0-7, 8-15, 16-23 (zero-padded), and a word of bytes 24-26, the
  // size (byte 3) and the vertex number (the upper half). For a longer name: its hash, 0, the
  // offset of its label, and kLongMark with the number. A number of 0 marks an empty slot.
  //
  // A hash's first slot is its place in the range [0, capacity_), so the slots hold the names
  // about in the order of their hashes, and a lookup goes on to the next slots without wrapping
  // round. The table has `spare_` slots beyond the capacity for that, and its last slot is always
  // empty.
  static constexpr size_t kSlotWords = 4;
  static constexpr size_t kSlotBytes = kSlotWords * sizeof(uint64_t);
  static constexpr uint64_t kLongMark = uint64_t{0xFF} << 24;
  static constexpr uint64_t kNotAnOffset = UINT64_MAX;
  // A label: its length (4 bytes) and its bytes, in order of the vertex numbers.
  static constexpr size_t kLabelHeader = 4;

  // The members that read a name's bytes come in a folding and an exact form; the public calls
  // pick one once per call (a batch in FindOrAddAll), never per byte.
  template <bool kFold>
  static Key MakeKeyInline(std::string_view name);
  uint64_t Home(uint64_t hash) const { return MultiplyHigh(hash, capacity_); }
  // The bytes of `slots` slots; throws std::bad_alloc where size_t is too narrow for them (32-bit
  // systems).
  static size_t SlotBytes(uint64_t slots) {
    const uint64_t bytes = slots * kSlotBytes;
    if (!std::in_range<size_t>(bytes)) throw std::bad_alloc();
    return static_cast<size_t>(bytes);
  }
  size_t TableBytes() const { return SlotBytes(capacity_ + spare_); }
  uint64_t* Slots() const { return reinterpret_cast<uint64_t*>(slots_.get()); }
  // Puts a copy of `slot` into the first empty slot from `hash`'s first slot on.
  void Place(const uint64_t* slot, uint64_t hash);
  // Adds spare slots when `index` is the last slot.
  void KeepLastSlotEmpty(uint64_t index);
  // Asks for the label of the long name of `key` when it is in the table already.
  void PrefetchLabel(const Key& key) const;
  void Grow();
  size_t AppendLabel(std::string_view name);
  [[gnu::noinline]] uint32_t FindOrAddExact(std::string_view name);
  template <bool kFold>
  void FindOrAddBatches(const std::string_view* names, size_t count, uint32_t* numbers);
  // FindOrAdd's probe, inline in the batch; a new name goes to Insert, out of line.
  template <bool kFold>
  uint32_t Lookup(std::string_view name, const Key& key);
  template <bool kFold>
  uint32_t Probe(std::string_view name, const Key& key) const;
  [[gnu::noinline]] uint32_t Insert(std::string_view name, const Key& key, uint64_t* slot);
  // Out of line, as long names are rare: the probe loop stays small.
  template <bool kFold>
  [[gnu::noinline]] bool LabelMatches(uint64_t at, std::string_view name) const;

  bool fold_;
  PageBlock slots_;
  uint64_t capacity_ = 0;
  uint64_t spare_ = 0;
  uint32_t count_ = 0;
  PageBlock labels_;  // the labels one after another, each after its length (kLabelHeader bytes)
  size_t labels_size_ = 0;
};

}  // namespace tabulink
