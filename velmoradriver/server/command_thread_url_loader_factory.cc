/*
 * Passes requests on to a shared URL loader factory, always on the sequence where this object was
 * constructed. A call from that sequence goes straight through; one from elsewhere is posted there
 * as a task.
 */
#include "velmoradriver/server/command_thread_url_loader_factory.h"

#include <utility>

#include "ostrel/base/location.h"

// The current sequence is captured here, so the object must be constructed on the one where
// requests should start.
CommandThreadURLLoaderFactory::CommandThreadURLLoaderFactory(
    std::shared_ptr<ostrel::net::URLLoaderFactory> url_loader_factory)
    : url_loader_factory_(std::move(url_loader_factory)),
      task_runner_(ostrel::SequencedTaskRunner::GetCurrentDefault()) {}

CommandThreadURLLoaderFactory::~CommandThreadURLLoaderFactory() = default;

void CommandThreadURLLoaderFactory::CreateLoaderAndStart(ostrel::net::ResourceRequest request,
                                                         ostrel::net::URLLoaderCompletionCallback completion) {
  if (task_runner_->RunsTasksInCurrentSequence()) {
    url_loader_factory_->CreateLoaderAndStart(std::move(request), std::move(completion));
    return;
  }
  // The task holds the shared factory, not this object, so that a request
  // handed over just before shutdown cannot reach a destroyed wrapper.
  task_runner_->PostTask(FROM_HERE, ostrel::OnceClosure([factory = url_loader_factory_, request = std::move(request),
                                                         completion = std::move(completion)]() mutable {
                           // The lambda is mutable because it moves its captured request and
                           // completion out, which works for a single run only.
                           factory->CreateLoaderAndStart(std::move(request), std::move(completion));
                         }));
}
