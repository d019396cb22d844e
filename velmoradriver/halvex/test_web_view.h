#ifndef VELMORADRIVER_HALVEX_TEST_WEB_VIEW_H_
#define VELMORADRIVER_HALVEX_TEST_WEB_VIEW_H_

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "gtest/gtest.h"
#include "ostrel/base/json/values.h"
#include "tests/fakes/fake_devtools_client.h"
#include "tests/fakes/fake_sync_websocket.h"
#include "velmoradriver/halvex/browser_info.h"
#include "velmoradriver/halvex/devtools_client_impl.h"
#include "velmoradriver/halvex/web_view_impl.h"
#include "velmoradriver/status.h"

// A test of the view of target "page" over a FakeDevToolsClient.
class FakeClientWebViewTest : public testing::Test {
 protected:
  FakeClientWebViewTest() {
    auto client = std::make_unique<FakeDevToolsClient>("page");
    client_ = client.get();
    view_ = std::make_unique<WebViewImpl>("page", true, nullptr, &browser_info_, std::move(client), nullptr, "normal");
  }

  BrowserInfo browser_info_;
  FakeDevToolsClient* client_ = nullptr;
  std::unique_ptr<WebViewImpl> view_;
};

// A test of the view of target "page" over the real client on a scripted
// socket, which frame targets need: their views talk through child sessions on
// the page's socket.
class ScriptedSocketWebViewTest : public testing::Test {
 protected:
  // The result of a command, by its method.
  using Answer = std::function<ostrel::DictionaryValue(const std::string& method)>;

  // Makes the view, whose commands the socket answers on their own sessions,
  // and connects it.
  Status ConnectView(Answer answer) {
    auto client = std::make_unique<DevToolsClientImpl>(FakeSyncWebSocket::CreateFactory(&socket_),
                                                       "ws://127.0.0.1:9222/devtools/page/page", "page");
    view_ = std::make_unique<WebViewImpl>("page", true, nullptr, &browser_info_, std::move(client), nullptr, "normal");
    socket_->SetScript([answer](FakeSyncWebSocket* socket, const ostrel::DictionaryValue& command) {
      int id = 0;
      std::string method;
      std::string session_id;
      command.GetInteger("id", &id);
      command.GetString("method", &method);
      command.GetString("sessionId", &session_id);
      socket->QueueResult(id, answer(method), session_id);
    });
    return view_->ConnectIfNecessary();
  }

  BrowserInfo browser_info_;
  FakeSyncWebSocket* socket_ = nullptr;
  std::unique_ptr<WebViewImpl> view_;
};

#endif  // VELMORADRIVER_HALVEX_TEST_WEB_VIEW_H_
