/*
 * A move-only owner of one descriptor: both move operations empty the source through release(),
 * and closing happens in reset(), so a moved descriptor is not closed twice.
 */
#ifndef OSTREL_BASE_FILES_SCOPED_FD_H_
#define OSTREL_BASE_FILES_SCOPED_FD_H_

#include <unistd.h>

#include <utility>

namespace ostrel {

// Owns a file descriptor and closes it when destroyed; -1 holds none.
class ScopedFd {
 public:
  ScopedFd() = default;
  explicit ScopedFd(int fd) : fd_(fd) {}
  ScopedFd(ScopedFd&& other) noexcept : fd_(other.release()) {}
  ScopedFd& operator=(ScopedFd&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ~ScopedFd() { reset(); }

  bool is_valid() const { return fd_ >= 0; }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1) {
    // Handing a holder the descriptor it already owns must not close it.
    if (fd_ >= 0 && fd_ != fd) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

}  // namespace ostrel

#endif  // OSTREL_BASE_FILES_SCOPED_FD_H_
