#ifndef TESTS_SUPPORT_TEST_PAGE_SERVER_H_
#define TESTS_SUPPORT_TEST_PAGE_SERVER_H_

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "ostrel/base/time.h"
#include "ostrel/net/server/http_server.h"
#include "ostrel/net/socket/test/test_io_thread.h"

// What a TestPageServer answers on one path.
struct TestPage {
  // Implicit, so that a page is written as its HTML.
  TestPage(const char* html) : body(html) {}
  TestPage(std::string html) : body(std::move(html)) {}

  std::string body;
  std::string content_type = "text/html";
  // How long the answer waits, for loads that take a while.
  ostrel::TimeDelta delay;
  // No answer at all, for loads that never end.
  bool hangs = false;
};

// Serves fixed pages on 127.0.0.1 to the tests labelled "browser", on an IO
// thread of its own: each path answers its page, whatever the query, and any
// other path a 404.
class TestPageServer : public ostrel::net::HttpServer::Delegate {
 public:
  // By path, such as "/form".
  explicit TestPageServer(std::map<std::string, TestPage> pages);
  TestPageServer(const TestPageServer&) = delete;
  TestPageServer& operator=(const TestPageServer&) = delete;
  ~TestPageServer() override;

  // The URL of `path` on `host`, which may be "localhost" for a second site.
  std::string Url(const std::string& path, const std::string& host = "127.0.0.1") const;

  // ostrel::net::HttpServer::Delegate:
  void OnConnect(int connection_id) override;
  void OnHttpRequest(int connection_id, ostrel::net::HttpServerRequestInfo info) override;
  void OnWebSocketRequest(int connection_id, ostrel::net::HttpServerRequestInfo info) override;
  void OnWebSocketMessage(int connection_id, std::string data) override;
  void OnClose(int connection_id) override;

 private:
  const std::map<std::string, TestPage> pages_;
  ostrel::net::TestIOThread io_;
  std::shared_ptr<ostrel::net::HttpServer> server_;
  int port_ = 0;
};

#endif  // TESTS_SUPPORT_TEST_PAGE_SERVER_H_
