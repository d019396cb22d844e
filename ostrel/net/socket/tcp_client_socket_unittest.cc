/*
 * Runs the client socket against real local sockets, with the client on an IO thread and a
 * blocking peer outside it. The fixture's helpers pass each call to the IO thread and wait for its
 * result, so a test body reads as straight-line code. socket_ is created, used and reset on that
 * thread.
 */
#include "ostrel/net/socket/tcp_client_socket.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "ostrel/net/base/ip_address.h"
#include "ostrel/net/base/net_errors.h"
#include "ostrel/net/socket/test/blocking_socket.h"
#include "ostrel/net/socket/test/test_io_thread.h"

namespace ostrel::net {
namespace {

// An end point on which nothing listens: a port that was just free.
IPEndPoint RefusingEndPoint(const IPAddress& address) {
  BlockingListener listener(address);
  return listener.address();
}

class TCPClientSocketTest : public testing::Test {
 protected:
  ~TCPClientSocketTest() override {
    // Left to the member destructors, socket_ would be destroyed on the test's thread instead of
    // the IO thread it belongs to.
    io_.RunAndWait([this] { socket_.reset(); });
  }

  void MakeSocket(AddressList addresses) {
    io_.RunAndWait([&] { socket_ = std::make_unique<TCPClientSocket>(addresses); });
  }
  int Connect() {
    return io_.RunAndWaitForResult([this](CompletionOnceCallback done) { return socket_->Connect(std::move(done)); });
  }
  // Connects to a fresh listener and returns the accepted peer.
  BlockingSocket ConnectToListener() {
    BlockingListener listener(IPAddress::IPv4Localhost());
    MakeSocket(AddressList(listener.address()));
    // The kernel completes the handshake into the listen backlog, so Connect can finish before
    // Accept is called.
    EXPECT_EQ(Connect(), OK);
    return listener.Accept();
  }
  int Read(const std::shared_ptr<IOBuffer>& buffer, int length) {
    return io_.RunAndWaitForResult(
        [&](CompletionOnceCallback done) { return socket_->Read(buffer, length, std::move(done)); });
  }
  int Write(const std::shared_ptr<IOBuffer>& buffer, int length) {
    return io_.RunAndWaitForResult(
        [&](CompletionOnceCallback done) { return socket_->Write(buffer, length, std::move(done)); });
  }
  bool IsConnected() {
    bool connected = false;
    io_.RunAndWait([&] { connected = socket_->IsConnected(); });
    return connected;
  }

  TestIOThread io_;
  std::unique_ptr<TCPClientSocket> socket_;
};

TEST_F(TCPClientSocketTest, TriesTheAddressesInOrderUntilOneAccepts) {
  BlockingListener listener(IPAddress::IPv6Localhost());
  AddressList addresses(RefusingEndPoint(IPAddress::IPv4Localhost()));
  addresses.push_back(listener.address());
  MakeSocket(addresses);
  EXPECT_EQ(Connect(), OK);
  BlockingSocket peer = listener.Accept();
  EXPECT_TRUE(peer.valid());
  EXPECT_TRUE(IsConnected());
}

TEST_F(TCPClientSocketTest, ReportsTheLastErrorWhenEveryAddressRefuses) {
  AddressList addresses(RefusingEndPoint(IPAddress::IPv4Localhost()));
  addresses.push_back(RefusingEndPoint(IPAddress::IPv6Localhost()));
  MakeSocket(addresses);
  EXPECT_EQ(Connect(), ERR_CONNECTION_REFUSED);
  EXPECT_FALSE(IsConnected());
  auto buffer = std::make_shared<IOBuffer>(4);
  EXPECT_EQ(Read(buffer, 4), ERR_SOCKET_NOT_CONNECTED);
}

TEST_F(TCPClientSocketTest, ShortReadsThenZeroAtTheEndOfTheStream) {
  BlockingSocket peer = ConnectToListener();
  ASSERT_TRUE(peer.SendAll("0123456789"));
  peer.Close();

  std::string received;
  auto buffer = std::make_shared<IOBuffer>(4);
  // Ten bytes come as, say, 4, 4 and 2 and then 0; TCP may split them otherwise, so only the
  // bounds of each read are checked.
  for (int rv; (rv = Read(buffer, 4)) != 0;) {
    ASSERT_GT(rv, 0);
    ASSERT_LE(rv, 4);
    received.append(buffer->data(), rv);
  }
  EXPECT_EQ(received, "0123456789");
  // No Disconnect was called, so this false comes from the peek in IsConnectionAlive finding the
  // end of the stream.
  EXPECT_FALSE(IsConnected());
}

TEST_F(TCPClientSocketTest, ShortWritesCarryOnFromWhereTheyStopped) {
  BlockingSocket peer = ConnectToListener();
  // Larger than the kernel buffers, so that writes complete short while the
  // peer is not yet reading.
  std::string payload(32 * 1024 * 1024, '\0');
  // The pattern repeats every 251 bytes, so a lost or repeated block of 4096 bytes would shift it
  // by 80 and show in the comparison.
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 7 % 251);
  auto drainable = std::make_shared<DrainableIOBuffer>(std::make_shared<StringIOBuffer>(payload), payload.size());

  std::string received;
  // The peer has to read while the loop writes, or a write would wait forever once the kernel
  // buffers are full.
  std::thread reader([&] { received = peer.ReadExactly(payload.size()); });
  int writes = 0;
  while (drainable->BytesRemaining() > 0) {
    int rv = Write(drainable, static_cast<int>(drainable->BytesRemaining()));
    ASSERT_GT(rv, 0);
    drainable->DidConsume(rv);
    ++writes;
  }
  reader.join();
  EXPECT_GT(writes, 1);
  EXPECT_TRUE(received == payload);
}

TEST_F(TCPClientSocketTest, DisconnectDropsTheCallbackOfAPendingRead) {
  BlockingSocket peer = ConnectToListener();
  bool called = false;
  io_.RunAndWait([&] {
    EXPECT_EQ(socket_->Read(std::make_shared<IOBuffer>(8), 8, [&](int) { called = true; }), ERR_IO_PENDING);
    socket_->Disconnect();
  });
  EXPECT_TRUE(peer.PeerClosed());
  // One more trip through the IO thread gives the aborted read's handler a turn before `called` is
  // checked.
  io_.RunAndWait([] {});
  EXPECT_FALSE(called);
  EXPECT_FALSE(IsConnected());
}

}  // namespace
}  // namespace ostrel::net
