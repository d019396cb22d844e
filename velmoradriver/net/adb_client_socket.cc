/*
 * Talks to an adb server over TCP as a chain of callbacks: connect, write a request, read its
 * reply, then go on to the next request or report. Two derived classes decide the order of the
 * steps, one for a list of requests and one for pushing a file, while the base class does the
 * socket work. Each socket call passes its result to ContinueWith, which runs the following step
 * at once or when the socket reports. A step may finish the job and delete the object before the
 * method that led to it returns, so no method may touch a member after handing over.
 */
#include "velmoradriver/net/adb_client_socket.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <string_view>
#include <utility>
#include <vector>

#include "ostrel/base/bind.h"
#include "ostrel/base/logging.h"
#include "ostrel/base/strings/string_printf.h"
#include "ostrel/base/strings/string_split.h"
#include "ostrel/base/strings/string_util.h"
#include "ostrel/net/base/address_list.h"
#include "ostrel/net/base/ip_address.h"
#include "ostrel/net/base/ip_endpoint.h"
#include "ostrel/net/base/net_errors.h"

namespace {

using ostrel::BindOnce;
using ostrel::net::CompletionOnceCallback;

constexpr size_t kBufferSize = 16384;
// The largest length four hex digits can hold, FFFF. One byte more would be masked to 0000 by
// EncodeRequest.
constexpr size_t kMaxRequestLength = 65535;
constexpr size_t kMaxSyncChunk = 32768;
// Octal 0600 is 384, and the SEND target carries it in decimal, as in "/tmp/a,384".
constexpr int kRemoteFileMode = 0600;
constexpr std::string_view kOkay = "OKAY";
constexpr std::string_view kFail = "FAIL";

// Changes `text` only on a match, so calls can be chained to peel off one marker after another.
bool ConsumePrefix(std::string& text, std::string_view prefix) {
  if (!ostrel::StartsWith(text, prefix)) return false;
  text.erase(0, prefix.size());
  return true;
}

// Four upper-case hex digits of the length, then the request.
std::string EncodeRequest(const std::string& request) {
  // "host:version" has 12 characters and goes out as "000Chost:version".
  return ostrel::StringPrintf("%04X", static_cast<unsigned>(request.size() & 0xFFFF)) + request;
}

// The id, the value in little-endian byte order, then the payload.
std::string EncodeSyncPacket(std::string_view id, uint32_t value, std::string_view payload) {
  std::string packet(id);
  // Lowest byte first: a chunk of 32768 bytes, 0x8000, gives the bytes 00 80 00 00.
  for (int shift = 0; shift < 32; shift += 8) packet.push_back(static_cast<char>((value >> shift) & 0xFF));
  packet.append(payload);
  return packet;
}

// Sends its requests one after the other on one connection and reports the
// reply to the last.
class AdbQueryChain : public AdbClientSocket {
 public:
  AdbQueryChain(int port, std::vector<std::string> queries, AdbCommandCallback callback)
      : AdbClientSocket(port), queries_(std::move(queries)), callback_(std::move(callback)) {}

  // The object may already be gone when this returns, if every socket call completed at once.
  void Start() { ConnectToServer(BindOnce(&AdbQueryChain::OnConnect, this)); }

 private:
  void OnConnect(int rv) {
    if (rv < 0) {
      Finish(std::move(callback_), rv, std::string());
      return;
    }
    SendNext();
  }

  void SendNext() {
    const std::string& query = queries_[current_index_];
    // Only the last request may read until the server closes, since the ones before it need the
    // connection to stay open for what follows.
    bool is_last = current_index_ + 1 == queries_.size();
    // A shell reply is raw output without a length; cutting four characters off it would lose
    // text.
    bool has_length = !ostrel::StartsWith(query, "shell:");
    WriteRequest(query, is_last, has_length, BindOnce(&AdbQueryChain::OnReply, this));
  }

  // Only the last reply counts: a refused earlier request shows in what the
  // server makes of the later ones.
  void OnReply(int result, const std::string& response) {
    // With "host:transport:X|shell:ls" the first reply moves the index to 1 and sends the shell
    // request; the second moves it to 2, the number of requests, and the chain reports.
    ++current_index_;
    if (current_index_ < queries_.size()) {
      SendNext();
      return;
    }
    Finish(std::move(callback_), result, response);
  }

