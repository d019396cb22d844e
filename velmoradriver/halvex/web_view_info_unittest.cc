/*
 * Checks the parsing of type names and target lists: exact matching of names, dropping of unknown
 * types, and a failed parse that leaves the caller's list untouched.
 */
#include "velmoradriver/halvex/web_view_info.h"

#include <string>

#include "gtest/gtest.h"

namespace {

TEST(ParseWebViewTypeTest, AcceptsOnlyTheKnownNames) {
  WebViewType type;
  ASSERT_TRUE(ParseWebViewType("service_worker", &type).IsOk());
  EXPECT_EQ(type, WebViewType::kServiceWorker);
  ASSERT_TRUE(ParseWebViewType("browser", &type).IsOk());
  EXPECT_EQ(type, WebViewType::kBrowser);
  // Differs from a known name only in its capital letter, which is enough to be refused.
  EXPECT_EQ(ParseWebViewType("Page", &type).message(), "unknown error: DevTools returned unknown type:Page");
}

TEST(ParseWebViewInfoListTest, ReadsTargetsAndLeavesOutUnknownTypes) {
  WebViewInfoList list;
  // Three targets go in and the middle one has an unknown type, so two remain and "3" moves up to
  // index 1.
  ASSERT_TRUE(ParseWebViewInfoList(
                  "[{\"id\": \"1\", \"type\": \"page\", \"url\": \"http://a/\", \"webSocketDebuggerUrl\": \"ws://x\"},"
                  " {\"id\": \"2\", \"type\": \"browser_ui\", \"url\": \"halvex://tab-strip/\"},"
                  " {\"id\": \"3\", \"type\": \"background_page\", \"url\": \"http://b/\"}]",
                  &list)
                  .IsOk());
  ASSERT_EQ(list.GetSize(), 2u);
  EXPECT_EQ(list.Get(0).debugger_url, "ws://x");
  EXPECT_FALSE(list.Get(0).IsInactiveBackgroundPage());
  EXPECT_EQ(list.GetForId("3")->type, WebViewType::kBackgroundPage);
  // Inactive because it is a background page whose item had no debugger address; the page above
  // fails the first condition.
  EXPECT_TRUE(list.GetForId("3")->IsInactiveBackgroundPage());
  EXPECT_EQ(list.GetForId("2"), nullptr);
}

TEST(ParseWebViewInfoListTest, AFaultyItemFailsTheListAndKeepsTheOldOne) {
  struct Case {
    const char* body;
    const char* message;
  };
  const Case cases[] = {
      {"[", "unknown error: DevTools returned invalid JSON"},
      {"{}", "unknown error: DevTools did not return list"},
      {"[1]", "unknown error: DevTools contains non-dictionary item"},
      {"[{\"type\": \"page\", \"url\": \"u\"}]", "unknown error: DevTools did not include id"},
      {"[{\"id\": \"1\", \"url\": \"u\"}]", "unknown error: DevTools did not include type"},
      {"[{\"id\": \"1\", \"type\": \"page\"}]", "unknown error: DevTools did not include url"},
  };
  for (const Case& c : cases) {
    WebViewInfoList list;
    // Each case starts from a list holding one known entry, so that an emptied or partly replaced
    // list would show up below.
    ASSERT_TRUE(ParseWebViewInfoList("[{\"id\": \"old\", \"type\": \"page\", \"url\": \"u\"}]", &list).IsOk());
    EXPECT_EQ(ParseWebViewInfoList(c.body, &list).message(), c.message) << c.body;
    // Stops the test on a wrong size, since Get(0) on an empty list would read out of bounds.
    ASSERT_EQ(list.GetSize(), 1u) << c.body;
    EXPECT_EQ(list.Get(0).id, "old");
  }
}

}  // namespace
