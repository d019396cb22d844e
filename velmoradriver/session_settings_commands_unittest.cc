/*
 * Checks the settings commands against a fake page: timeouts, overrides, logs, uploads and the
 * commands that send one DevTools request. Commands run through the fixture's Execute, which
 * parses JSON text into parameters and keeps the answer; results are mostly compared as JSON text.
 * Table tests also check the session after a refused request, since a command may have applied
 * part of its input by then. The fake page records connections, scripts and sent commands, so the
 * tests can tell a refusal made beforehand from one that came back from the page.
 */
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/files/file_enumerator.h"
#include "ostrel/base/files/file_path.h"
#include "ostrel/base/files/file_util.h"
#include "ostrel/base/json/json_reader.h"
#include "ostrel/base/json/values.h"
#include "ostrel/base/strings/base64.h"
#include "tests/fakes/page_web_view.h"
#include "tests/support/test_zip_archive.h"
#include "velmoradriver/halvex/geoposition.h"
#include "velmoradriver/halvex/network_conditions.h"
#include "velmoradriver/json_text.h"
#include "velmoradriver/logging.h"
#include "velmoradriver/session.h"
#include "velmoradriver/session_commands.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// A mistyped literal fails the test here and shows its text, and the command then runs with an
// empty dictionary.
ostrel::DictionaryValue Params(const std::string& json) {
  std::unique_ptr<ostrel::DictionaryValue> dict = ostrel::DictionaryValue::From(ostrel::JsonReader::Read(json));
  EXPECT_TRUE(dict) << json;
  return dict ? std::move(*dict) : ostrel::DictionaryValue();
}

std::string Json(const ostrel::Value* value) { return value ? SerializeValue(*value) : "<none>"; }

// A W3C session whose current window "w1" is a PageWebView.
struct SettingsFixture {
  // The page pointer is borrowed from the browser, which the session owns after the move.
  SettingsFixture() : session_("id", "host") {
    auto browser = std::make_unique<PagesBrowser>();
    page_ = browser->AddPage("w1");
    session_.browser = std::move(browser);
    session_.current_window = "w1";
    session_.w3c = true;
  }

  Status Execute(const SessionCommand& command, const std::string& params = "{}") {
    // Cleared so that a failing command leaves no answer of an earlier one to be checked by
    // mistake.
    value_.reset();
    return command.Run(&session_, Params(params), &value_);
  }

  // Reads the timeouts back through the command itself, into a variable of its own, so the answer
  // kept in value_ is not disturbed. The keys come out in sorted order: implicit, pageLoad,
  // script.
  std::string Timeouts() {
    std::unique_ptr<ostrel::Value> timeouts;
    EXPECT_TRUE(ExecuteGetTimeouts(&session_, ostrel::DictionaryValue(), &timeouts).IsOk());
    return Json(timeouts.get());
  }

  Session session_;
  PageWebView* page_;
  std::unique_ptr<ostrel::Value> value_;
};

class SessionSettingsCommandsTest : public testing::Test, public SettingsFixture {};

// One request with its expected error and the timeouts expected afterwards. The timeouts are
// compared after errors too, which shows what a refused request has or has not applied.
struct TimeoutCase {
  const char* params;
  // Empty for success.
  const char* error;
  // What "GetTimeouts" answers afterwards.
  const char* timeouts;
};

