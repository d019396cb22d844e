/*
 * Finds the line feed that closes an empty line by looking back up to two bytes, even to before
 * start.
 */
#include "ostrel/net/base/http_util.h"

namespace ostrel::net {

int64_t LocateEndOfHeaders(std::string_view buffer, size_t start) {
  for (size_t i = start; i < buffer.size(); ++i) {
    if (buffer[i] != '\n') continue;
    if (i >= 1 && buffer[i - 1] == '\n') return static_cast<int64_t>(i + 1);
    if (i >= 2 && buffer[i - 1] == '\r' && buffer[i - 2] == '\n') return static_cast<int64_t>(i + 1);
  }
  return -1;
}

}  // namespace ostrel::net
