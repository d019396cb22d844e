/*
 * Tests the WebAuthn handlers at three depths. Most cases call a handler directly on a recording
 * web view and compare the one DevTools command it sends, as JSON text, and the answer it gives
 * back. Two cases go through ExecuteWebAuthnCommand with a session, to check that connecting and
 * enabling the domain come before the handler. The last runs a whole session command over a fake
 * socket in a child process, then reads the log file to check that the private key reached the
 * browser but not the log.
 */
#include "velmoradriver/webauthn_commands.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/bind.h"
#include "ostrel/base/json/json_writer.h"
#include "ostrel/base/system/command_line.h"
#include "ostrel/base/threading/run_loop.h"
#include "ostrel/base/threading/thread_task_executor.h"
#include "tests/fakes/fake_sync_websocket.h"
#include "tests/fakes/one_view_browser.h"
#include "tests/fakes/stub_web_view.h"
#include "velmoradriver/commands.h"
#include "velmoradriver/halvex/devtools_client_impl.h"
#include "velmoradriver/halvex/test_json.h"
#include "velmoradriver/logging.h"
#include "velmoradriver/session.h"

namespace {

using testing::Contains;
using testing::HasSubstr;
using testing::Not;

// The fake web views and the sessions' current_window have to agree on this id; a session naming
// another window gets kNoSuchWindow.
constexpr char kWindowId[] = "window-1";

// Parameters are kept as JSON text taken at the moment of sending, so they can be compared after
// the handler's own dictionary is gone.
struct SentCommand {
  std::string method;
  std::string params_json;
};

// Records the commands it is sent and answers each with the next queued
// result, or {} once none is left.
class RecordingWebView : public StubWebView {
 public:
  RecordingWebView() : StubWebView(kWindowId) {}

  Status ConnectIfNecessary() override { return connect_result; }
  // Only the enable command can be made to fail here, and this path takes nothing from the results
  // queue, so queued results stay for commands that read an answer.
  Status SendCommand(const std::string& method, const ostrel::DictionaryValue& params) override {
    sent.push_back({method, ToJson(&params)});
    return method == "WebAuthn.enable" ? enable_result : Status(kOk);
  }
  Status SendCommandAndGetResult(const std::string& method, const ostrel::DictionaryValue& params,
                                 std::unique_ptr<ostrel::Value>* value) override {
    sent.push_back({method, ToJson(&params)});
    // An empty dictionary rather than null lets handlers read the answer when a test queued
    // nothing.
    if (results.empty()) {
      *value = std::make_unique<ostrel::DictionaryValue>();
    } else {
      *value = ostrel::JsonReader::Read(results.front());
      // Taking from the front keeps the order of the queue: the first result answers the first
      // command that asks for one.
      results.erase(results.begin());
    }
    return Status(kOk);
  }

  // Set to an error to end a command before it sends anything.
  Status connect_result = Status(kOk);
  Status enable_result = Status(kOk);
  std::vector<std::string> results;
  std::vector<SentCommand> sent;
};

// Spelling out the function pointer type lets the tests pass a plain handler address and get a
// bound command back.
WebAuthnCommand Handler(Status (*handler)(WebView*, const ostrel::DictionaryValue&, std::unique_ptr<ostrel::Value>*)) {
  return ostrel::BindRepeating(handler);
}

// Calls handlers without ExecuteWebAuthnCommand, so no WebAuthn.enable is recorded and a
// successful handler leaves exactly one entry in sent.
class WebAuthnCommandsTest : public testing::Test {
 protected:
  // Runs `handler` on the recording web view and keeps its answer.
  Status Run(Status (*handler)(WebView*, const ostrel::DictionaryValue&, std::unique_ptr<ostrel::Value>*),
             const std::string& params_json) {
    // Clears the answer of an earlier call, so that a loop over cases cannot mistake it for the
    // current one.
    answer_.reset();
    return handler(&web_view_, ParseDict(params_json), &answer_);
  }