  std::vector<std::string> queries_;
  size_t current_index_ = 0;
  AdbCommandCallback callback_;
};

// Pushes one file: switches the connection to the device, enters sync mode,
// then sends SEND, the DATA chunks and DONE.
class AdbFilePush : public AdbClientSocket {
 public:
  AdbFilePush(int port, std::string serial, std::string filename, std::string content, AdbCommandCallback callback)
      : AdbClientSocket(port),
        serial_(std::move(serial)),
        filename_(std::move(filename)),
        content_(std::move(content)),
        callback_(std::move(callback)) {}

  void Start() { ConnectToServer(BindOnce(&AdbFilePush::OnConnect, this)); }

 private:
  // A failed step ends the push with its error; false then.
  bool ContinuesAfter(int rv) {
    if (rv >= 0) return true;
    Finish(std::move(callback_), rv, std::string());
    return false;
  }

  void OnConnect(int rv) {
    if (!ContinuesAfter(rv)) return;
    // Reads the status alone, because the same connection has to carry the sync request next.
    WriteRequest(ostrel::StringPrintf("host:transport:%s", serial_.c_str()), false, true,
                 BindOnce(&AdbFilePush::OnTransportReply, this));
  }

  // A refused switch to the device, or a refused "sync:", ends the push: the
  // server has shut its side and would never answer the packets.
  bool ContinuesAfterStatus(int result, const std::string& response) {
    // Zero goes on, a negative net error ends the push with an empty response, and 1 ends it with
    // the refusal's text.
    if (result <= 0) return ContinuesAfter(result);
    Finish(std::move(callback_), result, response);
    return false;
  }

  void OnTransportReply(int result, const std::string& response) {
    if (!ContinuesAfterStatus(result, response)) return;
    WriteRequest("sync:", false, true, BindOnce(&AdbFilePush::OnSyncReply, this));
  }

  void OnSyncReply(int result, const std::string& response) {
    if (!ContinuesAfterStatus(result, response)) return;
    std::string target = ostrel::StringPrintf("%s,%d", filename_.c_str(), kRemoteFileMode);
    WriteSyncPacket("SEND", static_cast<uint32_t>(target.size()), target,
                    BindOnce(&AdbFilePush::OnPacketWritten, this));
  }

  // Runs after SEND and again after each DATA packet until the content is used up. 70000 bytes go
  // out as 32768, 32768 and 4464; empty content goes straight to DONE.
  void OnPacketWritten(int rv) {
    if (!ContinuesAfter(rv)) return;
    if (offset_ < content_.size()) {
      std::string_view chunk = std::string_view(content_).substr(offset_, kMaxSyncChunk);
      // Must advance before the write: if the write completes at once, this method runs again
      // inside the call below and would send the same chunk a second time.
      offset_ += chunk.size();
      WriteSyncPacket("DATA", static_cast<uint32_t>(chunk.size()), chunk,
                      BindOnce(&AdbFilePush::OnPacketWritten, this));
      return;
    }
    // DONE carries the file's modification time.
    WriteSyncPacket("DONE", static_cast<uint32_t>(std::time(nullptr)), std::string_view(),
                    BindOnce(&AdbFilePush::OnDoneWritten, this));
  }

  // SEND and DATA are not answered one by one here; the push reads a single status after DONE. A
  // failed write is passed on through `rv`, and ReadReply reports it without reading.
  void OnDoneWritten(int rv) { ReadReply(false, true, BindOnce(&AdbFilePush::OnDoneReply, this), rv); }

  void OnDoneReply(int result, const std::string& response) { Finish(std::move(callback_), result, response); }

  // The payload is copied into the packet, so a view into `content_` or a local string is enough.
  void WriteSyncPacket(std::string_view id, uint32_t value, std::string_view payload, CompletionOnceCallback callback) {
    WriteAll(EncodeSyncPacket(id, value, payload), std::move(callback));
  }

  std::string serial_;
  std::string filename_;
  std::string content_;
  size_t offset_ = 0;
  AdbCommandCallback callback_;
};

}  // namespace

// static
void AdbClientSocket::AdbQuery(int port, const std::string& query, AdbCommandCallback callback) {
  // Empty pieces are dropped, so "a||b|" gives "a" and "b", while "" and "|" give nothing and are
  // refused below. Whitespace is kept as part of the request. A request cannot itself contain "|",
  // as it would be split there.
  std::vector<std::string> queries =
      ostrel::SplitString(query, "|", ostrel::KEEP_WHITESPACE, ostrel::SPLIT_WANT_NONEMPTY);
  if (queries.empty()) {
    // Here the callback runs before AdbQuery returns, and no connection is made.
    std::move(callback).Run(ostrel::net::ERR_INVALID_ARGUMENT, std::string());
    return;
  }
  // A longer request does not fit the 4-digit length; refusing it before
  // connecting keeps the server from acting on the requests before it.
  bool too_long = std::any_of(queries.begin(), queries.end(),
                              [](const std::string& request) { return request.size() > kMaxRequestLength; });
  if (too_long) {
    std::move(callback).Run(ostrel::net::ERR_MSG_TOO_BIG, std::string());
    return;
  }
  (new AdbQueryChain(port, std::move(queries), std::move(callback)))->Start();
}

