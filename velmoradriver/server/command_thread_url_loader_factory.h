#ifndef VELMORADRIVER_SERVER_COMMAND_THREAD_URL_LOADER_FACTORY_H_
#define VELMORADRIVER_SERVER_COMMAND_THREAD_URL_LOADER_FACTORY_H_

#include <memory>

#include "ostrel/base/threading/task_runner.h"
#include "ostrel/net/http/url_loader_factory.h"

// A URL loader factory that may be called from any thread: it starts every
// request on the sequence that made it, through the shared factory.
class CommandThreadURLLoaderFactory : public ostrel::net::URLLoaderFactory {
 public:
  explicit CommandThreadURLLoaderFactory(std::shared_ptr<ostrel::net::URLLoaderFactory> url_loader_factory);
  CommandThreadURLLoaderFactory(const CommandThreadURLLoaderFactory&) = delete;
  CommandThreadURLLoaderFactory& operator=(const CommandThreadURLLoaderFactory&) = delete;
  ~CommandThreadURLLoaderFactory() override;

  void CreateLoaderAndStart(ostrel::net::ResourceRequest request,
                            ostrel::net::URLLoaderCompletionCallback completion) override;

 private:
  const std::shared_ptr<ostrel::net::URLLoaderFactory> url_loader_factory_;
  const std::shared_ptr<ostrel::SequencedTaskRunner> task_runner_;
};

#endif  // VELMORADRIVER_SERVER_COMMAND_THREAD_URL_LOADER_FACTORY_H_
