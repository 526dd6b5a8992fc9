// The vertex dictionary: gives every distinct name a vertex number, in order of first appearance.
// Names match when they are equal after folding the letters a to z to A to Z; every other byte is
// compared as it is. The first spelling of a name is its label.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tabulink {

class VertexDictionary {
 public:
  VertexDictionary();
  ~VertexDictionary();
  VertexDictionary(const VertexDictionary&) = delete;
  VertexDictionary& operator=(const VertexDictionary&) = delete;

  // The hash of the folded name; equal for names that match.
  static uint64_t Hash(std::string_view name);

  // Asks the memory system for the slot that a lookup of `hash` reads first.
  void Prefetch(uint64_t hash) const { __builtin_prefetch(slots_ + (hash & mask_)); }
  // Asks for the record that the slot of `hash` points to, when its tag matches. Best after the
  // slot itself has arrived.
  void PrefetchRecord(uint64_t hash) const {
    const uint64_t slot = slots_[hash & mask_];
    if (slot != 0 && (slot >> kOffsetBits) == (hash >> kOffsetBits)) {
      __builtin_prefetch(arena_ + ((slot & kOffsetMask) - 1));
    }
  }

  // The vertex number of `name` (1, 2, 3 ... in order of first appearance); a new name becomes the
  // next vertex, labelled with this spelling. `hash` must be Hash(name).
  uint32_t FindOrAdd(std::string_view name, uint64_t hash);
  uint32_t FindOrAdd(std::string_view name) { return FindOrAdd(name, Hash(name)); }

  // numbers[i] = FindOrAdd(names[i]) for i = 0 .. count - 1, in this order, so the numbering is
  // the same; the slots and records of the names ahead are fetched early, so that the cache misses
  // of many lookups overlap.
  void FindOrAddAll(const std::string_view* names, size_t count, uint32_t* numbers);

  // The number of vertices.
  uint32_t size() const { return count_; }

  // Calls `visit(number, label)` for every vertex in number order.
  template <class Visit>
  void ForEachVertex(Visit&& visit) const {
    size_t at = 0;
    for (uint32_t number = 1; number <= count_; ++number) {
      uint32_t length;
      std::memcpy(&length, arena_ + at, sizeof length);
      visit(number, std::string_view(arena_ + at + kRecordHeader, length));
      at += kRecordHeader + length;
    }
  }

 private:
  static constexpr int kOffsetBits = 40;
  static constexpr uint64_t kOffsetMask = (uint64_t{1} << kOffsetBits) - 1;

  // A record in the arena: the name's length (4 bytes), its vertex number (4 bytes), its bytes.
  static constexpr size_t kRecordHeader = 8;

  void Grow();
  size_t Append(std::string_view name, uint32_t number);
  // FindOrAdd's probe, inline in the batch; a new name goes to Insert, out of line.
  uint32_t Lookup(std::string_view name, uint64_t hash);
  [[gnu::noinline]] uint32_t Insert(std::string_view name, uint64_t tag, uint64_t slot);

  // A slot holds 0 when empty, else the top 24 bits of the hash above the record's offset + 1.
  uint64_t* slots_ = nullptr;
  uint64_t mask_ = 0;  // slot count - 1
  uint32_t count_ = 0;
  char* arena_ = nullptr;
  size_t arena_size_ = 0;
  size_t arena_capacity_ = 0;
};

}  // namespace tabulink