// The first case changes nothing and so shows the defaults. The limit for whole numbers lies
// between 9007199254740991, which is taken, and 9007199254740992, which is refused.
TEST_F(SessionSettingsCommandsTest, SetTimeoutsW3CForm) {
  const TimeoutCase cases[] = {
      {R"({})", "", R"({"implicit":0,"pageLoad":300000,"script":30000})"},
      {R"({"implicit":10,"pageLoad":20,"script":30})", "", R"({"implicit":10,"pageLoad":20,"script":30})"},
      {R"({"script":null})", "", R"({"implicit":0,"pageLoad":300000,"script":null})"},
      {R"({"script":1.0})", "", R"({"implicit":0,"pageLoad":300000,"script":1})"},
      // Beyond 32 bits, read back as a double.
      {R"({"pageLoad":9007199254740991})", "", R"({"implicit":0,"pageLoad":9007199254740991.0,"script":30000})"},
      {R"({"other":5,"implicit":7})", "", R"({"implicit":7,"pageLoad":300000,"script":30000})"},
      // Keys apply in sorted order: "implicit" before the failing "pageLoad".
      {R"({"implicit":5,"pageLoad":null})", "timeout can not be null",
       R"({"implicit":5,"pageLoad":300000,"script":30000})"},
      {R"({"other":null})", "timeout can not be null", R"({"implicit":0,"pageLoad":300000,"script":30000})"},
      {R"({"script":1.5})", "value must be a non-negative integer",
       R"({"implicit":0,"pageLoad":300000,"script":30000})"},
      {R"({"implicit":-1})", "value must be a non-negative integer",
       R"({"implicit":0,"pageLoad":300000,"script":30000})"},
      {R"({"pageLoad":9007199254740992.0})", "value must be a non-negative integer",
       R"({"implicit":0,"pageLoad":300000,"script":30000})"},
      // Every key is checked, also those that are not timeouts.
      {R"({"other":"5","script":1})", "value must be a non-negative integer",
       R"({"implicit":0,"pageLoad":300000,"script":30000})"},
  };
  for (const TimeoutCase& c : cases) {
    SCOPED_TRACE(c.params);
    // Each case starts from the defaults, so the expected text depends on its own request alone.
    session_.implicit_wait = ostrel::TimeDelta();
    session_.page_load_timeout = Session::kDefaultPageLoadTimeout;
    session_.script_timeout = Session::kDefaultScriptTimeout;
    Status status = Execute(&ExecuteSetTimeouts, c.params);
    // True for a text that is not empty, that is, when the case expects an error.
    if (*c.error) {
      EXPECT_EQ(status.code(), kInvalidArgument);
      EXPECT_THAT(status.message(), HasSubstr(c.error));
    } else {
      EXPECT_TRUE(status.IsOk()) << status.message();
    }
    EXPECT_EQ(Timeouts(), c.timeouts);
  }
}

// Values are cut toward zero, so 2.9 becomes 2 and -2.9 becomes -2. A negative implicit or script
// timeout is stored, while a negative page load timeout brings back the default of 300000.
TEST_F(SessionSettingsCommandsTest, SetTimeoutsLegacyForm) {
  const TimeoutCase cases[] = {
      {R"({"type":"page load","ms":-1})", "", R"({"implicit":0,"pageLoad":300000,"script":30000})"},
      {R"({"type":"page load","ms":250})", "", R"({"implicit":0,"pageLoad":250,"script":30000})"},
      {R"({"type":"implicit","ms":-1})", "", R"({"implicit":-1,"pageLoad":1000,"script":30000})"},
      {R"({"type":"script","ms":2.9})", "", R"({"implicit":0,"pageLoad":1000,"script":2})"},
      {R"({"type":"script","ms":-2.9})", "", R"({"implicit":0,"pageLoad":1000,"script":-2})"},
      {R"({"type":"implicit","ms":2147483647.9})", "", R"({"implicit":2147483647,"pageLoad":1000,"script":30000})"},
      {R"({"type":"pageLoad","ms":10})", "unknown type of timeout:pageLoad",
       R"({"implicit":0,"pageLoad":1000,"script":30000})"},
      {R"({"type":"script","ms":"5"})", "'ms' must be a double", R"({"implicit":0,"pageLoad":1000,"script":30000})"},
      {R"({"ms":5})", "'type' must be a string", R"({"implicit":0,"pageLoad":1000,"script":30000})"},
      // Beyond 32 bits the value is refused, not wrapped.
      {R"({"type":"implicit","ms":2147483648})", "'ms' is out of range",
       R"({"implicit":0,"pageLoad":1000,"script":30000})"},
      {R"({"type":"page load","ms":-1e300})", "'ms' is out of range",
       R"({"implicit":0,"pageLoad":1000,"script":30000})"},
  };
  for (const TimeoutCase& c : cases) {
    SCOPED_TRACE(c.params);
    session_.implicit_wait = ostrel::TimeDelta();
    // One second instead of the default, because otherwise the case that restores the default
    // would look the same as one that does nothing.
    session_.page_load_timeout = ostrel::TimeDelta::FromSeconds(1);
    session_.script_timeout = Session::kDefaultScriptTimeout;
    Status status = Execute(&ExecuteSetTimeouts, c.params);
    if (*c.error) {
      EXPECT_EQ(status.code(), kInvalidArgument);
      EXPECT_THAT(status.message(), HasSubstr(c.error));
    } else {
      EXPECT_TRUE(status.IsOk()) << status.message();
    }
    EXPECT_EQ(Timeouts(), c.timeouts);
  }
}

