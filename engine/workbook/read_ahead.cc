// SPDX-License-Identifier: MIT
#include "engine/workbook/read_ahead.h"

#include <algorithm>
#include <cstring>

#include "engine/platform/threads.h"

namespace tabulink {

// A thread fills a ring of three 1 MiB blocks from the inner stream while Read copies bytes out of
// them on the caller's side. The counts filled_ and consumed_, changed under mutex_, decide which
// side owns a slot, so the bytes themselves move without the lock. Every change is followed by a
// notify on changed_, which wakes the side that waits.
ReadAheadSource::ReadAheadSource(std::unique_ptr<ByteSource> inner) : inner_(std::move(inner)) {
  for (std::string& block : blocks_) block.resize(kBlockSize);
  thread_ = std::thread([this] { Run(); });
}

ReadAheadSource::~ReadAheadSource() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void ReadAheadSource::Run() {
  PrepareWorkerThread();
  for (size_t next = 0;; ++next) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // Block 3 shares slot 0 with block 0, so it waits until consumed_ reaches 1.
      changed_.wait(lock, [&] { return stop_ || next - consumed_ < kBlocks; });
      if (stop_) return;
    }
    // The block is the thread's alone until it is counted as filled.
    std::string& block = blocks_[next % kBlocks];
    size_t size = 0;
    std::exception_ptr error;
    try {
      for (size_t n; size < block.size() && (n = inner_->Read(block.data() + size,
                                                             block.size() - size)) > 0;) {
        size += n;
      }
    } catch (...) {
      error = std::current_exception();
    }
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      sizes_[next % kBlocks] = size;
      // An empty last block is not counted, so Read finds at least one byte in a counted block.
      if (size > 0) ++filled_;
      if (error != nullptr || size < block.size()) {
        error_ = error;
        done_ = true;
      }
    }
    changed_.notify_all();
    if (error != nullptr || size < block.size()) return;
  }
}

size_t ReadAheadSource::Read(char* buffer, size_t size) {
  if (size == 0) return 0;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return filled_ > consumed_ || done_; });
    // True only once the filled blocks are used up; error_ stays set, so a further call throws it
    // again.
    if (filled_ == consumed_) {
      if (error_ != nullptr) std::rethrow_exception(error_);
      return 0;
    }
  }
  // The block being read is the reader's alone until it is counted as consumed.
  const size_t index = consumed_ % kBlocks;
  const size_t n = std::min(size, sizes_[index] - read_at_);
  std::memcpy(buffer, blocks_[index].data() + read_at_, n);
  read_at_ += n;
  if (read_at_ == sizes_[index]) {
    read_at_ = 0;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      ++consumed_;
    }
    changed_.notify_all();
  }
  return n;
}

}  // namespace tabulink
