/*
 * Drives one Android device through adb: starts a package with its command line, finds its
 * DevTools socket and forwards a local port to it. SetUp turns the package name into a set of
 * traits, which decide the activity, command line file and socket, and ends in
 * ForwardDevToolsPort. The members for the active package and forwarded port record what has been
 * done, and TearDown undoes just that. The destructor sends nothing to adb, so TearDown has to be
 * called before it.
 */
#include "velmoradriver/halvex/device.h"

#include <utility>

#include "ostrel/base/logging.h"
#include "ostrel/base/strings/string_printf.h"

namespace {

// What a package needs to start with a command line and to be found; empty
// texts where it has none.
struct PackageTraits {
  // Also marks a known package: when this is set, SetUp refuses an activity or process from the
  // caller.
  std::string known_activity;
  // When empty, ForwardDevToolsPort looks the socket up by process id.
  std::string known_socket;
  std::string command_line_file;
  std::string exec_name;
  bool set_debug_app = false;
};

// "tesk" passes, while "tesk2" and the empty string do not. The name becomes part of a file path
// on the device, so it may hold no slash, space or digit.
bool IsAsciiLettersOnly(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  }
  return true;
}

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The order of the checks decides: "com.halvex.webview" is kept out of the Halvex branch by its
// "webview", then goes by `exec_name` if that is all letters, and counts as a WebView app only
// after that. A package that matches nothing gets empty traits, so no command line is written for
// it.
PackageTraits ClassifyPackage(const std::string& package, const std::string& device_socket,
                              const std::string& exec_name) {
  if (package == "org.ostrel.content_shell_apk") {
    return {".ContentShellActivity", "content_shell_devtools_remote", "/data/local/tmp/content-shell-command-line",
            "content_shell", false};
  }
  if (Contains(package, "halvex") && !Contains(package, "webview")) {
    return {"com.pendry.android.apps.halvex.Main", "halvex_devtools_remote", "/data/local/tmp/halvex-command-line",
            "halvex", true};
  }
  if (IsAsciiLettersOnly(exec_name)) {
    return {"", device_socket, ostrel::StringPrintf("/data/local/tmp/%s_devtools_remote", exec_name.c_str()), exec_name,
            true};
  }
  if (Contains(package, "webview")) return {"", "", "/data/local/tmp/webview-command-line", "webview", false};
  if (Contains(package, "plyvane")) return {"", "", "/data/local/tmp/plyvane-command-line", "plyvane_shell", false};
  return {};
}

}  // namespace

Device::Device(const std::string& device_serial, Adb* adb, ostrel::OnceClosure release)
    : serial_(device_serial), adb_(adb), release_(std::move(release)) {
  CHECK(adb_);
}

Device::~Device() {
  if (release_) std::move(release_).Run();
}

Status Device::SetUp(const std::string& package, const std::string& activity, const std::string& process,
                     const std::string& device_socket, const std::string& exec_name, const std::string& args,
                     bool use_running_app, int* devtools_port) {
  if (!active_package_.empty()) {
    return Status(kUnknownError, active_package_ + " was launched and has not been quit");
  }
  Status status = adb_->CheckAppInstalled(serial_, package);
  if (status.IsError()) return status;
  PackageTraits traits = ClassifyPackage(package, device_socket, exec_name);
  if (!use_running_app) {
    if (traits.set_debug_app) {
      status = adb_->SetDebugApp(serial_, package);
      if (status.IsError()) return status;
    }
    status = adb_->ClearAppData(serial_, package);
    if (status.IsError()) return status;
    if (!traits.known_activity.empty() && (!activity.empty() || !process.empty())) {
      return Status(kUnknownError, "known package " + package + " does not accept activity/process");
    }
    if (traits.known_activity.empty() && activity.empty()) {
      return Status(kUnknownError, "WebView/Plyvane apps require activity name");
    }
    // Comes before Launch so that the file is in place when the app starts.
    if (!traits.command_line_file.empty()) {
      status = adb_->SetCommandLineFile(serial_, traits.command_line_file, traits.exec_name, args);
      if (status.IsError()) {
        return Status(
            kUnknownError,
            ostrel::StringPrintf("Failed to set %s's command line file on device %s", "Velmora", serial_.c_str()),
            status);
      }
    }
    status = adb_->Launch(serial_, package, traits.known_activity.empty() ? activity : traits.known_activity);
    if (status.IsError()) return status;
    // Set only once the launch succeeded, so TearDown stops just what was started here, and before
    // the forwarding, so that the app can still be stopped if that fails.
    active_package_ = package;
  }
  return ForwardDevToolsPort(package, process, &traits.known_socket, devtools_port);
}

Status Device::ForwardDevToolsPort(const std::string& package, const std::string& process, std::string* device_socket,
                                   int* devtools_port) {
  if (device_socket->empty()) {
    int pid = 0;
    Status status = adb_->GetPidByName(serial_, process.empty() ? package : process, &pid);
    if (status.IsError()) {
      if (process.empty()) status.AddDetails("process name must be specified if not equal to package name");
      return status;
    }
    std::string socket_name;
    status =
        adb_->GetSocketByPattern(serial_, ostrel::StringPrintf("@webview_devtools_remote_.*%d", pid), &socket_name);
    if (status.IsError()) {
      status =
          adb_->GetSocketByPattern(serial_, ostrel::StringPrintf("@plyvane_devtools_remote_.*%d", pid), &socket_name);
    }
    if (status.IsError()) {
      status.AddDetails("make sure the app has its WebView/Plyvane configured for debugging");
      return status;
    }
    // Drops the "@" that marks an abstract socket.
    *device_socket = socket_name.substr(1);
  }
  Status status = adb_->ForwardPort(serial_, *device_socket, devtools_port);
  // 0 stands for no forwarding, so the port is recorded only on success.
  if (status.IsOk()) forwarded_port_ = *devtools_port;
  return status;
}

// Each step clears its own record once it succeeds. After a failure the next call resumes at the
// failed step, and a call with nothing left to undo sends nothing and returns kOk.
Status Device::TearDown() {
  if (!active_package_.empty()) {
    Status status = adb_->ForceStop(serial_, active_package_);
    if (status.IsError()) return status;
    active_package_.clear();
  }
  if (forwarded_port_ != 0) {
    Status status = adb_->KillForwardPort(serial_, forwarded_port_);
    if (status.IsError()) return status;
    forwarded_port_ = 0;
  }
  return Status(kOk);
}
