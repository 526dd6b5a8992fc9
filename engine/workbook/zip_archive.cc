// SPDX-License-Identifier: MIT
#include "engine/workbook/zip_archive.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "engine/messages.h"
#include "engine/run_error.h"
#include "engine/workbook/inflate.h"

namespace tabulink {
namespace {

// Opens a zip archive from its end record and central directory, then unpacks single parts on
// demand. The constructor reads and cross-checks the whole directory once, filling a list of
// entries in directory order and an index sorted by name; lookups search that index and hand back
// pointers into the list. Opening an entry checks its local header and yields a stream that reads
// the packed bytes, unpacks them if needed, and compares length and checksum once the end is
// reached. All file access goes through a random-access source given by the caller.
constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr uint32_t kDirectoryHeaderSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
// The fixed parts of the three records; names, extra fields and comments follow them with lengths
// of their own.
constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kDirectoryHeaderSize = 46;
constexpr size_t kEndSize = 22;
constexpr size_t kLongestComment = 65535;
// A directory larger than this is no workbook's (65535 parts with long names stay far below).
constexpr uint64_t kLargestDirectory = uint64_t{64} << 20;
constexpr uint16_t kEncryptedFlag = 1;
constexpr uint16_t kStrongEncryptionFlag = 1 << 6;
constexpr uint16_t kStored = 0;
constexpr uint16_t kDeflated = 8;
// The compressed bytes read in one go while unpacking.
constexpr size_t kPackedBlock = size_t{1} << 16;

// Bytes are taken as unsigned so that those from 0x80 up do not sign-extend, and one by one so
// that p needs no alignment. The bytes 16 00 in hex give 22.
uint16_t Le16(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return static_cast<uint16_t>(b[0] | b[1] << 8);
}

// Each byte is widened to 32 bits before its shift; as a plain int, a top byte of 0x80 or more
// would overflow.
uint32_t Le32(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

[[noreturn]] void Damaged(const std::string& archive, std::string_view what) {
  throw BadWorkbookError(archive, messages::WorkbookDamaged(what));
}

// True when the name leads out of the folder the archive would be unpacked into: absolute, with a
// drive, or with a ".." step (either slash counts, as Windows unpackers take both).
bool LeadsOutside(std::string_view name) {
  if (name.empty()) return true;
  if (name[0] == '/' || name[0] == '\\') return true;
  if (name.find(':') != std::string_view::npos) return true;
  // A NUL would cut the name short for code that takes it as a C string.
  if (name.find('\0') != std::string_view::npos) return true;
  size_t start = 0;
  // start may equal the size, so that the step after a final slash is looked at too. In "a/.." the
  // second step runs from 2 to 4 and is refused; a name such as "..a" passes, as only a whole step
  // counts.
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

// The unpacked bytes of one part, checked as they come: never more than declared, and at the
// end exactly as many as declared with the declared checksum.
class EntryStream : public ByteSource {
 public:
  // The stream keeps references to the file, the archive's name and the entry, so all three must
  // outlive it. A stored part gets no block of its own, as its bytes go straight into the caller's
  // buffer.
  EntryStream(RandomAccessSource& file, const std::string& archive, const ZipEntry& entry,
              uint64_t data_offset, bool checked)
      : file_(file),
        archive_(archive),
        entry_(entry),
        checked_(checked),
        next_packed_(data_offset),
        packed_left_(entry.packed_size),
        packed_(entry.method == kDeflated ? kPackedBlock : 0, '\0') {
    if (entry_.method == kDeflated) inflater_ = std::make_unique<Inflater>();
  }

  // For a nonzero size, 0 means the end. Length and checksum are judged only in the call that
  // reaches the end, so a caller must read until 0 before relying on the bytes it was handed
  // earlier.
  size_t Read(char* buffer, size_t size) override {
    if (done_ || size == 0) return 0;
    const size_t got = entry_.method == kStored ? ReadStored(buffer, size) : Inflate(buffer, size);
    unpacked_ += got;
    if (checked_) crc_ = Crc32(crc_, buffer, got);
    if (done_) Finish();
    return got;
  }

 private:
  size_t ReadStored(char* buffer, size_t size) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(size, packed_left_));
    file_.ReadAt(next_packed_, buffer, n);
    next_packed_ += n;
    packed_left_ -= n;
    // An empty part gets here on its first call with n = 0, so Finish still runs for it.
    if (packed_left_ == 0) done_ = true;
    return n;
  }

  size_t Inflate(char* buffer, size_t size) {
    char* out = buffer;
    size_t room = size;
    while (room > 0) {
      // Refilled only once the inflater has used up the block, since a refill overwrites packed_
      // from its start.
      if (in_size_ == 0 && packed_left_ > 0) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(packed_.size(), packed_left_));
        file_.ReadAt(next_packed_, packed_.data(), n);
        next_packed_ += n;
        packed_left_ -= n;
        in_ = packed_.data();
        in_size_ = n;
      }
      const Inflater::Result result = inflater_->Inflate(in_, in_size_, out, room);
      if (result == Inflater::Result::kEnd) {
        done_ = true;
        break;
      }
      // Stuck with packed bytes left merely means that the next round must refill; stuck with none
      // left means that the data stopped before the end of the deflate stream.
      if (result == Inflater::Result::kStuck && in_size_ == 0 && packed_left_ == 0) {
        Damaged(archive_, "part '" + entry_.name + "' is cut short");
      }
      if (result == Inflater::Result::kBad) {
        Damaged(archive_, "part '" + entry_.name + "' is no deflate data");
      }
      // Stop as soon as the part has grown past what the directory declares.
      if (unpacked_ + (size - room) > entry_.size) break;
    }
    const size_t got = size - room;
    // unpacked_ does not count this call's bytes yet. With 100 declared and 90 handed out, 11 more
    // make 101 and the call throws instead of returning them. This also covers an overrun in the
    // same step that ended the stream.
    if (unpacked_ + got > entry_.size) {
      throw BadWorkbookError(archive_, messages::WorkbookBomb(entry_.name, entry_.size));
    }
    return got;
  }

