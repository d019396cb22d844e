#ifndef TESTS_FAKES_FAKE_ADB_SERVER_H_
#define TESTS_FAKES_FAKE_ADB_SERVER_H_

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ostrel/net/socket/test/blocking_socket.h"

// An adb server on a free 127.0.0.1 port, with scripted replies. It serves
// one connection at a time on a thread of its own: it reads length-prefixed
// requests, answers each from its script and records what it received.
// "sync:" is answered "OKAY" and switches the connection to the sync
// protocol, whose packets are recorded as well.
class FakeAdbServer {
 public:
  struct Reply {
    std::string bytes;
    // Keeps the connection for a further request, as the server does after
    // switching a connection to a device; otherwise it closes after the reply.
    bool keep_open = false;
  };

  struct SyncPacket {
    std::string id;
    uint32_t value = 0;
    std::string payload;
  };

  // "OKAY" or "FAIL", four hex digits of the payload's length, the payload:
  // the server's answer to a request that carries a length.
  static std::string OkayWithLength(std::string_view payload);
  static std::string FailWithLength(std::string_view message);

  FakeAdbServer();
  FakeAdbServer(const FakeAdbServer&) = delete;
  FakeAdbServer& operator=(const FakeAdbServer&) = delete;
  ~FakeAdbServer();

  int port() const;

  // The answer to `request`. A request without one is answered
  // FailWithLength("unknown request") and the connection closed.
  void SetReply(const std::string& request, Reply reply);
  // Lets the connection switch to the device `serial` and answers the shell
  // command `command` with "OKAY" and `output`, as a device's shell does.
  void SetShellOutput(const std::string& serial, const std::string& command, const std::string& output);
  // The answer to the DONE packet of a push; "OKAY" and a zero length unless set.
  void SetSyncDoneReply(std::string bytes);

  int connection_count() const;
  // Every request text, in the order received, over all connections.
  std::vector<std::string> requests() const;
  // Everything each connection delivered, one entry per connection.
  std::vector<std::string> received() const;
  // The sync packets of all pushes, in order.
  std::vector<SyncPacket> sync_packets() const;

 private:
  void Run();
  void Serve(ostrel::net::BlockingSocket& connection);
  void ServeSync(ostrel::net::BlockingSocket& connection);
  Reply ReplyFor(const std::string& request) const;
  void RecordBytes(const std::string& bytes);

  ostrel::net::BlockingListener listener_;
  std::atomic<bool> stopping_{false};

  mutable std::mutex lock_;
  std::map<std::string, Reply> replies_;
  std::string sync_done_reply_;
  std::vector<std::string> requests_;
  std::vector<std::string> received_;
  std::vector<SyncPacket> sync_packets_;

  std::thread thread_;
};

#endif  // TESTS_FAKES_FAKE_ADB_SERVER_H_
