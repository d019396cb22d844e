// A page on another localhost port sets cookies that make the browser send a
// Cookie header of about 78 KB with its next request to the driver's port.
// The driver must stay up and keep answering.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ostrel/base/bind.h"
#include "ostrel/base/json/values.h"
#include "ostrel/base/strings/string_number_conversions.h"
#include "ostrel/net/base/ip_address.h"
#include "ostrel/net/base/ip_endpoint.h"
#include "ostrel/net/base/net_errors.h"
#include "ostrel/net/socket/test/blocking_socket.h"
#include "ostrel/net/socket/test/test_io_thread.h"
#include "tests/support/browser_page.h"
#include "tests/support/test_page_server.h"
#include "velmoradriver/net/timeout.h"
#include "velmoradriver/server/http_server.h"

namespace {

using ostrel::net::HttpServerRequestInfo;
using ostrel::net::HttpServerResponseInfo;
using ostrel::net::IPAddress;

// Twenty cookies of 3,900 bytes, then an image from the driver's port.
std::string CookiePage(uint16_t driver_port) {
  return "<html><head><script>for (let i = 0; i < 20; ++i) document.cookie = 'c' + i + '=' + 'x'.repeat(3900) + "
         "'; path=/';\ndocument.write('<img src=\"http://localhost:" +
         ostrel::NumberToString(driver_port) + "/status\">');</script></head><body>cookies</body></html>";
}

TEST(LargeCookieBrowserTest, ACookieLadenRequestFromAPageLeavesTheDriverAnswering) {
  ostrel::net::TestIOThread io_thread;
  const uint16_t port = ostrel::net::BlockingListener(IPAddress::IPv4Localhost()).address().port();
  std::unique_ptr<HttpServer> server;
  io_thread.RunAndWait(ostrel::OnceClosure([&] {
    auto answer = [](HttpServerRequestInfo, const ResponseSender& send) {
      auto response = std::make_unique<HttpServerResponseInfo>(200);
      response->SetBody("answered", "text/plain");
      send.Run(std::move(response));
    };
    server = std::make_unique<HttpServer>(std::vector<IPAddress>(), HttpRequestCallback(answer), nullptr,
                                          io_thread.task_runner());
    ASSERT_EQ(ostrel::net::OK, server->Start(port, false, true));
  }));

  TestPageServer pages({{"/cookies", CookiePage(port)}});
  BrowserPage page;
  ASSERT_TRUE(page.Start());
  std::unique_ptr<WebViewImpl> view = page.OpenPage();
  ASSERT_TRUE(view);
  // The load ends once the image request has been answered or has failed.
  const Status navigated = BrowserPage::Navigate(view.get(), pages.Url("/cookies", "localhost"),
                                                 Timeout(ostrel::TimeDelta::FromSeconds(30)));
  ASSERT_TRUE(navigated.IsOk()) << navigated.message();
  std::unique_ptr<ostrel::Value> cookie_length;
  ASSERT_TRUE(view->EvaluateScript(std::string(), "document.cookie.length", false, &cookie_length).IsOk());
  ASSERT_TRUE(cookie_length && cookie_length->is_int());
  EXPECT_GT(cookie_length->GetInt(), 70000);

  ostrel::net::BlockingSocket client =
      ostrel::net::BlockingSocket::Connect(ostrel::net::IPEndPoint(IPAddress::IPv4Localhost(), port));
  ASSERT_TRUE(client.SendAll("GET /status HTTP/1.1\r\nHost: localhost\r\n\r\n"));
  EXPECT_THAT(client.ReadHttpResponse(), testing::EndsWith("answered"));
  io_thread.RunAndWait(ostrel::OnceClosure([&] { server.reset(); }));
}

}  // namespace