// Both commands share their parsing, so each case is run through both and must give the same
// outcome. Unlike the form with a type, they refuse negative numbers.
TEST_F(SessionSettingsCommandsTest, LegacyScriptTimeoutAndImplicitWait) {
  const struct {
    const char* params;
    const char* error;
    int ms;
  } cases[] = {
      {R"({"ms":2.9})", "", 2},
      {R"({"ms":0})", "", 0},
      {R"({"ms":-1})", "'ms' must be a non-negative number", 7},
      {R"({"ms":"1"})", "'ms' must be a non-negative number", 7},
      {R"({})", "'ms' must be a non-negative number", 7},
      {R"({"ms":1e12})", "'ms' is out of range", 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.params);
    // No successful case gives 7, so finding it afterwards proves that a refused request left the
    // timeout alone.
    session_.script_timeout = ostrel::TimeDelta::FromMilliseconds(7);
    session_.implicit_wait = ostrel::TimeDelta::FromMilliseconds(7);
    const Status script_status = Execute(&ExecuteSetScriptTimeout, c.params);
    const Status implicit_status = Execute(&ExecuteSetImplicitWait, c.params);
    for (const Status& status : {script_status, implicit_status}) {
      if (*c.error) {
        EXPECT_EQ(status.code(), kInvalidArgument);
        EXPECT_THAT(status.message(), HasSubstr(c.error));
      } else {
        EXPECT_TRUE(status.IsOk()) << status.message();
      }
    }
    EXPECT_EQ(session_.script_timeout.InMilliseconds(), c.ms);
    EXPECT_EQ(session_.implicit_wait.InMilliseconds(), c.ms);
  }
}

// The single connection shows that the command connects the window before it asks. A window that
// does not exist is reported as such.
TEST_F(SessionSettingsCommandsTest, IsLoadingConnectsAndAsksThePage) {
  page_->pending_navigation = true;
  ASSERT_TRUE(Execute(&ExecuteIsLoading).IsOk());
  EXPECT_EQ(Json(value_.get()), "true");
  EXPECT_EQ(page_->connects, 1);

  session_.current_window = "gone";
  EXPECT_EQ(Execute(&ExecuteIsLoading).code(), kNoSuchWindow);
}

TEST_F(SessionSettingsCommandsTest, OverridesReadBack) {
  // Before an override is set, each getter is an error and not an answer of zeros or nulls.
  Status status = Execute(&ExecuteGetGeolocation);
  EXPECT_EQ(status.code(), kUnknownError);
  EXPECT_THAT(status.message(), HasSubstr("Location must be set before it can be retrieved"));
  status = Execute(&ExecuteGetNetworkConditions);
  EXPECT_EQ(status.code(), kUnknownError);
  EXPECT_THAT(status.message(), HasSubstr("network conditions must be set before it can be retrieved"));

  // The fields are latitude, longitude and accuracy, in that order. The altitude of 0.0 in the
  // answer is added by the command.
  session_.overridden_geoposition = std::make_unique<Geoposition>(Geoposition{1.5, -2.25, 3});
  ASSERT_TRUE(Execute(&ExecuteGetGeolocation).IsOk());
  EXPECT_EQ(Json(value_.get()), R"({"accuracy":3.0,"altitude":0.0,"latitude":1.5,"longitude":-2.25})");

  // Truncated toward zero; a throughput beyond 32 bits is kept, not wrapped.
  session_.overridden_network_conditions =
      std::make_unique<NetworkConditions>(NetworkConditions{true, 2.9, 1e10, -7.5});
  ASSERT_TRUE(Execute(&ExecuteGetNetworkConditions).IsOk());
  EXPECT_EQ(Json(value_.get()), R"({"download_throughput":1e+10,"latency":2,"offline":true,"upload_throughput":-7})");
}

TEST_F(SessionSettingsCommandsTest, NetworkConnectionNeedsADesktopBrowser) {
  // The stub browser is not a desktop browser.
  EXPECT_TRUE(Execute(&ExecuteGetNetworkConnection).IsError());
  // The browser is checked before anything is stored, so the refused request must leave the
  // session without network conditions.
  EXPECT_TRUE(Execute(&ExecuteSetNetworkConnection, R"({"parameters":{"type":6}})").IsError());
  EXPECT_FALSE(session_.overridden_network_conditions);
}

