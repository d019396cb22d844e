#ifndef VELMORADRIVER_NET_DRIVER_URL_REQUEST_CONTEXT_GETTER_H_
#define VELMORADRIVER_NET_DRIVER_URL_REQUEST_CONTEXT_GETTER_H_

#include <memory>

#include "ostrel/base/threading/task_runner.h"
#include "ostrel/net/http/url_request_context_getter.h"

// The driver's one network set-up: a request context on the IO thread with
// the driver's user agent, no cache and no proxy.
class DriverURLRequestContextGetter : public ostrel::net::URLRequestContextGetter {
 public:
  explicit DriverURLRequestContextGetter(std::shared_ptr<ostrel::SingleThreadTaskRunner> network_task_runner);
  DriverURLRequestContextGetter(const DriverURLRequestContextGetter&) = delete;
  DriverURLRequestContextGetter& operator=(const DriverURLRequestContextGetter&) = delete;
  ~DriverURLRequestContextGetter() override;

  ostrel::net::URLRequestContext* GetURLRequestContext() override;
  std::shared_ptr<ostrel::SingleThreadTaskRunner> GetNetworkTaskRunner() const override;

 private:
  const std::shared_ptr<ostrel::SingleThreadTaskRunner> network_task_runner_;
  std::unique_ptr<ostrel::net::URLRequestContext> context_;
};

#endif  // VELMORADRIVER_NET_DRIVER_URL_REQUEST_CONTEXT_GETTER_H_
