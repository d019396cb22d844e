/*
 * Turns the json/version reply of a browser into a BrowserInfo. ParseBrowserInfo reads the JSON
 * members, hands the "Browser" and "User-Agent" texts to ParseBrowserString, which decides between
 * the product, its headless form, a web view and a content shell, and hands the "WebKit-Version"
 * text to ParseEngineRevision. Product and web view versions both go through
 * ParseBrowserVersionString. Results are stored as they are read, so after an error the
 * BrowserInfo may be partly filled.
 */
#include "velmoradriver/halvex/browser_info.h"

#include <memory>
#include <vector>

#include "ostrel/base/json/json_reader.h"
#include "ostrel/base/json/values.h"
#include "ostrel/base/strings/string_number_conversions.h"
#include "ostrel/base/strings/string_printf.h"
#include "ostrel/base/strings/string_split.h"
#include "ostrel/base/strings/string_util.h"

namespace {

// These are arrays, not pointers, because the code cuts prefixes off with sizeof(...) - 1: 8 - 1 =
// 7 characters for "Halvex/", the terminating null left out.
constexpr char kProductPrefix[] = "Halvex/";
constexpr char kHeadlessProductPrefix[] = "HeadlessHalvex/";
constexpr char kBrowserName[] = "halvex";
constexpr char kAndroidWebViewPrefix[] = "Version/";

bool StartsWithProduct(const std::string& text) {
  return ostrel::StartsWith(text, kProductPrefix) || ostrel::StartsWith(text, kHeadlessProductPrefix);
}

// The version after the first user-agent token naming our product; empty when
// no token does.
std::string VersionFromUserAgent(const std::string& user_agent) {
  for (const std::string& token :
       ostrel::SplitString(user_agent, " ", ostrel::TRIM_WHITESPACE, ostrel::SPLIT_WANT_ALL)) {
    if (ostrel::StartsWith(token, kProductPrefix)) return token.substr(sizeof(kProductPrefix) - 1);
  }
  return std::string();
}

// Six digits such as "123456" are too short for a hash and are left to be read as a number.
bool IsSourceControlHash(const std::string& revision) {
  return revision.size() >= 7 && revision.size() <= 40 &&
         revision.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

}  // namespace

BrowserInfo::BrowserInfo() = default;

Status ParseBrowserInfo(const std::string& data, BrowserInfo* browser_info) {
  std::unique_ptr<ostrel::Value> value = ostrel::JsonReader::Read(data);
  if (!value) return Status(kUnknownError, "version info not in JSON");
  const ostrel::DictionaryValue* dict = nullptr;
  if (!value->GetAsDictionary(&dict)) return Status(kUnknownError, "version info not a dictionary");

  bool has_android_package = dict->HasKey("Android-Package");
  if (has_android_package && !dict->GetString("Android-Package", &browser_info->android_package))
    return Status(kUnknownError, "'Android-Package' is not a string");

  std::string browser_string;
  if (!dict->GetString("Browser", &browser_string)) return Status(kUnknownError, "version doesn't include 'Browser'");
  std::string user_agent;
  // The result is ignored because the user agent matters only when "Browser" does not start with
  // the product.
  dict->GetString("User-Agent", &user_agent);

  Status status = ParseBrowserString(has_android_package, browser_string, user_agent, browser_info);
  if (status.IsError()) return status;

  dict->GetString("webSocketDebuggerUrl", &browser_info->websocket_url);

  std::string engine_version;
  if (!dict->GetString("WebKit-Version", &engine_version))
    return Status(kUnknownError, "version doesn't include 'WebKit-Version'");
  return ParseEngineRevision(engine_version, &browser_info->engine_revision);
}

Status ParseBrowserString(bool has_android_package, const std::string& browser_string, const std::string& user_agent,
                          BrowserInfo* browser_info) {
  // Set before the early returns, so an Android content shell is marked as well.
  if (has_android_package) browser_info->is_android = true;

  if (browser_string.empty()) {
    browser_info->browser_name = "content shell";
    return Status(kOk);
  }

  std::string version = StartsWithProduct(browser_string) ? browser_string.substr(sizeof(kProductPrefix) - 1)
                                                          : VersionFromUserAgent(user_agent);
  int build_number = 0;
  if (!version.empty()) {
    bool headless = ostrel::StartsWith(browser_string, kHeadlessProductPrefix);
    if (headless) version = browser_string.substr(sizeof(kHeadlessProductPrefix) - 1);
    Status status = ParseBrowserVersionString(version, &browser_info->major_version, &build_number);
    if (status.IsError()) return status;
    if (build_number != 0) {
      browser_info->browser_name = headless ? ostrel::StringPrintf("headless %s", kBrowserName) : kBrowserName;
      browser_info->is_headless = headless;
      browser_info->browser_version = version;
      browser_info->build_number = build_number;
      return Status(kOk);
    }
  }

  if (ostrel::StartsWith(browser_string, kAndroidWebViewPrefix) || (has_android_package && build_number == 0)) {
    size_t product = browser_string.find(kProductPrefix);
    // Without the product there is no version to read; that is accepted, with the name and version
    // left as they were.
    if (product == std::string::npos) return Status(kOk);
    browser_info->browser_name = "webview";
    browser_info->browser_version = browser_string.substr(product + sizeof(kProductPrefix) - 1);
    browser_info->is_android = true;
    int unused_build_number = 0;
    return ParseBrowserVersionString(browser_info->browser_version, &browser_info->major_version, &unused_build_number);
  }

  return Status(kUnknownError, ostrel::StringPrintf("unrecognized %s version: %s", "Velmora", browser_string.c_str()));
}

Status ParseEngineRevision(const std::string& engine_version, int* revision) {
  size_t at = engine_version.find('@');
  size_t paren = engine_version.find(')');
  // A ")" before the "@" encloses nothing.
  if (at == std::string::npos || paren == std::string::npos || paren < at)
    return Status(kUnknownError, "unrecognized Tessit version string: " + engine_version);

  // In "537.36 (@123456)" the marks are at 8 and 15, so this takes 15 - 8 - 1 = 6 characters from
  // 9.
  std::string revision_text = engine_version.substr(at + 1, paren - at - 1);
  if (IsSourceControlHash(revision_text)) return Status(kOk);
  // The conversion writes a best effort even when it fails, so read into a
  // local first.
  int number = 0;
  if (ostrel::StringToInt(revision_text, &number)) {
    *revision = number;
    return Status(kOk);
  }
  // An empty text fails the conversion, so it is let through here; "12ab" goes on to the error.
  if (revision_text.empty()) return Status(kOk);
  return Status(kUnknownError, "unrecognized Tessit revision: " + revision_text);
}

Status ParseBrowserVersionString(const std::string& version, int* major_version, int* build_number) {
  std::vector<std::string> parts = ostrel::SplitString(version, ".", ostrel::TRIM_WHITESPACE, ostrel::SPLIT_WANT_ALL);
  // Both numbers go into locals first, so a version that is refused leaves the caller's values
  // unchanged. The second and fourth parts are not checked as numbers.
  int major = 0;
  int build = 0;
  if (parts.size() != 4 || !ostrel::StringToInt(parts[0], &major) || !ostrel::StringToInt(parts[2], &build))
    return Status(kUnknownError, "unrecognized browser version: " + version);
  *major_version = major;
  *build_number = build;
  return Status(kOk);
}