// The session also keeps a "browser", a "performance" and a "driver" log.
struct LogsFixture : SettingsFixture {
  // The session owns the logs; the raw pointer to the browser log is kept so that tests can add
  // entries as if they came from the page. The driver log has a field of its own outside the list.
  LogsFixture() {
    auto browser_log = std::make_unique<SessionLog>("browser", LogLevel::kAll);
    browser_log_ = browser_log.get();
    session_.logs.push_back(std::move(browser_log));
    session_.logs.push_back(std::make_unique<SessionLog>("performance", LogLevel::kAll));
    session_.driver_log = std::make_unique<SessionLog>("driver", LogLevel::kAll);
  }

  // The messages of the entries that "GetLog" answered.
  std::vector<std::string> Messages() {
    std::vector<std::string> messages;
    // An answer that is missing or not a list fails the test and yields no messages, so the
    // caller's comparison can still run.
    const ostrel::ListValue* entries = value_ ? value_->GetIfList() : nullptr;
    EXPECT_TRUE(entries) << Json(value_.get());
    if (!entries) return messages;
    for (const ostrel::Value& entry : *entries) {
      const std::string* message = entry.GetIfDict() ? entry.GetDict().FindPath("message")->GetIfString() : nullptr;
      // An entry without a readable message keeps its place in the result, so the count and order
      // of entries stay visible.
      messages.push_back(message ? *message : "<no message>");
    }
    return messages;
  }

  SessionLog* browser_log_;
};

class SessionLogsTest : public testing::Test, public LogsFixture {};

TEST_F(SessionLogsTest, LogTypesListTheDevToolsLogsThenTheDriverLog) {
  ASSERT_TRUE(Execute(&ExecuteGetLogTypes).IsOk());
  EXPECT_EQ(Json(value_.get()), R"(["browser","performance","driver"])");
}

TEST_F(SessionLogsTest, GetLogFlushesEventsThenTakesTheOldestBatch) {
  browser_log_->AddEntry(LogLevel::kWarning, "console", "first");
  // Entering a frame first shows that the flush script runs in the session's current frame and not
  // always in the top one.
  session_.SwitchToSubFrame("frame-7", "marker");
  ASSERT_TRUE(Execute(&ExecuteGetLog, R"({"type":"browser"})").IsOk());
  EXPECT_THAT(Messages(), ElementsAre("first"));
  ASSERT_EQ(page_->scripts.size(), 1u);
  EXPECT_EQ(page_->scripts[0].frame, "frame-7");
  EXPECT_EQ(page_->scripts[0].text, "1");

  // Nothing left: an empty list.
  ASSERT_TRUE(Execute(&ExecuteGetLog, R"({"type":"browser"})").IsOk());
  // The first call removed the entry it answered, so the second call, though it succeeds, finds
  // nothing.
  EXPECT_THAT(Messages(), IsEmpty());
}

