/*
 * Checks what the adb client puts on the wire and how it reports the answers, for queries and for
 * file pushes. A test scripts replies in a FakeAdbServer, makes a blocking call through the
 * fixture, then compares the outcome with what the server recorded. The result is 0 for success, 1
 * for an adb refusal or a malformed reply, and a net error when the request is refused locally or
 * no connection is made. Replies have to be set before the call, as the server answers while it
 * blocks.
 */
#include "velmoradriver/net/adb_client_socket.h"

#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/logging.h"
#include "ostrel/net/base/net_errors.h"
#include "tests/fakes/fake_adb_server.h"
#include "tests/support/scoped_log_capture.h"
#include "velmoradriver/net/adb_client_socket_test_util.h"

namespace {

using namespace std::string_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Reply = FakeAdbServer::Reply;

// A patterned text, so that lost or reordered bytes show.
std::string Pattern(size_t size) {
  std::string text(size, '\0');
  // The period of 23 shares no factor with power-of-two buffer sizes: byte 32768 is 'a' + 16, not
  // 'a', so swapping two 32768-byte chunks would change the text.
  for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i % 23);
  return text;
}

class AdbClientSocketTest : public ::testing::Test {
 protected:
  AdbOutcome Query(int port, const std::string& query) { return RunAdbQuery(io_thread_, port, query); }

  AdbOutcome Push(int port, const std::string& content) {
    return RunAdbCallOnIOThread(io_thread_, [port, content](AdbCommandCallback callback) {
      AdbClientSocket::SendFile(port, "emulator-5554", "/tmp/f", content, std::move(callback));
    });
  }

  ostrel::net::TestIOThread io_thread_;
};

TEST_F(AdbClientSocketTest, QueryWireFormatAndReplies) {
  // 5 + 65530 = 65535 bytes, FFFF, the most that the four hex digits before a request can express.
  const std::string long_request = "host:" + std::string(65530, 'a');
  const std::string big_output = Pattern(40000);
  struct Case {
    const char* name;
    // A '|' splits the query into requests that are sent one after another.
    std::string query;
    std::vector<std::pair<std::string, Reply>> script;
    // Each request goes out behind its length as four uppercase hex digits: "host:devices" has 12
    // characters, hence 000C.
    std::string sent;
    int result;
    std::string response;
    std::string log;  // a verbose line the reply must cause; empty for none
  } cases[] = {
      {"device list",
       "host:devices",
       {{"host:devices", {"OKAY0015emulator-5554\tdevice\n"}}},
       "000Chost:devices",
       0,
       "emulator-5554\tdevice\n",
       ""},
      {"transport then shell, whose output has no length",
       "host:transport:X|shell:ls -l",
       {{"host:transport:X", {"OKAY", true}}, {"shell:ls -l", {"OKAYtotal 0\n"}}},
       "0010host:transport:X000Bshell:ls -l",
       0,
       "total 0\n",
       ""},
      {"OKAYOKAY",
       "host:version",
       {{"host:version", {"OKAYOKAY0004abcd"}}},
       "000Chost:version",
       0,
       "abcd",
       "ADB server responded with \"OKAYOKAY\" instead of \"OKAY\"."},
      {"FAIL with length",
       "host:transport:nope",
       {{"host:transport:nope", {"FAIL0010device not found"}}},
       "0013host:transport:nope",
       1,
       "device not found",
       ""},
      {"shorter than its length field",
       "host:version",
       {{"host:version", {"OKAY00"}}},
       "000Chost:version",
       1,
       "00",
       "Error: ADB server responded without the expected hexstring length"},
      {"neither OKAY nor FAIL",
       "host:version",
       {{"host:version", {"WHAT0003abc"}}},
       "000Chost:version",
       1,
       "0003abc",
       ""},
      {"bare OKAY", "host:kill", {{"host:kill", {"OKAY"}}}, "0009host:kill", 0, "", ""},
      {"output beyond the first buffer",
       "shell:cat big",
       {{"shell:cat big", {"OKAY" + big_output}}},
       "000Dshell:cat big",
       0,
       big_output,
       ""},
      {"longest request", long_request, {{long_request, {"OKAY0000"}}}, "FFFF" + long_request, 0, "", ""},
  };
  // The client logs its verbose lines on the IO thread.
  ostrel::logging::SetVModule("adb_client_socket=3");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeAdbServer server;
    for (const auto& [request, reply] : c.script) server.SetReply(request, reply);
    ScopedLogCapture log(ostrel::logging::LOGGING_VERBOSE);

    AdbOutcome outcome = Query(server.port(), c.query);

    EXPECT_EQ(c.result, outcome.result);
    EXPECT_EQ(c.response, outcome.response);
    // One element, since all the requests of a query share a connection: the transport case gives
    // both requests joined in one string.
    EXPECT_THAT(server.received(), ElementsAre(c.sent));
    // With an empty log the captured lines go unchecked; otherwise the expected line must be the
    // sole one.
    if (!c.log.empty()) {
      EXPECT_THAT(log.captured(), ElementsAre(c.log));
    }
  }
  ostrel::logging::SetVModule("");
}

