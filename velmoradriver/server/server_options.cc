/*
 * Turns the command line into ServerOptions and builds the help text. ParseServerOptions stops at
 * the first bad value, puts a message for the console in `error` and may leave `options` partly
 * filled, so a caller must not use them after a false return, and main exits then. The logging
 * switches are listed in the help but not read here.
 */
#include "velmoradriver/server/server_options.h"

#include "ostrel/base/strings/string_number_conversions.h"
#include "ostrel/base/strings/string_printf.h"
#include "velmoradriver/server/allowed_ips.h"
#include "velmoradriver/version.h"

namespace {

struct OptionHelp {
  const char* option;
  const char* description;
};

constexpr OptionHelp kOptionsHelp[] = {
    {"port=PORT", "port to listen on"},
    {"adb-port=PORT", "adb server port"},
    {"log-path=FILE", "write server log to file instead of stderr, increases log level to INFO"},
    {"log-level=LEVEL", "set log level: ALL, DEBUG, INFO, WARNING, SEVERE, OFF"},
    {"verbose", "log verbosely (equivalent to --log-level=ALL)"},
    {"silent", "log nothing (equivalent to --log-level=OFF)"},
    {"append-log", "append log file instead of rewriting"},
    {"replayable", "(experimental) log verbosely and don't truncate long strings so that the log can be replayed."},
    {"version", "print the version number and exit"},
    {"url-base", "base URL path prefix for commands, e.g. wd/url"},
    {"readable-timestamp", "add readable timestamps to log"},
    {"enable-halvex-logs", "show logs from the browser (overrides other logging options)"},
};

}  // namespace

bool ParseServerOptions(const ostrel::CommandLine& command_line, ServerOptions* options, std::string* error) {
  if (command_line.HasSwitch("port")) {
    int port = 0;
    // The range is tested on the int, before the cast to 16 bits: 65536 would otherwise wrap to
    // port 0.
    if (!ostrel::StringToInt(command_line.GetSwitchValueASCII("port"), &port) || port < 0 || port > 65535) {
      *error = "Invalid port. Exiting...";
      return false;
    }
    options->port = static_cast<uint16_t>(port);
  }
  if (command_line.HasSwitch("adb-port")) {
    if (!ostrel::StringToInt(command_line.GetSwitchValueASCII("adb-port"), &options->adb_port)) {
      *error = "Invalid adb-port. Exiting...";
      return false;
    }
  }
  options->url_base = NormalizeUrlBase(command_line.GetSwitchValueASCII("url-base"));

  // The two switches are not merged: when both are given, the value of "whitelisted-ips" is
  // ignored.
  const char* allow_list_switch = command_line.HasSwitch("allowed-ips")       ? "allowed-ips"
                                  : command_line.HasSwitch("whitelisted-ips") ? "whitelisted-ips"
                                                                              : nullptr;
  if (allow_list_switch) {
    // The presence of the switch is what allows remote connections. An allow-list that is empty
    // while this is true means that any peer may connect.
    options->allow_remote = true;
    options->allowed_ips_text = command_line.GetSwitchValueASCII(allow_list_switch);
    std::string bad_entry;
    if (!ParseAllowList(options->allowed_ips_text, &options->allow_list, &bad_entry)) {
      *error = ostrel::StringPrintf("Invalid IP address %s. Exiting...", bad_entry.c_str());
      return false;
    }
  }
  return true;
}

std::string NormalizeUrlBase(const std::string& url_base) {
  std::string normalized = url_base;
  // "wd/url" becomes "/wd/url" here and "/wd/url/" in the next step. An empty base becomes "/",
  // which already ends in a slash and so is not doubled. This step also ensures that back() has a
  // character to read.
  if (normalized.empty() || normalized.front() != '/') normalized.insert(0, "/");
  if (normalized.back() != '/') normalized.push_back('/');
  return normalized;
}

std::string GetOptionsHelpText() {
  std::string text;
  for (const OptionHelp& help : kOptionsHelp)
    ostrel::StringAppendF(&text, "  --%-30s%s\n", help.option, help.description);
  // Kept out of the table because its description takes the driver's name as an argument.
  ostrel::StringAppendF(
      &text, "  --%-30scomma-separated allowlist of remote IP addresses which are allowed to connect to %s\n",
      "allowed-ips", kVelmoraDriverName);
  return text;
}