// static
void AdbClientSocket::SendFile(int port, const std::string& serial, const std::string& filename,
                               const std::string& content, AdbCommandCallback callback) {
  (new AdbFilePush(port, serial, filename, content, std::move(callback)))->Start();
}

AdbClientSocket::AdbClientSocket(int port) : port_(port) {}

AdbClientSocket::~AdbClientSocket() = default;

void AdbClientSocket::ConnectToServer(CompletionOnceCallback callback) {
  uint16_t port = static_cast<uint16_t>(port_);
  ostrel::net::AddressList addresses;
  addresses.push_back(ostrel::net::IPEndPoint(ostrel::net::IPAddress::IPv4Localhost(), port));
  addresses.push_back(ostrel::net::IPEndPoint(ostrel::net::IPAddress::IPv6Localhost(), port));
  addresses.set_canonical_name("localhost");
  socket_ = std::make_unique<ostrel::net::TCPClientSocket>(std::move(addresses));
  int rv = socket_->Connect(BindOnce(&AdbClientSocket::OnSocketResult, this));
  ContinueWith(rv, std::move(callback));
}

void AdbClientSocket::WriteRequest(const std::string& request, bool read_whole_reply, bool has_length,
                                   AdbCommandCallback callback) {
  WriteAll(EncodeRequest(request),
           BindOnce(&AdbClientSocket::ReadReply, this, read_whole_reply, has_length, std::move(callback)));
}

void AdbClientSocket::WriteAll(std::string bytes, CompletionOnceCallback callback) {
  // Taken first, because the string is moved away in the same expression that needs its size.
  size_t size = bytes.size();
  auto buffer = std::make_shared<ostrel::net::DrainableIOBuffer>(
      std::make_shared<ostrel::net::StringIOBuffer>(std::move(bytes)), size);
  WriteRemaining(std::move(buffer), std::move(callback));
}

void AdbClientSocket::WriteRemaining(std::shared_ptr<ostrel::net::DrainableIOBuffer> buffer,
                                     CompletionOnceCallback callback) {
  int length = static_cast<int>(buffer->BytesRemaining());
  int rv = socket_->Write(buffer, length, BindOnce(&AdbClientSocket::OnSocketResult, this));
  // The bound step holds a share of the buffer, which keeps the bytes alive while the write is
  // pending.
  ContinueWith(rv, BindOnce(&AdbClientSocket::OnWriteProgress, this, std::move(buffer), std::move(callback)));
}

// A short write is continued: stopping there would leave the server waiting
// for the rest and read the next request as part of this one.
void AdbClientSocket::OnWriteProgress(std::shared_ptr<ostrel::net::DrainableIOBuffer> buffer,
                                      CompletionOnceCallback callback, int rv) {
  if (rv < 0) {
    std::move(callback).Run(rv);
    return;
  }
  // Moves the start to the first unsent byte: after 4096 of 10000 bytes, the next write covers the
  // remaining 5904.
  buffer->DidConsume(static_cast<size_t>(rv));
  if (buffer->BytesRemaining() == 0) {
    std::move(callback).Run(ostrel::net::OK);
    return;
  }
  WriteRemaining(std::move(buffer), std::move(callback));
}

// `write_result` comes last because WriteRequest binds the other arguments in advance and the
// finished write supplies this one.
void AdbClientSocket::ReadReply(bool read_whole_reply, bool has_length, AdbCommandCallback callback, int write_result) {
  if (write_result < 0) {
    std::move(callback).Run(write_result, "IO error");
    return;
  }
  if (!read_whole_reply) {
    CheckStatusReply(std::move(callback));
    return;
  }
  auto buffer = std::make_shared<ostrel::net::GrowableIOBuffer>();
  buffer->SetCapacity(kBufferSize);
  ReadToEnd(std::move(buffer), has_length, std::move(callback));
}

