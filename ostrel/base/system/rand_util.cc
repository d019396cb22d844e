#include "ostrel/base/system/rand_util.h"

#include <openssl/rand.h>

#include <algorithm>
#include <climits>

#include "ostrel/base/logging.h"

namespace ostrel {

void RandBytes(void* output, size_t output_length) {
  auto* cursor = static_cast<unsigned char*>(output);
  while (output_length > 0) {
    // RAND_bytes takes an int length, so very large requests go in parts.
    const size_t part = std::min<size_t>(output_length, INT_MAX);
    CHECK(RAND_bytes(cursor, static_cast<int>(part)) == 1) << "the random generator failed";
    cursor += part;
    output_length -= part;
  }
}

std::string RandBytesAsString(size_t length) {
  std::string result(length, '\0');
  RandBytes(result.data(), result.size());
  return result;
}

uint64_t RandUint64() {
  uint64_t number;
  RandBytes(&number, sizeof(number));
  return number;
}

int RandInt(int min, int max) {
  CHECK(min <= max);
  const uint64_t range = static_cast<uint64_t>(static_cast<int64_t>(max) - min) + 1;
  // Draws above the largest multiple of `range` are redrawn, so that every
  // value is equally likely (a plain modulo would favour the small ones).
  const uint64_t limit = UINT64_MAX - UINT64_MAX % range;
  uint64_t draw;
  do {
    draw = RandUint64();
  } while (draw >= limit);
  return static_cast<int>(min + static_cast<int64_t>(draw % range));
}

}  // namespace ostrel
