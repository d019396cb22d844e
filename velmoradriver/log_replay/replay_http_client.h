#ifndef VELMORADRIVER_LOG_REPLAY_REPLAY_HTTP_CLIENT_H_
#define VELMORADRIVER_LOG_REPLAY_REPLAY_HTTP_CLIENT_H_

#include <memory>
#include <set>
#include <string>

#include "ostrel/base/files/file_path.h"
#include "velmoradriver/halvex/devtools_http_client.h"
#include "velmoradriver/log_replay/devtools_log_reader.h"

// A DevTools HTTP client that answers its fetches from the HTTP traffic a
// driver log recorded, in log order, instead of asking a browser.
class ReplayHttpClient : public DevToolsHttpClient {
 public:
  ReplayHttpClient(const DevToolsEndpoint& endpoint, ostrel::net::URLLoaderFactory* url_loader_factory,
                   const SyncWebSocketFactory& socket_factory, std::shared_ptr<const DeviceMetrics> device_metrics,
                   std::set<WebViewType> window_types, const std::string& page_load_strategy,
                   const ostrel::FilePath& log_path, DevToolsHttpPolling polling = {});
  ~ReplayHttpClient() override;

  // The next recorded request must have the path of `url` (scheme, host,
  // port and query do not matter); it is used up even when it does not. True
  // with the recorded body when its answer was recorded; false when the
  // recording failed there, or has nothing more.
  bool FetchUrlAndLog(const std::string& url, std::string* response) override;

 private:
  DevToolsLogReader log_reader_;
};

#endif  // VELMORADRIVER_LOG_REPLAY_REPLAY_HTTP_CLIENT_H_
