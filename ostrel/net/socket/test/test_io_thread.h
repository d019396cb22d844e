#ifndef OSTREL_NET_SOCKET_TEST_TEST_IO_THREAD_H_
#define OSTREL_NET_SOCKET_TEST_TEST_IO_THREAD_H_

#include <memory>

#include "ostrel/base/callback.h"
#include "ostrel/base/threading/thread.h"
#include "ostrel/net/socket/completion_once_callback.h"

namespace ostrel::net {

// A running IO thread for tests that drive network objects from the test's
// own thread.
class TestIOThread {
 public:
  TestIOThread();
  ~TestIOThread();

  // Runs `task` on the IO thread and returns once it has run.
  void RunAndWait(OnceClosure task);
  // Runs `start` on the IO thread with a completion callback and returns
  // the operation's result: the one `start` returns, or, when that is
  // ERR_IO_PENDING, the one the callback later receives.
  int RunAndWaitForResult(OnceCallback<int(CompletionOnceCallback)> start);
  std::shared_ptr<SingleThreadTaskRunner> task_runner() const { return thread_.task_runner(); }

 private:
  Thread thread_;
};

}  // namespace ostrel::net

#endif  // OSTREL_NET_SOCKET_TEST_TEST_IO_THREAD_H_
