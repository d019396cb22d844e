/*
 * Runs a request through a factory and brings its result back to the calling sequence: the
 * completion may run on another thread, so it only posts a task.
 */
#include "ostrel/net/http/simple_url_loader.h"

#include <utility>

#include "ostrel/base/location.h"
#include "ostrel/base/logging.h"
#include "ostrel/base/threading/task_runner.h"

namespace ostrel::net {

SimpleURLLoader::SimpleURLLoader(ResourceRequest request) : request_(std::move(request)) {}

SimpleURLLoader::~SimpleURLLoader() = default;

void SimpleURLLoader::DownloadToStringOfUnboundedSize(URLLoaderFactory* factory, DownloadCallback callback) {
  std::shared_ptr<SequencedTaskRunner> origin = SequencedTaskRunner::GetCurrentDefault();
  CHECK(origin);
  auto deliver = [origin, loader = weak_factory_.GetWeakPtr(),
                  callback = std::move(callback)](URLLoaderResult result) mutable {
    origin->PostTask(FROM_HERE,
                     OnceClosure([loader, callback = std::move(callback), result = std::move(result)]() mutable {
                       // Tested here, on the origin sequence, so a loader destroyed there cannot
                       // vanish between the test and the call.
                       if (loader) std::move(callback).Run(std::move(result));
                     }));
  };
  factory->CreateLoaderAndStart(request_, std::move(deliver));
}

}  // namespace ostrel::net
