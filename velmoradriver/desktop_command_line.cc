/*
 * Turns capabilities into the command line, profile and unpacked extensions a desktop browser
 * starts with. PrepareDesktopLaunch runs the steps in order and returns the first error. One set
 * of switches is passed along: defaults, exclusions, the user's own switches, the profile and the
 * extensions change it in turn, and it reaches the command line only at the end. Directories made
 * on the way belong to the setup, so after a failure they go when the caller destroys it.
 */
#include "velmoradriver/desktop_command_line.h"

#include "ostrel/base/files/file_util.h"
#include "ostrel/base/logging.h"
#include "ostrel/base/strings/string_number_conversions.h"
#include "ostrel/base/strings/string_printf.h"
#include "velmoradriver/browser_extensions.h"
#include "velmoradriver/browser_finder.h"
#include "velmoradriver/capabilities.h"
#include "velmoradriver/driver_options.h"
#include "velmoradriver/user_data_dir.h"

namespace {

// Entries are in unparsed form, a bare name or name=value; a value given here can be replaced by a
// capability switch of the same name.
constexpr const char* kDesktopSwitches[] = {
    "disable-hang-monitor",
    "disable-prompt-on-repost",
    "disable-sync",
    "no-first-run",
    "disable-background-networking",
    "disable-client-side-phishing-detection",
    "disable-default-apps",
    "log-level=0",
    "password-store=basic",
    "use-mock-keychain",
    "test-type=webdriver",
    "enable-tessit-features=ShadowDOMV0",
    "no-service-autorun",
};

constexpr const char* kMakersDesktopSwitches[] = {
    "disable-update", "disable-usage-statistics-question", "no-default-browser-check",
    "ran-launcher",   "disable-varlen-profile-migration",  "allow-elevated-browser",
};

constexpr char kRemoteDebuggingPort[] = "remote-debugging-port";
constexpr char kRemoteDebuggingPipe[] = "remote-debugging-pipe";
constexpr char kUserDataDir[] = "user-data-dir";
constexpr char kLoadExtension[] = "load-extension";

// Without the switch *port keeps the value it had, which is 0 in a fresh setup. An explicit 0 is
// accepted too, so the caller can't tell the two apart. 65535 passes; 65536, -1 and "abc" are
// errors, after which *port may hold the refused number.
Status GetDevToolsPort(const Switches& switches, int* port) {
  if (!switches.HasSwitch(kRemoteDebuggingPort)) return Status(kOk);
  const std::string value = switches.GetSwitchValue(kRemoteDebuggingPort);
  if (!ostrel::StringToInt(value, port) || *port < 0 || *port > 65535)
    return Status(kUnknownError, "remote-debugging-port flag has invalid value: " + value);
  return Status(kOk);
}

// A path given in the capabilities must exist; there is no falling back to the search when it
// doesn't.
Status FindBinary(const Capabilities& capabilities, ostrel::FilePath* binary) {
  if (!capabilities.binary.empty()) {
    if (!ostrel::PathExists(capabilities.binary))
      return Status(kUnknownError,
                    ostrel::StringPrintf("no %s binary at %s", "velmora", capabilities.binary.value().c_str()));
    *binary = capabilities.binary;
    return Status(kOk);
  }
  if (!FindBrowser(binary)) return Status(kUnknownError, ostrel::StringPrintf("cannot find %s binary", "Velmora"));
  return Status(kOk);
}

// Later steps win over earlier ones. With "log-level=3" in the capabilities the table's
// "log-level=0" is replaced, and a switch that is both excluded and given by the user stays, since
// exclusions are applied before the user's switches are merged.
Switches BuildSwitches(const Capabilities& capabilities, bool enable_halvex_logs) {
  Switches switches;
  for (const char* table : kCommonSwitches) switches.SetUnparsedSwitch(table);
  for (const char* table : kDesktopSwitches) switches.SetUnparsedSwitch(table);
  for (const char* table : kMakersDesktopSwitches) switches.SetUnparsedSwitch(table);
  if (enable_halvex_logs) {
    LOG_IF(WARNING, !capabilities.log_path.empty()) << "The 'logPath' capability has no effect when using"
                                                    << "--enable-halvex-logs; Halvex logs will go to stderr";
    switches.SetSwitch("enable-logging", "stderr");
  } else {
    switches.SetSwitch("enable-logging");
  }
  if (capabilities.accept_insecure_certs) switches.SetSwitch("ignore-certificate-errors");
  for (const std::string& excluded : capabilities.exclude_switches) switches.RemoveSwitch(excluded);
  switches.SetFromSwitches(capabilities.switches);
  // Added after the exclusions, so excluding the port has no effect on it. Port 0 lets the browser
  // choose a free one; with the pipe switch no port is added.
  if (!switches.HasSwitch(kRemoteDebuggingPort) && !switches.HasSwitch(kRemoteDebuggingPipe))
    switches.SetSwitch(kRemoteDebuggingPort, "0");
  LOG_IF(WARNING, capabilities.exclude_switches.count(kUserDataDir))
      << "excluding user-data-dir switch is not supported";
  LOG_IF(WARNING, capabilities.exclude_switches.count(kRemoteDebuggingPort))
      << "excluding remote-debugging-port switch is not supported";
  return switches;
}

}  // namespace