  // The one command sent, as "method params".
  std::string OnlySent() const {
    // Returns a description instead of asserting, so a wrong count shows up in the caller's
    // EXPECT_EQ and sent[0] is not read from an empty list.
    if (web_view_.sent.size() != 1) return "sent " + std::to_string(web_view_.sent.size()) + " commands";
    return web_view_.sent[0].method + " " + web_view_.sent[0].params_json;
  }

  RecordingWebView web_view_;
  std::unique_ptr<ostrel::Value> answer_;
};

TEST(ExecuteWebAuthnCommandTest, EnablesTheDomainOnTheCurrentWindowBeforeEveryCommand) {
  // Declared before the session, so it outlives the browser there, which is given only a raw
  // pointer.
  auto owned_web_view = std::make_unique<RecordingWebView>();
  RecordingWebView* web_view = owned_web_view.get();
  Session session("id", "localhost:9515");
  session.browser = std::make_unique<OneViewBrowser>(web_view);
  session.current_window = kWindowId;

  std::unique_ptr<ostrel::Value> answer;
  // Two rounds show that enabling is not remembered from the first: the sequence is enable, clear,
  // enable, clear, with the enables at indexes 0 and 2.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(ExecuteWebAuthnCommand(Handler(&ExecuteRemoveAllCredentials), &session,
                                       ParseDict(R"({"authenticatorId":"a"})"), &answer)
                    .IsOk());
  }
  ASSERT_EQ(web_view->sent.size(), 4u);
  for (int i : {0, 2}) {
    EXPECT_EQ(web_view->sent[i].method, "WebAuthn.enable");
    EXPECT_EQ(web_view->sent[i].params_json, "{}");
    EXPECT_EQ(web_view->sent[i + 1].method, "WebAuthn.clearCredentials");
  }
}

// Walks through the failures in the order the wrapper meets them; each step repairs the previous
// cause so that the next one is reached.
TEST(ExecuteWebAuthnCommandTest, FailuresBeforeTheCommandEndIt) {
  auto owned_web_view = std::make_unique<RecordingWebView>();
  RecordingWebView* web_view = owned_web_view.get();
  Session session("id", "localhost:9515");
  std::unique_ptr<ostrel::Value> answer;
  // Captures by reference, so each call sees the session as changed since the last one.
  auto run = [&] {
    return ExecuteWebAuthnCommand(Handler(&ExecuteRemoveAllCredentials), &session, ostrel::DictionaryValue(), &answer);
  };

  EXPECT_EQ(run().code(), kNoSuchWindow);  // no browser

  session.browser = std::make_unique<OneViewBrowser>(web_view);
  session.current_window = "closed";
  EXPECT_EQ(run().code(), kNoSuchWindow);

  session.current_window = kWindowId;
  web_view->connect_result = Status(kDisconnected, "gone");
  EXPECT_EQ(run().code(), kDisconnected);
  // Still empty after three failed runs: a missing browser, a wrong window and a failed connection
  // all stop short of the enable command.
  EXPECT_TRUE(web_view->sent.empty());

  web_view->connect_result = Status(kOk);
  web_view->enable_result = Status(kUnknownError, "no WebAuthn here");
  EXPECT_EQ(run().message(), "unknown error: no WebAuthn here");
  // The one entry is the failed enable itself; the handler's clearCredentials never followed.
  ASSERT_EQ(web_view->sent.size(), 1u);
  EXPECT_EQ(web_view->sent[0].method, "WebAuthn.enable");
}

