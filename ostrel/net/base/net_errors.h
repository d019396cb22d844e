#ifndef OSTREL_NET_BASE_NET_ERRORS_H_
#define OSTREL_NET_BASE_NET_ERRORS_H_

#include <span>
#include <string>
#include <string_view>

namespace ostrel::net {

// Results of network operations: OK, or a negative ERR_ code.
enum Error {
  OK = 0,
#define NET_ERROR(label, value) ERR_##label = value,
#include "ostrel/net/base/net_error_list.h"
#undef NET_ERROR
};

struct NetErrorInfo {
  std::string_view name;  // without "ERR_", e.g. "NAME_NOT_RESOLVED"
  int code;
};

// Every known error, in the order of the list (IO_PENDING first).
std::span<const NetErrorInfo> GetNetErrorList();

// "OK" for 0, "ERR_" + the name for a known code, "ERR_UNKNOWN(<code>)"
// otherwise.
std::string ErrorToShortString(int error);
// "net::" + ErrorToShortString(error).
std::string ErrorToString(int error);

// The net error for an errno value; ERR_FAILED for ones without a closer match.
Error MapSystemError(int os_error);

}  // namespace ostrel::net

#endif  // OSTREL_NET_BASE_NET_ERRORS_H_
