#ifndef OSTREL_BASE_SYSTEM_RAND_UTIL_H_
#define OSTREL_BASE_SYSTEM_RAND_UTIL_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace ostrel {

// Cryptographically secure random numbers (OpenSSL's generator, seeded by the kernel).
// The process ends if the generator fails: nothing here falls back
// to a weaker source.
void RandBytes(void* output, size_t output_length);
std::string RandBytesAsString(size_t length);
uint64_t RandUint64();
// Uniform in [min, max], both included; min must not exceed max.
int RandInt(int min, int max);

}  // namespace ostrel

#endif  // OSTREL_BASE_SYSTEM_RAND_UTIL_H_
