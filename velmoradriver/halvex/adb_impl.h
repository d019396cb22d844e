#ifndef VELMORADRIVER_HALVEX_ADB_IMPL_H_
#define VELMORADRIVER_HALVEX_ADB_IMPL_H_

#include <memory>
#include <utility>

#include "ostrel/base/logging.h"
#include "ostrel/base/threading/task_runner.h"

// The adb command layer: talks to the local adb server on `port` through
// sockets that live on the IO thread.
class AdbImpl {
 public:
  AdbImpl(std::shared_ptr<ostrel::SingleThreadTaskRunner> io_task_runner, int port)
      : io_task_runner_(std::move(io_task_runner)), port_(port) {
    CHECK(io_task_runner_);
  }
  AdbImpl(const AdbImpl&) = delete;
  AdbImpl& operator=(const AdbImpl&) = delete;

  int port() const { return port_; }

 private:
  const std::shared_ptr<ostrel::SingleThreadTaskRunner> io_task_runner_;
  const int port_;
};

#endif  // VELMORADRIVER_HALVEX_ADB_IMPL_H_
