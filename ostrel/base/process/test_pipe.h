#ifndef OSTREL_BASE_PROCESS_TEST_PIPE_H_
#define OSTREL_BASE_PROCESS_TEST_PIPE_H_

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "gtest/gtest.h"

namespace ostrel {

// A close-on-exec pipe for talking to test children.
class TestPipe {
 public:
  TestPipe() {
    int fds[2];
    EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
    read_fd_ = fds[0];
    write_fd_ = fds[1];
  }
  TestPipe(const TestPipe&) = delete;
  TestPipe& operator=(const TestPipe&) = delete;
  ~TestPipe() {
    CloseRead();
    CloseWrite();
  }

  int read_fd() const { return read_fd_; }
  int write_fd() const { return write_fd_; }
  void CloseRead() { Close(read_fd_); }
  void CloseWrite() { Close(write_fd_); }

  // Reads up to end of file, or up to and without the first "\n" with
  // `one_line`.
  std::string Read(bool one_line = false) {
    std::string text;
    char c;
    while (read(read_fd_, &c, 1) == 1) {
      if (one_line && c == '\n') break;
      text += c;
    }
    return text;
  }

 private:
  static void Close(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
  }

  int read_fd_ = -1;
  int write_fd_ = -1;
};

}  // namespace ostrel

#endif  // OSTREL_BASE_PROCESS_TEST_PIPE_H_
