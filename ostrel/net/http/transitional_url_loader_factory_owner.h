#ifndef OSTREL_NET_HTTP_TRANSITIONAL_URL_LOADER_FACTORY_OWNER_H_
#define OSTREL_NET_HTTP_TRANSITIONAL_URL_LOADER_FACTORY_OWNER_H_

#include <memory>

#include "ostrel/net/http/url_loader_factory.h"
#include "ostrel/net/http/url_request_context_getter.h"

namespace ostrel::net {

// Makes a URLLoaderFactory over a URLRequestContextGetter: each request is
// posted to the getter's network thread and started in its context there.
class TransitionalURLLoaderFactoryOwner {
 public:
  explicit TransitionalURLLoaderFactoryOwner(std::shared_ptr<URLRequestContextGetter> getter);
  ~TransitionalURLLoaderFactoryOwner();

  // Usable from any thread, also after this owner is gone.
  std::shared_ptr<URLLoaderFactory> GetURLLoaderFactory() const { return factory_; }

 private:
  std::shared_ptr<URLLoaderFactory> factory_;
};

}  // namespace ostrel::net

#endif  // OSTREL_NET_HTTP_TRANSITIONAL_URL_LOADER_FACTORY_OWNER_H_
