#include "velmoradriver/net/net_util.h"

#include <memory>
#include <utility>

#include "ostrel/base/location.h"
#include "ostrel/base/strings/string_printf.h"
#include "ostrel/base/threading/task_runner.h"
#include "ostrel/base/threading/thread_pool.h"
#include "ostrel/base/threading/waitable_event.h"
#include "ostrel/net/http/simple_url_loader.h"
#include "ostrel/net/http/url_loader_factory.h"
#include "ostrel/url/url.h"

NetAddress::NetAddress() : port_(-1) {}

NetAddress::NetAddress(int port) : host_("localhost"), port_(port) {}

NetAddress::NetAddress(const std::string& host, int port) : host_(host), port_(port) {}

bool NetAddress::IsValid() const { return static_cast<unsigned>(port_) < 65536u; }

std::string NetAddress::ToString() const {
  std::string text = host_;
  ostrel::StringAppendF(&text, ":%d", port_);
  return text;
}

namespace {

// The state of one Fetch call. It lives on the caller's stack, which stays
// blocked until the fetch runner has signalled `done` for the last time.
struct FetchRequest {
  FetchRequest(const std::string& url_text, ostrel::TimeDelta timeout, ostrel::net::URLLoaderFactory* factory,
               std::string* response)
      : url(url_text), timeout(timeout), factory(factory), response(response) {}

  const ostrel::Url url;
  const ostrel::TimeDelta timeout;
  ostrel::net::URLLoaderFactory* const factory;
  std::string* const response;
  ostrel::WaitableEvent done;
  std::unique_ptr<ostrel::net::SimpleURLLoader> loader;
  bool success = false;
};

void OnFetchComplete(FetchRequest* request, ostrel::net::URLLoaderResult result) {
  // A body is delivered only by a request that ended without a net error.
  if (result.net_error == 0 && result.http_status_code == 200) {
    request->success = true;
    *request->response = std::move(result.body);
  }
  request->loader.reset();
  request->done.Signal();
}

void StartFetch(FetchRequest* request) {
  ostrel::net::ResourceRequest resource_request;
  resource_request.url = request->url;
  request->loader = std::make_unique<ostrel::net::SimpleURLLoader>(std::move(resource_request));
  request->loader->SetTimeoutDuration(request->timeout);
  request->loader->DownloadToStringOfUnboundedSize(request->factory, [request](ostrel::net::URLLoaderResult result) {
    OnFetchComplete(request, std::move(result));
  });
}

}  // namespace

bool Fetch(const std::string& url, ostrel::net::URLLoaderFactory* factory, std::string* response,
           ostrel::TimeDelta timeout) {
  FetchRequest request(url, timeout, factory, response);
  std::shared_ptr<ostrel::SequencedTaskRunner> runner = ostrel::ThreadPool::CreateSequencedTaskRunner();
  // A pool that is shutting down refuses the task; nothing would signal then.
  if (!runner->PostTask(FROM_HERE, [&request] { StartFetch(&request); })) return false;
  // The loader's own time limit ends every request, so no limit here.
  request.done.Wait();
  return request.success;
}