// A failed flush other than a timeout must not cost the client its log. The script count tells how
// far each case got: an open alert or a missing window stops the flush before the script, and a
// script error comes after one was sent.
TEST_F(SessionLogsTest, GetLogAnswersWhenTheFlushCannotRun) {
  const struct {
    const char* name;
    // Receives the fixture of its own case, because an open dialog or a changed window would
    // otherwise affect the cases that follow.
    std::function<void(LogsFixture*)> arrange;
    size_t scripts_run;
  } cases[] = {
      {"alert open", [](LogsFixture* test) { test->page_->OpenDialog("hello"); }, 0},
      {"script fails", [](LogsFixture* test) { test->page_->AddScriptAnswer(Status(kJavaScriptError)); }, 1},
      {"window gone", [](LogsFixture* test) { test->session_.current_window = "gone"; }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogsFixture fresh;
    fresh.browser_log_->AddEntry(LogLevel::kInfo, "console", "kept");
    c.arrange(&fresh);
    ASSERT_TRUE(fresh.Execute(&ExecuteGetLog, R"({"type":"browser"})").IsOk());
    EXPECT_THAT(fresh.Messages(), ElementsAre("kept"));
    EXPECT_EQ(fresh.page_->scripts.size(), c.scripts_run);
  }
}

TEST_F(SessionLogsTest, GetLogTimesOutWithAPageThatCannotAnswerAndKeepsTheEntries) {
  browser_log_->AddEntry(LogLevel::kInfo, "console", "kept");
  // The queued answer serves one script only. The second call therefore flushes normally and finds
  // the entry that the timed-out call left in the log.
  page_->AddScriptAnswer(Status(kTimeout, "page busy"));
  EXPECT_EQ(Execute(&ExecuteGetLog, R"({"type":"browser"})").code(), kTimeout);

  ASSERT_TRUE(Execute(&ExecuteGetLog, R"({"type":"browser"})").IsOk());
  EXPECT_THAT(Messages(), ElementsAre("kept"));
}

TEST_F(SessionLogsTest, GetLogRefusesAMissingOrUnknownType) {
  Status status = Execute(&ExecuteGetLog, R"({"type":7})");
  EXPECT_EQ(status.code(), kInvalidArgument);
  EXPECT_THAT(status.message(), HasSubstr("missing or invalid 'type'"));
  // The type is checked before the page is touched, so no script was run.
  EXPECT_THAT(page_->scripts, IsEmpty());

  // Refused after a successful flush.
  status = Execute(&ExecuteGetLog, R"({"type":"devtools"})");
  EXPECT_EQ(status.code(), kInvalidArgument);
  EXPECT_THAT(status.message(), HasSubstr("log type 'devtools' not found"));
  // One script, from the second request: whether a log of that name exists is looked up only after
  // the flush.
  EXPECT_EQ(page_->scripts.size(), 1u);
}

// Packs raw bytes the way a client sends them, Base64 inside a JSON dictionary. The bytes need not
// be a real archive, which the refusal cases make use of.
std::string UploadParams(const std::string& zip) {
  ostrel::DictionaryValue params;
  params.SetString("file", ostrel::Base64Encode(zip));
  return SerializeValue(params);
}

// Uploads two files of the same name and checks the layout: the session's directory, then a
// directory starting with "upload" for each call, then the file under its name from the archive.
TEST_F(SessionSettingsCommandsTest, UploadFileExtractsIntoADirectoryOfItsOwn) {
  std::vector<ostrel::FilePath> uploads;
  for (const char* contents : {"one", "two"}) {
    ASSERT_TRUE(Execute(&ExecuteUploadFile, UploadParams(MakeZipArchive({{"a.txt", contents}}))).IsOk());
    ASSERT_TRUE(value_ && value_->is_string());
    const ostrel::FilePath upload(value_->GetString());
    std::string read;
    ASSERT_TRUE(ostrel::ReadFileToString(upload, &read));
    EXPECT_EQ(read, contents);
    EXPECT_EQ(upload.BaseName().value(), "a.txt");
    EXPECT_THAT(upload.DirName().BaseName().value(), StartsWith("upload"));
    EXPECT_EQ(upload.DirName().DirName().value(), session_.temp_dir.GetPath().value());
    // Kept until after the loop, so that the first file can be read again once the second has been
    // written.
    uploads.push_back(upload);
  }
  // The second file of the same name did not replace the first.
  EXPECT_NE(uploads[0].value(), uploads[1].value());
  std::string first;
  ASSERT_TRUE(ostrel::ReadFileToString(uploads[0], &first));
  EXPECT_EQ(first, "one");
}

// Covers each stage in turn: no parameter, text that is not Base64, then archives with two files,
// with no valid format, and with a name that leads out of the upload directory. Only the missing
// parameter counts as an invalid argument.
TEST_F(SessionSettingsCommandsTest, UploadFileRefusesWhatIsNotOneFile) {
  const struct {
    std::string params;
    StatusCode code;
    const char* message;
  } cases[] = {
      {R"({})", kInvalidArgument, "missing or invalid 'file'"},
      {R"({"file":"not base64!"})", kUnknownError, "unable to decode 'file'"},
      {UploadParams(MakeZipArchive({{"a.txt", "a"}, {"b.txt", "b"}})), kUnknownError, "unable to unzip 'file'"},
      {UploadParams("not a zip archive"), kUnknownError, "unable to unzip 'file'"},
      {UploadParams(MakeZipArchive({{"../escape.txt", "x"}})), kUnknownError, "unable to unzip 'file'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    Status status = Execute(&ExecuteUploadFile, c.params);
    EXPECT_EQ(status.code(), c.code);
    EXPECT_THAT(status.message(), HasSubstr(c.message));
  }
  // Nothing of a refused upload stays in the session's directory.
  if (session_.temp_dir.IsValid()) {
    // Lists only the top level, files and directories alike. A leftover upload directory would
    // show up here even if it were empty.
    ostrel::FileEnumerator left(session_.temp_dir.GetPath(), false,
                                ostrel::FileEnumerator::FILES | ostrel::FileEnumerator::DIRECTORIES);
    // The enumerator gives an empty path when it has nothing to list.
    EXPECT_EQ(left.Next().value(), "");
  }
}

// "GenerateTestReport" and "SetTimeZone": one DevTools command each.
struct OneShotCommand {
  const char* name;
  SessionCommand command;
  const char* params;
  const char* method;
  // The parameters expected on the wire, as JSON text with sorted keys. They differ from the
  // request where the command renames a key or fills in a default.
  const char* sent;
  // Both commands read a required string; this is the message when it is missing or of another
  // type.
  const char* missing_parameter_message;
};

// Adds the parameter to the ordinary settings fixture, so these tests have the same page and
// Execute as the others.
class OneShotCommandTest : public SessionSettingsCommandsTest, public testing::WithParamInterface<OneShotCommand> {};

// Checks the whole path of such a command: one connection, one request with the right method and
// parameters, and the page's result returned unchanged.
TEST_P(OneShotCommandTest, SendsItsCommandAndAnswersItsResult) {
  FakeDevToolsResponse response;
  response.result.SetString("answer", "yes");
  page_->client().AddResponse(GetParam().method, std::move(response));
  ASSERT_TRUE(Execute(GetParam().command, GetParam().params).IsOk());
  EXPECT_EQ(Json(value_.get()), R"({"answer":"yes"})");
  EXPECT_EQ(page_->connects, 1);
  ASSERT_EQ(page_->client().sent_commands().size(), 1u);
  EXPECT_EQ(page_->client().sent_commands()[0].method, GetParam().method);
  EXPECT_EQ(SerializeValue(*page_->client().sent_commands()[0].params), GetParam().sent);
}

TEST_P(OneShotCommandTest, ReturnsTheBrowsersRefusal) {
  // The same refusal is queued for each command whatever its meaning, since the test is only about
  // passing the browser's error on.
  page_->client().AddResponse(GetParam().method, Status(kUnknownError, "Invalid timezone ID"));
  Status status = Execute(GetParam().command, GetParam().params);
  EXPECT_EQ(status.code(), kUnknownError);
  EXPECT_THAT(status.message(), HasSubstr("Invalid timezone ID"));
}

TEST_P(OneShotCommandTest, RefusesAMissingParameterAndAClosedWindow) {
  // Holds the required key of either command, each with a number in place of a string, so one
  // request serves all the parameter sets.
  Status status = Execute(GetParam().command, R"({"message":1,"time_zone":1})");
  EXPECT_EQ(status.code(), kInvalidArgument);
  EXPECT_THAT(status.message(), HasSubstr(GetParam().missing_parameter_message));
  EXPECT_THAT(page_->client().sent_commands(), IsEmpty());

  // The parameters are valid this time, so the missing window is the only reason left to fail.
  session_.current_window = "gone";
  EXPECT_EQ(Execute(GetParam().command, GetParam().params).code(), kNoSuchWindow);
}

// The prefix is left empty, so the test names are told apart by the name field alone. GoogleTest
// needs those names to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    , OneShotCommandTest,
    testing::Values(OneShotCommand{"TestReport", &ExecuteGenerateTestReport, R"({"message":"hi"})",
                                   "Page.generateTestReport", R"({"group":"default","message":"hi"})",
                                   "missing parameter 'message'"},
                    OneShotCommand{"TestReportGroup", &ExecuteGenerateTestReport, R"({"message":"hi","group":"g"})",
                                   "Page.generateTestReport", R"({"group":"g","message":"hi"})",
                                   "missing parameter 'message'"},
                    OneShotCommand{"TimeZone", &ExecuteSetTimeZone, R"({"time_zone":"Asia/Tokyo"})",
                                   "Emulation.setTimezoneOverride", R"({"timezoneId":"Asia/Tokyo"})",
                                   "missing parameter 'time_zone'"}),
    [](const testing::TestParamInfo<OneShotCommand>& info) { return std::string(info.param.name); });

// The message is valid, so the error must come from the group. A wrong type is refused and not
// replaced by "default".
TEST_F(SessionSettingsCommandsTest, TestReportRefusesAGroupThatIsNotAString) {
  Status status = Execute(&ExecuteGenerateTestReport, R"({"message":"hi","group":3})");
  EXPECT_EQ(status.code(), kInvalidArgument);
  EXPECT_THAT(status.message(), HasSubstr("'group' must be a string"));
}

}  // namespace
