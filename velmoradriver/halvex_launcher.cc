/*
 * Starts a browser, or attaches to one, and hands back the object that drives it. LaunchBrowser
 * chooses between a remote address, an Android device, a replayed log and a desktop process. Each
 * way waits for DevTools to answer, connects a browser-wide client while the HTTP client and
 * listeners are still at hand, then moves them all into a Browser; the caller's pointer is set
 * only on success. The desktop way also owns the process, its temporary directories and the pipe
 * ends. It polls for the DevTools port until a deadline, and on failure ends the processes before
 * the directories are removed.
 */
#include "velmoradriver/halvex_launcher.h"

#include <sys/wait.h>

#include <utility>

#include "ostrel/base/files/file_util.h"
#include "ostrel/base/files/scoped_fd.h"
#include "ostrel/base/logging.h"
#include "ostrel/base/process/launch.h"
#include "ostrel/base/process/process.h"
#include "ostrel/base/strings/string_number_conversions.h"
#include "ostrel/base/strings/string_printf.h"
#include "ostrel/base/strings/string_split.h"
#include "ostrel/base/system/command_line.h"
#include "ostrel/base/threading/platform_thread.h"
#include "velmoradriver/browser_wide_client.h"
#include "velmoradriver/capabilities.h"
#include "velmoradriver/desktop_command_line.h"
#include "velmoradriver/desktop_launch_options.h"
#include "velmoradriver/devtools_wait.h"
#include "velmoradriver/driver_options.h"
#include "velmoradriver/halvex/android_browser.h"
#include "velmoradriver/halvex/browser_singleton_directory.h"
#include "velmoradriver/halvex/device.h"
#include "velmoradriver/halvex/device_manager.h"
#include "velmoradriver/halvex/devtools_client.h"
#include "velmoradriver/halvex/devtools_endpoint.h"
#include "velmoradriver/halvex/devtools_event_listener.h"
#include "velmoradriver/halvex/devtools_http_client.h"
#include "velmoradriver/halvex/halvex_desktop_impl.h"
#include "velmoradriver/halvex/halvex_remote_impl.h"
#include "velmoradriver/halvex/halvex_replay_impl.h"
#include "velmoradriver/halvex/web_view.h"
#include "velmoradriver/temp_dir_with_retry.h"
#include "velmoradriver/version.h"

namespace {

constexpr char kBrowserShortName[] = "Velmora";
constexpr char kBrowserCommandName[] = "velmora";
// The file in the profile directory from which a desktop start learns the port, when none was
// fixed beforehand.
constexpr char kDevToolsActivePortFile[] = "DevToolsActivePort";
// Applied separately to the killing of the process group and to the search for helpers, so a
// failed start can take up to twice this time to clean up.
constexpr ostrel::TimeDelta kHelperEndWait = ostrel::TimeDelta::FromSeconds(30);
constexpr ostrel::TimeDelta kStartAttemptInterval = ostrel::TimeDelta::FromMilliseconds(50);
// Limits one attempt inside the desktop start loop. The deadline is checked between attempts, so a
// start can overrun its limit by about this much.
constexpr int kStartAttemptSeconds = 1;
// Remote and Android starts make a single call that does all the waiting, so its limit is much
// longer than that of one desktop attempt.
constexpr int kAttachWaitSeconds = 60;
constexpr int kReplayWaitSeconds = 1;
// The browser's exit status when another browser holds the profile.
constexpr int kProfileInUseExitStatus = 24;
// Added to kCommonSwitches for Android only; a user can still drop either of them by excluding it.
constexpr const char* kAndroidSwitches[] = {"disable-fre", "enable-remote-debugging"};

using Listeners = std::vector<std::unique_ptr<DevToolsEventListener>>;

// A desktop browser that also holds the driver's ends of the DevTools pipe
// (when the browser was given one): the browser exits once they close, so
// they live as long as it is driven.
class PipedDesktopBrowser : public DesktopBrowser {
 public:
  // Everything but the two pipe ends goes on to the base class. The ends are moved in, so from
  // here on only this object can close them.
  PipedDesktopBrowser(std::unique_ptr<DevToolsHttpClient> http_client,
                      std::unique_ptr<DevToolsClient> browser_wide_client, Listeners devtools_event_listeners,
                      const std::string& page_load_strategy, ostrel::Process process,
                      const ostrel::CommandLine& command_line, TempDirWithRetry* user_data_dir,
                      TempDirWithRetry* extension_dir, bool network_connection_enabled,
                      ostrel::ScopedFd pipe_to_browser, ostrel::ScopedFd pipe_from_browser)
      : DesktopBrowser(std::move(http_client), std::move(browser_wide_client), std::move(devtools_event_listeners),
                       page_load_strategy, std::move(process), command_line, user_data_dir, extension_dir,
                       network_connection_enabled),
        pipe_to_browser_(std::move(pipe_to_browser)),
        pipe_from_browser_(std::move(pipe_from_browser)) {}