  void Finish() {
    // A longer part has already thrown in Inflate, and Open refuses a stored part whose two sizes
    // differ, so only a shorter one can fail here.
    if (unpacked_ != entry_.size) {
      Damaged(archive_, "part '" + entry_.name + "' unpacks to fewer bytes than declared");
    }
    if (checked_ && crc_ != entry_.crc) {
      Damaged(archive_, "part '" + entry_.name + "' fails its checksum");
    }
  }

  RandomAccessSource& file_;
  const std::string& archive_;
  const ZipEntry& entry_;
  bool checked_;
  uint64_t next_packed_;
  uint64_t packed_left_;
  std::string packed_;
  const char* in_ = nullptr;
  size_t in_size_ = 0;
  std::unique_ptr<Inflater> inflater_;
  bool done_ = false;
  uint64_t unpacked_ = 0;
  uint32_t crc_ = 0;
};

}  // namespace

void MemoryRandomAccess::ReadAt(uint64_t offset, char* buffer, size_t size) {
  // Subtracting instead of adding keeps a huge offset from wrapping round. With 10 bytes, offset 8
  // and size 5, the test is 5 > 2 and throws.
  if (offset > data_.size() || size > data_.size() - offset) throw IoError(EIO, {});
  std::memcpy(buffer, data_.data() + offset, size);
}

void FileRandomAccess::ReadAt(uint64_t offset, char* buffer, size_t size) {
  while (size > 0) {
    // A read may return fewer bytes than asked for, so the loop moves on until the whole request
    // is filled.
    const size_t got = file_.ReadAt(offset, buffer, size);
    // A file that shrinks while it is read is cut short.
    if (got == 0) Damaged(name_, "the file ends early");
    offset += got;
    buffer += got;
    size -= got;
  }
}

// The file is held by reference and must outlive the archive. A refused directory throws from
// here, so no archive object exists with unchecked entries.
ZipArchive::ZipArchive(RandomAccessSource& file, std::string name)
    : file_(file), name_(std::move(name)) {
  ReadDirectory();
}

bool ZipArchive::LooksLikeZip(std::string_view head) {
  // The first signature is a local header's, the second the end record's, with which an archive
  // without parts begins. A head shorter than four bytes gives false.
  return head.starts_with(std::string_view("PK\3\4", 4)) ||
         head.starts_with(std::string_view("PK\5\6", 4));
}