// isUserConsenting becomes automaticPresenceSimulation, each extension becomes its own has flag,
// and ctap2_1 splits into protocol ctap2 plus a ctap2Version. The unknown member is dropped.
TEST_F(WebAuthnCommandsTest, AddVirtualAuthenticatorRenamesOptionsAndAnswersTheId) {
  web_view_.results = {R"({"authenticatorId":"auth-1"})"};
  ASSERT_TRUE(Run(&ExecuteAddVirtualAuthenticator,
                  R"({"protocol":"ctap2_1","transport":"nfc","hasResidentKey":true,"hasUserVerification":false,
                      "isUserConsenting":true,"isUserVerified":false,"extensions":["largeBlob","credBlob"],
                      "unknown":1})")
                  .IsOk());
  EXPECT_EQ(
      OnlySent(),
      R"(WebAuthn.addVirtualAuthenticator {"options":{"automaticPresenceSimulation":true,"ctap2Version":"ctap2_1",)"
      R"("hasCredBlob":true,"hasLargeBlob":true,"hasResidentKey":true,"hasUserVerification":false,)"
      R"("isUserVerified":false,"protocol":"ctap2","transport":"nfc"}})");
  EXPECT_EQ(ToJson(answer_.get()), R"("auth-1")");
}

// Only string protocols are translated: the number 7 goes through as it is, for DevTools to judge.
// With no options given, the options member is left out rather than sent empty.
TEST_F(WebAuthnCommandsTest, AddVirtualAuthenticatorMapsProtocols) {
  struct Case {
    const char* params;
    const char* options;  // what DevTools gets
  } cases[] = {
      {R"({"protocol":"ctap1/u2f"})", R"({"options":{"protocol":"u2f"}})"},
      {R"({"protocol":"ctap2"})", R"({"options":{"ctap2Version":"ctap2_0","protocol":"ctap2"}})"},
      {R"({"protocol":"ctap2_1"})", R"({"options":{"ctap2Version":"ctap2_1","protocol":"ctap2"}})"},
      {R"({"protocol":7})", R"({"options":{"protocol":7}})"},
      {R"({"transport":"usb"})", R"({"options":{"transport":"usb"}})"},
      {"{}", "{}"},
  };
  for (const Case& c : cases) {
    // OnlySent counts from the start of the list, so the previous case has to be removed.
    web_view_.sent.clear();
    // The handler needs an authenticatorId in the answer; the default {} would make it fail.
    web_view_.results = {R"({"authenticatorId":"a"})"};
    EXPECT_TRUE(Run(&ExecuteAddVirtualAuthenticator, c.params).IsOk()) << c.params;
    EXPECT_EQ(OnlySent(), std::string("WebAuthn.addVirtualAuthenticator ") + c.options) << c.params;
  }
}

// Extensions are checked in list order and the first bad one decides the error: ["prf",2] reports
// prf as unsupported and does not get as far as the 2, while ["largeBlob",1] fails on the 1.
TEST_F(WebAuthnCommandsTest, AddVirtualAuthenticatorRefusesBadOptionsWithoutSending) {
  struct Case {
    const char* params;
    StatusCode code;
    const char* message;
  } cases[] = {
      {R"({"protocol":"u2f"})", kUnsupportedOperation, "u2f is not a recognized protocol version"},
      {R"({"protocol":""})", kUnsupportedOperation, " is not a recognized protocol version"},
      {R"({"extensions":"largeBlob"})", kInvalidArgument, "extensions must be a list of strings"},
      {R"({"extensions":["largeBlob",1]})", kInvalidArgument, "extensions must be a list of strings"},
      {R"({"extensions":["largeBlob","prf","uvm"]})", kUnsupportedOperation, "prf is not a recognized extension"},
      {R"({"extensions":["prf",2]})", kUnsupportedOperation, "prf is not a recognized extension"},
  };
  for (const Case& c : cases) {
    Status status = Run(&ExecuteAddVirtualAuthenticator, c.params);
    EXPECT_EQ(status.code(), c.code) << c.params;
    EXPECT_THAT(status.message(), HasSubstr(c.message)) << c.params;
  }
  // Checked once after the loop, since a command sent by one of the cases would still be in the
  // list.
  EXPECT_TRUE(web_view_.sent.empty());
}

