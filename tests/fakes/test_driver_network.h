#ifndef TESTS_FAKES_TEST_DRIVER_NETWORK_H_
#define TESTS_FAKES_TEST_DRIVER_NETWORK_H_

#include <memory>

#include "ostrel/base/threading/thread.h"
#include "ostrel/net/http/transitional_url_loader_factory_owner.h"
#include "velmoradriver/net/sync_websocket_factory.h"

class DriverURLRequestContextGetter;

// The driver's network set-up for tests that reach a browser, fake or real:
// an IO thread, the thread pool that runs fetches, the URL-loader factory and
// the WebSocket factory over one request context. One per test.
class TestDriverNetwork {
 public:
  TestDriverNetwork();
  TestDriverNetwork(const TestDriverNetwork&) = delete;
  TestDriverNetwork& operator=(const TestDriverNetwork&) = delete;
  ~TestDriverNetwork();

  ostrel::net::URLLoaderFactory* url_loader_factory() const { return url_loader_factory_.get(); }
  const SyncWebSocketFactory& socket_factory() const { return socket_factory_; }

 private:
  ostrel::Thread io_thread_;
  std::shared_ptr<DriverURLRequestContextGetter> getter_;
  std::unique_ptr<ostrel::net::TransitionalURLLoaderFactoryOwner> factory_owner_;
  std::shared_ptr<ostrel::net::URLLoaderFactory> url_loader_factory_;
  SyncWebSocketFactory socket_factory_;
};

#endif  // TESTS_FAKES_TEST_DRIVER_NETWORK_H_
