#include "velmoradriver/halvex/halvex_desktop_impl.h"

#include <signal.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <utility>

#include "ostrel/base/json/values.h"
#include "ostrel/base/logging.h"
#include "ostrel/base/process/processes_with_argument.h"
#include "ostrel/base/strings/string_printf.h"
#include "ostrel/base/strings/string_util.h"
#include "ostrel/base/system/sys_info.h"
#include "ostrel/base/threading/platform_thread.h"
#include "velmoradriver/halvex/browser_singleton_directory.h"
#include "velmoradriver/halvex/devtools_client.h"
#include "velmoradriver/halvex/devtools_event_listener.h"
#include "velmoradriver/halvex/devtools_http_client.h"
#include "velmoradriver/halvex/web_view_impl.h"
#include "velmoradriver/halvex/web_view_info.h"
#include "velmoradriver/net/timeout.h"
#include "velmoradriver/version.h"

namespace {

constexpr char kBrowserShortName[] = "Velmora";
constexpr ostrel::TimeDelta kCloseWait = ostrel::TimeDelta::FromSeconds(10);
constexpr ostrel::TimeDelta kKillWait = ostrel::TimeDelta::FromSeconds(30);
constexpr ostrel::TimeDelta kKillPollInterval = ostrel::TimeDelta::FromMilliseconds(50);
constexpr ostrel::TimeDelta kPagePollInterval = ostrel::TimeDelta::FromMilliseconds(100);

Status CannotKill() { return Status(kUnknownError, ostrel::StringPrintf("cannot kill %s", kBrowserShortName)); }

// Takes the directory out of `from`, when it holds one, into the empty `to`.
void HandOver(TempDirWithRetry* from, TempDirWithRetry* to) {
  if (from->IsValid()) CHECK(to->Set(from->Take()));
}

}  // namespace

bool EndHelperProcesses(const std::string& user_data_dir_argument, ostrel::TimeTicks deadline) {
  if (user_data_dir_argument.empty()) return true;
  while (true) {
    const std::vector<ostrel::ProcessId> helpers = ostrel::FindProcessesWithArgument(user_data_dir_argument);
    if (helpers.empty()) return true;
    if (ostrel::TimeTicks::Now() >= deadline) return false;
    for (ostrel::ProcessId pid : helpers) kill(pid, SIGKILL);
    ostrel::PlatformThread::Sleep(kKillPollInterval);
  }
}

DesktopBrowser::DesktopBrowser(std::unique_ptr<DevToolsHttpClient> http_client,
                               std::unique_ptr<DevToolsClient> browser_wide_client,
                               std::vector<std::unique_ptr<DevToolsEventListener>> devtools_event_listeners,
                               const std::string& page_load_strategy, ostrel::Process process,
                               const ostrel::CommandLine& command_line, TempDirWithRetry* user_data_dir,
                               TempDirWithRetry* extension_dir, bool network_connection_enabled)
    : BrowserImpl(std::move(http_client), std::move(browser_wide_client), std::move(devtools_event_listeners),
                  page_load_strategy),
      process_(std::move(process)),
      command_line_(command_line),
      network_connection_enabled_(network_connection_enabled) {
  HandOver(user_data_dir, &user_data_dir_);
  HandOver(extension_dir, &extension_dir_);
}

DesktopBrowser::~DesktopBrowser() {
  if (quit()) return;
  // A browser that was never quit (left running for a detached session, or
  // whose quit failed) may still use its directories; keep them for
  // debugging.
  const ostrel::FilePath user_data_dir = user_data_dir_.Take();
  const ostrel::FilePath extension_dir = extension_dir_.Take();
  LOG(WARNING) << kBrowserShortName << " quit unexpectedly, leaving behind temporary directoriesfor debugging:";
  if (!user_data_dir.empty()) LOG(WARNING) << kBrowserShortName << " user data directory: " << user_data_dir.value();
  if (!extension_dir.empty())
    LOG(WARNING) << kVelmoraDriverName << " automation extension directory: " << extension_dir.value();
}

Status DesktopBrowser::GetAsDesktop(DesktopBrowser** desktop) {
  *desktop = this;
  return Status(kOk);
}

std::string DesktopBrowser::GetOperatingSystemName() { return ostrel::SysInfo::OperatingSystemName(); }

