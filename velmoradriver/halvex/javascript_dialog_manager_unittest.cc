/*
 * Drives a JavaScriptDialogManager through a fake DevTools client: the tests deliver page events,
 * queue replies for the commands the manager sends, then check its queue and the commands
 * recorded. Opening events fill the queue; answers, closed events, main-frame navigations and new
 * connections empty it. The fake records commands from the start of each test, so the expected
 * counts cover everything sent since then or since the last ClearSentCommands.
 */
#include "velmoradriver/halvex/javascript_dialog_manager.h"

#include <string>

#include "gtest/gtest.h"
#include "ostrel/base/json/values.h"
#include "tests/fakes/fake_devtools_client.h"

namespace {

// Sets all three keys even when a value is empty, because an opening event that lacks one of them
// is rejected; MalformedOpeningEvents removes them one by one.
ostrel::DictionaryValue DialogOpening(const std::string& message, const std::string& type,
                                      const std::string& default_prompt) {
  ostrel::DictionaryValue params;
  params.SetString("message", message);
  params.SetString("type", type);
  params.SetString("defaultPrompt", default_prompt);
  return params;
}

class JavaScriptDialogManagerTest : public testing::Test {
 protected:
  // Returns the status the manager gave the event, so a test can tell a rejected opening from an
  // accepted one.
  Status Open(const std::string& message, const std::string& type = "alert", const std::string& prompt = "") {
    return client_.DeliverEvent("Page.javascriptDialogOpening", DialogOpening(message, type, prompt));
  }

