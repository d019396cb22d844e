#ifndef OSTREL_BASE_FILES_EINTR_H_
#define OSTREL_BASE_FILES_EINTR_H_

#include <cerrno>

namespace ostrel {

// Repeats a system call that a signal interrupted (-1 with EINTR).
template <typename Call>
auto RetryOnEintr(Call call) {
  decltype(call()) result;
  do {
    result = call();
  } while (result == -1 && errno == EINTR);
  return result;
}

}  // namespace ostrel

#endif  // OSTREL_BASE_FILES_EINTR_H_
