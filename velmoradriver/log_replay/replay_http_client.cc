/*
 * Replaces the fetch of the DevTools HTTP client with a lookup in a recorded log. Each fetch takes
 * the next HTTP entry as its request and, if the paths agree, the one after it as its answer. The
 * position in the log is the only state, so fetches must come in the order in which they were
 * recorded.
 */
#include "velmoradriver/log_replay/replay_http_client.h"

#include <utility>

#include "ostrel/base/logging.h"
#include "ostrel/url/url.h"

ReplayHttpClient::ReplayHttpClient(const DevToolsEndpoint& endpoint, ostrel::net::URLLoaderFactory* url_loader_factory,
                                   const SyncWebSocketFactory& socket_factory,
                                   std::shared_ptr<const DeviceMetrics> device_metrics,
                                   std::set<WebViewType> window_types, const std::string& page_load_strategy,
                                   const ostrel::FilePath& log_path, DevToolsHttpPolling polling)
    : DevToolsHttpClient(endpoint, url_loader_factory, socket_factory, std::move(device_metrics),
                         std::move(window_types), page_load_strategy, polling),
      log_reader_(log_path) {}

ReplayHttpClient::~ReplayHttpClient() = default;

bool ReplayHttpClient::FetchUrlAndLog(const std::string& url, std::string* response) {
  // Logged before the lookup, so that a fetch without a recorded answer still leaves its request
  // in the log.
  VLOG(1) << "DevTools HTTP Request: " << url;

  std::unique_ptr<LogEntry> request = log_reader_.GetNext(LogEntry::Protocol::kHttp);
  if (!request || request->event_type != LogEntry::EventType::kRequest ||
      ostrel::Url(request->command_name).path() != ostrel::Url(url).path())
    return false;

  std::unique_ptr<LogEntry> answer = log_reader_.GetNext(LogEntry::Protocol::kHttp);
  // A recorded failure, or another request, ends the fetch here; that entry is used up and
  // response stays unchanged.
  if (!answer || answer->event_type != LogEntry::EventType::kResponse) return false;
  *response = std::move(answer->payload);
  VLOG(1) << "DevTools HTTP Response: " << *response;
  return true;
}
