#ifndef TESTS_SUPPORT_REAL_ADB_SERVER_H_
#define TESTS_SUPPORT_REAL_ADB_SERVER_H_

#include "ostrel/base/files/owned_temp_dir.h"
#include "ostrel/base/process/process.h"

// Debian's adb server, on a port and with a HOME of its own so that it meets
// no other server and no user's keys; stopped when this object goes.
class RealAdbServer {
 public:
  RealAdbServer() = default;
  RealAdbServer(const RealAdbServer&) = delete;
  RealAdbServer& operator=(const RealAdbServer&) = delete;
  ~RealAdbServer();

  // Starts the server and waits until it accepts connections; false when it
  // does not within a few seconds.
  bool Start();
  int port() const { return port_; }

 private:
  bool WaitUntilAccepting();

  ostrel::OwnedTempDir home_;
  int port_ = 0;
  ostrel::Process server_;
};

#endif  // TESTS_SUPPORT_REAL_ADB_SERVER_H_
