#include "velmoradriver/script_commands.h"

#include <memory>
#include <string>
#include <utility>

#include "gtest/gtest.h"
#include "ostrel/base/json/values.h"
#include "tests/fakes/stub_web_view.h"
#include "velmoradriver/net/timeout.h"
#include "velmoradriver/session.h"

namespace {

// A page that records the user script it runs and answers `script_status`.
class ScriptWebView : public StubWebView {
 public:
  ScriptWebView() : StubWebView("view") {}

  Status CallUserSyncScript(const std::string& frame, const std::string& script, const ostrel::ListValue& args,
                            const ostrel::TimeDelta& timeout, std::unique_ptr<ostrel::Value>* result) override {
    return Record(frame, script, args, timeout, result);
  }
  Status CallUserAsyncFunction(const std::string& frame, const std::string& function, const ostrel::ListValue& args,
                               const ostrel::TimeDelta& timeout, std::unique_ptr<ostrel::Value>* result) override {
    return Record(frame, function, args, timeout, result);
  }
  Status StartProfile() override {
    ran = ":startProfile";
    return Status(kOk);
  }

  Status script_status{kOk};
  std::string frame;
  // The last text to reach the page. For the async command this is the whole wrapped function, not
  // the client's script alone.
  std::string ran;
  size_t arg_count = 0;
  ostrel::TimeDelta budget;

 private:
  // Both script overrides end here, so the two commands can be checked through the same fields.
  // The value 42 is stored even when script_status is an error.
  Status Record(const std::string& in_frame, const std::string& script, const ostrel::ListValue& args,
                const ostrel::TimeDelta& timeout, std::unique_ptr<ostrel::Value>* result) {
    frame = in_frame;
    ran = script;
    arg_count = args.size();
    budget = timeout;
    *result = std::make_unique<ostrel::Value>(42);
    return script_status;
  }
};

class ScriptCommandsTest : public testing::Test {
 protected:
  ScriptCommandsTest() : session_("id", "host") {
    session_.script_timeout = ostrel::TimeDelta::FromSeconds(3);
    // With this entry on the stack the tests expect GetCurrentFrameId to give "child", the second
    // of the three strings.
    session_.frame_stack.emplace_back("", "child", "marker");
  }

  // The two commands have the same signature, so a pointer typed after one of them can hold
  // either. With with_args false the "args" key is absent altogether, which is not the same as an
  // empty list.
  Status Run(decltype(&ExecuteExecuteScript) command, const std::string& script, bool with_args = true) {
    ostrel::DictionaryValue params;
    params.SetString("script", script);
    if (with_args) {
      auto args = std::make_unique<ostrel::ListValue>();
      args->AppendInteger(1);
      params.Set("args", std::move(args));
    }
    Timeout timeout;
    return command(&session_, &view_, params, &value_, &timeout);
  }

  Session session_;
  ScriptWebView view_;
  std::unique_ptr<ostrel::Value> value_;
};

TEST_F(ScriptCommandsTest, ScriptsRunInTheCurrentFrameUnderTheScriptTimeout) {
  ASSERT_TRUE(Run(ExecuteExecuteScript, "return arguments[0];").IsOk());
  EXPECT_EQ(view_.ran, "return arguments[0];");
  EXPECT_EQ(view_.frame, "child");
  EXPECT_EQ(view_.arg_count, 1u);
  EXPECT_EQ(view_.budget, ostrel::TimeDelta::FromSeconds(3));
  // The 42 that Record stored, which shows that the command passes its caller's value pointer on
  // to the view.
  EXPECT_EQ(value_->GetIfInt(), 42);

  ASSERT_TRUE(Run(ExecuteExecuteAsyncScript, "arguments[1](1);").IsOk());
  EXPECT_EQ(view_.ran, "async function(){arguments[1](1);}");
  EXPECT_EQ(view_.frame, "child");
  EXPECT_EQ(view_.budget, ostrel::TimeDelta::FromSeconds(3));
}

// Without the added newline the async text would read "async function(){arguments[0](1); // one}",
// with the closing brace inside the comment. The sync command adds the newline too, though its
// wrapping happens beyond this call.
TEST_F(ScriptCommandsTest, ALineCommentCannotSwallowTheWrapping) {
  ASSERT_TRUE(Run(ExecuteExecuteScript, "return 1; // one").IsOk());
  EXPECT_EQ(view_.ran, "return 1; // one\n");
  ASSERT_TRUE(Run(ExecuteExecuteAsyncScript, "arguments[0](1); // one").IsOk());
  EXPECT_EQ(view_.ran, "async function(){arguments[0](1); // one\n}");
}

// ScriptStatus builds a new status for a timeout, so "waited" is dropped, while any other status
// is returned as it came, with its message.
TEST_F(ScriptCommandsTest, ATimedOutScriptIsAScriptTimeoutAndOtherFailuresPassThrough) {
  for (auto command : {&ExecuteExecuteScript, &ExecuteExecuteAsyncScript}) {
    view_.script_status = Status(kTimeout, "waited");
    EXPECT_EQ(Run(command, "x").code(), kScriptTimeout);
    view_.script_status = Status(kJavaScriptError, "thrown");
    Status status = Run(command, "x");
    EXPECT_EQ(status.code(), kJavaScriptError);
    EXPECT_NE(status.message().find("thrown"), std::string::npos);
  }
}

TEST_F(ScriptCommandsTest, ParametersAreCheckedAndOnlyTheSyncCommandKnowsTheProfileScripts) {
  // The command script is matched before "args" is looked up, so it succeeds without them; here
  // the recorded text comes from StartProfile, not from Record.
  ASSERT_TRUE(Run(ExecuteExecuteScript, ":startProfile", /*with_args=*/false).IsOk());
  EXPECT_EQ(view_.ran, ":startProfile");

  // Each of these reaches the check of "args": an ordinary script, a command script in the wrong
  // case, since the match is exact, and the async command, which never looks for command scripts.
  const struct {
    decltype(&ExecuteExecuteScript) command;
    const char* script;
  } kNeedArgs[] = {{&ExecuteExecuteScript, "return 1;"},
                   {&ExecuteExecuteScript, ":startprofile"},
                   {&ExecuteExecuteAsyncScript, ":startProfile"}};
  for (const auto& c : kNeedArgs) {
    SCOPED_TRACE(c.script);
    Status status = Run(c.command, c.script, /*with_args=*/false);
    EXPECT_EQ(status.code(), kInvalidArgument);
    EXPECT_NE(status.message().find("'args' must be a list"), std::string::npos);
  }

  // Run can only send a string, so the parameters are built by hand. "args" is a valid list here,
  // which leaves the script's type as the one thing to reject.
  for (auto command : {&ExecuteExecuteScript, &ExecuteExecuteAsyncScript}) {
    ostrel::DictionaryValue params;
    params.SetInteger("script", 1);
    params.Set("args", std::make_unique<ostrel::ListValue>());
    Timeout timeout;
    Status status = command(&session_, &view_, params, &value_, &timeout);
    EXPECT_EQ(status.code(), kInvalidArgument);
    EXPECT_NE(status.message().find("'script' must be a string"), std::string::npos);
  }
}

}  // namespace