// Each step bounds the next: find the end record, check its figures, load the directory, parse its
// records, compare the parts' places, then index the names.
void ZipArchive::ReadDirectory() {
  const uint64_t file_size = file_.size();
  // This also keeps the subtraction that starts the scan below from wrapping.
  if (file_size < kEndSize) Damaged(name_, "too short for a zip archive");
  // The end record lies in the last 22 bytes plus a comment of up to 65535; the last signature
  // whose comment reaches exactly to the end wins, else the last one found.
  const uint64_t tail_size = std::min<uint64_t>(file_size, kEndSize + kLongestComment);
  std::string tail(static_cast<size_t>(tail_size), '\0');
  const uint64_t tail_start = file_size - tail_size;
  file_.ReadAt(tail_start, tail.data(), tail.size());
  size_t end_at = std::string::npos;
  // Scans backwards from the last place where 22 bytes still fit, so that the comment length at i
  // + 20 lies inside the tail. A 22-byte file tests just i = 0.
  for (size_t i = tail.size() - kEndSize + 1; i-- > 0;) {
    if (Le32(tail.data() + i) != kEndSignature) continue;
    if (end_at == std::string::npos) end_at = i;
    if (i + kEndSize + Le16(tail.data() + i + 20) == tail.size()) {
      end_at = i;
      break;
    }
  }
  if (end_at == std::string::npos) Damaged(name_, "no zip directory at its end");
  const char* end = tail.data() + end_at;
  const uint64_t end_offset = tail_start + end_at;
  const uint16_t disk = Le16(end + 4);
  const uint16_t directory_disk = Le16(end + 6);
  const uint16_t entries_here = Le16(end + 8);
  const uint16_t entry_count = Le16(end + 10);
  const uint32_t directory_size = Le32(end + 12);
  const uint32_t directory_offset = Le32(end + 16);
  // All ones mean that the real value stands in ZIP64 records. Tested first, as the checks below
  // would report such values as damage.
  if (entry_count == 0xFFFF || directory_size == 0xFFFFFFFF || directory_offset == 0xFFFFFFFF) {
    throw BadWorkbookError(name_, std::string(messages::kWorkbookZip64));
  }
  if (disk != 0 || directory_disk != 0 || entries_here != entry_count) {
    Damaged(name_, "a zip archive split over several files");
  }
  // Widened to 64 bits: in 32 bits, 0xFFFFFFF0 plus 0x20 would wrap to 0x10 and pass.
  if (uint64_t{directory_offset} + directory_size > end_offset) {
    Damaged(name_, "its zip directory lies outside the file");
  }
  if (directory_size > kLargestDirectory) Damaged(name_, "its zip directory is too large");
  // Ten entries need at least 460 bytes. Coming before the reserve below, this keeps a false count
  // from claiming more memory than the directory's size warrants.
  if (uint64_t{entry_count} * kDirectoryHeaderSize > directory_size) {
    Damaged(name_, "its zip directory is cut short");
  }
  directory_offset_ = directory_offset;

  std::string directory(directory_size, '\0');
  file_.ReadAt(directory_offset, directory.data(), directory.size());
  entries_.reserve(entry_count);
  size_t at = 0;
  for (uint32_t k = 0; k < entry_count; ++k) {
    // The subtraction cannot wrap, as `at` moves only by records found to fit. The fixed part is
    // checked before its length fields are read, the whole record once they are known.
    if (directory.size() - at < kDirectoryHeaderSize)
      Damaged(name_, "its zip directory is cut short");
    const char* h = directory.data() + at;
    if (Le32(h) != kDirectoryHeaderSignature) Damaged(name_, "its zip directory is garbled");
    ZipEntry entry;
    entry.flags = Le16(h + 8);
    entry.method = Le16(h + 10);
    entry.crc = Le32(h + 16);
    const uint32_t packed = Le32(h + 20);
    const uint32_t size = Le32(h + 24);
    const size_t name_length = Le16(h + 28);
    const size_t extra_length = Le16(h + 30);
    const size_t comment_length = Le16(h + 32);
    const uint16_t start_disk = Le16(h + 34);
    const uint32_t offset = Le32(h + 42);
    const size_t record = kDirectoryHeaderSize + name_length + extra_length + comment_length;
    if (directory.size() - at < record) Damaged(name_, "its zip directory is cut short");
    entry.name.assign(h + kDirectoryHeaderSize, name_length);
    if (packed == 0xFFFFFFFF || size == 0xFFFFFFFF || offset == 0xFFFFFFFF ||
        start_disk == 0xFFFF) {
      throw BadWorkbookError(name_, std::string(messages::kWorkbookZip64));
    }
    if (start_disk != 0) Damaged(name_, "a zip archive split over several files");
    if (LeadsOutside(entry.name)) {
      throw BadWorkbookError(name_, messages::WorkbookPathOutside(entry.name));
    }
    entry.packed_size = packed;
    entry.size = size;
    entry.header_offset = offset;
    entries_.push_back(std::move(entry));
    at += record;
  }

  // Every part lies before the directory, and no two share bytes (as the parts of a zip bomb can).
  std::vector<size_t> by_offset(entries_.size());
  for (size_t i = 0; i < by_offset.size(); ++i) by_offset[i] = i;
  // Indexes are sorted rather than the entries, so that entries() keeps the directory's order.
  std::sort(by_offset.begin(), by_offset.end(), [this](size_t a, size_t b) {
    return entries_[a].header_offset < entries_[b].header_offset;
  });
  for (size_t i = 0; i < by_offset.size(); ++i) {
    const ZipEntry& entry = entries_[by_offset[i]];
    // Reckoned from the directory alone, as no local header is read here. Offset 0, a name of 8
    // bytes and 100 packed bytes give 138, so the next header may start at 138 or later; a gap is
    // accepted. The last part is held against the start of the directory.
    const uint64_t least_end =
        entry.header_offset + kLocalHeaderSize + entry.name.size() + entry.packed_size;
    const uint64_t limit =
        i + 1 < by_offset.size() ? entries_[by_offset[i + 1]].header_offset : directory_offset_;
    if (least_end > limit) {
      Damaged(name_, "part '" + entry.name + "' overlaps another part or the zip directory");
    }
  }

  by_name_.resize(entries_.size());
  for (size_t i = 0; i < by_name_.size(); ++i) by_name_[i] = i;
  std::sort(by_name_.begin(), by_name_.end(),
            [this](size_t a, size_t b) { return entries_[a].name < entries_[b].name; });
  // Equal names are neighbours after the sort, so one pass finds them. Find relies on each name
  // being there once.
  for (size_t i = 1; i < by_name_.size(); ++i) {
    if (entries_[by_name_[i - 1]].name == entries_[by_name_[i]].name) {
      Damaged(name_, "two parts are named '" + entries_[by_name_[i]].name + "'");
    }
  }
}

