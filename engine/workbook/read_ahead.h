// SPDX-License-Identifier: MIT
// A stream read ahead on a thread of its own: the unpacking of a workbook's part (and the check of
// its checksum) goes on beside the parsing of the bytes it gave before. An error of the stream
// reaches the reader where the stream met it, after every byte before it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/byte_source.h"

namespace tabulink {

class ReadAheadSource : public ByteSource {
 public:
  explicit ReadAheadSource(std::unique_ptr<ByteSource> inner);
  // Stops the thread (after the block it reads, if any) without reading the rest.
  ~ReadAheadSource() override;
  ReadAheadSource(const ReadAheadSource&) = delete;
  ReadAheadSource& operator=(const ReadAheadSource&) = delete;

  size_t Read(char* buffer, size_t size) override;

 private:
  static constexpr size_t kBlocks = 3;
  static constexpr size_t kBlockSize = size_t{1} << 20;

  void Run();

  std::unique_ptr<ByteSource> inner_;
  std::string blocks_[kBlocks];
  size_t sizes_[kBlocks] = {};
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t filled_ = 0;    // blocks the thread has filled in all
  size_t consumed_ = 0;  // blocks read to their end
  bool done_ = false;    // the thread has read the end, or met an error
  bool stop_ = false;
  std::exception_ptr error_;
  size_t read_at_ = 0;  // in the block being read
  std::thread thread_;
};

}  // namespace tabulink
