#ifndef OSTREL_CRYPTO_PROTOBUF_READER_H_
#define OSTREL_CRYPTO_PROTOBUF_READER_H_

#include <cstdint>
#include <span>

namespace ostrel::crypto {

// Walks the fields of one protocol-buffer message in wire format. Only what
// package headers use is kept: varints and length-delimited fields are
// returned, fixed-width fields are skipped over, groups are malformed input.
class ProtobufReader {
 public:
  struct Field {
    uint32_t number = 0;
    bool length_delimited = false;
    uint64_t varint = 0;             // when !length_delimited
    std::span<const uint8_t> bytes;  // when length_delimited
  };

  explicit ProtobufReader(std::span<const uint8_t> message) : rest_(message) {}

  // The next varint or length-delimited field. False at the end of the
  // message and on malformed input; failed() tells the two apart.
  bool Next(Field* field);
  bool failed() const { return failed_; }

 private:
  bool ReadVarint(uint64_t* value);
  bool Skip(uint64_t length);
  bool Fail();

  std::span<const uint8_t> rest_;
  bool failed_ = false;
};

}  // namespace ostrel::crypto

#endif  // OSTREL_CRYPTO_PROTOBUF_READER_H_