// Both answers are well-formed but lack the key the handler looks for, authenticatorId and then
// credentials. The two queued results serve the two calls in turn.
TEST_F(WebAuthnCommandsTest, MissingValuesInTheDevToolsAnswerAreUnknownErrors) {
  web_view_.results = {R"({"id":"a"})", R"({"list":[]})"};
  Status status = Run(&ExecuteAddVirtualAuthenticator, "{}");
  EXPECT_EQ(status.message(), "unknown error: DevTools did not return the expected value");
  status = Run(&ExecuteGetCredentials, R"({"authenticatorId":"a"})");
  EXPECT_EQ(status.message(), "unknown error: DevTools did not return the expected value");
}

TEST_F(WebAuthnCommandsTest, AddCredentialSendsBinaryMembersAsPaddedStandardBase64) {
  // "-_-_" is 0xfb 0xff 0xbf, "+/+/" in standard base64; "AQ" and "AQ==" are
  // one byte.
  ASSERT_TRUE(Run(&ExecuteAddCredential,
                  R"({"authenticatorId":"a","credentialId":"-_-_","isResidentCredential":true,"rpId":"127.0.0.1",
                      "privateKey":"AQ","userHandle":"AQ==","signCount":3,"largeBlob":"","extra":true})")
                  .IsOk());
  // The credential's members move into a nested dictionary while authenticatorId stays outside. An
  // empty largeBlob stays empty instead of being refused, signCount is passed unchanged, and extra
  // is dropped.
  EXPECT_EQ(OnlySent(), R"(WebAuthn.addCredential {"authenticatorId":"a","credential":{"credentialId":"+/+/",)"
                        R"("isResidentCredential":true,"largeBlob":"","privateKey":"AQ==","rpId":"127.0.0.1",)"
                        R"("signCount":3,"userHandle":"AQ=="}})");
}

// The characters + and / belong to standard base64, not base64url. Padding may be absent or
// complete but not partial: AQ= is refused here, while AQ== is accepted by the test above.
TEST_F(WebAuthnCommandsTest, BinaryMembersThatAreNotBase64UrlAreRefusedWithoutSending) {
  struct Case {
    const char* params;
    const char* message;
  } cases[] = {
      {R"({"credentialId":"+/+/"})", "credentialId must be a base64url encoded string"},
      {R"({"credentialId":"AQ","privateKey":"AQ/"})", "privateKey must be a base64url encoded string"},
      {R"({"userHandle":"A Q"})", "userHandle must be a base64url encoded string"},
      {R"({"largeBlob":"AQ="})", "largeBlob must be a base64url encoded string"},
      {R"({"privateKey":42})", "privateKey must be a base64url encoded string"},
      // The first bad member in the order credentialId, privateKey, ... wins.
      {R"({"credentialId":"#","userHandle":"#"})", "credentialId must be a base64url encoded string"},
  };
  for (const Case& c : cases) {
    Status status = Run(&ExecuteAddCredential, c.params);
    EXPECT_EQ(status.code(), kInvalidArgument) << c.params;
    EXPECT_THAT(status.message(), HasSubstr(c.message)) << c.params;
  }
  // Removing a credential checks its id in the same way as adding one.
  Status status = Run(&ExecuteRemoveCredential, R"({"authenticatorId":"a","credentialId":"ab+c"})");
  EXPECT_EQ(status.code(), kInvalidArgument);
  EXPECT_THAT(status.message(), HasSubstr("credentialId must be a base64url encoded string"));
  EXPECT_TRUE(web_view_.sent.empty());
}

TEST_F(WebAuthnCommandsTest, GetCredentialsAnswersUnpaddedBase64Url) {
  // Covers values that cannot be converted: a string that is not base64 is answered as empty,
  // while a largeBlob that is a number and a list entry that is not a dictionary come back
  // unchanged.
  web_view_.results = {R"({"credentials":[
      {"credentialId":"+/+/","privateKey":"AQ==","userHandle":"not base64","signCount":2,"rpId":"r"},
      {"credentialId":"AQI=","largeBlob":7},
      "not a credential"]})"};
  ASSERT_TRUE(Run(&ExecuteGetCredentials, R"({"authenticatorId":"a","credentialId":"x"})").IsOk());
  // The credentialId given by the caller is not forwarded; only the authenticator selects what is
  // listed.
  EXPECT_EQ(OnlySent(), R"(WebAuthn.getCredentials {"authenticatorId":"a"})");
  EXPECT_EQ(ToJson(answer_.get()),
            R"([{"credentialId":"-_-_","privateKey":"AQ","rpId":"r","signCount":2,"userHandle":""},)"
            R"({"credentialId":"AQI","largeBlob":7},"not a credential"])");
}

