#include "engine/vertex_dictionary.h"

#include <bit>
#include <new>

#include "engine/page_memory.h"
#include "engine/run_error.h"

namespace tabulink {
namespace {

constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHighBits = 0x8080808080808080ULL;
constexpr size_t kInitialSlots = 1024;

// Folds the letters a to z of eight bytes at once to A to Z; bytes of 128 and above stay as they
// are.
inline uint64_t FoldWord(uint64_t word) {
  const uint64_t low7 = word & ~kHighBits;
  const uint64_t at_least_a = low7 + (0x80 - 'a') * kOnes;
  const uint64_t above_z = low7 + (0x80 - 'z' - 1) * kOnes;
  const uint64_t lower = at_least_a & ~above_z & ~word & kHighBits;
  return word - (lower >> 2);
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

inline uint64_t Mix(uint64_t a, uint64_t b) {
  __extension__ using U128 = unsigned __int128;
  const U128 product = static_cast<U128>(a) * b;
  return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

bool FoldedEqual(const char* a, const char* b, size_t size) {
  for (size_t i = 0; i < size; i += 8) {
    const uint64_t wa = LoadWord(a, i, size);
    const uint64_t wb = LoadWord(b, i, size);
    // Most lookups meet the name in the spelling it was stored in; fold only where it differs.
    if (wa != wb && FoldWord(wa) != FoldWord(wb)) return false;
  }
  return true;
}

// Sixteen bytes per multiplication: the two folded words, each mixed with a constant, are
// multiplied with each other.
[[gnu::always_inline]] inline uint64_t HashName(const char* data, size_t size) {
  uint64_t hash = 0x243F6A8885A308D3ULL;
  for (size_t i = 0; i < size; i += 16) {
    const uint64_t a = FoldWord(LoadWord(data, i, size));
    const uint64_t b = i + 8 < size ? FoldWord(LoadWord(data, i + 8, size)) : 0;
    hash = Mix(a ^ hash ^ 0xA0761D6478BD642FULL, b ^ 0xE7037ED1A0B428DBULL);
  }
  return Mix(hash ^ size, 0x9E3779B97F4A7C15ULL);
}

// How far ahead of the lookup in hand the batch fetches slots, and records.
constexpr size_t kSlotsAhead = 16;
constexpr size_t kRecordsAhead = 8;
constexpr size_t kHashBatch = 256;

}  // namespace

VertexDictionary::VertexDictionary()
    : slots_(static_cast<uint64_t*>(AllocatePages(kInitialSlots * sizeof(uint64_t)))),
      mask_(kInitialSlots - 1) {}

VertexDictionary::~VertexDictionary() {
  FreePages(slots_, (mask_ + 1) * sizeof(uint64_t));
  FreePages(arena_, arena_capacity_);
}

uint64_t VertexDictionary::Hash(std::string_view name) {
  return HashName(name.data(), name.size());
}

size_t VertexDictionary::Append(std::string_view name, uint32_t number) {
  if (name.size() > UINT32_MAX) throw std::bad_alloc();
  const size_t need = kRecordHeader + name.size();
  if (arena_capacity_ - arena_size_ < need) {
    size_t capacity = arena_capacity_ ? arena_capacity_ : size_t{1} << 16;
    while (capacity - arena_size_ < need) capacity *= 2;
    if (capacity > kOffsetMask) throw std::bad_alloc();
    auto* arena = static_cast<char*>(AllocatePages(capacity));
    if (arena_size_ > 0) std::memcpy(arena, arena_, arena_size_);
    FreePages(arena_, arena_capacity_);
    arena_ = arena;
    arena_capacity_ = capacity;
  }
  const size_t at = arena_size_;
  const auto length = static_cast<uint32_t>(name.size());
  std::memcpy(arena_ + at, &length, sizeof length);
  std::memcpy(arena_ + at + 4, &number, sizeof number);
  if (!name.empty()) std::memcpy(arena_ + at + kRecordHeader, name.data(), name.size());
  arena_size_ += need;
  return at;
}

inline uint32_t VertexDictionary::Lookup(std::string_view name, uint64_t hash) {
  const uint64_t tag = (hash >> kOffsetBits);
  for (uint64_t i = hash & mask_;; i = (i + 1) & mask_) {
    const uint64_t slot = slots_[i];
    if (slot == 0) return Insert(name, tag, i);
    if ((slot >> kOffsetBits) != tag) continue;
    const char* record = arena_ + ((slot & kOffsetMask) - 1);
    uint32_t length;
    std::memcpy(&length, record, sizeof length);
    if (length == name.size() && FoldedEqual(record + kRecordHeader, name.data(), length)) {
      uint32_t number;
      std::memcpy(&number, record + 4, sizeof number);
      return number;
    }
  }
}

uint32_t VertexDictionary::Insert(std::string_view name, uint64_t tag, uint64_t slot) {
  if (count_ == UINT32_MAX) throw std::bad_alloc();
  const uint32_t number = count_ + 1;
  const size_t at = Append(name, number);
  slots_[slot] = (tag << kOffsetBits) | (at + 1);
  count_ = number;
  if (uint64_t{count_} * 2 > mask_) Grow();
  return number;
}

uint32_t VertexDictionary::FindOrAdd(std::string_view name, uint64_t hash) {
  return Lookup(name, hash);
}

void VertexDictionary::FindOrAddAll(const std::string_view* names, size_t count,
                                    uint32_t* numbers) {
  uint64_t hashes[kHashBatch];
  for (size_t start = 0; start < count; start += kHashBatch) {
    const size_t n = count - start < kHashBatch ? count - start : kHashBatch;
    const std::string_view* batch = names + start;
    for (size_t i = 0; i < n; ++i) {
      hashes[i] = HashName(batch[i].data(), batch[i].size());
      if (i < kSlotsAhead) Prefetch(hashes[i]);
    }
    for (size_t i = 0; i < n; ++i) {
      if (i + kSlotsAhead < n) Prefetch(hashes[i + kSlotsAhead]);
      if (i + kRecordsAhead < n) PrefetchRecord(hashes[i + kRecordsAhead]);
      numbers[start + i] = Lookup(batch[i], hashes[i]);
    }
  }
}

void VertexDictionary::Grow() {
  const uint64_t slot_count = (mask_ + 1) * 2;
  auto* slots = static_cast<uint64_t*>(AllocatePages(slot_count * sizeof(uint64_t)));
  const uint64_t mask = slot_count - 1;
  size_t at = 0;
  for (uint32_t n = 0; n < count_; ++n) {
    uint32_t length;
    std::memcpy(&length, arena_ + at, sizeof length);
    const uint64_t hash = Hash(std::string_view(arena_ + at + kRecordHeader, length));
    uint64_t i = hash & mask;
    while (slots[i] != 0) i = (i + 1) & mask;
    slots[i] = ((hash >> kOffsetBits) << kOffsetBits) | (at + 1);
    at += kRecordHeader + length;
  }
  FreePages(slots_, (mask_ + 1) * sizeof(uint64_t));
  slots_ = slots;
  mask_ = mask;
}

}  // namespace tabulink
