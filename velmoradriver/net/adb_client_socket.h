#ifndef VELMORADRIVER_NET_ADB_CLIENT_SOCKET_H_
#define VELMORADRIVER_NET_ADB_CLIENT_SOCKET_H_

#include <memory>
#include <string>

#include "ostrel/base/callback.h"
#include "ostrel/net/socket/completion_once_callback.h"
#include "ostrel/net/socket/io_buffer.h"
#include "ostrel/net/socket/tcp_client_socket.h"

// The outcome of an adb call: a negative net error when the connection or an
// I/O step failed, 0 when the server answered "OKAY", 1 when it answered
// "FAIL" or something unexpected; with the reply text.
using AdbCommandCallback = ostrel::OnceCallback<void(int result, const std::string& response)>;

// A client of the local adb server. Each call owns one connection and
// deletes itself once it has reported. Everything, the callback included,
// runs on the IO thread, and the callback runs exactly once.
class AdbClientSocket {
 public:
  // Sends the requests of `query` (separated by "|") in order on one
  // connection and reports the whole reply to the last one; the replies to
  // the others are read as a status only.
  static void AdbQuery(int port, const std::string& query, AdbCommandCallback callback);
  // Writes `content` to `filename` on the device `serial` with the sync
  // protocol.
  static void SendFile(int port, const std::string& serial, const std::string& filename, const std::string& content,
                       AdbCommandCallback callback);

  AdbClientSocket(const AdbClientSocket&) = delete;
  AdbClientSocket& operator=(const AdbClientSocket&) = delete;

 protected:
  explicit AdbClientSocket(int port);
  virtual ~AdbClientSocket();

  // Connects to the server on 127.0.0.1, then ::1.
  void ConnectToServer(ostrel::net::CompletionOnceCallback callback);
  // Writes the length-prefixed request, then reads the reply: its status
  // alone, or with `read_whole_reply` everything until the server closes.
  // `has_length` says whether a whole reply carries a 4-digit length.
  void WriteRequest(const std::string& request, bool read_whole_reply, bool has_length, AdbCommandCallback callback);
  // Completes with OK once every byte is written, or with the net error.
  void WriteAll(std::string bytes, ostrel::net::CompletionOnceCallback callback);
  // Reads a reply after a write that completed with `write_result`.
  void ReadReply(bool read_whole_reply, bool has_length, AdbCommandCallback callback, int write_result);
  // Deletes this object, which closes its connection, then reports.
  void Finish(AdbCommandCallback callback, int result, std::string response);

 private:
  // Hands a socket call's result to `next`: at once when the call returned
  // it, or when the socket reports it later.
  void ContinueWith(int rv, ostrel::net::CompletionOnceCallback next);
  void OnSocketResult(int rv);

  void WriteRemaining(std::shared_ptr<ostrel::net::DrainableIOBuffer> buffer,
                      ostrel::net::CompletionOnceCallback callback);
  void OnWriteProgress(std::shared_ptr<ostrel::net::DrainableIOBuffer> buffer,
                       ostrel::net::CompletionOnceCallback callback, int rv);
  void CheckStatusReply(AdbCommandCallback callback);
  void OnStatusRead(std::shared_ptr<ostrel::net::GrowableIOBuffer> buffer, AdbCommandCallback callback, int rv);
  void ReadToEnd(std::shared_ptr<ostrel::net::GrowableIOBuffer> buffer, bool has_length, AdbCommandCallback callback);
  void OnReadToEndProgress(std::shared_ptr<ostrel::net::GrowableIOBuffer> buffer, bool has_length,
                           AdbCommandCallback callback, int rv);
  static void ParseWholeReply(std::string reply, bool has_length, AdbCommandCallback callback);

  std::unique_ptr<ostrel::net::TCPClientSocket> socket_;
  int port_;
  // The step waiting for the socket call in flight; adb talk is strictly
  // request then reply, so there is never more than one.
  ostrel::net::CompletionOnceCallback next_step_;
};

#endif  // VELMORADRIVER_NET_ADB_CLIENT_SOCKET_H_
