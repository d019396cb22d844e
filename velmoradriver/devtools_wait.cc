/*
 * Turns a DevTools endpoint into a usable HTTP client, or says why the browser there cannot be
 * used. The browser must answer, belong to the expected Android package if it is an Android one,
 * have an accepted version and show a page, in that order. One deadline, taken before the first
 * request, covers both the answer and the search for a page. The client stays local until a page
 * is found, so the caller's pointer is set only on success.
 */
#include "velmoradriver/devtools_wait.h"

#include <set>

#include "ostrel/base/files/file_path.h"
#include "ostrel/base/logging.h"
#include "ostrel/base/strings/string_printf.h"
#include "ostrel/base/threading/platform_thread.h"
#include "ostrel/base/time.h"
#include "velmoradriver/capabilities.h"
#include "velmoradriver/driver_options.h"
#include "velmoradriver/halvex/devtools_http_client.h"
#include "velmoradriver/halvex/web_view_info.h"
#include "velmoradriver/log_replay/replay_http_client.h"

namespace {

constexpr char kDevToolsReplay[] = "devtools-replay";
constexpr ostrel::TimeDelta kPagePollInterval = ostrel::TimeDelta::FromMilliseconds(50);

std::unique_ptr<DevToolsHttpClient> MakeHttpClient(const DevToolsEndpoint& endpoint,
                                                   ostrel::net::URLLoaderFactory* url_loader_factory,
                                                   const SyncWebSocketFactory& socket_factory,
                                                   const Capabilities& capabilities) {
  std::shared_ptr<const DeviceMetrics> device_metrics;
  // The metrics are copied, so the client's share of them does not depend on how long
  // `capabilities` lives. Without metrics the pointer stays null.
  if (capabilities.device_metrics) device_metrics = std::make_shared<DeviceMetrics>(*capabilities.device_metrics);
  // The replay client is returned through the same base type, so the rest of the wait runs
  // unchanged on a recorded log.
  if (DriverHasOption(kDevToolsReplay)) {
    return std::make_unique<ReplayHttpClient>(endpoint, url_loader_factory, socket_factory, std::move(device_metrics),
                                              capabilities.window_types, capabilities.page_load_strategy,
                                              ostrel::FilePath(GetDriverOptionValue(kDevToolsReplay)));
  }
  return std::make_unique<DevToolsHttpClient>(endpoint, url_loader_factory, socket_factory, std::move(device_metrics),
                                              capabilities.window_types, capabilities.page_load_strategy);
}

// The checks run from the most lenient to the refusal. With 94 supported, 94 passes silently, 95
// and an unknown version pass with a warning, and 93 or 96 is refused. `retry` is written only on
// refusal, so the caller must have set it before.
Status CheckVersion(const BrowserInfo& info, const Capabilities& capabilities, bool* retry, LaunchKind kind,
                    const std::string& binary_path) {
  if (DriverHasOption("disable-build-check")) {
    LOG(WARNING) << "You are using an unsupported command-line switch: --disable-build-check. Please don't report "
                    "bugs that cannot be reproduced with this switch removed.";
    return Status(kOk);
  }
  if (info.major_version == kSupportedBrowserMajorVersion) return Status(kOk);
  if (info.major_version == kSupportedBrowserMajorVersion + 1) {
    LOG(WARNING) << "This version of "
                 << "VelmoraDriver"
                 << " has not been tested with "
                 << "Velmora"
                 << " version " << info.major_version << ".";
    return Status(kOk);
  }
  // This must come before the refusal: 0 means that no version was found, and it would otherwise
  // be refused for differing from 94.
  if (info.major_version == 0) {
    LOG(WARNING) << "Unable to retrieve "
                 << "Velmora"
                 << " version. Unable to verify browser compatibility.";
    return Status(kOk);
  }
  *retry = false;
  std::string message =
      ostrel::StringPrintf("This version of %s only supports %s version %d\nCurrent browser version is %s",
                           "VelmoraDriver", "Velmora", kSupportedBrowserMajorVersion, info.browser_version.c_str());
  if (kind == LaunchKind::kAndroid) {
    message += " with package name " + capabilities.android_package;
  } else if (kind == LaunchKind::kDesktop && !binary_path.empty()) {
    message += " with binary path " + binary_path;
  }
  return Status(kSessionNotCreated, message);
}

// Other target types, such as background pages, do not count.
bool HasPage(const WebViewInfoList& views) {
  for (size_t i = 0; i < views.GetSize(); ++i) {
    if (views.Get(i).type == WebViewType::kPage) return true;
  }
  return false;
}

}  // namespace

Status WaitForDevToolsAndCheckVersion(const DevToolsEndpoint& endpoint,
                                      ostrel::net::URLLoaderFactory* url_loader_factory,
                                      const SyncWebSocketFactory& socket_factory, const Capabilities& capabilities,
                                      int wait_seconds, std::unique_ptr<DevToolsHttpClient>* user_client, bool* retry,
                                      LaunchKind kind, const std::string& binary_path) {
  std::unique_ptr<DevToolsHttpClient> client =
      MakeHttpClient(endpoint, url_loader_factory, socket_factory, capabilities);
  // Time that Init uses is taken from the page search: with 10 seconds and an Init of 7, about 3
  // are left.
  const ostrel::TimeTicks deadline = ostrel::TimeTicks::Now() + ostrel::TimeDelta::FromSeconds(wait_seconds);
  Status status = client->Init(deadline - ostrel::TimeTicks::Now());
  if (status.IsError()) return status;

  const BrowserInfo* info = client->GetBrowserInfo();
  // This comes before `retry` is set, so a wrong package leaves the caller's value as it was.
  if (info->is_android && info->android_package != capabilities.android_package)
    return Status(kSessionNotCreated,
                  ostrel::StringPrintf("please close '%s' and try again", info->android_package.c_str()));
  *retry = true;
  status = CheckVersion(*info, capabilities, retry, kind, binary_path);
  if (status.IsError()) return status;

  // At least one look at the targets, however much of the time Init took.
  while (true) {
    WebViewInfoList views;
    // A list that cannot be fetched ends the wait at once; only a list without a page is asked for
    // again.
    status = client->GetWebViewInfoList(&views);
    if (status.IsError()) return status;
    if (HasPage(views)) {
      *user_client = std::move(client);
      return Status(kOk);
    }
    ostrel::PlatformThread::Sleep(kPagePollInterval);
    // The clock is read after the sleep, so the wait can pass the deadline by about one poll
    // interval plus the time of a request.
    if (ostrel::TimeTicks::Now() >= deadline) return Status(kUnknownError, "unable to discover open pages");
  }
}
