/*
 * Lets a test thread drive work on a thread with an IO message pump. Both run methods post a
 * closure and block on an event, which keeps the locals captured by reference alive until the work
 * signals. Calling them from the IO thread itself would deadlock, as the posted closure could not
 * run.
 */
#include "ostrel/net/socket/test/test_io_thread.h"

#include <utility>

#include "ostrel/base/location.h"
#include "ostrel/base/logging.h"
#include "ostrel/base/threading/waitable_event.h"
#include "ostrel/net/base/net_errors.h"

namespace ostrel::net {

TestIOThread::TestIOThread() : thread_("test IO") {
  CHECK(thread_.StartWithOptions(Thread::Options{MessagePumpType::IO}));
}

TestIOThread::~TestIOThread() { thread_.Stop(); }

void TestIOThread::RunAndWait(OnceClosure task) {
  WaitableEvent done;
  thread_.task_runner()->PostTask(FROM_HERE, OnceClosure([&task, &done] {
                                    std::move(task).Run();
                                    done.Signal();
                                  }));
  done.Wait();
}

int TestIOThread::RunAndWaitForResult(OnceCallback<int(CompletionOnceCallback)> start) {
  WaitableEvent done;
  int result = ERR_IO_PENDING;
  auto finish = [&result, &done](int rv) {
    result = rv;
    done.Signal();
  };
  thread_.task_runner()->PostTask(FROM_HERE, OnceClosure([&] {
                                    int rv = std::move(start).Run(CompletionOnceCallback(finish));
                                    // A result returned at once is passed to finish here;
                                    // ERR_IO_PENDING leaves the event unsignalled until the
                                    // callback runs.
                                    if (rv != ERR_IO_PENDING) finish(rv);
                                  }));
  done.Wait();
  return result;
}

}  // namespace ostrel::net