// All rows get the same parameters, so each expected command also shows which ones its handler
// leaves out. The id -_8 is the two bytes 0xfb 0xff, which is +/8= in padded standard base64.
TEST_F(WebAuthnCommandsTest, OtherCommandsRenameTheirParametersAndAnswerTheResult) {
  struct Case {
    Status (*handler)(WebView*, const ostrel::DictionaryValue&, std::unique_ptr<ostrel::Value>*);
    const char* sent;
  } cases[] = {
      {&ExecuteRemoveVirtualAuthenticator, R"(WebAuthn.removeVirtualAuthenticator {"authenticatorId":"a"})"},
      {&ExecuteRemoveCredential, R"(WebAuthn.removeCredential {"authenticatorId":"a","credentialId":"+/8="})"},
      {&ExecuteRemoveAllCredentials, R"(WebAuthn.clearCredentials {"authenticatorId":"a"})"},
      {&ExecuteSetUserVerified, R"(WebAuthn.setUserVerified {"authenticatorId":"a","isUserVerified":true})"},
  };
  for (const Case& c : cases) {
    web_view_.sent.clear();
    web_view_.results = {R"({"done":1})"};
    ASSERT_TRUE(Run(c.handler, R"({"authenticatorId":"a","credentialId":"-_8","isUserVerified":true,"x":0})").IsOk());
    EXPECT_EQ(OnlySent(), c.sent);
    EXPECT_EQ(ToJson(answer_.get()), R"({"done":1})");
  }
}

// A web view that sends through a real DevTools client, so that its traffic
// lines are logged as they are in a session.
class DevToolsClientWebView : public StubWebView {
 public:
  // The client is borrowed and has to outlive this view.
  explicit DevToolsClientWebView(DevToolsClientImpl* client) : StubWebView(kWindowId), client_(client) {}

  Status ConnectIfNecessary() override { return client_->ConnectIfNecessary(); }
  Status SendCommand(const std::string& method, const ostrel::DictionaryValue& params) override {
    return client_->SendCommand(method, params);
  }
  Status SendCommandAndGetResult(const std::string& method, const ostrel::DictionaryValue& params,
                                 std::unique_ptr<ostrel::Value>* value) override {
    // The client fills a dictionary pointer, while the interface wants a Value, so the result
    // passes through a local. The move also happens on failure, which leaves the caller's value
    // null if the client set no result.
    std::unique_ptr<ostrel::DictionaryValue> result;
    Status status = client_->SendCommandAndGetResult(method, params, &result);
    *value = std::move(result);
    return status;
  }

 private:
  DevToolsClientImpl* client_;
};

constexpr char kPrivateKey[] = "c2TrohP6SEomnA1luAGlke";  // base64url of "secret-key-bytes"
// The same 16 bytes with padding, 24 characters instead of 22. The key contains neither - nor _,
// so the two forms differ only in the trailing ==.
constexpr char kPrivateKeySent[] = "c2CtohR1SKrtcH5hcJOygr==";