TEST_F(AdbClientSocketTest, RefusedQueriesMakeNoConnection) {
  // 5 + 65531 = 65536 bytes, one more than four hex digits can express.
  const std::string too_long = "host:" + std::string(65531, 'a');
  // The last case starts with a request that is fine by itself, so it shows that all parts are
  // checked before the first is sent.
  struct Case {
    std::string query;
    int result;
  } cases[] = {
      {"", ostrel::net::ERR_INVALID_ARGUMENT},
      {"||", ostrel::net::ERR_INVALID_ARGUMENT},
      {too_long, ostrel::net::ERR_MSG_TOO_BIG},
      {"host:transport:X|" + too_long, ostrel::net::ERR_MSG_TOO_BIG},
  };
  FakeAdbServer server;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query.substr(0, 20));
    AdbOutcome outcome = Query(server.port(), c.query);
    EXPECT_EQ(c.result, outcome.result);
    EXPECT_EQ("", outcome.response);
  }
  // The server serves connections in order, so one made by a refused query
  // would be counted before this one.
  server.SetReply("host:version", {"OKAY00040029"});
  EXPECT_EQ("0029", Query(server.port(), "host:version").response);
  EXPECT_EQ(1, server.connection_count());
  EXPECT_THAT(server.requests(), ElementsAre("host:version"));
}

TEST_F(AdbClientSocketTest, UnreachableServerGivesTheNetError) {
  int port = UnusedPort();
  for (const AdbOutcome& outcome : {Query(port, "host:devices"), Push(port, "x")}) {
    // Below 0 means a net error; an adb refusal would give 1.
    EXPECT_LT(outcome.result, 0);
    EXPECT_EQ("", outcome.response);
  }
}

TEST_F(AdbClientSocketTest, PushSendsChunkedSyncPackets) {
  FakeAdbServer server;
  server.SetReply("host:transport:emulator-5554", {"OKAY", true});
  const std::string content = Pattern(70000);

  // DONE carries a time in whole seconds, so the clock is read on both sides of the push and the
  // packet's value must lie between.
  uint32_t before = static_cast<uint32_t>(std::time(nullptr));
  AdbOutcome outcome = Push(server.port(), content);
  uint32_t after = static_cast<uint32_t>(std::time(nullptr));

  EXPECT_EQ(0, outcome.result);
  EXPECT_EQ("OKAY", outcome.response);
  EXPECT_THAT(server.requests(), ElementsAre("host:transport:emulator-5554", "sync:"));
  std::vector<FakeAdbServer::SyncPacket> packets = server.sync_packets();
  // SEND, three DATA and DONE, as 70000 = 2 * 32768 + 4464. ASSERT ends the test here on a
  // mismatch, because the indexing below needs all five.
  ASSERT_EQ(5u, packets.size());
  EXPECT_EQ("SEND", packets[0].id);
  EXPECT_EQ("/tmp/f,384", packets[0].payload);
  std::string pushed;
  std::vector<uint32_t> chunk_sizes;
  for (size_t i = 1; i < 4; ++i) {
    EXPECT_EQ("DATA", packets[i].id);
    EXPECT_EQ(packets[i].value, packets[i].payload.size());
    chunk_sizes.push_back(packets[i].value);
    pushed += packets[i].payload;
  }
  EXPECT_THAT(chunk_sizes, ElementsAre(32768u, 32768u, 4464u));
  EXPECT_EQ(content, pushed);
  EXPECT_EQ("DONE", packets[4].id);
  EXPECT_GE(packets[4].value, before);
  EXPECT_LE(packets[4].value, after);

  // The values go little-endian: 10, 32768 and 4464.
  const std::string wire = server.received().at(0);
  // The s suffix keeps the embedded zero bytes, at which a plain literal would end when made a
  // string. Position 0 ties the match to the start of the connection; "/tmp/f,384" has 10
  // characters, hence \x0a.
  EXPECT_EQ(0u, wire.find("001Chost:transport:emulator-5554"
                          "0005sync:"
                          "SEND\x0a\0\0\0/tmp/f,384"
                          "DATA\0\x80\0\0"s));
  // 4464 is 0x1170, so its low byte 70 comes first. The pushed text holds only lowercase letters
  // and cannot match "DATA" itself.
  EXPECT_NE(std::string::npos, wire.find("DATA\x70\x11\0\0"s));
}

TEST_F(AdbClientSocketTest, PushOfEmptyFileSendsNoData) {
  FakeAdbServer server;
  server.SetReply("host:transport:emulator-5554", {"OKAY", true});

  AdbOutcome outcome = Push(server.port(), "");

  EXPECT_EQ(0, outcome.result);
  std::vector<FakeAdbServer::SyncPacket> packets = server.sync_packets();
  // Empty content yields no DATA packet at all, rather than one of length 0.
  ASSERT_EQ(2u, packets.size());
  EXPECT_EQ("SEND", packets[0].id);
  EXPECT_EQ("DONE", packets[1].id);
  EXPECT_THAT(packets[1].payload, IsEmpty());
}

TEST_F(AdbClientSocketTest, PushRefusedAtTheEndReportsFail) {
  FakeAdbServer server;
  server.SetReply("host:transport:emulator-5554", {"OKAY", true});
  // The refusal answers DONE, after the data has gone out; its length field of 9 counts
  // "read-only".
  server.SetSyncDoneReply("FAIL\x09\0\0\0read-only"s);

  AdbOutcome outcome = Push(server.port(), "--flag\n");

  EXPECT_EQ(1, outcome.result);
  // A push reports the status word alone; the text "read-only" is not passed on, unlike the
  // message of a failed query.
  EXPECT_EQ("FAIL", outcome.response);
}

TEST_F(AdbClientSocketTest, PushToARefusedDeviceEndsAtTheRefusal) {
  FakeAdbServer server;
  server.SetReply("host:transport:emulator-5554", {FakeAdbServer::FailWithLength("device 'emulator-5554' not found")});

  AdbOutcome outcome = Push(server.port(), "--flag\n");

  EXPECT_EQ(1, outcome.result);
  EXPECT_EQ("FAIL", outcome.response);
  // The client stops before "sync:", so no packet follows the refused transport.
  EXPECT_THAT(server.requests(), ElementsAre("host:transport:emulator-5554"));
  EXPECT_THAT(server.sync_packets(), IsEmpty());
}

}  // namespace