bool DesktopBrowser::IsMobileEmulationEnabled() const { return devtools_http_client()->GetDeviceMetrics() != nullptr; }

bool DesktopBrowser::HasTouchScreen() const { return IsMobileEmulationEnabled(); }

Status DesktopBrowser::QuitImpl() {
  if (!user_data_dir_.IsValid()) return CloseGracefully();
  const Status status = command_line_.HasSwitch("log-net-log") ? CloseGracefully() : Kill();
  // Only a clean exit removes it, and the browser may not have made one.
  if (status.IsOk()) RemoveSingletonDirectory(user_data_dir_.GetPath());
  return status;
}

Status DesktopBrowser::CloseGracefully() {
  Status status = browser_wide_client()->ConnectIfNecessary();
  if (status.IsOk())
    status = browser_wide_client()->SendCommandAndIgnoreResponse("Browser.close", ostrel::DictionaryValue());
  const bool closed = (status.IsOk() && process_.WaitForExitWithTimeout(kCloseWait, nullptr)) ||
                      // The browser did not close itself: end it, whatever went wrong above.
                      process_.Terminate(0, true) || process_.GetTerminationStatus(nullptr) != ostrel::STILL_RUNNING;
  if (!closed || !EndHelperProcesses(UserDataDirArgument(), ostrel::TimeTicks::Now() + kKillWait)) return CannotKill();
  return Status(kOk);
}

std::string DesktopBrowser::UserDataDirArgument() const {
  const std::string user_data_dir = command_line_.GetSwitchValueNative("user-data-dir");
  return user_data_dir.empty() ? std::string() : "--user-data-dir=" + user_data_dir;
}

Status DesktopBrowser::Kill() {
  // A handle without a process (id -1 or 0) counts as ended: signalling such
  // an id would reach every process of the user, or the driver's own group.
  if (!process_.IsValid()) return Status(kOk);
  const ostrel::TimeTicks deadline = ostrel::TimeTicks::Now() + kKillWait;
  // The browser leads a process group with its helpers. It is ended as a
  // whole before the browser is reaped, so that no helper still writes into
  // the profile once it goes.
  const bool group_ended = process_.KillProcessGroup(deadline);
  // Only a child that has not been reaped still owns its id.
  if (!group_ended && process_.GetTerminationStatus(nullptr) == ostrel::STILL_RUNNING) kill(process_.Pid(), SIGKILL);
  while (process_.GetTerminationStatus(nullptr) == ostrel::STILL_RUNNING) {
    if (ostrel::TimeTicks::Now() >= deadline) return CannotKill();
    ostrel::PlatformThread::Sleep(kKillPollInterval);
  }
  // Helpers that left the group still name the profile.
  return EndHelperProcesses(UserDataDirArgument(), deadline) ? Status(kOk) : CannotKill();
}

Status DesktopBrowser::WaitForPageToLoad(const std::string& url, const ostrel::TimeDelta& timeout,
                                         std::unique_ptr<WebView>* web_view, bool w3c) {
  const Timeout wait(timeout);
  std::optional<WebViewInfo> found;
  while (!wait.IsExpired()) {
    WebViewInfoList views_info;
    Status status = devtools_http_client()->GetWebViewInfoList(&views_info);
    if (status.IsError()) return status;
    for (size_t i = 0; i < views_info.GetSize() && !found; ++i) {
      if (ostrel::StartsWith(views_info.Get(i).url, url)) found = views_info.Get(i);
    }
    if (found) break;
    ostrel::PlatformThread::Sleep(kPagePollInterval);
  }
  if (!found) return Status(kUnknownError, "page could not be found: " + url);

  // Apps and background pages are not emulated devices.
  const DeviceMetrics* device_metrics = found->type == WebViewType::kApp || found->type == WebViewType::kBackgroundPage
                                            ? nullptr
                                            : devtools_http_client()->GetDeviceMetrics();
  auto page = std::make_unique<WebViewImpl>(found->id, w3c, nullptr, &GetBrowserInfo(),
                                            devtools_http_client()->CreateClient(found->id), device_metrics,
                                            GetPageLoadStrategy());
  Status status = page->ConnectIfNecessary();
  if (status.IsOk()) status = page->WaitForPendingNavigations(std::string(), wait, /*stop_load_on_timeout=*/false);
  if (status.IsOk()) *web_view = std::move(page);
  return status;
}
