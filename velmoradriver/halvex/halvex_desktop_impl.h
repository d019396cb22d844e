#ifndef VELMORADRIVER_HALVEX_HALVEX_DESKTOP_IMPL_H_
#define VELMORADRIVER_HALVEX_HALVEX_DESKTOP_IMPL_H_

#include <memory>
#include <string>
#include <vector>

#include "ostrel/base/process/process.h"
#include "ostrel/base/system/command_line.h"
#include "ostrel/base/time.h"
#include "velmoradriver/halvex/browser_impl.h"
#include "velmoradriver/status.h"
#include "velmoradriver/temp_dir_with_retry.h"

// The browser's helper processes outlive it for a moment and may still write
// into its profile. Those that carry the profile on their command line as
// `user_data_dir_argument` ("--user-data-dir=<dir>"), such as renderers, are
// found by it, even when they left the browser's process group: ends them
// all. The network and storage services carry no profile; only the browser's
// process group reaches them. False when some still run at `deadline`; an
// empty argument ends none.
bool EndHelperProcesses(const std::string& user_data_dir_argument, ostrel::TimeTicks deadline);

// A browser process that the driver started on this machine, with the
// temporary profile and extension directories made for it. Quitting closes or
// kills the process; destroying the instance deletes the directories, unless
// the browser was never quit, when they are kept for debugging and named in
// the log.
class DesktopBrowser : public BrowserImpl {
 public:
  // The directories that `user_data_dir` and `extension_dir` hold pass to
  // this browser, which deletes them from then on.
  DesktopBrowser(std::unique_ptr<DevToolsHttpClient> http_client, std::unique_ptr<DevToolsClient> browser_wide_client,
                 std::vector<std::unique_ptr<DevToolsEventListener>> devtools_event_listeners,
                 const std::string& page_load_strategy, ostrel::Process process,
                 const ostrel::CommandLine& command_line, TempDirWithRetry* user_data_dir,
                 TempDirWithRetry* extension_dir, bool network_connection_enabled);
  ~DesktopBrowser() override;

  // A connected web view, owned by the caller and not tracked here, of the
  // first target whose URL begins with `url` (case-sensitive), once its
  // navigations are done; the target list is read every 100 ms within
  // `timeout`.
  Status WaitForPageToLoad(const std::string& url, const ostrel::TimeDelta& timeout, std::unique_ptr<WebView>* web_view,
                           bool w3c);

  // The browser's process id; not positive for a browser without a process.
  ostrel::ProcessId GetProcessId() const { return process_.Pid(); }
  bool IsNetworkConnectionEnabled() const { return network_connection_enabled_; }
  const ostrel::CommandLine& GetCommandLine() const { return command_line_; }
  // A bit mask of connection types, whose meaning the network commands give.
  int GetNetworkConnection() const { return network_connection_; }
  void SetNetworkConnection(int network_connection) { network_connection_ = network_connection; }

  // Browser:
  Status GetAsDesktop(DesktopBrowser** desktop) override;
  std::string GetOperatingSystemName() override;
  bool IsMobileEmulationEnabled() const override;
  bool HasTouchScreen() const override;

 protected:
  // Closes the browser through DevTools when it runs on the user's own
  // profile or writes a network log, which want a clean exit; otherwise
  // kills it and its helpers at once and removes what it kept outside the
  // profile.
  Status QuitImpl() override;

 private:
  Status CloseGracefully();
  Status Kill();
  // The argument by which the browser's helper processes name its profile.
  std::string UserDataDirArgument() const;

  ostrel::Process process_;
  const ostrel::CommandLine command_line_;
  TempDirWithRetry user_data_dir_;
  TempDirWithRetry extension_dir_;
  const bool network_connection_enabled_;
  int network_connection_ = 6;
};

#endif  // VELMORADRIVER_HALVEX_HALVEX_DESKTOP_IMPL_H_
