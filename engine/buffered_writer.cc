// SPDX-License-Identifier: MIT
#include "engine/buffered_writer.h"

namespace tabulink {

// Collects bytes and hands them to the sink in write order; the destructor does not flush, so call
// Flush before it.
BufferedWriter::BufferedWriter(ByteSink& sink, size_t buffer_size)
    : sink_(sink), buffer_(new char[buffer_size]), capacity_(buffer_size) {}

BufferedWriter::~BufferedWriter() = default;

void BufferedWriter::Flush() {
  const size_t size = used_;
  // Reset before the call, so that after a throwing Write a later Flush does not send these bytes
  // again.
  used_ = 0;
  if (size > 0) sink_.Write(buffer_.get(), size);
}

void BufferedWriter::WriteSlow(std::string_view bytes) {
  Flush();
  if (bytes.size() >= capacity_) {
    sink_.Write(bytes.data(), bytes.size());
  } else {
    std::memcpy(buffer_.get(), bytes.data(), bytes.size());
    used_ = bytes.size();
  }
}

}  // namespace tabulink