 private:
  // Members of a derived class are destroyed before its base, so both pipe ends are closed by the
  // time the DesktopBrowser part is destroyed.
  ostrel::ScopedFd pipe_to_browser_;
  ostrel::ScopedFd pipe_from_browser_;
};

// Moves the directory that `dir` holds, if any, into a holder that retries
// the deletion: a browser that has just ended may still hold files in it.
TempDirWithRetry WithDeletionRetry(ostrel::OwnedTempDir* dir) {
  TempDirWithRetry with_retry;
  // Take gives the directory up, so only the new holder will delete it. When there was no
  // directory the holder stays invalid, and the desktop start uses that to tell a profile of its
  // own making from one of the user's.
  if (dir->IsValid()) CHECK(with_retry.Set(dir->Take()));
  return with_retry;
}

// The browser-wide client; one that fails to connect is kept all the same,
// and never fails the launch.
std::unique_ptr<DevToolsClient> CreateBrowserWideClient(const DevToolsEndpoint& endpoint,
                                                        const Capabilities& capabilities,
                                                        const SyncWebSocketFactory& socket_factory,
                                                        const Listeners& listeners,
                                                        const DevToolsHttpClient& http_client) {
  std::unique_ptr<DevToolsClient> client;
  // Reads the browser's websocket URL from the HTTP client and passes the listeners on, so it must
  // be called before either of them is moved into a Browser.
  Status status = CreateBrowserWideDevToolsClient(endpoint, capabilities.perf_logging_prefs, socket_factory, listeners,
                                                  http_client.GetBrowserInfo()->websocket_url, &client);
  if (status.IsError()) LOG(WARNING) << "Browser-wide DevTools client failed to connect: " << status.message();
  return client;
}

// Attaches to a browser that is already running at the debugger address, so there is no process,
// device or directory to clean up when it fails.
Status LaunchRemoteBrowser(ostrel::net::URLLoaderFactory* factory, const SyncWebSocketFactory& socket_factory,
                           const Capabilities& capabilities, Listeners listeners, std::unique_ptr<Browser>* browser) {
  const DevToolsEndpoint endpoint(capabilities.debugger_address);
  std::unique_ptr<DevToolsHttpClient> http_client;
  // The wait reports through this whether another attempt makes sense. There is only one attempt
  // here, so the answer isn't used.
  bool retry = true;
  Status status = WaitForDevToolsAndCheckVersion(endpoint, factory, socket_factory, capabilities, kAttachWaitSeconds,
                                                 &http_client, &retry, LaunchKind::kRemote, std::string());
  if (status.IsError()) {
    // Names the address in the new message and keeps the original failure as the cause.
    return Status(kUnknownError,
                  ostrel::StringPrintf("cannot connect to %s at %s", kBrowserCommandName,
                                       capabilities.debugger_address.ToString().c_str()),
                  status);
  }
  std::unique_ptr<DevToolsClient> browser_client =
      CreateBrowserWideClient(endpoint, capabilities, socket_factory, listeners, *http_client);
  *browser = std::make_unique<RemoteBrowser>(std::move(http_client), std::move(browser_client), std::move(listeners),
                                             capabilities.page_load_strategy);
  return Status(kOk);
}

// The defaults go in after the user's switches here, so they replace a
// user's switch of the same name, and exclusions apply to both.
Switches AndroidSwitches(const Capabilities& capabilities) {
  // Works on a copy, so the capabilities keep just what the user asked for.
  Switches switches(capabilities.switches);
  for (const char* common_switch : kCommonSwitches) switches.SetUnparsedSwitch(common_switch);
  for (const char* android_switch : kAndroidSwitches) switches.SetUnparsedSwitch(android_switch);
  if (capabilities.accept_insecure_certs) switches.SetSwitch("ignore-certificate-errors");
  // Comes last so that it can remove defaults as well: excluding disable-fre, for example, drops
  // the switch that was added just above.
  for (const std::string& excluded : capabilities.exclude_switches) switches.RemoveSwitch(excluded);
  return switches;
}

// The device is held here until the browser object takes it over, so a failure before that point
// has to give it back in the state it was found.
Status LaunchAndroidBrowser(ostrel::net::URLLoaderFactory* factory, const SyncWebSocketFactory& socket_factory,
                            DeviceManager* device_manager, const Capabilities& capabilities, Listeners listeners,
                            std::unique_ptr<Browser>* browser) {
  std::unique_ptr<Device> device;
  // An empty serial means that any device will do; otherwise the named one is acquired or the
  // launch fails.
  Status status = capabilities.android_device_serial.empty()
                      ? device_manager->AcquireDevice(&device)
                      : device_manager->AcquireSpecificDevice(capabilities.android_device_serial, &device);
  if (status.IsError()) return status;

  // Goes into SetUp as the port the user asked for and comes out as the port to connect to, which
  // is why the endpoint is built only after that call.
  int devtools_port = capabilities.android_devtools_port;
  status =
      device->SetUp(capabilities.android_package, capabilities.android_activity, capabilities.android_process,
                    capabilities.android_device_socket, capabilities.android_exec_name,
                    AndroidSwitches(capabilities).ToString(), capabilities.android_use_running_app, &devtools_port);
  std::unique_ptr<DevToolsHttpClient> http_client;
  const DevToolsEndpoint endpoint(devtools_port);
  // A failed set-up skips the wait and shares the clean-up below with a failed wait.
  if (status.IsOk()) {
    bool retry = true;
    status = WaitForDevToolsAndCheckVersion(endpoint, factory, socket_factory, capabilities, kAttachWaitSeconds,
                                            &http_client, &retry, LaunchKind::kAndroid, std::string());
  }
  if (status.IsError()) {
    // The device may be partly set up by now. A failure to tear it down is only logged, so that
    // the caller gets the reason why the launch failed.
    Status tear_down = device->TearDown();
    if (tear_down.IsError()) LOG(WARNING) << "Android device not torn down: " << tear_down.message();
    return status;
  }
  std::unique_ptr<DevToolsClient> browser_client =
      CreateBrowserWideClient(endpoint, capabilities, socket_factory, listeners, *http_client);
  *browser = std::make_unique<AndroidBrowser>(std::move(http_client), std::move(browser_client), std::move(listeners),
                                              capabilities.page_load_strategy, std::move(device));
  return Status(kOk);
}

Status LaunchReplayBrowser(ostrel::net::URLLoaderFactory* factory, const SyncWebSocketFactory& socket_factory,
                           const Capabilities& capabilities, Listeners listeners, std::unique_ptr<Browser>* browser) {
  // A port file left by an earlier run is removed from the profile. Without a user-data-dir switch
  // there is no profile to look in.
  if (capabilities.switches.HasSwitch("user-data-dir")) {
    Status status =
        RemoveOldDevToolsActivePortFile(ostrel::FilePath(capabilities.switches.GetSwitchValue("user-data-dir")));
    if (status.IsError()) return status;
  }
  // The replay HTTP client answers from the log; the endpoint is never
  // contacted.
  const DevToolsEndpoint endpoint(0);
  std::unique_ptr<DevToolsHttpClient> http_client;
  // As in the other single waits, required by the call but not looked at afterwards.
  bool retry = true;
  Status status = WaitForDevToolsAndCheckVersion(endpoint, factory, socket_factory, capabilities, kReplayWaitSeconds,
                                                 &http_client, &retry, LaunchKind::kReplay, std::string());
  if (status.IsError()) return status;
  std::unique_ptr<DevToolsClient> browser_client =
      CreateBrowserWideClient(endpoint, capabilities, socket_factory, listeners, *http_client);
  // The browser class shares the desktop constructor, which wants directories, a process and a
  // command line. A replay has none of them, so empty ones are passed.
  TempDirWithRetry no_user_data_dir;
  TempDirWithRetry no_extension_dir;
  *browser = std::make_unique<ReplayBrowser>(std::move(http_client), std::move(browser_client), std::move(listeners),
                                             capabilities.page_load_strategy, ostrel::Process(),
                                             ostrel::CommandLine(ostrel::FilePath()), &no_user_data_dir,
                                             &no_extension_dir, capabilities.network_connection_enabled);
  return Status(kOk);
}

// The failure of a browser that ended while the driver waited for its
// DevTools.
Status BrowserEndedDuringStart(ostrel::TerminationStatus termination_status, int wait_status,
                               const Status& last_failure, const ostrel::FilePath& program) {
  // The exit status has a meaning only when the process exited by itself, so WIFEXITED has to come
  // first. This exit gets its own status because the user can cure it by choosing another
  // directory.
  if (WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == kProfileInUseExitStatus) {
    return Status(kInvalidArgument,
                  "user data directory is already in use, please specify a unique value for --user-data-dir "
                  "argument, or don't use --user-data-dir");
  }
  // Built from the general to the particular. A crash, for example, reads "Velmora failed to
  // start: crashed.", followed by the last DevTools failure and then by the program that was run.
  Status failure(kUnknownError, ostrel::StringPrintf("%s failed to start: %s.", kBrowserShortName,
                                                     DescribeBrowserExit(termination_status).c_str()));
  failure.AddDetails(last_failure.message());
  failure.AddDetails(ostrel::StringPrintf(
      "The process started from %s location %s is no longer running, so %s is assuming that %s has crashed.",
      kBrowserCommandName, program.value().c_str(), kVelmoraDriverName, kBrowserShortName));
  return failure;
}

}  // namespace

