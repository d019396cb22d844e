/*
 * Points the base class's span, which data() and size() simply return, at each derived buffer's
 * storage, so a change of storage or offset has to end in SetSpan.
 */
#include "ostrel/net/socket/io_buffer.h"

#include <algorithm>
#include <utility>

#include "ostrel/base/logging.h"

namespace ostrel::net {

IOBuffer::IOBuffer(size_t size) : owned_(size), data_(owned_.data()), size_(size) {}

IOBuffer::IOBuffer() = default;

IOBuffer::~IOBuffer() = default;

void IOBuffer::SetSpan(char* data, size_t size) {
  data_ = data;
  size_ = size;
}

StringIOBuffer::StringIOBuffer(std::string s) : string_(std::move(s)) { SetSpan(string_.data(), string_.size()); }

StringIOBuffer::~StringIOBuffer() = default;

DrainableIOBuffer::DrainableIOBuffer(std::shared_ptr<IOBuffer> base, size_t size)
    : base_(std::move(base)), total_(std::min(size, base_->size())) {
  SetSpan(base_->data(), total_);
}

DrainableIOBuffer::~DrainableIOBuffer() = default;

void DrainableIOBuffer::DidConsume(size_t bytes) { SetOffset(used_ + bytes); }

// Counts from the start of base_, so it can move back as well as forward: with total_ 4 and used_
// 3, SetOffset(0) exposes all 4 bytes again.
void DrainableIOBuffer::SetOffset(size_t bytes) {
  CHECK_LE(bytes, total_);
  used_ = bytes;
  SetSpan(base_->data() + used_, total_ - used_);
}

GrowableIOBuffer::GrowableIOBuffer() = default;

GrowableIOBuffer::~GrowableIOBuffer() = default;

void GrowableIOBuffer::SetCapacity(size_t capacity) {
  // resize may move the bytes, so the span is renewed even if the offset stays. Shrinking to 2
  // with the offset at 4 leaves offset 2 and an empty span.
  storage_.resize(capacity);
  offset_ = std::min(offset_, capacity);
  UpdateSpan();
}

void GrowableIOBuffer::set_offset(size_t offset) {
  CHECK_LE(offset, capacity());
  offset_ = offset;
  UpdateSpan();
}

void GrowableIOBuffer::UpdateSpan() { SetSpan(storage_.data() + offset_, RemainingCapacity()); }

}  // namespace ostrel::net
