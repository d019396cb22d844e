#ifndef TESTS_SUPPORT_TEST_PAGE_SERVER_H_
#define TESTS_SUPPORT_TEST_PAGE_SERVER_H_

#include <map>
#include <memory>
#include <string>

#include "ostrel/net/server/http_server.h"
#include "ostrel/net/socket/test/test_io_thread.h"

// Serves fixed HTML pages on 127.0.0.1 to the tests labelled "browser", on an
// IO thread of its own: each path answers its page, any other path a 404.
class TestPageServer : public ostrel::net::HttpServer::Delegate {
 public:
  // By path, such as "/form".
  explicit TestPageServer(std::map<std::string, std::string> pages);
  TestPageServer(const TestPageServer&) = delete;
  TestPageServer& operator=(const TestPageServer&) = delete;
  ~TestPageServer() override;

  std::string Url(const std::string& path) const;

  // ostrel::net::HttpServer::Delegate:
  void OnConnect(int connection_id) override;
  void OnHttpRequest(int connection_id, const ostrel::net::HttpServerRequestInfo& info) override;
  void OnWebSocketRequest(int connection_id, const ostrel::net::HttpServerRequestInfo& info) override;
  void OnWebSocketMessage(int connection_id, std::string data) override;
  void OnClose(int connection_id) override;

 private:
  const std::map<std::string, std::string> pages_;
  ostrel::net::TestIOThread io_;
  std::shared_ptr<ostrel::net::HttpServer> server_;
  int port_ = 0;
};

#endif  // TESTS_SUPPORT_TEST_PAGE_SERVER_H_
