/*
 * Checks the form and distinctness of generated ids, and that window handles convert both ways
 * only with the exact prefix.
 */
#include "velmoradriver/ids.h"

#include <set>
#include <string>

#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace {

using ::testing::MatchesRegex;

TEST(GenerateIdTest, ThirtyTwoLowerCaseHexDigits) {
  std::set<std::string> ids;
  for (int i = 0; i < 50; ++i) {
    std::string id = GenerateId();
    EXPECT_THAT(id, MatchesRegex("[0-9a-f]{32}"));
    ids.insert(id);
  }
  // The set drops duplicates, so 50 entries mean 50 different ids.
  EXPECT_EQ(ids.size(), 50u);
}

TEST(WindowHandleTest, PrefixIsAddedAndRequired) {
  EXPECT_EQ(WebViewIdToWindowHandle("ABC"), "VQwindow-ABC");
  const struct {
    const char* handle;
    bool ok;
    const char* id;
  } cases[] = {
      {"VQwindow-ABC", true, "ABC"},
      {"VQwindow-", true, ""},
      {"vqwindow-ABC", false, "unchanged"},
      {"ABC", false, "unchanged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.handle);
    // Shows whether a refused handle left the output alone; "VQwindow-" is accepted and empties
    // it.
    std::string id = "unchanged";
    EXPECT_EQ(WindowHandleToWebViewId(c.handle, &id), c.ok);
    EXPECT_EQ(id, c.id);
  }
}

}  // namespace
