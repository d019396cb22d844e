/*
 * Pins the behaviour of Status: how its message is composed from code text, details and cause, how
 * codes map to text, and which stack trace a status carries. The trace rule runs through several
 * tests: an error without a cause captures its own, an error with a cause takes the cause's, and a
 * success has none. The last tests check that copies agree with their source, even when read from
 * several threads.
 */
#include "velmoradriver/status.h"

#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"

namespace {

// `name` is only printed when a comparison fails, to tell which row of the table broke.
struct MessageCase {
  const char* name;
  Status status;
  std::string message;
};

TEST(StatusTest, ComposesMessagesFromTextDetailsAndCause) {
  const MessageCase cases[] = {
      {"ok alone", Status(kOk), "ok"},
      {"ok with details", Status(kOk, "x"), "ok: x"},
      {"error with details", Status(kUnknownError, "x"), "unknown error: x"},
      {"cause with details", Status(kUnknownError, Status(kTimeout, "y")), "unknown error\nfrom timeout: y"},
      {"details and cause", Status(kSessionNotCreated, "a", Status(kOk)), "session not created: a\nfrom ok"},
      {"chain of causes", Status(kUnknownError, "outer", Status(kTimeout, Status(kNoSuchFrame, "inner"))),
       "unknown error: outer\nfrom timeout\nfrom no such frame: inner"},
      {"internal alert code", Status(kUnexpectedAlertOpenInternal), "<unknown>"},
      {"unlisted code", Status(static_cast<StatusCode>(999)), "<unknown>"},
      {"unlisted code with details", Status(static_cast<StatusCode>(999), "d"), "<unknown>: d"},
  };
  for (const MessageCase& c : cases) EXPECT_EQ(c.status.message(), c.message) << c.name;
}

TEST(StatusTest, OkAndErrorPredicates) {
  EXPECT_TRUE(Status(kOk).IsOk());
  EXPECT_FALSE(Status(kOk).IsError());
  Status error(kNoSuchElement);
  EXPECT_FALSE(error.IsOk());
  EXPECT_TRUE(error.IsError());
  EXPECT_EQ(error.code(), kNoSuchElement);
}

// Two codes may share one text, so the text can't be mapped back to a single code. The numeric
// values are pinned because they, unlike the text, tell such codes apart.
TEST(StatusTest, CodesSharingATextStayDistinct) {
  EXPECT_STREQ(StatusCodeToString(kElementNotVisible), StatusCodeToString(kElementNotInteractable));
  EXPECT_STREQ(StatusCodeToString(kInvalidSelectorLegacy), StatusCodeToString(kInvalidSelector));
  EXPECT_EQ(static_cast<int>(kElementNotVisible), 11);
  EXPECT_EQ(static_cast<int>(kElementNotInteractable), 60);
  EXPECT_EQ(static_cast<int>(kInvalidSelectorLegacy), 19);
  EXPECT_EQ(static_cast<int>(kInvalidSelector), 32);
  EXPECT_STREQ(StatusCodeToString(kBrowserNotReachable), "halvex not reachable");
  EXPECT_STREQ(StatusCodeToString(kUnsupportedOperation), "unsupported operation");
}

TEST(StatusTest, AddDetailsAppendsParenthesisedLinesAndKeepsCodeAndStack) {
  Status status(kNoSuchWindow);
  // Taken as a copy, so that the later comparison is with the trace as it was before AddDetails
  // ran.
  const std::string stack = status.stack_trace();
  status.AddDetails("d");
  status.AddDetails("e");
  EXPECT_EQ(status.message(), "no such window\n  (d)\n  (e)");
  EXPECT_EQ(status.code(), kNoSuchWindow);
  EXPECT_EQ(status.stack_trace(), stack);
}

TEST(StatusTest, ErrorWithoutCauseCapturesStackAndSuccessNever) {
  EXPECT_FALSE(Status(kUnknownError).stack_trace().empty());
  EXPECT_FALSE(Status(kUnknownError, "x").stack_trace().empty());
  EXPECT_TRUE(Status(kOk).stack_trace().empty());
  EXPECT_TRUE(Status(kOk, "x").stack_trace().empty());
  EXPECT_TRUE(Status(kOk, Status(kTimeout)).stack_trace().empty());
}

TEST(StatusTest, ErrorWithCauseCopiesTheCauseStack) {
  Status cause(kTimeout, "y");
  // Without this check, two empty traces would compare equal and the test would prove nothing.
  ASSERT_FALSE(cause.stack_trace().empty());
  EXPECT_EQ(Status(kUnknownError, cause).stack_trace(), cause.stack_trace());
  EXPECT_EQ(Status(kUnknownError, "z", cause).stack_trace(), cause.stack_trace());
  // A successful cause had no stack to pass on.
  EXPECT_TRUE(Status(kSessionNotCreated, "a", Status(kOk)).stack_trace().empty());
}

TEST(StatusTest, CopiesCarryAllFields) {
  Status original(kTimeout, "t");
  Status copy = original;
  // Starts as a success with no trace, so the assignment has to replace code, message and trace
  // alike.
  Status assigned(kOk);
  assigned = original;
  for (const Status& s : {copy, assigned}) {
    EXPECT_EQ(s.code(), original.code());
    EXPECT_EQ(s.message(), original.message());
    EXPECT_EQ(s.stack_trace(), original.stack_trace());
  }
}

// The trace is looked up on its first read; copies on other threads may make
// that read at the same time.
TEST(StatusTest, CopiesOnThreadsReadOneTraceText) {
  const Status original(kUnknownError, "u");
  // Sized before the threads start and not resized afterwards, so the references they hold stay
  // valid. Each thread writes only its own element.
  std::vector<std::string> texts(4);
  std::vector<std::thread> readers;
  // The capture copies `original` before its trace has been read here, which leaves the first read
  // to the threads.
  for (std::string& text : texts) readers.emplace_back([copy = original, &text] { text = copy.stack_trace(); });
  for (std::thread& reader : readers) reader.join();
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(original.stack_trace().rfind("#0 ", 0), 0u);
  for (const std::string& text : texts) EXPECT_EQ(text, original.stack_trace());
}

}  // namespace
