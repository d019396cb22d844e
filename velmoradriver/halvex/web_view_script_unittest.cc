/*
 * Checks how script calls are written, sent and read back, without a browser. A fake DevTools
 * client hands out queued responses and records the commands it is sent, while the async wait gets
 * its poll and its sleep from the test. The tests cover the building of the call expression, its
 * evaluation by value or by object reference, the unpacking of the status and value answer, the
 * lookup of a node id and the polling for a late result. Tables pair an answer with its exact
 * outcome, so a changed error message shows up here. A response must be queued before the call
 * that consumes it.
 */
#include "velmoradriver/halvex/web_view_script.h"

#include <memory>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/json/json_reader.h"
#include "ostrel/base/json/values.h"
#include "ostrel/base/threading/platform_thread.h"
#include "tests/fakes/fake_devtools_client.h"
#include "velmoradriver/halvex/test_json.h"
#include "velmoradriver/net/timeout.h"

namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;

// The fake client answers at once, so the evaluate tests need no time limit.
constexpr ostrel::TimeDelta kNoLimit = ostrel::TimeDelta::Max();

// Wraps a bare error so that a case table can hold it in the same field as the answers made with
// Result.
FakeDevToolsResponse Failure(const Status& status) {
  FakeDevToolsResponse response;
  response.status = status;
  return response;
}

