#ifndef OSTREL_NET_HTTP_URL_REQUEST_CONTEXT_GETTER_H_
#define OSTREL_NET_HTTP_URL_REQUEST_CONTEXT_GETTER_H_

#include <memory>

#include "ostrel/base/threading/task_runner.h"

namespace ostrel::net {

class URLRequestContext;

// Hands out a URLRequestContext that lives on a network (IO) thread. Shared
// through std::shared_ptr between the objects that send requests.
class URLRequestContextGetter {
 public:
  virtual ~URLRequestContextGetter() = default;
  // Only on the network task runner's thread.
  virtual URLRequestContext* GetURLRequestContext() = 0;
  virtual std::shared_ptr<SingleThreadTaskRunner> GetNetworkTaskRunner() const = 0;
};

}  // namespace ostrel::net

#endif  // OSTREL_NET_HTTP_URL_REQUEST_CONTEXT_GETTER_H_