// The order decides when several apply: a remote address wins over Android, and both win over the
// replay option. Only the desktop way uses w3c and the launch options.
Status LaunchBrowser(ostrel::net::URLLoaderFactory* factory, const SyncWebSocketFactory& socket_factory,
                     DeviceManager* device_manager, const Capabilities& capabilities,
                     std::vector<std::unique_ptr<DevToolsEventListener>> devtools_event_listeners,
                     std::unique_ptr<Browser>* browser, bool w3c, const BrowserLaunchOptions& options) {
  if (capabilities.IsRemoteBrowser())
    return LaunchRemoteBrowser(factory, socket_factory, capabilities, std::move(devtools_event_listeners), browser);
  if (capabilities.IsAndroid()) {
    return LaunchAndroidBrowser(factory, socket_factory, device_manager, capabilities,
                                std::move(devtools_event_listeners), browser);
  }
  // An option of the driver itself, not a capability, so it affects every session that is neither
  // remote nor on Android.
  if (DriverHasOption("devtools-replay"))
    return LaunchReplayBrowser(factory, socket_factory, capabilities, std::move(devtools_event_listeners), browser);
  return LaunchDesktopBrowser(factory, socket_factory, capabilities, std::move(devtools_event_listeners), browser, w3c,
                              options);
}