  // Must be declared before manager_: members are built in this order and destroyed in reverse,
  // and the manager registers with the client in its constructor and must not outlive it.
  FakeDevToolsClient client_;
  JavaScriptDialogManager manager_{&client_};
};

TEST_F(JavaScriptDialogManagerTest, NoDialogOpenSendsNothing) {
  std::string text;
  EXPECT_FALSE(manager_.IsDialogOpen());
  EXPECT_EQ(kNoSuchAlert, manager_.GetDialogMessage(&text).code());
  EXPECT_EQ(kNoSuchAlert, manager_.GetTypeOfDialog(&text).code());
  EXPECT_EQ(kNoSuchAlert, manager_.HandleDialog(true, nullptr).code());
  // Refusing must happen before anything reaches the browser.
  EXPECT_TRUE(client_.sent_commands().empty());
}

TEST_F(JavaScriptDialogManagerTest, TwoDialogsAreHandledOneAtATime) {
  ASSERT_TRUE(Open("first", "alert").IsOk());
  ASSERT_TRUE(Open("second", "confirm").IsOk());

  std::string message, type;
  ASSERT_TRUE(manager_.GetDialogMessage(&message).IsOk());
  ASSERT_TRUE(manager_.GetTypeOfDialog(&type).IsOk());
  EXPECT_EQ("first", message);
  EXPECT_EQ("alert", type);

  // A successful answer takes the first dialog off the queue by itself, without a closed event, so
  // the second one is now the oldest.
  ASSERT_TRUE(manager_.HandleDialog(true, nullptr).IsOk());
  ASSERT_TRUE(manager_.GetDialogMessage(&message).IsOk());
  ASSERT_TRUE(manager_.GetTypeOfDialog(&type).IsOk());
  EXPECT_EQ("second", message);
  EXPECT_EQ("confirm", type);

  // The second dialog goes without being answered: a closed event alone is enough to remove it.
  ASSERT_TRUE(client_.DeliverEvent("Page.javascriptDialogClosed", ostrel::DictionaryValue()).IsOk());
  EXPECT_FALSE(manager_.IsDialogOpen());
}

TEST_F(JavaScriptDialogManagerTest, PromptTextIsTheDefaultPromptUnlessGiven) {
  // Two prompts with different defaults are open at once, which shows that there is one stored
  // default and not one for each dialog.
  ASSERT_TRUE(Open("name?", "prompt", "anonymous").IsOk());
  ASSERT_TRUE(Open("again?", "prompt", "later").IsOk());
  // Null text on the older dialog, "name?", sends "later" and not its own "anonymous", because
  // opening "again?" replaced the stored default.
  ASSERT_TRUE(manager_.HandleDialog(false, nullptr).IsOk());
  const std::string given = "Ada";
  ASSERT_TRUE(manager_.HandleDialog(true, &given).IsOk());

  const auto& sent = client_.sent_commands();
  ASSERT_EQ(2u, sent.size());
  std::string prompt_text;
  // Starts as the opposite of the expected value, so the check below cannot pass on the initial
  // value.
  bool accept = true;
  EXPECT_EQ("Page.handleJavaScriptDialog", sent[0].method);
  ASSERT_TRUE(sent[0].params->GetString("promptText", &prompt_text));
  ASSERT_TRUE(sent[0].params->GetBoolean("accept", &accept));
  // The most recent dialog's default prompt is what is kept.
  EXPECT_EQ("later", prompt_text);
  EXPECT_FALSE(accept);
  ASSERT_TRUE(sent[1].params->GetString("promptText", &prompt_text));
  EXPECT_EQ("Ada", prompt_text);
}

TEST_F(JavaScriptDialogManagerTest, HandlingRetriesOnceThenLeavesTheDialogQueued) {
  ASSERT_TRUE(Open("stuck").IsOk());
  // Only one failure is queued, so the first send fails, the second succeeds, and the caller sees
  // success after two commands.
  client_.AddResponse("Page.handleJavaScriptDialog", Status(kUnknownError, "busy"));
  ASSERT_TRUE(manager_.HandleDialog(true, nullptr).IsOk());
  EXPECT_EQ(2u, client_.sent_commands().size());

  ASSERT_TRUE(Open("stuck again").IsOk());
  // Drops the two commands of the first half, so the count below covers this call alone.
  client_.ClearSentCommands();
  client_.AddResponse("Page.handleJavaScriptDialog", Status(kUnknownError, "busy"));
  // With both tries failing, the last error goes to the caller and the dialog stays queued, so it
  // can be answered again later.
  client_.AddResponse("Page.handleJavaScriptDialog", Status(kUnknownError, "still busy"));
  EXPECT_EQ(kUnknownError, manager_.HandleDialog(true, nullptr).code());
  EXPECT_EQ(2u, client_.sent_commands().size());
  EXPECT_TRUE(manager_.IsDialogOpen());
}

TEST_F(JavaScriptDialogManagerTest, ClosedEventDuringHandlingLeavesNothingToRemove) {
  ASSERT_TRUE(Open("one").IsOk());
  FakeDevToolsResponse response;
  // The closed event arrives before the answer's reply does and empties the queue. HandleDialog
  // must look at the queue again after sending, as removing from an empty deque is undefined
  // behaviour.
  response.events_while_waiting.push_back({"Page.javascriptDialogClosed", ostrel::DictionaryValue()});
  client_.AddResponse("Page.handleJavaScriptDialog", std::move(response));
  EXPECT_TRUE(manager_.HandleDialog(true, nullptr).IsOk());
  EXPECT_FALSE(manager_.IsDialogOpen());
}

TEST_F(JavaScriptDialogManagerTest, ADialogGoesWithItsPage) {
  // The two events differ only in their parent: the child names "main" as its parent, while the
  // main frame has no parentId.
  ostrel::DictionaryValue child_frame;
  child_frame.SetString("frame.id", "child");
  child_frame.SetString("frame.parentId", "main");
  ostrel::DictionaryValue main_frame;
  main_frame.SetString("frame.id", "main");

  ASSERT_TRUE(Open("late").IsOk());
  ASSERT_TRUE(client_.DeliverEvent("Page.frameNavigated", child_frame).IsOk());
  EXPECT_TRUE(manager_.IsDialogOpen());
  ASSERT_TRUE(client_.DeliverEvent("Page.frameNavigated", main_frame).IsOk());
  EXPECT_FALSE(manager_.IsDialogOpen());

  // A dialog the browser no longer shows is forgotten, without a second try.
  ASSERT_TRUE(Open("gone").IsOk());
  client_.AddResponse("Page.handleJavaScriptDialog",
                      Status(kUnknownError, R"(unhandled inspector error: {"message":"No dialog is showing"})"));
  EXPECT_EQ(manager_.HandleDialog(true, nullptr).code(), kNoSuchAlert);
  EXPECT_FALSE(manager_.IsDialogOpen());
  // One command in the whole test: the dialog lost to navigation was never answered, and the "No
  // dialog is showing" reply was not retried as a "busy" one would be.
  EXPECT_EQ(client_.sent_commands().size(), 1u);
}

TEST_F(JavaScriptDialogManagerTest, LeavePromptsAreAcceptedAsTheyOpenWhileTheDriverNavigates) {
  manager_.SetAcceptsLeavePrompts(true);
  ASSERT_TRUE(Open("", "beforeunload").IsOk());
  EXPECT_FALSE(manager_.IsDialogOpen());
  // Other dialogs stay for the client to answer.
  ASSERT_TRUE(Open("hello", "alert").IsOk());
  EXPECT_TRUE(manager_.IsDialogOpen());
  ASSERT_EQ(client_.sent_commands().size(), 1u);
  bool accept = false;
  ASSERT_TRUE(client_.sent_commands()[0].params->GetBoolean("accept", &accept));
  EXPECT_TRUE(accept);

  // The new document's own prompts are the client's.
  ostrel::DictionaryValue main_frame;
  // This navigation both ends the automatic accepting and drops the "hello" dialog, so the dialog
  // found open below is the new prompt.
  main_frame.SetString("frame.id", "main");
  ASSERT_TRUE(client_.DeliverEvent("Page.frameNavigated", main_frame).IsOk());
  ASSERT_TRUE(Open("", "beforeunload").IsOk());
  EXPECT_TRUE(manager_.IsDialogOpen());
  // Still the single command from the first prompt, so the second one was queued and not answered.
  EXPECT_EQ(client_.sent_commands().size(), 1u);
}

TEST_F(JavaScriptDialogManagerTest, ConnectingForgetsDialogsAndEnablesPage) {
  ASSERT_TRUE(Open("old").IsOk());
  ASSERT_TRUE(client_.Connect().IsOk());
  EXPECT_FALSE(manager_.IsDialogOpen());
  // The old dialog is forgotten without an answer; enabling the Page domain is the only command
  // sent.
  EXPECT_EQ(std::vector<std::string>{"Page.enable"}, client_.SentMethods());
}

TEST_F(JavaScriptDialogManagerTest, MalformedOpeningEvents) {
  struct Case {
    const char* missing_key;
    const char* error;
    // The message is queued before the other two keys are read, so a bad type or default prompt
    // reports an error and yet leaves a dialog open.
    bool message_queued;
  };
  const Case kCases[] = {
      {"message", "dialog event missing or invalid 'message'", false},
      {"type", "dialog has invalid 'type'", true},
      {"defaultPrompt", "dialog event missing or invalid 'defaultPrompt'", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.missing_key);
    // Each case gets its own client and manager, since a message queued by one case would make the
    // next one look open.
    FakeDevToolsClient client;
    JavaScriptDialogManager manager(&client);
    ostrel::DictionaryValue params = DialogOpening("hello", "alert", "");
    params.RemoveKey(c.missing_key);
    Status status = client.DeliverEvent("Page.javascriptDialogOpening", params);
    EXPECT_EQ(kUnknownError, status.code());
    EXPECT_NE(std::string::npos, status.message().find(c.error)) << status.message();
    EXPECT_EQ(c.message_queued, manager.IsDialogOpen());
  }
}

}  // namespace
