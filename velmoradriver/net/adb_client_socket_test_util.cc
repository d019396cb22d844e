/*
 * Turns adb calls that report through a callback into blocking ones for tests. The test thread
 * hands the call to the IO thread, waits on an event that the callback signals, then reads the
 * outcome from state that both threads share.
 */
#include "velmoradriver/net/adb_client_socket_test_util.h"

#include <memory>
#include <utility>

#include "gtest/gtest.h"
#include "ostrel/base/bind.h"
#include "ostrel/base/threading/waitable_event.h"
#include "ostrel/net/base/ip_address.h"
#include "ostrel/net/socket/test/blocking_socket.h"

AdbOutcome RunAdbCallOnIOThread(ostrel::net::TestIOThread& io_thread,
                                ostrel::OnceCallback<void(AdbCommandCallback)> start) {
  struct Report {
    ostrel::WaitableEvent done;
    AdbOutcome outcome;
    int calls = 0;
    bool on_io_thread = false;
  };
  // Shared with the callback, which may outlive this function: a report that comes after the
  // timeout still finds its Report alive.
  auto report = std::make_shared<Report>();
  auto runner = io_thread.task_runner();
  AdbCommandCallback callback([report, runner](int result, const std::string& response) {
    ++report->calls;
    report->on_io_thread = runner->RunsTasksInCurrentSequence();
    report->outcome = {result, response};
    report->done.Signal();
  });
  io_thread.RunAndWait(
      ostrel::OnceClosure([&start, &callback]() mutable { std::move(start).Run(std::move(callback)); }));
  EXPECT_TRUE(report->done.TimedWait(ostrel::TimeDelta::FromSeconds(10)));
  // A second report would have been posted by now.
  io_thread.RunAndWait(ostrel::DoNothing());
  EXPECT_EQ(1, report->calls);
  EXPECT_TRUE(report->on_io_thread);
  return report->outcome;
}

AdbOutcome RunAdbQuery(ostrel::net::TestIOThread& io_thread, int port, const std::string& query) {
  return RunAdbCallOnIOThread(io_thread, [port, query](AdbCommandCallback callback) {
    AdbClientSocket::AdbQuery(port, query, std::move(callback));
  });
}

// The port is read while the temporary listener still exists; the listener is destroyed at the end
// of the statement, before the caller uses the port.
int UnusedPort() { return ostrel::net::BlockingListener(ostrel::net::IPAddress::IPv4Localhost()).address().port(); }