void AdbClientSocket::CheckStatusReply(AdbCommandCallback callback) {
  auto buffer = std::make_shared<ostrel::net::GrowableIOBuffer>();
  buffer->SetCapacity(kBufferSize);
  int rv = socket_->Read(buffer, static_cast<int>(kBufferSize), BindOnce(&AdbClientSocket::OnSocketResult, this));
  ContinueWith(rv, BindOnce(&AdbClientSocket::OnStatusRead, this, std::move(buffer), std::move(callback)));
}

void AdbClientSocket::OnStatusRead(std::shared_ptr<ostrel::net::GrowableIOBuffer> buffer, AdbCommandCallback callback,
                                   int rv) {
  // The length is tested first so that the comparison looks only at bytes that were received.
  // Whatever follows the four status bytes is dropped.
  if (rv >= static_cast<int>(kOkay.size()) && std::string_view(buffer->StartOfBuffer(), kOkay.size()) == kOkay) {
    std::move(callback).Run(0, std::string(kOkay));
    return;
  }
  std::move(callback).Run(1, std::string(kFail));
}

void AdbClientSocket::ReadToEnd(std::shared_ptr<ostrel::net::GrowableIOBuffer> buffer, bool has_length,
                                AdbCommandCallback callback) {
  // Asks for no more than the room behind the bytes already stored, so successive reads append to
  // one another.
  int length = static_cast<int>(buffer->RemainingCapacity());
  int rv = socket_->Read(buffer, length, BindOnce(&AdbClientSocket::OnSocketResult, this));
  ContinueWith(
      rv, BindOnce(&AdbClientSocket::OnReadToEndProgress, this, std::move(buffer), has_length, std::move(callback)));
}

void AdbClientSocket::OnReadToEndProgress(std::shared_ptr<ostrel::net::GrowableIOBuffer> buffer, bool has_length,
                                          AdbCommandCallback callback, int rv) {
  if (rv < 0) {
    VLOG(3) << "IO error";
    std::move(callback).Run(rv, "IO error");
    return;
  }
  if (rv == 0) {
    // A result of 0 means the server closed the connection, so the reply is complete. The offset
    // is the number of bytes received, and copying by that count keeps zero bytes in the reply.
    ParseWholeReply(std::string(buffer->StartOfBuffer(), buffer->offset()), has_length, std::move(callback));
    return;
  }
  buffer->set_offset(buffer->offset() + static_cast<size_t>(rv));
  // Grows a full buffer, first from 16384 to 32768. Without room the next read would ask for zero
  // bytes, and a result of 0 would pass for the end of the reply.
  if (buffer->RemainingCapacity() == 0) buffer->SetCapacity(buffer->capacity() + kBufferSize);
  ReadToEnd(std::move(buffer), has_length, std::move(callback));
}

// static
void AdbClientSocket::ParseWholeReply(std::string reply, bool has_length, AdbCommandCallback callback) {
  // "OKAY0004001F" gives 0 and "001F"; "FAIL0006closed" gives 1 and "closed". An empty reply gives
  // 1.
  int result = ConsumePrefix(reply, kOkay) ? 0 : 1;
  // Runs after the first "OKAY" is removed, so "OKAYFAIL" counts as a failure: the request was
  // accepted but then refused.
  if (ConsumePrefix(reply, kFail)) result = 1;
  if (ConsumePrefix(reply, kOkay)) VLOG(3) << "ADB server responded with \"OKAYOKAY\" instead of \"OKAY\".";
  // The digits are removed without being compared with the text that follows. An empty remainder
  // is allowed and leaves the result as it is.
  if (has_length && !reply.empty()) {
    if (reply.size() < 4) {
      VLOG(3) << "Error: ADB server responded without the expected hexstring length";
      result = 1;
    } else {
      reply.erase(0, 4);
    }
  }
  std::move(callback).Run(result, reply);
}

void AdbClientSocket::Finish(AdbCommandCallback callback, int result, std::string response) {
  // The callback and the response came in by value, so they survive the object they may have
  // belonged to. After this line only the parameters may be used.
  delete this;
  std::move(callback).Run(result, response);
}

void AdbClientSocket::ContinueWith(int rv, CompletionOnceCallback next) {
  // Stored before the result is looked at, so that OnSocketResult finds the step on both paths,
  // immediate or pending.
  next_step_ = std::move(next);
  if (rv != ostrel::net::ERR_IO_PENDING) OnSocketResult(rv);
}

// The step may start another socket call, which stores a new `next_step_`, or may delete this
// object, so nothing can follow this call.
void AdbClientSocket::OnSocketResult(int rv) { std::move(next_step_).Run(rv); }