// Success with a null value and success with no value are different outcomes. The async wait
// depends on this, because there an answer of status 0 without a value means that the script
// hasn't finished.
TEST(ParseCallFunctionResultTest, TurnsTheScriptsAnswerIntoAStatusAndValue) {
  struct Case {
    const char* answer;
    // The JSON of the value, the message of the error, or <absent> for a success that carries no
    // value.
    const char* outcome;
  } cases[] = {
      {R"([0])", "unknown error: call function result must be a dictionary"},
      {R"({"value": 1})", "unknown error: call function result missing int 'status'"},
      {R"({"status": "0"})", "unknown error: call function result missing int 'status'"},
      {R"({"status": 0, "value": {"a": [1, "b"]}})", R"({"a":[1,"b"]})"},
      {R"({"status": 0, "value": null})", "null"},
      {R"({"status": 0})", "<absent>"},
      {R"({"status": 10, "value": "element is not attached to the page document"})",
       "stale element reference: element is not attached to the page document"},
      {R"({"status": 7, "value": {"not": "text"}})", "no such element: "},
      // Codes that are not the driver's mean nothing to it: a script error.
      {R"({"status": 999, "value": "boom"})", "javascript error: boom"},
      {R"({"status": -1, "value": "boom"})", "javascript error: boom"},
      {R"({"status": 106, "value": "boom"})", "javascript error: boom"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<ostrel::Value> answer = ostrel::JsonReader::Read(c.answer);
    // A typing mistake in a case's JSON stops the test here, before the null answer is
    // dereferenced.
    ASSERT_TRUE(answer) << c.answer;
    std::unique_ptr<ostrel::Value> value;
    EXPECT_EQ(Outcome(ParseCallFunctionResult(*answer, &value), value), c.outcome) << c.answer;
  }
}

class EvaluateTest : public testing::Test {
 protected:
  // Queues one response and evaluates at once, so a test may call it several times in a row. The
  // expression x is never run; only the response decides the outcome.
  std::string EvaluateValue(const std::string& response_json, int context_id = 0) {
    client_.AddResponse("Runtime.evaluate", Result(response_json));
    std::unique_ptr<ostrel::Value> value;
    Status status = EvaluateScriptAndGetValue(&client_, context_id, "x", kNoLimit, false, &value);
    return Outcome(status, value);
  }

  // The index counts commands from 0 in the order they were sent, so the command must have been
  // sent already.
  const ostrel::DictionaryValue& SentParams(size_t index) { return *client_.sent_commands()[index].params; }

  FakeDevToolsClient client_;
};

// A response of type undefined needs no value and reads as null, but a number without a value is
// an error. The presence of exceptionDetails, even an empty one, means that the script threw; the
// text then comes from the result's description, or is "unknown" without one.
TEST_F(EvaluateTest, ReadsTheValueOrSaysWhatIsWrongWithTheResponse) {
  struct Case {
    const char* response;
    const char* outcome;
  } cases[] = {
      {R"({"result": {"type": "number", "value": 3}})", "3"},
      {R"({"result": {"type": "undefined"}})", "null"},
      {R"({"result": {"type": "object", "value": null}})", "null"},
      {R"({"result": {"value": 3}})", "unknown error: Runtime.evaluate missing string 'type'"},
      {R"({"result": {"type": "number"}})", "unknown error: Runtime.evaluate missing 'value'"},
      {R"({})", "unknown error: evaluate missing dictionary 'result'"},
      {R"({"result": 3})", "unknown error: evaluate missing dictionary 'result'"},
      {R"({"result": {"type": "object", "description": "SyntaxError: bad"}, "exceptionDetails": {}})",
       "unknown error: Runtime.evaluate threw exception: SyntaxError: bad"},
      {R"({"result": {"type": "object"}, "exceptionDetails": {}})",
       "unknown error: Runtime.evaluate threw exception: unknown"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EvaluateValue(c.response), c.outcome) << c.response;
  }
}

// Context 0 stands for the default one and must leave contextId out altogether, while 12 is sent
// as it is.
TEST_F(EvaluateTest, NamesTheContextOnlyWhenItIsNotTheDefaultOne) {
  EvaluateValue(R"({"result": {"type": "number", "value": 1}})", 0);
  EvaluateValue(R"({"result": {"type": "number", "value": 1}})", 12);
  // Comparing the whole text also catches a parameter that was added by mistake.
  EXPECT_EQ(ToJson(&SentParams(0)), R"({"awaitPromise":false,"expression":"x","returnByValue":true})");
  EXPECT_EQ(ToJson(&SentParams(1)), R"({"awaitPromise":false,"contextId":12,"expression":"x","returnByValue":true})");
}

// The code must come through without being wrapped in another, because WaitForAsyncResult tells
// failures apart by their codes.
TEST_F(EvaluateTest, AFailedCommandIsReturnedUnchanged) {
  client_.AddResponse("Runtime.evaluate", Status(kTargetFrameDetached));
  std::unique_ptr<ostrel::Value> value;
  EXPECT_EQ(EvaluateScriptAndGetValue(&client_, 0, "x", kNoLimit, false, &value).code(), kTargetFrameDetached);
}

// An object result without an objectId, such as null, is a success that found nothing; an objectId
// that isn't a string is an error.
TEST_F(EvaluateTest, GetObjectAsksForAReferenceAndReadsItsId) {
  struct Case {
    const char* response;
    const char* outcome;
  } cases[] = {
      {R"({"result": {"type": "object", "objectId": "obj-1"}})", "obj-1"},
      {R"({"result": {"type": "object", "subtype": "null", "value": null}})", "<no object>"},
      {R"({"result": {"type": "object", "objectId": 5}})", "unknown error: evaluate has invalid 'objectId'"},
  };
  for (const Case& c : cases) {
    client_.AddResponse("Runtime.evaluate", Result(c.response));
    // Set anew for each case, so that the object found in the first case can't make the second one
    // pass.
    bool got_object = false;
    std::string object_id;
    Status status = EvaluateScriptAndGetObject(&client_, 0, "x", kNoLimit, true, &got_object, &object_id);
    // Folds three results into one text: the error message, the object id, or a marker for a
    // success without an object.
    EXPECT_EQ(status.IsError() ? status.message() : (got_object ? object_id : "<no object>"), c.outcome);
  }
  // Starts as true, the opposite of what is expected, so the check can't pass on an untouched
  // variable.
  bool by_value = true;
  ASSERT_TRUE(SentParams(0).GetBoolean("returnByValue", &by_value));
  EXPECT_FALSE(by_value);
}

TEST(BuildCallFunctionExpressionTest, AppliesTheScriptToTheFunctionArgumentsAndDialect) {
  ostrel::ListValue args;
  args.AppendInteger(1);
  // The quotation mark shows that arguments are written as JSON: a"b becomes "a\"b" in the
  // expression.
  args.AppendString("a\"b");
  std::string expression;
  ASSERT_TRUE(BuildCallFunctionExpression("function(x) {}", args, true, false, &expression).IsOk());
  // The function is inserted as source text, not as a quoted string, so the page receives a real
  // function.
  EXPECT_THAT(expression, EndsWith(").apply(null, [function(x) {}, [1,\"a\\\"b\"], true])"));
  // Searching backwards from position 0 can only match at the very start, so this is a test for a
  // prefix.
  EXPECT_EQ(expression.rfind("(function(func, args, w3c, unwrappedReturn)", 0), 0u) << expression;

  // The fourth item is written only when the unwrapped return is wanted. Otherwise the parameter
  // is left undefined in the page, which counts as false.
  ASSERT_TRUE(BuildCallFunctionExpression("f", args, false, true, &expression).IsOk());
  EXPECT_THAT(expression, EndsWith(", [f, [1,\"a\\\"b\"], false, true])"));

  // A script may hold any character, a NUL too; none ends its text early.
  const std::string with_nul("function() { return '\0 after'; }", 32);
  // The string was built with its length of 32, because a constructor given only the pointer would
  // stop at the NUL and the test would lose the part after it.
  ASSERT_TRUE(BuildCallFunctionExpression(with_nul, args, true, false, &expression).IsOk());
  EXPECT_THAT(expression, EndsWith(").apply(null, [" + with_nul + ", [1,\"a\\\"b\"], true])"));
}

TEST(BuildCallFunctionExpressionTest, RefusesArgumentsThatCannotBeWritten) {
  ostrel::ListValue args;
  ostrel::ListValue* innermost = &args;
  for (int depth = 0; depth < 250; ++depth) {
    // Append returns the stored item, so each round steps one list deeper. After 250 rounds the
    // lists are 251 deep with args itself, more than the JSON writer accepts.
    innermost = &innermost->Append(std::make_unique<ostrel::ListValue>())->GetList();
  }
  std::string expression;
  EXPECT_EQ(BuildCallFunctionExpression("f", args, true, false, &expression).message(),
            "unknown error: unable to serialize the function arguments");
}

class GetNodeIdTest : public testing::Test {
 protected:
  Status GetNodeId() {
    ostrel::ListValue args;
    args.AppendString("arg");
    // Context 4 and the argument "arg" are arbitrary, but the first test looks for both in the
    // command that was sent.
    return GetNodeIdFromFunction(&client_, 4, "f", args, true, &found_, &node_id_);
  }

  FakeDevToolsClient client_;
  bool found_ = false;
  int node_id_ = 0;
};

TEST_F(GetNodeIdTest, RequestsTheNodeOfTheReturnedObjectAndReleasesIt) {
  client_.AddResponse("Runtime.evaluate", Result(R"({"result": {"type": "object", "objectId": "obj-1"}})"));
  client_.AddResponse("DOM.requestNode", Result(R"({"nodeId": 9})"));
  ASSERT_TRUE(GetNodeId().IsOk());
  EXPECT_TRUE(found_);
  EXPECT_EQ(node_id_, 9);
  // The order matters: the object id is needed to request the node, so the object may be released
  // only after that request.
  EXPECT_THAT(client_.SentMethods(), ElementsAre("Runtime.evaluate", "DOM.requestNode", "Runtime.releaseObject"));

  const ostrel::DictionaryValue& evaluate = *client_.sent_commands()[0].params;
  std::string expression;
  ASSERT_TRUE(evaluate.GetString("expression", &expression));
  // The function's outcome stays in the page, unwrapped.
  EXPECT_THAT(expression, EndsWith(", [f, [\"arg\"], true, true])"));
  EXPECT_EQ(ToJson(evaluate.FindKey("contextId")), "4");
  // The call expression may give a promise, so the evaluation has to wait for the object it
  // settles to.
  EXPECT_EQ(ToJson(evaluate.FindKey("awaitPromise")), "true");
  // Both later commands must name the object that the evaluation returned, and nothing else.
  for (size_t command : {1, 2}) {
    EXPECT_EQ(ToJson(client_.sent_commands()[command].params.get()), R"({"objectId":"obj-1"})");
  }
}

TEST_F(GetNodeIdTest, NoObjectMeansNothingFound) {
  client_.AddResponse("Runtime.evaluate", Result(R"({"result": {"type": "object", "value": null}})"));
  ASSERT_TRUE(GetNodeId().IsOk());
  EXPECT_FALSE(found_);
  // Without an object there is no node to request and nothing to release, so the first command is
  // also the last.
  EXPECT_THAT(client_.SentMethods(), ElementsAre("Runtime.evaluate"));
}

// An object that isn't released stays alive in the page, so the release must follow on the error
// paths as well.
TEST_F(GetNodeIdTest, ReleasesTheObjectEvenWhenTheRequestFails) {
  struct Case {
    FakeDevToolsResponse request_answer;
    Status release_answer;
    const char* outcome;
  } cases[] = {
      {Failure(Status(kUnknownError, "Could not find node")), Status(kOk), "unknown error: Could not find node"},
      {Result(R"({})"), Status(kOk), "unknown error: DOM.requestNode missing int 'nodeId'"},
      // A failed release is only logged.
      {Result(R"({"nodeId": 3})"), Status(kUnknownError, "gone"), "ok"},
  };
  // Not const, because the answer is moved out of the case below.
  for (Case& c : cases) {
    // Leaves only this case's commands in the list that is compared at the end of the round.
    client_.ClearSentCommands();
    client_.AddResponse("Runtime.evaluate", Result(R"({"result": {"type": "object", "objectId": "obj"}})"));
    client_.AddResponse("DOM.requestNode", std::move(c.request_answer));
    client_.AddResponse("Runtime.releaseObject", c.release_answer);
    EXPECT_EQ(GetNodeId().message(), c.outcome);
    EXPECT_THAT(client_.SentMethods(), ElementsAre("Runtime.evaluate", "DOM.requestNode", "Runtime.releaseObject"));
  }
}

TEST(AsyncResultPollFunctionTest, AnswersTheUnloadErrorWhenThePageLostItsInfo) {
  // Status 17 reads as a javascript error, and the text is the same as the one the wait itself
  // gives when the frame is gone, so both ways of losing the page look alike to the caller.
  EXPECT_THAT(GetAsyncResultPollFunction(),
              HasSubstr(R"({status: 17, value: "document unloaded while waiting for result"})"));
}

// A poll that answers from a list, then "not finished" for ever.
class WaitForAsyncResultTest : public testing::Test {
 protected:
  Status Wait(const Timeout& timeout, const Sleeper& sleep) {
    auto poll = [this](std::unique_ptr<ostrel::Value>* answer) {
      // Counted before anything else, so polls that end in an error or find no answer count too.
      ++polls_;
      // Once the list is used up, the answers are successes without a value, so a wait can then
      // end only by its timeout.
      if (answers_.empty()) {
        *answer = ostrel::JsonReader::Read(R"({"status": 0})");
        return Status(kOk);
      }
      // Both halves are read before the entry is erased, since erasing it would destroy them.
      Status status = answers_.front().first;
      *answer = ostrel::JsonReader::Read(answers_.front().second);
      answers_.erase(answers_.begin());
      return status;
    };
    return WaitForAsyncResult(poll, timeout, sleep, &result_);
  }
  Status Wait(const Timeout& timeout) {
    // Records the pause without making it, so a wait with a limit of 10 seconds still finishes at
    // once.
    return Wait(timeout, [this](ostrel::TimeDelta duration) { sleeps_.push_back(duration); });
  }
  void AddAnswer(const std::string& json, const Status& status = Status(kOk)) { answers_.emplace_back(status, json); }

  std::vector<std::pair<Status, std::string>> answers_;
  std::vector<ostrel::TimeDelta> sleeps_;
  std::unique_ptr<ostrel::Value> result_;
  int polls_ = 0;
};

TEST_F(WaitForAsyncResultTest, PollsAtMostEvery100MsUntilTheScriptAnswers) {
  AddAnswer(R"({"status": 0})");
  AddAnswer(R"({"status": 0})");
  // An explicit null is an answer and ends the wait, unlike the two missing values before it.
  AddAnswer(R"({"status": 0, "value": null})");
  ASSERT_TRUE(Wait(Timeout(ostrel::TimeDelta::FromSeconds(10))).IsOk());
  EXPECT_EQ(ToJson(result_.get()), "null");
  EXPECT_EQ(polls_, 3);
  // Three polls have two pauses between them; there is none after the answer has arrived.
  EXPECT_THAT(sleeps_, ElementsAre(ostrel::TimeDelta::FromMilliseconds(100), ostrel::TimeDelta::FromMilliseconds(100)));
}

TEST_F(WaitForAsyncResultTest, TimesOutAtTheFirstPollAfterTheDeadlineWithoutSleepingPastIt) {
  // Even with no time at all the script is polled once, so an answer that is already there would
  // be found.
  EXPECT_EQ(Wait(Timeout(ostrel::TimeDelta())).message(), "timeout");
  EXPECT_EQ(polls_, 1);
  EXPECT_TRUE(sleeps_.empty());

  // Forgets the poll of the first half, so that the count at the end covers only the second wait.
  polls_ = 0;
  // Below the 100 ms cap on one sleep, so that one sleep covers it.
  const ostrel::TimeDelta duration = ostrel::TimeDelta::FromMilliseconds(80);
  const Timeout timeout(duration);
  EXPECT_EQ(Wait(timeout,
                 [this](ostrel::TimeDelta sleep) {
                   sleeps_.push_back(sleep);
                   // This wait needs real time to pass: if the pause were only recorded, the time
                   // would not be up at the second poll.
                   ostrel::PlatformThread::Sleep(sleep);
                 })
                .message(),
            "timeout");
  // One sleep of what was left, then the poll that finds the time up.
  ASSERT_EQ(sleeps_.size(), 1u);
  EXPECT_LE(sleeps_[0], duration);
  // The pause is what remained of the 80 ms, so it can't be longer; the lower bound of 40 ms
  // leaves room for a slow start.
  EXPECT_GT(sleeps_[0], duration / 2);
  EXPECT_EQ(polls_, 2);
}

// A poll that fails with no such frame means the document was unloaded and is reported as a script
// error, while a detached target keeps its own status. In both cases the answer beside the failed
// status isn't used.
TEST_F(WaitForAsyncResultTest, ReportsWhatTheScriptReportedOrWhatWentWrong) {
  struct Case {
    Status poll_status;
    const char* answer;
    const char* outcome;
  } cases[] = {
      {Status(kOk), R"({"status": 0, "value": {"a": 1}})", R"({"a":1})"},
      {Status(kOk), R"({"status": 28, "value": "too slow"})", "script timeout: too slow"},
      {Status(kOk), R"({"status": 17, "value": "document unloaded while waiting for result"})",
       "javascript error: document unloaded while waiting for result"},
      {Status(kNoSuchFrame), "null", "javascript error: document unloaded while waiting for result"},
      {Status(kTargetFrameDetached), "null", "target frame detached"},
      {Status(kOk), R"([1])", "unknown error: async result info is not a dictionary"},
      {Status(kOk), R"({"value": 1})", "unknown error: async result info has no int 'status'"},
  };
  for (const Case& c : cases) {
    AddAnswer(c.answer, c.poll_status);
    Status status = Wait(Timeout(ostrel::TimeDelta::FromSeconds(10)));
    EXPECT_EQ(Outcome(status, result_), c.outcome) << c.answer;
  }
  // Each case was decided by its first poll, so the wait had no reason to pause, after errors
  // either.
  EXPECT_TRUE(sleeps_.empty());
}

}  // namespace
