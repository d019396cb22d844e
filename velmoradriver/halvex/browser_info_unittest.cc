/*
 * Feeds hand-written json/version bodies to ParseBrowserInfo and "WebKit-Version" texts to
 * ParseEngineRevision, mostly from tables of cases. Each case starts from fresh values, so an
 * expected 9999 or 999999 shows that the parser left the number alone. Errors are compared as
 * whole messages, including the "unknown error: " that Status puts in front for kUnknownError.
 */
#include "velmoradriver/halvex/browser_info.h"

#include <string>

#include "gtest/gtest.h"

namespace {

// Both arguments are pasted into the JSON as they are, so a non-empty `extra` has to start with a
// comma and bring its own quotes. The fixed "WebKit-Version" makes 123456 the expected engine
// revision of a body that parses.
std::string VersionBody(const std::string& browser, const std::string& extra = std::string()) {
  return "{\"Browser\": \"" + browser + "\", \"WebKit-Version\": \"537.36 (@123456)\"" + extra + "}";
}

TEST(ParseBrowserInfoTest, ReadsTheBrowserString) {
  struct Case {
    const char* name;
    std::string body;
    const char* browser_name;
    const char* version;
    int major;
    int build;
    bool headless;
    bool android;
  };
  const Case cases[] = {
      {"plain", VersionBody("Halvex/94.0.1.2"), "halvex", "94.0.1.2", 94, 1, false, false},
      {"headless", VersionBody("HeadlessHalvex/94.0.1.2"), "headless halvex", "94.0.1.2", 94, 1, true, false},
      {"other product, user-agent token",
       VersionBody("Other/120.0.0.0", ", \"User-Agent\": \"Mozilla/5.0 (X11) Halvex/94.0.1.2 Safari/537.36\""),
       "halvex", "94.0.1.2", 94, 1, false, false},
      {"android web view", VersionBody("Version/4.0 Halvex/30.0.0.0", ", \"Android-Package\": \"com.example\""),
       "webview", "30.0.0.0", 30, 9999, false, true},
      {"content shell", VersionBody(""), "content shell", "", 0, 9999, false, false},
  };
  for (const Case& c : cases) {
    BrowserInfo info;
    Status status = ParseBrowserInfo(c.body, &info);
    ASSERT_TRUE(status.IsOk()) << c.name << ": " << status.message();
    EXPECT_EQ(info.browser_name, c.browser_name) << c.name;
    EXPECT_EQ(info.browser_version, c.version) << c.name;
    EXPECT_EQ(info.major_version, c.major) << c.name;
    EXPECT_EQ(info.build_number, c.build) << c.name;
    EXPECT_EQ(info.is_headless, c.headless) << c.name;
    EXPECT_EQ(info.is_android, c.android) << c.name;
    EXPECT_EQ(info.engine_revision, 123456) << c.name;
  }
}

TEST(ParseBrowserInfoTest, KeepsTheOtherFields) {
  BrowserInfo info;
  ASSERT_TRUE(ParseBrowserInfo(VersionBody("Halvex/94.0.1.2",
                                           ", \"Android-Package\": \"com.example\", "
                                           "\"webSocketDebuggerUrl\": \"ws://h:1/devtools/browser/x\""),
                               &info)
                  .IsOk());
  EXPECT_EQ(info.android_package, "com.example");
  EXPECT_EQ(info.websocket_url, "ws://h:1/devtools/browser/x");
  // Build 1 keeps this body out of the web view branch, so the flag comes from the package key
  // alone.
  EXPECT_TRUE(info.is_android);
}

TEST(ParseBrowserInfoTest, RefusesBadBodies) {
  struct Case {
    std::string body;
    const char* message;
  };
  // The body with a numeric package also lacks "WebKit-Version", which shows that the package is
  // checked first. The last body has no user agent to fall back on.
  const Case cases[] = {
      {"{", "unknown error: version info not in JSON"},
      {"[]", "unknown error: version info not a dictionary"},
      {"{\"Android-Package\": 1, \"Browser\": \"Halvex/1.0.1.0\"}", "unknown error: 'Android-Package' is not a string"},
      {"{\"WebKit-Version\": \"(@1)\"}", "unknown error: version doesn't include 'Browser'"},
      {"{\"Browser\": \"Halvex/94.0.1.2\"}", "unknown error: version doesn't include 'WebKit-Version'"},
      {VersionBody("Halvex/94.0.1"), "unknown error: unrecognized browser version: 94.0.1"},
      {VersionBody("Halvex/94.0.x.2"), "unknown error: unrecognized browser version: 94.0.x.2"},
      {VersionBody("Other/1.2.3.4"), "unknown error: unrecognized Velmora version: Other/1.2.3.4"},
  };
  for (const Case& c : cases) {
    BrowserInfo info;
    EXPECT_EQ(ParseBrowserInfo(c.body, &info).message(), c.message) << c.body;
  }
}

TEST(ParseEngineRevisionTest, ReadsNumbersAndLeavesHashesAndEmptyRevisions) {
  struct Case {
    const char* value;
    int revision;
    const char* error;
  };
  // The hash has 40 digits, the longest accepted, with letters in both cases. "12ab" is
  // hexadecimal but shorter than 7, so it is tried as a number and refused. In the last value both
  // marks are present but in the wrong order.
  const Case cases[] = {
      {"537.36 (@123456)", 123456, ""},
      {"537.36 (@0123456789abcdef0123456789ABCDEF01234567)", 999999, ""},
      {"537.36 (@)", 999999, ""},
      {"537.36 (@12ab)", 999999, "unknown error: unrecognized Tessit revision: 12ab"},
      {"537.36", 999999, "unknown error: unrecognized Tessit version string: 537.36"},
      {"537.36 (@", 999999, "unknown error: unrecognized Tessit version string: 537.36 (@"},
      {") 537.36 @1", 999999, "unknown error: unrecognized Tessit version string: ) 537.36 @1"},
  };
  for (const Case& c : cases) {
    int revision = BrowserInfo::kUnknownEngineRevision;
    Status status = ParseEngineRevision(c.value, &revision);
    // A success counts as an empty message, so one column holds both outcomes.
    EXPECT_EQ(status.IsOk() ? "" : status.message(), c.error) << c.value;
    EXPECT_EQ(revision, c.revision) << c.value;
  }
}

}  // namespace
