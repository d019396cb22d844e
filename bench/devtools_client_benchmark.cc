// The round trip of "Runtime.evaluate" of "1" to a real headless browser,
// through DevToolsClientImpl and through a bare Boost.Beast WebSocket client
// on a second connection to the same page, in the same run.

#include <benchmark/benchmark.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <cstdio>
#include <memory>
#include <string>

#include "ostrel/base/json/values.h"
#include "ostrel/url/url.h"
#include "tests/fakes/test_driver_network.h"
#include "tests/support/headless_browser.h"
#include "velmoradriver/halvex/devtools_client_impl.h"
#include "velmoradriver/halvex/devtools_http_client.h"
#include "velmoradriver/net/net_util.h"
#include "velmoradriver/net/sync_websocket.h"
#include "velmoradriver/net/timeout.h"

namespace {

namespace beast = boost::beast;
using tcp = boost::asio::ip::tcp;

struct Page {
  int port = 0;
  std::string id;
  std::string debugger_url;
};

Page* g_page = nullptr;
TestDriverNetwork* g_network = nullptr;

void BM_DevToolsClientImpl(benchmark::State& state) {
  DevToolsClientImpl client(g_network->socket_factory(), g_page->debugger_url, g_page->id);
  if (client.ConnectIfNecessary().IsError()) {
    state.SkipWithError("cannot connect");
    return;
  }
  ostrel::DictionaryValue params;
  params.SetString("expression", "1");
  for (auto _ : state) {
    std::unique_ptr<ostrel::DictionaryValue> result;
    if (client.SendCommandAndGetResult("Runtime.evaluate", params, &result).IsError()) {
      state.SkipWithError("command failed");
      return;
    }
    benchmark::DoNotOptimize(result);
  }
}

// The blocking socket the client sends through, without the client: what is
// left between the two others is the client's own cost.
void BM_SyncWebSocketAlone(benchmark::State& state) {
  std::unique_ptr<SyncWebSocket> socket = g_network->socket_factory().Run();
  if (!socket->Connect(ostrel::Url(g_page->debugger_url))) {
    state.SkipWithError("cannot connect");
    return;
  }
  int id = 0;
  for (auto _ : state) {
    std::string command =
        "{\"id\":" + std::to_string(++id) + ",\"method\":\"Runtime.evaluate\",\"params\":{\"expression\":\"1\"}}";
    std::string response;
    if (!socket->Send(command) || socket->ReceiveMessage(&response, Timeout()) != SyncWebSocket::ReceiveStatus::kOk) {
      state.SkipWithError("round trip failed");
      return;
    }
    benchmark::DoNotOptimize(response);
  }
}

void BM_BareBeastWebSocket(benchmark::State& state) {
  boost::asio::io_context io;
  tcp::resolver resolver(io);
  beast::websocket::stream<tcp::socket> ws(io);
  boost::asio::connect(ws.next_layer(), resolver.resolve("127.0.0.1", std::to_string(g_page->port)));
  ws.next_layer().set_option(tcp::no_delay(true));
  ws.handshake("127.0.0.1:" + std::to_string(g_page->port), ostrel::Url(g_page->debugger_url).path());
  ws.text(true);
  int id = 0;
  beast::flat_buffer buffer;
  for (auto _ : state) {
    std::string command =
        "{\"id\":" + std::to_string(++id) + ",\"method\":\"Runtime.evaluate\",\"params\":{\"expression\":\"1\"}}";
    ws.write(boost::asio::buffer(command));
    // No domain is enabled on this connection, so the next message is the
    // response.
    buffer.clear();
    ws.read(buffer);
    benchmark::DoNotOptimize(buffer.data());
  }
  ws.close(beast::websocket::close_code::normal);
}

BENCHMARK(BM_DevToolsClientImpl)->Unit(benchmark::kMicrosecond)->Iterations(3000);
BENCHMARK(BM_SyncWebSocketAlone)->Unit(benchmark::kMicrosecond)->Iterations(3000);
BENCHMARK(BM_BareBeastWebSocket)->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TestDriverNetwork network;
  HeadlessBrowser browser;
  testing::AssertionResult started = browser.Start();
  if (!started) {
    std::fprintf(stderr, "cannot start the browser: %s\n", started.message());
    return 1;
  }
  DevToolsHttpClient http_client(DevToolsEndpoint(NetAddress("127.0.0.1", browser.port())),
                                 network.url_loader_factory(), network.socket_factory(), nullptr, {}, "normal");
  WebViewInfoList views;
  if (http_client.GetWebViewInfoList(&views).IsError()) return 1;
  Page page;
  for (size_t i = 0; i < views.GetSize() && page.id.empty(); ++i) {
    if (views.Get(i).type != WebViewType::kPage) continue;
    page = {browser.port(), views.Get(i).id, views.Get(i).debugger_url};
  }
  if (page.id.empty()) return 1;
  g_page = &page;
  g_network = &network;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
