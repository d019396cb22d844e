/*
 * Checks NetAddress's port range and text form, and runs Fetch against a ScriptedServer on
 * loopback. Each fetch test hands the server a script for its connection, calls FetchUrl on the
 * test thread, and checks both the result and what became of the response string. The scripts run
 * on the server's own threads, so data they pass back to a test needs a lock. The server must stay
 * in scope until the fetch has returned.
 */
#include "velmoradriver/net/net_util.h"

#include <stdlib.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/threading/thread_pool.h"
#include "ostrel/net/base/ip_address.h"
#include "ostrel/net/http/transitional_url_loader_factory_owner.h"
#include "ostrel/net/socket/test/test_io_thread.h"
#include "velmoradriver/net/driver_url_request_context_getter.h"
#include "velmoradriver/net/test_scripted_server.h"
#include "velmoradriver/net/timeout.h"

namespace net = ostrel::net;
using testing::HasSubstr;

namespace {

// Ports 0 and 65535 are the ends of the valid range, and -1 and 65536 lie just outside it. A
// default address has no host and port -1, hence ":-1". The text is host, colon and port with no
// brackets, so "::1" with 9222 gives "::1:9222", which can't be pasted into a URL as it is.
TEST(NetAddressTest, ValidityAndText) {
  struct Case {
    NetAddress address;
    bool valid;
    const char* text;
  };
  const std::vector<Case> cases = {
      {NetAddress(0), true, "localhost:0"},
      {NetAddress(65535), true, "localhost:65535"},
      {NetAddress(-1), false, "localhost:-1"},
      {NetAddress(65536), false, "localhost:65536"},
      {NetAddress(), false, ":-1"},
      {NetAddress("::1", 9222), true, "::1:9222"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.address.IsValid(), c.valid);
    EXPECT_EQ(c.address.ToString(), c.text);
  }
}

// Builds a script that sends one complete HTTP reply and closes. Content-Length comes from the
// body, so "[]" is announced as 2 bytes. The strings are captured by value because the script runs
// later on a server thread, after the arguments are gone.
ScriptedServer::Script Answer(const std::string& status_line, const std::string& body) {
  return [status_line, body](ScriptedServer::Connection& connection) {
    connection.Send(status_line + "\r\nContent-Type: application/json\r\nContent-Length: " +
                    std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    connection.Close();
  };
}

// Member order matters here: getter_ takes its task runner from io_, and factory_owner_ is built
// from getter_. Destruction runs in reverse, so the IO thread goes last.
class FetchTest : public testing::Test {
 protected:
  // The pool is static to the process, so it is started once for the suite and not once per test.
  static void SetUpTestSuite() { ostrel::ThreadPool::Start("fetch test", 3); }
  static void TearDownTestSuite() { ostrel::ThreadPool::Shutdown(); }

  bool FetchUrl(const std::string& url, std::string* response, ostrel::TimeDelta timeout = kFetchTimeout) {
    return Fetch(url, factory_owner_.GetURLLoaderFactory().get(), response, timeout);
  }

  net::TestIOThread io_;
  std::shared_ptr<DriverURLRequestContextGetter> getter_ =
      std::make_shared<DriverURLRequestContextGetter>(io_.task_runner());
  net::TransitionalURLLoaderFactoryOwner factory_owner_{getter_};
};

TEST_F(FetchTest, GivesTheBodyOfA200WithTheDriversUserAgent) {
  std::mutex mutex;
  std::string request;
  const ScriptedServer::Script answer = Answer("HTTP/1.1 200 OK", "{\"Browser\":\"Halvex/1.2.3.4\"}");
  // The request is stored before the answer goes out, so it is already recorded when FetchUrl
  // returns with the body.
  ScriptedServer server(net::IPAddress::IPv4Localhost(), {[&](ScriptedServer::Connection& connection) {
                          {
                            std::lock_guard<std::mutex> lock(mutex);
                            request = connection.request();
                          }
                          answer(connection);
                        }});
  std::string response;
  EXPECT_TRUE(FetchUrl(server.Url("http", "127.0.0.1", "/json/version").spec(), &response));
  EXPECT_EQ(response, "{\"Browser\":\"Halvex/1.2.3.4\"}");
  std::lock_guard<std::mutex> lock(mutex);
  EXPECT_THAT(request, testing::StartsWith("GET /json/version HTTP/1.1\r\n"));
  EXPECT_THAT(request, HasSubstr("\r\nUser-Agent: VelmoraDriver\r\n"));
}

// The "untouched" marker shows that a failed fetch writes nothing, not even the body that came
// with the 404. The last case fails on the URL itself and needs no server.
TEST_F(FetchTest, FailureLeavesTheResponseAlone) {
  struct Case {
    const char* name;
    ScriptedServer::Script script;
  };
  const std::vector<Case> cases = {
      {"404 with a body", Answer("HTTP/1.1 404 Not Found", "{\"error\":\"no such target\"}")},
      {"closed without a reply", [](ScriptedServer::Connection& connection) { connection.Close(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server(net::IPAddress::IPv4Localhost(), {c.script});
    std::string response = "untouched";
    EXPECT_FALSE(FetchUrl(server.Url("http", "127.0.0.1", "/json/list").spec(), &response));
    EXPECT_EQ(response, "untouched");
  }
  std::string response = "untouched";
  EXPECT_FALSE(FetchUrl("not a url", &response));
  EXPECT_EQ(response, "untouched");
}

TEST_F(FetchTest, AnUnansweredRequestFailsAfterTheTimeout) {
  // The held connection neither answers nor closes, so only the time limit can end this fetch.
  ScriptedServer server(net::IPAddress::IPv4Localhost(),
                        {[](ScriptedServer::Connection& connection) { connection.HoldUntilStopped(); }});
  const ostrel::TimeDelta limit = ostrel::TimeDelta::FromMilliseconds(100);
  // Started before the fetch with the same 100 ms, so it has expired if the fetch waited out its
  // limit. A fetch that failed early for another reason would be caught here.
  const Timeout elapsed(limit);
  std::string response = "untouched";
  EXPECT_FALSE(FetchUrl(server.Url("http", "127.0.0.1", "/json/version").spec(), &response, limit));
  EXPECT_TRUE(elapsed.IsExpired());
  EXPECT_EQ(response, "untouched");
}

TEST_F(FetchTest, IgnoresTheSystemProxy) {
  std::string dead_proxy;
  {
    // This server exists only to obtain a port. It is gone at the end of the block, so a fetch
    // that went through this proxy address would find no proxy there.
    ScriptedServer closed(net::IPAddress::IPv4Localhost(), {Answer("HTTP/1.1 500 Proxy", "")});
    dead_proxy = closed.Url("http", "127.0.0.1").spec();
  }
  ScriptedServer server(net::IPAddress::IPv4Localhost(), {Answer("HTTP/1.1 200 OK", "[]")});
  setenv("http_proxy", dead_proxy.c_str(), 1);
  setenv("HTTP_PROXY", dead_proxy.c_str(), 1);
  std::string response;
  const bool fetched = FetchUrl(server.Url("http", "127.0.0.1", "/json/list").spec(), &response);
  // The environment belongs to the whole process, so the variables are removed for the tests that
  // run later.
  unsetenv("http_proxy");
  unsetenv("HTTP_PROXY");
  EXPECT_TRUE(fetched);
  EXPECT_EQ(response, "[]");
}

}  // namespace