// Starts the process, then loops until DevTools answers, the process ends, an attempt rules out
// another try, or the time runs out. It has several ways out after the launch, and those that fail
// must leave neither processes nor directories of its own behind.
Status LaunchDesktopBrowser(ostrel::net::URLLoaderFactory* factory, const SyncWebSocketFactory& socket_factory,
                            const Capabilities& capabilities,
                            std::vector<std::unique_ptr<DevToolsEventListener>> devtools_event_listeners,
                            std::unique_ptr<Browser>* browser, bool w3c, const BrowserLaunchOptions& options) {
  DesktopLaunchSetup setup;
  Status status = PrepareDesktopLaunch(capabilities, &setup);
  if (status.IsError()) return status;
  // Declared before the process, so that the directories go only after it.
  TempDirWithRetry user_data_dir = WithDeletionRetry(&setup.user_data_dir_temp_dir);
  TempDirWithRetry extension_dir = WithDeletionRetry(&setup.extension_dir);

  DesktopLaunchOptions launch;
  // The command is passed by pointer, so it may still change here; it is logged and launched only
  // after this call.
  status = PrepareDesktopLaunchOptions(capabilities, &setup.command, &launch);
  if (status.IsError()) return status;

  LOG(INFO) << "Launching " << kBrowserCommandName << ": " << setup.command.GetCommandLineString();
  ostrel::Process process = ostrel::LaunchProcess(setup.command.GetArgv(), launch.options);
  // The browser has its own copies of its descriptors now.
  launch.browser_fds.clear();
  // No process was created, so there is nothing to kill and the directories can simply go.
  if (!process.IsValid())
    return Status(kUnknownError, ostrel::StringPrintf("Failed to create %s process.", kBrowserShortName));

  // A browser that fails to start may leave helpers behind it, writing into
  // the profile made for it, and its singleton directory beside the profile;
  // they end before the profile goes. A profile of
  // the user's own may be another browser's, whose processes are not ours.
  const auto end_helpers = [&] {
    // The holder is valid only for a profile made for this start.
    if (!user_data_dir.IsValid()) return;
    // Helpers are recognised by the exact text of this switch on their command lines, for example
    // --user-data-dir=/tmp/profile, so the value must be the one the browser was started with.
    if (!EndHelperProcesses("--user-data-dir=" + setup.command.GetSwitchValueNative("user-data-dir"),
                            ostrel::TimeTicks::Now() + kHelperEndWait))
      LOG(WARNING) << "Helper processes of a failed " << kBrowserShortName << " start are still running";
    // Done even if some helpers are still running; the warning above is then the only trace of
    // them.
    RemoveSingletonDirectory(user_data_dir.GetPath());
  };
  // Kept for the failure message and for the version check, which both name the program that was
  // started.
  const ostrel::FilePath program = setup.command.GetProgram();
  // Counted from after the launch, so the time spent on preparing the profile doesn't shorten the
  // wait.
  const ostrel::TimeTicks deadline = ostrel::TimeTicks::Now() + options.start_wait;
  std::unique_ptr<DevToolsHttpClient> http_client;
  bool retry = true;
  while (true) {
    // Port 0 means that the browser picks one and writes it to the file. Once it has been read,
    // the port is no longer 0 and later rounds skip the file; a fixed port skips it from the
    // start.
    status =
        setup.devtools_port == 0 ? ParseDevToolsActivePortFile(setup.user_data_dir, &setup.devtools_port) : Status(kOk);
    if (status.IsOk()) {
      status = WaitForDevToolsAndCheckVersion(DevToolsEndpoint(setup.devtools_port), factory, socket_factory,
                                              capabilities, kStartAttemptSeconds, &http_client, &retry,
                                              LaunchKind::kDesktop, program.value());
      // Another attempt would not change the result, so the loop ends with this status, whether it
      // is a success or an error.
      if (!retry) break;
    }
    if (status.IsOk()) break;
    int wait_status = 0;
    // Asked only after a failed attempt, so a browser that has answered is never mistaken for one
    // that ended. Without this check a crash at the start would be noticed only at the deadline.
    const ostrel::TerminationStatus termination_status = process.GetTerminationStatus(&wait_status);
    if (termination_status != ostrel::STILL_RUNNING) {
      end_helpers();
      // Passes on the latest failure too, because it shows how far the start had come when the
      // process ended.
      return BrowserEndedDuringStart(termination_status, wait_status, status, program);
    }
    ostrel::PlatformThread::Sleep(kStartAttemptInterval);
    // Checked after the attempt and the pause, so even a start_wait of zero gives the browser one
    // attempt. Leaving here keeps the last error in status, which leads to the kill below.
    if (ostrel::TimeTicks::Now() >= deadline) break;
  }
  if (status.IsError()) {
    LOG(INFO) << "Failed to connect to " << kBrowserShortName << ". Attempting to kill it.";
    // With its whole group while it is unreaped: some helpers, such as the
    // network service, do not name the profile, so no later search finds them.
    process.KillProcessGroup(ostrel::TimeTicks::Now() + kHelperEndWait);
    // Terminate may fail because the process has already ended, which is good enough. Only a
    // process that is still running counts as not killed, and then its helpers and singleton
    // directory are left alone, since a live browser is using them.
    if (!process.Terminate(0, true) && process.GetTerminationStatus(nullptr) == ostrel::STILL_RUNNING)
      return Status(kUnknownError, ostrel::StringPrintf("cannot kill %s", kBrowserShortName), status);
    end_helpers();
    // The reason why the browser could not be reached, not the outcome of the clean-up.
    return status;
  }

  // Built again from the setup, because the port may have become known only inside the loop.
  const DevToolsEndpoint endpoint(setup.devtools_port);
  std::unique_ptr<DevToolsClient> browser_client =
      CreateBrowserWideClient(endpoint, capabilities, socket_factory, devtools_event_listeners, *http_client);
  // From here on the browser object owns the process and the pipe ends, so a later failure must go
  // through Quit and no longer through the kill above.
  auto desktop = std::make_unique<PipedDesktopBrowser>(
      std::move(http_client), std::move(browser_client), std::move(devtools_event_listeners),
      capabilities.page_load_strategy, std::move(process), setup.command, &user_data_dir, &extension_dir,
      capabilities.network_connection_enabled, std::move(launch.pipe_to_browser), std::move(launch.pipe_from_browser));
  // A timeout of zero means that background pages are not waited for at all.
  if (!capabilities.extension_load_timeout.is_zero()) {
    for (const std::string& url : setup.extension_bg_pages) {
      LOG(INFO) << "Waiting for extension bg page load: " << url;
      std::unique_ptr<WebView> web_view;
      // The timeout applies to each page in turn: with two pages and 10 seconds, the wait can last
      // up to 20. The view is not used afterwards; only its having loaded matters.
      status = desktop->WaitForPageToLoad(url, capabilities.extension_load_timeout, &web_view, w3c);
      if (status.IsError()) {
        // Quit before it goes, so that neither the browser nor its
        // directories outlive the failed start.
        Status quit = desktop->Quit();
        if (quit.IsError()) LOG(WARNING) << "Browser not quit after a failed start: " << quit.message();
        // The failure of the wait is what the caller sees, with the page's URL; a failed quit has
        // only been logged.
        return Status(kUnknownError, "failed to wait for extension background page to load: " + url, status);
      }
    }
  }
  *browser = std::move(desktop);
  return Status(kOk);
}

