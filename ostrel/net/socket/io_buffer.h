#ifndef OSTREL_NET_SOCKET_IO_BUFFER_H_
#define OSTREL_NET_SOCKET_IO_BUFFER_H_

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace ostrel::net {

// Bytes handed to a socket read or write. Shared through std::shared_ptr so
// that an operation in flight keeps its buffer alive.
class IOBuffer {
 public:
  explicit IOBuffer(size_t size);
  IOBuffer(const IOBuffer&) = delete;
  IOBuffer& operator=(const IOBuffer&) = delete;
  virtual ~IOBuffer();

  char* data() const { return data_; }
  size_t size() const { return size_; }

 protected:
  // For buffers whose bytes live elsewhere; they call SetSpan when that
  // storage moves.
  IOBuffer();
  void SetSpan(char* data, size_t size);

 private:
  std::vector<char> owned_;
  char* data_ = nullptr;
  size_t size_ = 0;
};

// A buffer over a string it owns.
class StringIOBuffer : public IOBuffer {
 public:
  explicit StringIOBuffer(std::string s);
  ~StringIOBuffer() override;

 private:
  std::string string_;
};

// A window onto the unconsumed tail of another buffer, for writes that may
// complete short: data() starts at the first byte not yet consumed.
class DrainableIOBuffer : public IOBuffer {
 public:
  // Covers the first `size` bytes of `base` (at most its size).
  DrainableIOBuffer(std::shared_ptr<IOBuffer> base, size_t size);
  ~DrainableIOBuffer() override;

  void DidConsume(size_t bytes);
  void SetOffset(size_t bytes);
  size_t BytesConsumed() const { return used_; }
  size_t BytesRemaining() const { return total_ - used_; }

 private:
  std::shared_ptr<IOBuffer> base_;
  size_t total_;
  size_t used_ = 0;
};

// A buffer that can grow while keeping its bytes, filled a read at a time:
// data() starts at the offset, StartOfBuffer() at byte 0.
class GrowableIOBuffer : public IOBuffer {
 public:
  GrowableIOBuffer();
  ~GrowableIOBuffer() override;

  // Keeps the bytes below the new capacity; the offset is clamped to it.
  void SetCapacity(size_t capacity);
  void set_offset(size_t offset);
  size_t capacity() const { return storage_.size(); }
  size_t offset() const { return offset_; }
  size_t RemainingCapacity() const { return capacity() - offset_; }
  char* StartOfBuffer() { return storage_.data(); }

 private:
  void UpdateSpan();

  std::vector<char> storage_;
  size_t offset_ = 0;
};

}  // namespace ostrel::net

#endif  // OSTREL_NET_SOCKET_IO_BUFFER_H_
