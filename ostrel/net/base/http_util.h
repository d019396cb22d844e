#ifndef OSTREL_NET_BASE_HTTP_UTIL_H_
#define OSTREL_NET_BASE_HTTP_UTIL_H_

#include <cstdint>
#include <string_view>

namespace ostrel::net {

// The position just past the first empty line ("\r\n\r\n", "\n\n" or
// "\n\r\n") whose terminating line feed lies at or after `start`, or -1 when
// the header block is not complete yet. A caller that searches again after
// more bytes arrived may pass the old size as `start`.
int64_t LocateEndOfHeaders(std::string_view buffer, size_t start = 0);

}  // namespace ostrel::net

#endif  // OSTREL_NET_BASE_HTTP_UTIL_H_
