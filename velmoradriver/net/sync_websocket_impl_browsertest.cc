/*
 * Sends one Browser.getVersion command to a real headless browser through SyncWebSocketImpl and
 * checks that the reply carries the command's id and the browser's version.
 */
#include <memory>
#include <string>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/net/socket/test/test_io_thread.h"
#include "ostrel/url/url.h"
#include "tests/support/headless_browser.h"
#include "velmoradriver/net/driver_url_request_context_getter.h"
#include "velmoradriver/net/sync_websocket_impl.h"
#include "velmoradriver/net/timeout.h"

namespace {

TEST(SyncWebSocketImplBrowserTest, AnswersADevToolsCommand) {
  HeadlessBrowser browser;
  ASSERT_TRUE(browser.Start());
  // Declared before the socket so that the IO thread is still there when the socket is destroyed
  // on it.
  ostrel::net::TestIOThread io;
  SyncWebSocketImpl socket(std::make_shared<DriverURLRequestContextGetter>(io.task_runner()));
  ASSERT_TRUE(socket.Connect(ostrel::Url(browser.browser_websocket_url())));
  ASSERT_TRUE(socket.Send("{\"id\":1,\"method\":\"Browser.getVersion\"}"));
  std::string reply;
  ASSERT_EQ(socket.ReceiveMessage(&reply, Timeout(ostrel::TimeDelta::FromSeconds(30))),
            SyncWebSocket::ReceiveStatus::kOk);
  // The comma keeps an id such as 10 from matching.
  EXPECT_THAT(reply, testing::HasSubstr("\"id\":1,"));
  EXPECT_THAT(reply, testing::HasSubstr("Halvex/" + browser.version()));
}

}  // namespace
