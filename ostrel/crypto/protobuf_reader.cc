/*
 * Reads a protocol-buffer message front to back by shrinking a span of the unread bytes. Next
 * decodes a key, then returns the field or skips a fixed-width one and goes on. A failure is
 * remembered, so later calls return false at once.
 */
#include "ostrel/crypto/protobuf_reader.h"

namespace ostrel::crypto {

namespace {

enum WireType : uint64_t {
  kVarint = 0,
  kFixed64 = 1,
  kLengthDelimited = 2,
  kFixed32 = 5,
};

constexpr uint64_t kMaxFieldNumber = (1u << 29) - 1;

}  // namespace

bool ProtobufReader::Next(Field* field) {
  while (!failed_ && !rest_.empty()) {
    uint64_t key = 0;
    if (!ReadVarint(&key)) return Fail();
    uint64_t number = key >> 3;
    // The range is checked before the number is narrowed to 32 bits, which could otherwise turn a
    // huge one into a known field.
    if (number == 0 || number > kMaxFieldNumber) return Fail();
    field->number = static_cast<uint32_t>(number);
    switch (key & 7) {
      case kVarint:
        field->length_delimited = false;
        return ReadVarint(&field->varint) || Fail();
      case kLengthDelimited: {
        uint64_t length = 0;
        // Comparing with what is left keeps the span inside the message and makes the cast
        // lossless.
        if (!ReadVarint(&length) || length > rest_.size()) return Fail();
        field->length_delimited = true;
        field->bytes = rest_.first(static_cast<size_t>(length));
        rest_ = rest_.subspan(static_cast<size_t>(length));
        return true;
      }
      case kFixed64:
        if (!Skip(8)) return Fail();
        break;
      case kFixed32:
        if (!Skip(4)) return Fail();
        break;
      default:
        return Fail();
    }
  }
  return false;
}

bool ProtobufReader::ReadVarint(uint64_t* value) {
  *value = 0;
  // The shifts 0 to 63 allow ten bytes; a varint that goes on longer, or is cut off, fails.
  for (int shift = 0; shift < 64 && !rest_.empty(); shift += 7) {
    uint8_t byte = rest_.front();
    rest_ = rest_.subspan(1);
    *value |= static_cast<uint64_t>(byte & 0x7f) << shift;
    if ((byte & 0x80) == 0) return true;
  }
  return false;
}

bool ProtobufReader::Skip(uint64_t length) {
  if (length > rest_.size()) return false;
  rest_ = rest_.subspan(static_cast<size_t>(length));
  return true;
}

bool ProtobufReader::Fail() {
  failed_ = true;
  return false;
}

}  // namespace ostrel::crypto