const ZipEntry* ZipArchive::Find(std::string_view name) const {
  // The search stops at the first name not less than the wanted one, which may be a different
  // name, hence the equality test after it.
  const auto it = std::lower_bound(
      by_name_.begin(), by_name_.end(), name,
      [this](size_t index, std::string_view wanted) { return entries_[index].name < wanted; });
  if (it == by_name_.end() || entries_[*it].name != name) return nullptr;
  return &entries_[*it];
}

// Refusals that need only the directory's figures come first; the file is read after them.
std::unique_ptr<ByteSource> ZipArchive::Open(const ZipEntry& entry, bool checked) {
  if ((entry.flags & (kEncryptedFlag | kStrongEncryptionFlag)) != 0) {
    throw BadWorkbookError(name_, std::string(messages::kWorkbookEncrypted));
  }
  if (entry.method == kDeflated && !Inflater::kAvailable) {
    throw BadWorkbookError(name_, std::string(messages::kWorkbookNotUnpacked));
  }
  if (entry.method != kStored && entry.method != kDeflated) {
    throw BadWorkbookError(name_, messages::WorkbookMethod(entry.name, entry.method));
  }
  // Stored bytes are copied as they are, so both sizes must agree; ReadStored counts by the packed
  // size alone.
  if (entry.method == kStored && entry.packed_size != entry.size) {
    Damaged(name_, "part '" + entry.name + "' has two sizes");
  }
  char header[kLocalHeaderSize];
  file_.ReadAt(entry.header_offset, header, sizeof header);
  if (Le32(header) != kLocalHeaderSignature) {
    Damaged(name_, "part '" + entry.name + "' is not where the directory says");
  }
  // Both lengths come from the local header, whose extra field may differ from the directory's. A
  // header at 100 with a name of 8 and an extra field of 12 puts the data at 100 + 30 + 8 + 12 =
  // 150.
  const uint64_t data_offset =
      entry.header_offset + kLocalHeaderSize + Le16(header + 26) + Le16(header + 28);
  if (data_offset + entry.packed_size > directory_offset_) {
    Damaged(name_, "part '" + entry.name + "' runs into the zip directory");
  }
  return std::make_unique<EntryStream>(file_, name_, entry, data_offset, checked);
}

std::string ZipArchive::ReadAll(const ZipEntry& entry, size_t limit) {
  // Checked before the string is allocated, so `limit` bounds the memory too.
  if (entry.size > limit) {
    Damaged(name_, "part '" + entry.name + "' is larger than " + std::to_string(limit) + " bytes");
  }
  const std::unique_ptr<ByteSource> stream = Open(entry);
  std::string data(static_cast<size_t>(entry.size), '\0');
  size_t got = 0;
  // One more byte than declared is asked for, so that a longer part is caught here too.
  char spare = 0;
  for (;;) {
    // For 5 declared bytes the first call can ask for 5, and the one after them asks for 1 into
    // the spare. That last call also lets a deflate stream reach its end, where length and
    // checksum are checked; without it a part could be returned unverified.
    char* into = got < data.size() ? data.data() + got : &spare;
    const size_t room = got < data.size() ? data.size() - got : 1;
    const size_t n = stream->Read(into, room);
    if (n == 0) break;
    got += n;
  }
  return data;
}

}  // namespace tabulink