// Adds a credential in a session that logs verbosely to `log_path`, in a
// child process; exits with 0 when the browser got the private key.
[[noreturn]] void AddCredentialWithVerboseLog(const std::string& log_path) {
  const std::string log_path_switch = "--log-path=" + log_path;
  const char* argv[] = {"velmoradriver", log_path_switch.c_str(), "--verbose"};
  // InitLogging is given no path or level, so the switches have to be in place before it runs.
  ostrel::CommandLine::Init(3, argv);
  // Exit code 1 means that logging did not start, and 2 below that the key did not arrive, so a
  // failed run tells which.
  if (!InitLogging(9515)) std::exit(1);
  ostrel::ThreadTaskExecutor executor;
  FakeSyncWebSocket* socket = nullptr;
  // Creating the client has to set socket through the factory, because the next statement already
  // uses it.
  DevToolsClientImpl client(FakeSyncWebSocket::CreateFactory(&socket), "ws://127.0.0.1:9222/devtools/page/p", "p");
  // Answers each command with an empty result under the command's own id, which is how the client
  // matches a reply to its request.
  socket->SetScript([](FakeSyncWebSocket* socket, const ostrel::DictionaryValue& command) {
    int id = 0;
    command.GetInteger("id", &id);
    socket->QueueResult(id, ostrel::DictionaryValue());
  });

  DevToolsClientWebView web_view(&client);
  auto* session = new Session("logged", "localhost:9515");
  session->browser = std::make_unique<OneViewBrowser>(&web_view);
  session->current_window = kWindowId;
  SetCurrentSession(session);
  auto params = std::make_unique<ostrel::DictionaryValue>(ParseDict(
      std::string(R"({"authenticatorId":"a","credentialId":"AQ","rpId":"r","privateKey":")") + kPrivateKey + "\"}"));
  // Goes through the session command path rather than calling the handler, because the COMMAND
  // line of the log, which also carries the parameters, is part of what is tested.
  ExecuteSessionCommandOnSessionThread(
      "AddCredential", ostrel::BindRepeating(&ExecuteWebAuthnCommand, Handler(&ExecuteAddCredential)), true, false,
      std::move(params), executor.task_runner(),
      [](const Status&, std::unique_ptr<ostrel::Value>, const std::string&, bool) {}, ostrel::DoNothing());
  // Runs what the command posted to the executor's task runner while the session still exists.
  ostrel::RunLoop().RunUntilIdle();
  // Cleared before the delete, so the current session never points to freed memory.
  SetCurrentSession(nullptr);
  delete session;

  // Stays empty if no addCredential command was sent, which then counts as a failure. The status
  // of the command is ignored; only what reached the socket decides.
  std::string sent_key;
  for (const auto& command : socket->sent()) {
    std::string method;
    // Each sent message wraps the command's parameters in params, so the dotted path starts there
    // and not at credential.
    if (command->GetString("method", &method) && method == "WebAuthn.addCredential")
      command->GetString("params.credential.privateKey", &sent_key);
  }
  std::exit(sent_key == kPrivateKeySent ? 0 : 2);
}

TEST(WebAuthnLogTest, AddCredentialReachesTheBrowserWithItsKeyHiddenFromTheLog) {
  // The fast style forks and goes straight on, so the child uses the path computed below. The
  // threadsafe style would run the test again in a new process, where getpid() gives another
  // number and so another file.
  GTEST_FLAG_SET(death_test_style, "fast");
  const std::string log_path = testing::TempDir() + "velmora_webauthn_" + std::to_string(getpid()) + ".log";
  EXPECT_EXIT(AddCredentialWithVerboseLog(log_path), testing::ExitedWithCode(0), "");
  std::ifstream file(log_path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  // The lines are already in memory, so the file can go before the checks.
  std::remove(log_path.c_str());

  // This and the next two checks prove that the command and its DevTools traffic were logged at
  // all; without them an empty log would satisfy the last one.
  EXPECT_THAT(lines, Contains(HasSubstr("[logged] COMMAND AddCredential {")));
  EXPECT_THAT(lines, Contains(HasSubstr("DevTools WebSocket Command: WebAuthn.addCredential")));
  EXPECT_THAT(lines, Contains(HasSubstr(R"("privateKey": "<hidden>")")));
  // Searching for the unpadded key finds both forms, the one received from the client and the
  // padded one sent to DevTools.
  EXPECT_THAT(lines, Not(Contains(HasSubstr("c2TrohP6SEomnA1luAGlke"))));
}

}  // namespace
