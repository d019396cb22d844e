/*
 * Turns error codes into names and system errno values into this library's codes. The name table
 * is generated from the shared error list, so an entry added there is found by ErrorToShortString
 * without a change here, whereas MapSystemError is a switch kept by hand.
 */
#include "ostrel/net/base/net_errors.h"

#include <cerrno>

namespace ostrel::net {
namespace {

// Each NET_ERROR entry becomes a pair of its label as text and its value; the macro is undefined
// again right after the include.
constexpr NetErrorInfo kNetErrors[] = {
#define NET_ERROR(label, value) {#label, value},
#include "ostrel/net/base/net_error_list.h"
#undef NET_ERROR
};

}  // namespace

// The span points at the static table, so it stays valid for the whole run.
std::span<const NetErrorInfo> GetNetErrorList() { return kNetErrors; }

std::string ErrorToShortString(int error) {
  if (error == OK) return "OK";
  for (const NetErrorInfo& info : kNetErrors) {
    if (info.code == error) return "ERR_" + std::string(info.name);
  }
  // A code outside the table keeps its number in the text, as in "ERR_UNKNOWN(5)" if 5 is not
  // listed.
  return "ERR_UNKNOWN(" + std::to_string(error) + ")";
}

std::string ErrorToString(int error) { return "net::" + ErrorToShortString(error); }

// Takes a positive errno value.
Error MapSystemError(int os_error) {
  switch (os_error) {
    case 0:
      return OK;
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    // Compiled only where the two values differ, because duplicate case labels are an error.
    case EWOULDBLOCK:
#endif
    // A non-blocking connect that has started reports this, so it counts as pending and not as a
    // failure.
    case EINPROGRESS:
      return ERR_IO_PENDING;
    case EACCES:
    case EPERM:
      return ERR_ACCESS_DENIED;
    case ENETDOWN:
      return ERR_INTERNET_DISCONNECTED;
    case ETIMEDOUT:
      return ERR_TIMED_OUT;
    case ECONNRESET:
    case ENETRESET:
    case EPIPE:
      return ERR_CONNECTION_RESET;
    case ECONNABORTED:
      return ERR_CONNECTION_ABORTED;
    case ECONNREFUSED:
      return ERR_CONNECTION_REFUSED;
    case EHOSTUNREACH:
    case EHOSTDOWN:
    case ENETUNREACH:
    case EAFNOSUPPORT:
      return ERR_ADDRESS_UNREACHABLE;
    case EADDRNOTAVAIL:
      return ERR_ADDRESS_INVALID;
    case EADDRINUSE:
      return ERR_ADDRESS_IN_USE;
    case EMSGSIZE:
      return ERR_MSG_TOO_BIG;
    case ENOTCONN:
      return ERR_SOCKET_NOT_CONNECTED;
    case EISCONN:
      return ERR_SOCKET_IS_CONNECTED;
    case EINVAL:
      return ERR_INVALID_ARGUMENT;
    case EBADF:
      return ERR_INVALID_HANDLE;
    case ENOBUFS:
      return ERR_NO_BUFFER_SPACE;
    case ENOMEM:
      return ERR_OUT_OF_MEMORY;
    case EMFILE:
    case ENFILE:
      return ERR_INSUFFICIENT_RESOURCES;
    case ENOENT:
      return ERR_FILE_NOT_FOUND;
    case EEXIST:
      return ERR_FILE_EXISTS;
    case EFBIG:
      return ERR_FILE_TOO_BIG;
    case ENAMETOOLONG:
      return ERR_FILE_PATH_TOO_LONG;
    case ENOSPC:
      return ERR_FILE_NO_SPACE;
    case ECANCELED:
      return ERR_ABORTED;
    case ENOSYS:
    case EOPNOTSUPP:
      return ERR_NOT_IMPLEMENTED;
    // An errno without a case of its own still becomes an error, never OK.
    default:
      return ERR_FAILED;
  }
}

}  // namespace ostrel::net
