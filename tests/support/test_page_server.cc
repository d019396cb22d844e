/*
 * Answers HTTP requests for tests from a fixed table of pages. The server is created and destroyed
 * on the thread of io_, and both times the caller waits for that to finish, so the port is known
 * once the constructor returns. A request is looked up by its path and then answered at once,
 * after a delay or not at all.
 */
#include "tests/support/test_page_server.h"

#include <utility>

#include "gtest/gtest.h"
#include "ostrel/base/location.h"
#include "ostrel/net/base/ip_endpoint.h"
#include "ostrel/net/base/net_errors.h"
#include "ostrel/net/server/http_server_request_info.h"
#include "ostrel/net/server/http_server_response_info.h"
#include "ostrel/net/server/tcp_server_socket.h"

TestPageServer::TestPageServer(std::map<std::string, TestPage> pages) : pages_(std::move(pages)) {
  io_.RunAndWait([this] {
    auto socket = std::make_unique<ostrel::net::TCPServerSocket>();
    // Port 0 takes a free port, which is read back below. A failed ASSERT_EQ leaves only this
    // lambda: the constructor still completes, with port_ at 0 and the test marked as failed.
    ASSERT_EQ(socket->ListenWithAddressAndPort("127.0.0.1", 0, 5), ostrel::net::OK);
    server_ = std::make_shared<ostrel::net::HttpServer>(std::move(socket), this);
    ostrel::net::IPEndPoint address;
    ASSERT_EQ(server_->GetLocalAddress(&address), ostrel::net::OK);
    port_ = address.port();
  });
}

TestPageServer::~TestPageServer() {
  // Done here rather than left to the members' destruction, so that the server goes on its own
  // thread while that thread still runs.
  io_.RunAndWait([this] { server_.reset(); });
}

std::string TestPageServer::Url(const std::string& path, const std::string& host) const {
  return "http://" + host + ":" + std::to_string(port_) + path;
}

void TestPageServer::OnConnect(int /*connection_id*/) {}

void TestPageServer::OnHttpRequest(int connection_id, ostrel::net::HttpServerRequestInfo info) {
  // "/form?a=1" and "/form" both look up "/form": without a query find returns npos, and substr
  // then takes the whole path.
  auto page = pages_.find(info.path.substr(0, info.path.find('?')));
  if (page == pages_.end()) {
    ostrel::net::HttpServerResponseInfo not_found(404);
    not_found.SetBody("", "text/html");
    server_->SendResponse(connection_id, not_found);
    return;
  }
  // The connection stays open without an answer, so the client goes on waiting.
  if (page->second.hangs) return;
  ostrel::net::HttpServerResponseInfo response(200);
  response.SetBody(page->second.body, page->second.content_type);
  if (page->second.delay.is_zero()) {
    server_->SendResponse(connection_id, response);
    return;
  }
  // The server may be gone by the time the answer is due.
  std::weak_ptr<ostrel::net::HttpServer> server = server_;
  // The task holds its own copy of the response and only a weak pointer; a shared one would keep
  // the server alive after the destructor has let go of it.
  io_.task_runner()->PostDelayedTask(
      FROM_HERE,
      [server, connection_id, response] {
        if (auto alive = server.lock()) alive->SendResponse(connection_id, response);
      },
      page->second.delay);
}

void TestPageServer::OnWebSocketRequest(int /*connection_id*/, ostrel::net::HttpServerRequestInfo /*info*/) {}

void TestPageServer::OnWebSocketMessage(int /*connection_id*/, std::string /*data*/) {}

void TestPageServer::OnClose(int /*connection_id*/) {}
