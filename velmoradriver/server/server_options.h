#ifndef VELMORADRIVER_SERVER_SERVER_OPTIONS_H_
#define VELMORADRIVER_SERVER_SERVER_OPTIONS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "ostrel/base/system/command_line.h"
#include "ostrel/net/base/ip_address.h"

// The options the entry reads itself; the others are read where they are
// used.
struct ServerOptions {
  uint16_t port = 9515;
  // Not range-checked: it is only handed to the adb client.
  int adb_port = 5037;
  // Begins and ends with "/".
  std::string url_base = "/";
  // True whenever "allowed-ips" (or "whitelisted-ips") is given, even empty.
  bool allow_remote = false;
  // Empty: no peer check.
  std::vector<ostrel::net::IPAddress> allow_list;
  // The option's value as given, for the start-up line.
  std::string allowed_ips_text;
};

// Reads the options in the order port, adb-port, url-base, allowed-ips. On
// the first invalid one, false with the message to print in `error`.
bool ParseServerOptions(const ostrel::CommandLine& command_line, ServerOptions* options, std::string* error);

// The value with "/" put in front and behind where missing.
std::string NormalizeUrlBase(const std::string& url_base);

// The option list printed by "help".
std::string GetOptionsHelpText();

#endif  // VELMORADRIVER_SERVER_SERVER_OPTIONS_H_
