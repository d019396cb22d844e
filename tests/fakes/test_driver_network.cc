/*
 * Builds the driver's network from the IO thread up to the two factories and takes it down in
 * reverse, except that the thread pool shuts down first, while everything else still exists.
 */
#include "tests/fakes/test_driver_network.h"

#include "ostrel/base/logging.h"
#include "ostrel/base/threading/thread_pool.h"
#include "velmoradriver/net/driver_url_request_context_getter.h"

TestDriverNetwork::TestDriverNetwork() : io_thread_("TestDriverNetwork IO") {
  CHECK(io_thread_.StartWithOptions({ostrel::MessagePumpType::IO}));
  ostrel::ThreadPool::Start("TestDriverNetwork", 3);
  getter_ = std::make_shared<DriverURLRequestContextGetter>(io_thread_.task_runner());
  factory_owner_ = std::make_unique<ostrel::net::TransitionalURLLoaderFactoryOwner>(getter_);
  url_loader_factory_ = factory_owner_->GetURLLoaderFactory();
  socket_factory_ = CreateSyncWebSocketFactory(getter_);
}

TestDriverNetwork::~TestDriverNetwork() {
  ostrel::ThreadPool::Shutdown();
  socket_factory_.Reset();
  url_loader_factory_.reset();
  factory_owner_.reset();
  // The context goes with the last reference, on the IO thread.
  getter_.reset();
  // Stopped last because the getter was built on this thread's task runner.
  io_thread_.Stop();
}
