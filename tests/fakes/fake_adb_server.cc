/*
 * Plays an adb server for tests on a listener and one background thread. The constructor starts
 * the thread, which accepts a connection, serves it to its end and only then accepts the next.
 * Tests fill the reply script and read the records from their own threads, so both sides take
 * lock_ around that shared state but release it for socket reads and writes. Replies are looked up
 * by the full request text, apart from "sync:", which moves the connection to packet handling.
 * Destruction raises a flag, wakes the accept and joins.
 */
#include "tests/fakes/fake_adb_server.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "ostrel/base/strings/string_number_conversions.h"
#include "ostrel/base/strings/string_printf.h"
#include "ostrel/net/base/ip_address.h"

namespace {

using ostrel::net::BlockingSocket;

constexpr size_t kLengthDigits = 4;
constexpr size_t kSyncHeaderSize = 8;

// The length counts payload bytes only: a payload of 26 bytes after "OKAY" gives "OKAY001A" and
// then the payload.
std::string WithLength(std::string_view status, std::string_view payload) {
  return std::string(status) + ostrel::StringPrintf("%04X", static_cast<unsigned>(payload.size())) +
         std::string(payload);
}

// The request length, or -1 when `digits` are not four hex digits.
int ParseRequestLength(const std::string& digits) {
  // Checking each character first turns away texts such as "-001" or "0x1F" before the conversion
  // sees them. "000C" passes and gives 12, the length of "host:version".
  bool all_hex = digits.size() == kLengthDigits && std::all_of(digits.begin(), digits.end(), [](char c) {
                   return std::isxdigit(static_cast<unsigned char>(c)) != 0;
                 });
  int length = -1;
  if (!all_hex || !ostrel::HexStringToInt(digits, &length)) return -1;
  return length;
}

// Needs at least four bytes. Starting from the last one, the bytes 05 00 01 00 give 0x00010005,
// which is 65541.
uint32_t ReadLittleEndian32(std::string_view bytes) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
  return value;
}

}  // namespace

// static
std::string FakeAdbServer::OkayWithLength(std::string_view payload) { return WithLength("OKAY", payload); }

// static
std::string FakeAdbServer::FailWithLength(std::string_view message) { return WithLength("FAIL", message); }

// thread_ is the last member declared, so the other members Run uses exist before the thread
// starts.
FakeAdbServer::FakeAdbServer()
    : listener_(ostrel::net::IPAddress::IPv4Localhost()),
      sync_done_reply_(std::string("OKAY") + std::string(4, '\0')),
      thread_(&FakeAdbServer::Run, this) {}

FakeAdbServer::~FakeAdbServer() {
  // Set before the wake-up connection, or Run could take that connection for a client. Run looks
  // at the flag only after an accept, so a connection still being served has to end first.
  stopping_ = true;
  // Wakes the accept that the server thread waits in.
  BlockingSocket::Connect(listener_.address());
  thread_.join();
}

int FakeAdbServer::port() const { return listener_.address().port(); }

void FakeAdbServer::SetReply(const std::string& request, Reply reply) {
  std::lock_guard<std::mutex> hold(lock_);
  replies_[request] = std::move(reply);
}

void FakeAdbServer::SetShellOutput(const std::string& serial, const std::string& command, const std::string& output) {
  // keep_open lets the shell request follow on the same connection. The shell reply leaves it
  // false, so the close marks the end of the output.
  SetReply("host:transport:" + serial, Reply{"OKAY", true});
  SetReply("shell:" + command, Reply{"OKAY" + output});
}

void FakeAdbServer::SetSyncDoneReply(std::string bytes) {
  std::lock_guard<std::mutex> hold(lock_);
  sync_done_reply_ = std::move(bytes);
}

int FakeAdbServer::connection_count() const {
  std::lock_guard<std::mutex> hold(lock_);
  return static_cast<int>(received_.size());
}

std::vector<std::string> FakeAdbServer::requests() const {
  std::lock_guard<std::mutex> hold(lock_);
  return requests_;
}

std::vector<std::string> FakeAdbServer::received() const {
  std::lock_guard<std::mutex> hold(lock_);
  return received_;
}

std::vector<FakeAdbServer::SyncPacket> FakeAdbServer::sync_packets() const {
  std::lock_guard<std::mutex> hold(lock_);
  return sync_packets_;
}

void FakeAdbServer::Run() {
  while (true) {
    BlockingSocket connection = listener_.Accept();
    if (stopping_ || !connection.valid()) return;
    {
      std::lock_guard<std::mutex> hold(lock_);
      // Added before anything is read, so a client that sends nothing still counts as a
      // connection.
      received_.emplace_back();
    }
    Serve(connection);
  }
}

void FakeAdbServer::Serve(BlockingSocket& connection) {
  while (true) {
    std::string digits = connection.ReadExactly(kLengthDigits);
    // Recorded before parsing, so received() also shows malformed or cut-off requests, while
    // requests() lists complete ones only.
    RecordBytes(digits);
    int length = ParseRequestLength(digits);
    if (length < 0) return;
    std::string request = connection.ReadExactly(static_cast<size_t>(length));
    RecordBytes(request);
    if (request.size() != static_cast<size_t>(length)) return;
    {
      std::lock_guard<std::mutex> hold(lock_);
      requests_.push_back(request);
    }
    if (request == "sync:") {
      if (connection.SendAll("OKAY")) ServeSync(connection);
      return;
    }
    Reply reply = ReplyFor(request);
    if (!connection.SendAll(reply.bytes) || !reply.keep_open) return;
  }
}

// Until the client closes: packets of an id and a little-endian value; DONE
// carries no payload and is answered, every other packet carries `value`
// bytes.
void FakeAdbServer::ServeSync(BlockingSocket& connection) {
  while (true) {
    std::string header = connection.ReadExactly(kSyncHeaderSize);
    RecordBytes(header);
    if (header.size() != kSyncHeaderSize) return;
    SyncPacket packet{header.substr(0, 4), ReadLittleEndian32(std::string_view(header).substr(4)), std::string()};
    // Worked out before the packet is moved into the list below. The value of DONE is not a
    // length, so no payload is read for it.
    bool is_done = packet.id == "DONE";
    if (!is_done) {
      packet.payload = connection.ReadExactly(packet.value);
      RecordBytes(packet.payload);
      if (packet.payload.size() != packet.value) return;
    }
    std::string done_reply;
    {
      std::lock_guard<std::mutex> hold(lock_);
      sync_packets_.push_back(std::move(packet));
      done_reply = sync_done_reply_;
    }
    if (is_done && !connection.SendAll(done_reply)) return;
  }
}

FakeAdbServer::Reply FakeAdbServer::ReplyFor(const std::string& request) const {
  std::lock_guard<std::mutex> hold(lock_);
  auto found = replies_.find(request);
  if (found != replies_.end()) return found->second;
  return Reply{FailWithLength("unknown request")};
}

void FakeAdbServer::RecordBytes(const std::string& bytes) {
  std::lock_guard<std::mutex> hold(lock_);
  // The last entry belongs to the current connection, because Run adds one before each Serve and
  // serves one connection at a time.
  received_.back().append(bytes);
}
