// The round trip of "Runtime.evaluate" of "1" to a real headless browser,
// through DevToolsClientImpl and through a bare Boost.Beast WebSocket client
// on a second connection to the same page, in the same run; and the same two
// paths for a 10 MB answer from a local peer.

#include <benchmark/benchmark.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/large_message_peer.h"
#include "ostrel/base/json/json_reader.h"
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

// A screenshot's size: the data of the answer of the large-message benchmarks.
constexpr size_t kLargeDataSize = 10 << 20;

Page* g_page = nullptr;
TestDriverNetwork* g_network = nullptr;
LargeMessagePeer* g_large_peer = nullptr;

// A synchronous Boost.Beast client on the calling thread, TCP_NODELAY set.
class BareWebSocket {
 public:
  BareWebSocket(int port, const std::string& path) : ws_(io_) {
    tcp::resolver resolver(io_);
    boost::asio::connect(ws_.next_layer(), resolver.resolve("127.0.0.1", std::to_string(port)));
    ws_.next_layer().set_option(tcp::no_delay(true));
    ws_.read_message_max(64 << 20);
    ws_.handshake("127.0.0.1:" + std::to_string(port), path);
    ws_.text(true);
  }
  ~BareWebSocket() { ws_.close(beast::websocket::close_code::normal); }

  // Sends `command` and reads the next message into the buffer, whose
  // storage is kept from one call to the next.
  std::string_view RoundTrip(const std::string& command) {
    ws_.write(boost::asio::buffer(command));
    buffer_.clear();
    ws_.read(buffer_);
    return std::string_view(static_cast<const char*>(buffer_.data().data()), buffer_.size());
  }

 private:
  boost::asio::io_context io_;
  beast::websocket::stream<tcp::socket> ws_;
  beast::flat_buffer buffer_;
};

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
  BareWebSocket ws(g_page->port, ostrel::Url(g_page->debugger_url).path());
  int id = 0;
  for (auto _ : state) {
    // No domain is enabled on this connection, so the next message is the
    // response.
    benchmark::DoNotOptimize(ws.RoundTrip("{\"id\":" + std::to_string(++id) +
                                          ",\"method\":\"Runtime.evaluate\",\"params\":{\"expression\":\"1\"}}"));
  }
}

// A 10 MB answer through the whole driver path, its result handed out and
// then destroyed.
void BM_LargeMessageDevToolsClientImpl(benchmark::State& state) {
  DevToolsClientImpl client(g_network->socket_factory(), g_large_peer->url(), "large");
  if (client.ConnectIfNecessary().IsError()) {
    state.SkipWithError("cannot connect");
    return;
  }
  const ostrel::DictionaryValue params;
  for (auto _ : state) {
    std::unique_ptr<ostrel::DictionaryValue> result;
    const Status status = client.SendCommandAndGetResult("Page.captureScreenshot", params, &result);
    if (status.IsError()) {
      state.SkipWithError(status.message().c_str());
      return;
    }
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_large_peer->message_size()));
}

// The yardstick: the same answer read by a bare Beast client and parsed once
// by the same JSON reader.
void BM_LargeMessageBareBeastAndParse(benchmark::State& state) {
  BareWebSocket ws(g_large_peer->port(), ostrel::Url(g_large_peer->url()).path());
  int id = 0;
  for (auto _ : state) {
    std::unique_ptr<ostrel::Value> value = ostrel::JsonReader::Read(
        ws.RoundTrip("{\"id\":" + std::to_string(++id) + ",\"method\":\"Page.captureScreenshot\",\"params\":{}}"));
    if (!value) {
      state.SkipWithError("bad answer");
      return;
    }
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_large_peer->message_size()));
}

BENCHMARK(BM_DevToolsClientImpl)->Unit(benchmark::kMicrosecond)->Iterations(3000);
BENCHMARK(BM_SyncWebSocketAlone)->Unit(benchmark::kMicrosecond)->Iterations(3000);
BENCHMARK(BM_BareBeastWebSocket)->Unit(benchmark::kMicrosecond)->Iterations(3000);
BENCHMARK(BM_LargeMessageDevToolsClientImpl)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_LargeMessageBareBeastAndParse)->Unit(benchmark::kMillisecond)->Iterations(100);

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
  LargeMessagePeer large_peer(kLargeDataSize);
  g_page = &page;
  g_network = &network;
  g_large_peer = &large_peer;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
