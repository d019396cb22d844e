#ifndef VELMORADRIVER_HALVEX_BROWSER_INFO_H_
#define VELMORADRIVER_HALVEX_BROWSER_INFO_H_

#include <string>

#include "velmoradriver/halvex/devtools_endpoint.h"
#include "velmoradriver/status.h"

// What the browser reports on json/version.
struct BrowserInfo {
  BrowserInfo();

  std::string android_package;
  // "halvex", "headless halvex", "webview" or "content shell".
  std::string browser_name;
  // Four dot-separated numbers, such as 94.0.1.2.
  std::string browser_version;
  // The browser-wide WebSocket URL.
  std::string websocket_url;
  // Where the information came from.
  DevToolsEndpoint endpoint;
  int major_version = 0;
  // Stays at its initial value when the version gives none.
  int build_number = kUnknownBuildNumber;
  // Stays at its initial value when the browser reports a source-control hash.
  int engine_revision = kUnknownEngineRevision;
  bool is_android = false;
  bool is_headless = false;

  static constexpr int kUnknownBuildNumber = 9999;
  static constexpr int kUnknownEngineRevision = 999999;
};

// Fills `browser_info` from a json/version body.
Status ParseBrowserInfo(const std::string& data, BrowserInfo* browser_info);

// Reads the product, version and headless flag from the "Browser" value, or
// from the "User-Agent" value when "Browser" names another product.
Status ParseBrowserString(bool has_android_package, const std::string& browser_string, const std::string& user_agent,
                          BrowserInfo* browser_info);

// Reads the revision between "@" and ")" of a "WebKit-Version" value; leaves
// `revision` unchanged for a source-control hash or an empty revision.
Status ParseEngineRevision(const std::string& engine_version, int* revision);

// A four-part version: the first part is the major version, the third the
// build number.
Status ParseBrowserVersionString(const std::string& version, int* major_version, int* build_number);

#endif  // VELMORADRIVER_HALVEX_BROWSER_INFO_H_