// Sets the port only on success. The start loop depends on that, since a port that is still 0
// makes it read the file again in the next round.
Status ParseDevToolsActivePortFile(const ostrel::FilePath& user_data_dir, int* port) {
  const ostrel::FilePath file = user_data_dir.Append(kDevToolsActivePortFile);
  // The usual answer in the first rounds, while the browser is still starting, so it is an
  // ordinary error and nothing is logged.
  if (!ostrel::PathExists(file)) return Status(kUnknownError, "DevToolsActivePort file doesn't exist");
  std::string contents;
  if (!ostrel::ReadFileToString(file, &contents))
    return Status(kUnknownError, "Could not read in devtools port number");
  const std::vector<std::string> lines =
      ostrel::SplitString(contents, "\n", ostrel::TRIM_WHITESPACE, ostrel::SPLIT_WANT_NONEMPTY);
  // Two lines are required so that a half-written file isn't taken for a whole one. "9222" alone
  // is refused, while "9222" followed by a second line gives port 9222. Blank lines don't count.
  if (lines.size() < 2) {
    return Status(kUnknownError, "Devtools port number file contents <" + contents + "> were in an unexpected format");
  }
  // Parsed into a local variable, because a failed conversion may leave a partial number behind
  // that must not reach the caller.
  int parsed = 0;
  if (!ostrel::StringToInt(lines.front(), &parsed))
    return Status(kUnknownError, "Could not convert devtools port number to int");
  *port = parsed;
  return Status(kOk);
}

// Takes a plain int rather than the enum, so that it can also be asked about numbers the enum
// doesn't have here. The texts are phrased to follow "failed to start: ".
std::string DescribeBrowserExit(int termination_status) {
  // 6 and 7 are numbers that this system never reports: a kill for want of
  // memory, and the end marker of the statuses.
  constexpr int kKilledForMemory = 6;
  // If the enum ever gained a status with this number or the one above and it were listed below,
  // the switch would have two equal labels and no longer compile.
  constexpr int kEndMarker = 7;
  switch (termination_status) {
    case ostrel::NORMAL_TERMINATION:
      return "exited normally";
    case ostrel::ABNORMAL_TERMINATION:
      return "exited abnormally";
    case ostrel::PROCESS_WAS_KILLED:
    // Shares the text of an ordinary kill, so the message doesn't say that memory was the reason.
    case kKilledForMemory:
      return "was killed";
    case ostrel::PROCESS_CRASHED:
      return "crashed";
    case ostrel::STILL_RUNNING:
      return "still running";
    case ostrel::LAUNCH_FAILED:
      return "failed to launch";
    case kEndMarker:
      return "max enum";
    // Reached by numbers outside the known statuses, such as -1 or 8, so a text always comes back.
    default:
      return "unknown";
  }
}
