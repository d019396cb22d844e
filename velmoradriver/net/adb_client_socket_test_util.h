#ifndef VELMORADRIVER_NET_ADB_CLIENT_SOCKET_TEST_UTIL_H_
#define VELMORADRIVER_NET_ADB_CLIENT_SOCKET_TEST_UTIL_H_

#include <string>

#include "ostrel/base/callback.h"
#include "ostrel/net/socket/test/test_io_thread.h"
#include "velmoradriver/net/adb_client_socket.h"

struct AdbOutcome {
  int result = 0;
  std::string response;
};

// Starts an adb call on the IO thread and waits for its report; the test
// fails unless the report comes once, on that thread, within a few seconds.
AdbOutcome RunAdbCallOnIOThread(ostrel::net::TestIOThread& io_thread,
                                ostrel::OnceCallback<void(AdbCommandCallback)> start);
AdbOutcome RunAdbQuery(ostrel::net::TestIOThread& io_thread, int port, const std::string& query);

// A loopback port that nothing listens on.
int UnusedPort();

#endif  // VELMORADRIVER_NET_ADB_CLIENT_SOCKET_TEST_UTIL_H_