// The empty program is a placeholder until PrepareDesktopLaunch assigns the real command.
DesktopLaunchSetup::DesktopLaunchSetup() : command(ostrel::FilePath()) {}
DesktopLaunchSetup::DesktopLaunchSetup(DesktopLaunchSetup&&) = default;
DesktopLaunchSetup& DesktopLaunchSetup::operator=(DesktopLaunchSetup&&) = default;
DesktopLaunchSetup::~DesktopLaunchSetup() = default;

// A file that isn't there counts as removed, so a new profile passes.
Status RemoveOldDevToolsActivePortFile(const ostrel::FilePath& user_data_dir) {
  if (ostrel::DeleteFile(user_data_dir.Append("DevToolsActivePort"))) return Status(kOk);
  return Status(kUnknownError, ostrel::StringPrintf("Could not remove old devtools port file. Perhaps the given "
                                                    "user-data-dir at %s is still attached to a running %s or Ostrel "
                                                    "process",
                                                    user_data_dir.value().c_str(), "Velmora"));
}

Status PrepareDesktopLaunch(const Capabilities& capabilities, DesktopLaunchSetup* setup) {
  Status status = GetDevToolsPort(capabilities.switches, &setup->devtools_port);
  if (status.IsError()) return status;

  // Refused before anything touches the file system: an empty directory
  // would make the removal below delete "DevToolsActivePort" in the
  // driver's working directory.
  const bool has_user_data_dir = capabilities.switches.HasSwitch(kUserDataDir);
  if (has_user_data_dir && capabilities.switches.GetSwitchValue(kUserDataDir).empty())
    return Status(kInvalidArgument, "user data dir can not be empty");
  // A file left by an earlier run would give a reader the wrong port. With a fixed port the file
  // isn't needed to learn the port, so it is left alone.
  if (setup->devtools_port == 0 && has_user_data_dir) {
    status = RemoveOldDevToolsActivePortFile(ostrel::FilePath(capabilities.switches.GetSwitchValue(kUserDataDir)));
    if (status.IsError()) return status;
  }

  const bool enable_halvex_logs = DriverHasOption("enable-halvex-logs");
  ostrel::FilePath binary;
  // Looked up before any directory is made, so a missing binary leaves no temporary profile to
  // delete.
  status = FindBinary(capabilities, &binary);
  if (status.IsError()) return status;
  setup->command = ostrel::CommandLine(binary);

  Switches switches = BuildSwitches(capabilities, enable_halvex_logs);

  if (switches.HasSwitch(kUserDataDir)) {
    setup->user_data_dir = ostrel::FilePath(switches.GetSwitchValue(kUserDataDir));
  } else {
    // A plain argument that opens an empty page. It goes only with a temporary profile; a user's
    // own profile gets no page from here.
    setup->command.AppendArg("data:,");
    if (!setup->user_data_dir_temp_dir.CreateUnique())
      return Status(kUnknownError, "cannot create temp dir for user data dir");
    setup->user_data_dir = setup->user_data_dir_temp_dir.GetPath();
    // Set after BuildSwitches, which is why excluding user-data-dir only leads to a warning.
    switches.SetSwitch(kUserDataDir, setup->user_data_dir.value());
  }

  // Applies to both kinds of profile, so a user's own directory is written to as well.
  status = PrepareUserDataDir(setup->user_data_dir, capabilities.prefs.get(), capabilities.local_state.get());
  if (status.IsError()) return status;

  // With the exclusion in place no extension directory is made and extension_dir stays empty.
  // Extensions given along with it would be silently dropped, hence the error.
  if (capabilities.exclude_switches.count(kLoadExtension)) {
    if (!capabilities.extensions.empty())
      return Status(kUnknownError, "cannot exclude load-extension switch when extensions are specified");
  } else {
    if (!setup->extension_dir.CreateUnique())
      return Status(kUnknownError, "cannot create temp dir for unpacking extensions");
    // Takes the switches by pointer because the unpacked paths are joined to load-extension: a
    // user's "/own" becomes "/own," followed by the new path. It must therefore run before the
    // switches are written out below.
    status = ProcessExtensions(capabilities.extensions, setup->extension_dir.GetPath(), &switches,
                               &setup->extension_bg_pages);
    if (status.IsError()) return status;
  }

  switches.AppendToCommandLine(&setup->command);
  return Status(kOk);
}
