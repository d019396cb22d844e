/*
 * Drives a DevToolsClientImpl over a scripted fake WebSocket and checks what goes onto the wire,
 * what the caller gets back and what the listeners hear. A script runs when a command is sent and
 * queues events and answers; the client reads that queue while it waits, so the order in which a
 * script queues its messages decides the outcome. Listener helpers log what they are told, or send
 * commands of their own to make the client read messages re-entrantly. The dialog tests use one
 * object both as listener and as dialog message source, so that an event it hears changes what the
 * client may send next. The two message parsers are tested directly, without a client.
 */
#include "velmoradriver/halvex/devtools_client_impl.h"

#include <memory>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/json/values.h"
#include "tests/fakes/fake_sync_websocket.h"
#include "velmoradriver/halvex/devtools_event_listener.h"
#include "velmoradriver/halvex/dialog_message_source.h"
#include "velmoradriver/net/command_timeout.h"
#include "velmoradriver/net/timeout.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr char kUrl[] = "ws://127.0.0.1:9222/devtools/page/target";

ostrel::DictionaryValue Params(const std::string& key, int value) {
  ostrel::DictionaryValue params;
  params.SetInteger(key, value);
  return params;
}

// Yields 0 for a message without an integer id. The client numbers its own commands from 1, so 0
// cannot be mistaken for one of those.
int IdOf(const ostrel::DictionaryValue& command) {
  int id = 0;
  command.GetInteger("id", &id);
  return id;
}

// Yields an empty string when the method is missing, which matches no branch of the scripts below.
std::string MethodOf(const ostrel::DictionaryValue& command) {
  std::string method;
  command.GetString("method", &method);
  return method;
}

// Answers every command with {"echo": id}.
void EchoScript(FakeSyncWebSocket* socket, const ostrel::DictionaryValue& command) {
  // Stays empty for a root command, which carries no sessionId. The answer has to go back under
  // the session that asked, because a root client and its children number their commands
  // separately and the same id can be in use in both.
  std::string session_id;
  command.GetString("sessionId", &session_id);
  socket->QueueResult(IdOf(command), Params("echo", IdOf(command)), session_id);
}

// Gives each test a fresh, unconnected client on a fake socket. The client owns the socket; the
// fixture keeps a plain pointer to script and inspect it.
class DevToolsClientImplTest : public testing::Test {
 protected:
  void SetUp() override {
    // Building the client runs the factory, which also points socket_ at the new fake. A test that
    // replaces client_ must therefore pass &socket_ again, or it would go on using the destroyed
    // client's socket.
    client_ = std::make_unique<DevToolsClientImpl>(FakeSyncWebSocket::CreateFactory(&socket_), kUrl, "target");
    ASSERT_EQ(socket_->id(), "target");
  }

  // Connects without the set-up commands in the way of the test's script.
  void Connect() {
    // Connecting sends set-up commands and waits for them, so the script must be cleared after
    // this and not before. From then on a command gets no answer until the test sets a script of
    // its own.
    ASSERT_TRUE(client_->ConnectIfNecessary().IsOk());
    socket_->SetScript(nullptr);
  }

  // Not owned: it points into the current client_ and is valid only as long as that client lives.
  FakeSyncWebSocket* socket_ = nullptr;
  std::unique_ptr<DevToolsClientImpl> client_;
};

TEST_F(DevToolsClientImplTest, SendsNumberedCommandsAndHandsOutTheirResults) {
  Connect();
  socket_->SetScript(EchoScript);
  // The set-up commands are already in the list, so the test counts from its present length
  // instead of from 0.
  size_t first = socket_->sent().size();

  std::unique_ptr<ostrel::DictionaryValue> result;
  ASSERT_TRUE(client_->SendCommandAndGetResult("Page.a", Params("x", 1), &result).IsOk());
  // Reuses the result pointer of the first call, so the echo checked at the end shows that the
  // second answer replaced the first one.
  ASSERT_TRUE(client_->SendCommandAndGetResult("Page.b", ostrel::DictionaryValue(), &result).IsOk());

  const ostrel::DictionaryValue& command = *socket_->sent()[first];
  EXPECT_EQ(MethodOf(command), "Page.a");
  int x = 0;
  EXPECT_TRUE(command.GetInteger("params.x", &x));
  EXPECT_EQ(x, 1);
  // A root client's command names no session; a child's does, as the child session test checks.
  EXPECT_FALSE(command.HasKey("sessionId"));
  EXPECT_EQ(IdOf(*socket_->sent()[first + 1]), IdOf(command) + 1);
  int echo = 0;
  EXPECT_TRUE(result->GetInteger("echo", &echo));
  EXPECT_EQ(echo, IdOf(*socket_->sent()[first + 1]));
}

TEST_F(DevToolsClientImplTest, RefusesToSendWhenNotConnectedOrWhenTheSendFails) {
  Status status = client_->SendCommand("Page.a", ostrel::DictionaryValue());
  EXPECT_EQ(status.code(), kDisconnected);
  EXPECT_EQ(status.message(), "disconnected: not connected to DevTools");

  Connect();
  socket_->Disconnect();
  // This call does not wait for an answer, so kDisconnected must come from the send itself and not
  // from a failed read.
  status = client_->SendCommandAndIgnoreResponse("Page.a", ostrel::DictionaryValue());
  EXPECT_EQ(status.code(), kDisconnected);
}

// An error response becomes a Status through its code: -32602 gives kInvalidArgument with the
// browser's text appended. A "result" that is no dictionary, here 5, counts as missing, and the
// caller gets an empty dictionary and not a null pointer.
TEST_F(DevToolsClientImplTest, ReportsErrorResponsesAndAcceptsAResponseWithNeitherResultNorError) {
  Connect();
  socket_->SetScript([](FakeSyncWebSocket* socket, const ostrel::DictionaryValue& command) {
    if (MethodOf(command) == "Page.fail") {
      socket->QueueError(IdOf(command), -32602, "bad params");
    } else {
      socket->QueueMessage("{\"id\":" + std::to_string(IdOf(command)) + ",\"result\":5}");
    }
  });

  Status status = client_->SendCommand("Page.fail", ostrel::DictionaryValue());
  EXPECT_EQ(status.code(), kInvalidArgument);
  EXPECT_EQ(status.message(), "invalid argument: bad params");

  std::unique_ptr<ostrel::DictionaryValue> result;
  ASSERT_TRUE(client_->SendCommandAndGetResult("Page.empty", ostrel::DictionaryValue(), &result).IsOk());
  EXPECT_TRUE(result->empty());
}

// Walks one client through four ways a wait can fail: no message in time, an unreadable message,
// an answer to an unknown id and a lost connection. The first three leave the client usable, so
// the next command can be sent on it without connecting again.
TEST_F(DevToolsClientImplTest, ReceiveFailuresCarryTheirFixedMessages) {
  Connect();
  // The message gives the wait in seconds with three decimals, so 1500 ms reads 1.500.
  Timeout short_timeout(ostrel::TimeDelta::FromMilliseconds(1500));
  Status status = client_->SendCommandWithTimeout("Page.a", ostrel::DictionaryValue(), &short_timeout);
  EXPECT_EQ(status.code(), kTimeout);
  EXPECT_EQ(status.message(), "timeout: Timed out receiving message from renderer: 1.500");

  // Queued before the command is sent, so it is the first thing the wait reads. The id is a string
  // and there is no method, which makes the message neither a response nor an event.
  socket_->QueueMessage("{\"id\":\"7\"}");
  status = client_->SendCommand("Page.b", ostrel::DictionaryValue());
  EXPECT_EQ(status.code(), kUnknownError);
  EXPECT_EQ(status.message(), "unknown error: bad inspector message: {\"id\":\"7\"}");

  // No command was given the id 999, so there is no record to match this answer and the wait fails
  // instead of skipping it.
  socket_->QueueMessage("{\"id\":999,\"result\":{}}");
  status = client_->SendCommand("Page.c", ostrel::DictionaryValue());
  EXPECT_EQ(status.message(), "unknown error: unexpected command response");

  socket_->Disconnect();
  // Nothing reads before the send; connect again so that the wait is reached.
  socket_->SetConnectResults({true});
  // Connects the socket directly and not through the client, so no set-up commands are sent.
  socket_->Connect(ostrel::Url(kUrl));
  // The connection drops in reaction to the send. The send itself has succeeded by then, and the
  // error has to come from the read that follows.
  socket_->SetScript([](FakeSyncWebSocket* socket, const ostrel::DictionaryValue&) { socket->Disconnect(); });
  status = client_->SendCommand("Page.d", ostrel::DictionaryValue());
  EXPECT_EQ(status.code(), kDisconnected);
  EXPECT_EQ(status.message(), "disconnected: Unable to receive message from renderer");
}

// The fake peer never answers; the message names the wait that ran out.
TEST_F(DevToolsClientImplTest, ARunningCommandsDeadlineBoundsEveryWait) {
  Connect();
  const Timeout unanswered_forever(ostrel::TimeDelta::Max());
  const Timeout longer(ostrel::TimeDelta::FromSeconds(5));
  const Timeout shorter(ostrel::TimeDelta::FromMilliseconds(100));
  // The sooner of the caller's and the command's deadline bounds the wait. With a command limit of
  // 250 ms, a caller's 5 s still gives 0.250, while a caller's 100 ms gives 0.100.
  const struct {
    const char* name;
    const Timeout* caller_timeout;
    const char* waited;
  } cases[] = {
      {"no Timeout of the caller", nullptr, "0.250"},
      {"a caller waiting for ever", &unanswered_forever, "0.250"},
      {"a caller allowing longer", &longer, "0.250"},
      {"a caller allowing less", &shorter, "0.100"},
  };
  // One Timeout serves all the cases and the event loop below. The expected text stays 0.250
  // throughout, so it names the length of the deadline and not the time left of it.
  const Timeout command(ostrel::TimeDelta::FromMilliseconds(250));
  // Puts the deadline in force for the rest of the test without passing it to the client; the
  // calls below have to pick it up by themselves.
  ScopedCommandTimeout scope(&command);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Status status = client_->SendCommandWithTimeout("Runtime.evaluate", ostrel::DictionaryValue(), c.caller_timeout);
    EXPECT_EQ(status.code(), kTimeout);
    EXPECT_EQ(status.message(), std::string("timeout: Timed out receiving message from renderer: ") + c.waited);
  }

  // The condition is never met, so the loop can end only by a deadline: the command's 250 ms comes
  // before the 5 s passed here.
  Status status = client_->HandleEventsUntil(
      [](bool* met) {
        *met = false;
        return Status(kOk);
      },
      longer);
  EXPECT_EQ(status.code(), kTimeout);
  EXPECT_TRUE(command.IsExpired());
  EXPECT_EQ(status.message(), "timeout: Timed out receiving message from renderer: 0.250");
}

// With no ScopedCommandTimeout in force and no Timeout from the caller, the wait falls back to a
// default of 600 seconds.
TEST_F(DevToolsClientImplTest, WithoutACommandEachMessageGetsTheDefaultWait) {
  Connect();
  Status status = client_->SendCommand("Runtime.evaluate", ostrel::DictionaryValue());
  EXPECT_EQ(status.message(), "timeout: Timed out receiving message from renderer: 600.000");
}

TEST_F(DevToolsClientImplTest, LateResponsesOfAbandonedAndAsyncCommandsAreAbsorbed) {
  Connect();
  // The wait for the first command gives up at once; its answer comes later.
  Timeout expired{ostrel::TimeDelta()};
  // The command has gone out although its wait fails, so its record must stay behind to match the
  // answer that comes later.
  EXPECT_EQ(client_->SendCommandWithTimeout("Page.slow", ostrel::DictionaryValue(), &expired).code(), kTimeout);
  int slow_id = IdOf(*socket_->sent().back());
  ASSERT_TRUE(client_->SendAsyncCommand("Page.async", ostrel::DictionaryValue()).IsOk());
  int async_id = IdOf(*socket_->sent().back());
  // Sent with client command id 0, the command still needs a record, because its answer is among
  // the late ones below. The id -3 of the next command goes onto the wire unchanged.
  ASSERT_TRUE(client_->SendCommandFromWebSocket("Page.passed", ostrel::DictionaryValue(), 0).IsOk());
  int passed_id = IdOf(*socket_->sent().back());
  ASSERT_TRUE(client_->SendCommandFromWebSocket("Page.client", ostrel::DictionaryValue(), -3).IsOk());
  EXPECT_EQ(IdOf(*socket_->sent().back()), -3);

  socket_->SetScript([&](FakeSyncWebSocket* socket, const ostrel::DictionaryValue& command) {
    // The three late answers are queued ahead of the one Page.next waits for. If one of them had
    // no record, this wait would fail with "unexpected command response", as it does for an
    // unknown id.
    for (int id : {slow_id, async_id, passed_id}) socket->QueueResult(id, ostrel::DictionaryValue());
    EchoScript(socket, command);
  });
  EXPECT_TRUE(client_->SendCommand("Page.next", ostrel::DictionaryValue()).IsOk());
}

// Keeps the page's open dialog as a dialog manager does; answers a leave
// prompt at once when told to.
class DialogTracker : public DevToolsEventListener, public DialogMessageSource {
 public:
  // The Status is the signal: kNoSuchAlert means that no dialog is open, while kOk means that one
  // is, even if its text is empty.
  Status GetDialogMessage(std::string* message) override {
    if (!open_) return Status(kNoSuchAlert);
    *message = message_;
    return Status(kOk);
  }
  // Keeps open_ in step with the page's events. The client asks GetDialogMessage after the
  // listeners have heard an event, so what is decided here settles whether the client takes the
  // page for blocked.
  Status OnEvent(DevToolsClient* client, const std::string& method, const ostrel::DictionaryValue& params) override {
    if (method == "Page.javascriptDialogClosed") open_ = false;
    if (method != "Page.javascriptDialogOpening") return Status(kOk);
    params.GetString("message", &message_);
    std::string type;
    params.GetString("type", &type);
    // Answers from inside the event and returns before open_ is set, so the client does not see a
    // dialog at all. SendCommand reads messages until its own answer comes, nested in the wait
    // that delivered this event.
    if (type == "beforeunload" && answers_leave_prompts) {
      ostrel::DictionaryValue answer;
      answer.SetBoolean("accept", true);
      return client->SendCommand("Page.handleJavaScriptDialog", answer);
    }
    open_ = true;
    return Status(kOk);
  }

  bool answers_leave_prompts = false;

 private:
  bool open_ = false;
  std::string message_;
};

// The type matters only for "beforeunload", which DialogTracker can answer by itself; with the
// default the dialog stays open until a closed event comes.
ostrel::DictionaryValue DialogOpening(const std::string& message, const std::string& type = "alert") {
  ostrel::DictionaryValue params;
  params.SetString("message", message);
  params.SetString("type", type);
  return params;
}

// Sends one command of its own when it first sees `trigger`.
class CommandSendingListener : public DevToolsEventListener {
 public:
  CommandSendingListener(std::string trigger, std::string method) : trigger_(trigger), method_(method) {}

  Status OnEvent(DevToolsClient* client, const std::string& method,
                 const ostrel::DictionaryValue& /*params*/) override {
    events_.push_back(method);
    // The flag is set before the send because the nested wait delivers further events to this
    // listener; a second trigger among them would otherwise send again and nest deeper.
    if (method != trigger_ || sent_) return Status(kOk);
    sent_ = true;
    command_status_ = client->SendCommand(method_, ostrel::DictionaryValue());
    // Returns kOk even when the nested command failed. Its error would otherwise end the outer
    // command's wait too, and a test could not tell the two outcomes apart.
    return Status(kOk);
  }

  const std::vector<std::string>& events() const { return events_; }
  const Status& command_status() const { return command_status_; }

 private:
  const std::string trigger_;
  const std::string method_;
  bool sent_ = false;
  // Starts as kOk, so a good status alone does not show that the command was sent; what the script
  // or another listener saw has to show that.
  Status command_status_{kOk};
  std::vector<std::string> events_;
};

TEST_F(DevToolsClientImplTest, ADialogFailsTheCommandsItHoldsBack) {
  Connect();
  DialogTracker dialog;
  // The tracker needs both registrations: as listener it learns of dialogs, and as source it is
  // asked about them.
  client_->AddListener(&dialog);
  client_->SetDialogMessageSource(&dialog);
  // The outer command's wait meets an event whose listener sends a second
  // command; then the dialog opens. Of two more commands sent meanwhile, one
  // is answered before the round trip's response and one is not.
  CommandSendingListener listener("Page.frameNavigated", "Page.inner");
  client_->AddListener(&listener);
  int answered_early = 0;
  int outer_id = 0;
  int inner_id = 0;
  socket_->SetScript([&](FakeSyncWebSocket* socket, const ostrel::DictionaryValue& command) {
    std::string method = MethodOf(command);
    if (method == "Page.outer") {
      outer_id = IdOf(command);
      socket->QueueEvent("Page.frameNavigated", ostrel::DictionaryValue());
    } else if (method == "Page.inner") {
      // The inner command gets no answer, just the dialog. The outer one is unanswered as well, so
      // two nested waits are pending when the dialog opens.
      inner_id = IdOf(command);
      socket->QueueEvent("Page.javascriptDialogOpening", DialogOpening("are you sure?"));
    } else if (method == "Inspector.enable") {
      std::string purpose;
      command.GetString("params.purpose", &purpose);
      EXPECT_EQ(purpose, "detect if alert blocked any cmds");
      // Queued before the round trip's own answer, so Page.early counts as answered in time and
      // its response is simply absorbed.
      socket->QueueResult(answered_early, ostrel::DictionaryValue());
      EchoScript(socket, command);
    }
  });
  ASSERT_TRUE(client_->SendCommandAndIgnoreResponse("Page.early", ostrel::DictionaryValue()).IsOk());
  answered_early = IdOf(*socket_->sent().back());

  Status outer = client_->SendCommand("Page.outer", ostrel::DictionaryValue());

  EXPECT_EQ(outer.code(), kUnexpectedAlertOpen);
  EXPECT_EQ(outer.message(), "unexpected alert open: {Alert text : are you sure?}");
  EXPECT_EQ(listener.command_status().code(), kUnexpectedAlertOpen);
  EXPECT_EQ(listener.command_status().message(), "unexpected alert open: {Alert text : are you sure?}");

  // Once the dialog has closed, the held-back responses arrive at last and
  // trouble nobody.
  socket_->QueueEvent("Page.javascriptDialogClosed", ostrel::DictionaryValue());
  ASSERT_TRUE(client_->HandleReceivedEvents().IsOk());
  socket_->SetScript([&](FakeSyncWebSocket* socket, const ostrel::DictionaryValue& command) {
    // Both commands have failed already, but their records remain, so these answers are absorbed
    // on the way to the one for Page.after.
    socket->QueueResult(outer_id, ostrel::DictionaryValue());
    socket->QueueResult(inner_id, ostrel::DictionaryValue());
    EchoScript(socket, command);
  });
  EXPECT_TRUE(client_->SendCommand("Page.after", ostrel::DictionaryValue()).IsOk());
}

// Opening a dialog does not fail a command by itself; a missing answer does. The inner command's
// answer is already queued when the client sends its round trip, so it succeeds, while the outer
// command stays unanswered and fails.
TEST_F(DevToolsClientImplTest, AResponseThatCameBeforeTheRoundTripStillSucceeds) {
  Connect();
  CommandSendingListener listener("Page.frameNavigated", "Page.inner");
  client_->AddListener(&listener);
  socket_->SetScript([&](FakeSyncWebSocket* socket, const ostrel::DictionaryValue& command) {
    std::string method = MethodOf(command);
    if (method == "Page.outer") {
      socket->QueueEvent("Page.frameNavigated", ostrel::DictionaryValue());
    } else if (method == "Page.inner") {
      socket->QueueEvent("Page.javascriptDialogOpening", ostrel::DictionaryValue());
      socket->QueueResult(IdOf(command), ostrel::DictionaryValue());
    } else if (method == "Inspector.enable") {
      EchoScript(socket, command);
    }
  });

  Status outer = client_->SendCommand("Page.outer", ostrel::DictionaryValue());

  EXPECT_TRUE(listener.command_status().IsOk()) << listener.command_status().message();
  // Without a dialog manager the error has no dialog text.
  EXPECT_EQ(outer.message(), "unexpected alert open");
}

class DevToolsClientImplDialogTest : public DevToolsClientImplTest {
 protected:
  void SetUp() override {
    // The base set-up must run first, since it creates the client that the tracker is registered
    // with.
    DevToolsClientImplTest::SetUp();
    Connect();
    client_->AddListener(&dialog_);
    client_->SetDialogMessageSource(&dialog_);
  }

  // The commands sent from now on.
  std::vector<std::string> SentSince(size_t first) {
    // The methods are listed in the order they were sent, so a count taken from sent() earlier
    // serves as the index to start from.
    std::vector<std::string> methods = socket_->SentMethods();
    return std::vector<std::string>(methods.begin() + first, methods.end());
  }

  DialogTracker dialog_;
};

// Answers the round trip that finds held-back commands, and the dialog.
void BrowserSideScript(FakeSyncWebSocket* socket, const ostrel::DictionaryValue& command) {
  // Leaves commands to the page unanswered, as a page behind a dialog would. The round trip must
  // be answered even then, or the client could not find out what the dialog held back.
  const std::string method = MethodOf(command);
  if (method == "Inspector.enable" || method == "Page.handleJavaScriptDialog") EchoScript(socket, command);
}

TEST_F(DevToolsClientImplDialogTest, ADialogOpenBeforeTheSendFailsTheCallUnsent) {
  socket_->SetScript(BrowserSideScript);
  // The dialog opens while no command is waiting, so the client learns of it just by reading
  // events.
  socket_->QueueEvent("Page.javascriptDialogOpening", DialogOpening("already open"));
  ASSERT_TRUE(client_->HandleReceivedEvents().IsOk());
  // Taken after the dialog was noticed, so that the list checked below holds just what was sent
  // while it was open. Runtime.evaluate is absent from it because it was refused before the send.
  const size_t first = socket_->sent().size();

  std::unique_ptr<ostrel::DictionaryValue> result;
  Status status = client_->SendCommandAndGetResult("Runtime.evaluate", ostrel::DictionaryValue(), &result);
  EXPECT_EQ(status.message(), "unexpected alert open: {Alert text : already open}");
  // What nobody waits for goes out, to take effect behind the dialog; the
  // answer to the dialog itself goes through.
  EXPECT_TRUE(client_->SendCommandAndIgnoreResponse("Emulation.clearDeviceMetricsOverride", {}).IsOk());
  EXPECT_TRUE(client_->SendCommand("Page.handleJavaScriptDialog", {}).IsOk());
  EXPECT_THAT(SentSince(first), ElementsAre("Emulation.clearDeviceMetricsOverride", "Page.handleJavaScriptDialog"));

  socket_->QueueEvent("Page.javascriptDialogClosed", ostrel::DictionaryValue());
  // The page answers again from here on, so the last command shows that the refusal ended with the
  // dialog.
  socket_->SetScript(EchoScript);
  ASSERT_TRUE(client_->HandleReceivedEvents().IsOk());
  EXPECT_TRUE(client_->SendCommand("Runtime.evaluate", {}).IsOk());
}

TEST_F(DevToolsClientImplDialogTest, ADialogThatOpensDuringTheWaitFailsTheCallAtOnce) {
  // The page never answers the call: its dialog holds the answer back.
  socket_->SetScript([](FakeSyncWebSocket* socket, const ostrel::DictionaryValue& command) {
    if (MethodOf(command) == "Runtime.evaluate") {
      socket->QueueEvent("Page.javascriptDialogOpening", DialogOpening("during"));
    }
    BrowserSideScript(socket, command);
  });
  // After the opening event only the round trip gets an answer. The wait ends on that answer;
  // without it there would be nothing more to read until the deadline.
  Status status = client_->SendCommand("Runtime.evaluate", ostrel::DictionaryValue());
  EXPECT_EQ(status.message(), "unexpected alert open: {Alert text : during}");
}

TEST_F(DevToolsClientImplDialogTest, ADialogBetweenTwoCallsOfOneCommandFailsTheSecondUnsent) {
  // The first call is answered before the round trip that finds held-back
  // commands; the dialog is open by then.
  socket_->SetScript([](FakeSyncWebSocket* socket, const ostrel::DictionaryValue& command) {
    if (MethodOf(command) == "DOM.getDocument") {
      // The event goes first, so the client reads it while it still waits for DOM.getDocument and
      // sends its round trip. The answer queued here precedes the round trip's, so the call
      // succeeds although the dialog is open.
      socket->QueueEvent("Page.javascriptDialogOpening", DialogOpening("between"));
      EchoScript(socket, command);
    }
    BrowserSideScript(socket, command);
  });
  ASSERT_TRUE(client_->SendCommand("DOM.getDocument", ostrel::DictionaryValue()).IsOk());
  const size_t first = socket_->sent().size();

  Status status = client_->SendCommand("Runtime.callFunctionOn", ostrel::DictionaryValue());
  EXPECT_EQ(status.message(), "unexpected alert open: {Alert text : between}");
  // An empty list shows that the second call failed before the send and did not run in the page.
  EXPECT_THAT(SentSince(first), ElementsAre());
}

TEST_F(DevToolsClientImplDialogTest, ARestoreBehindADialogRunsOnceTheHeldBackAnswersHaveCome) {
  int capture_id = 0;
  socket_->SetScript([&](FakeSyncWebSocket* socket, const ostrel::DictionaryValue& command) {
    const std::string method = MethodOf(command);
    if (method == "Page.captureScreenshot") {
      capture_id = IdOf(command);
      socket->QueueEvent("Page.javascriptDialogOpening", DialogOpening("resized"));
    } else if (method == "Page.handleJavaScriptDialog") {
      // The order sets up the test: the wait for the dialog command ends at its own answer, so the
      // closing has been read by then but the capture's answer after it has not.
      socket->QueueEvent("Page.javascriptDialogClosed", ostrel::DictionaryValue());
      EchoScript(socket, command);
      // The capture that the dialog held back is answered only now.
      socket->QueueResult(capture_id, ostrel::DictionaryValue());
    } else if (method == "Runtime.evaluate" || method == "Emulation.clearDeviceMetricsOverride") {
      EchoScript(socket, command);
    } else {
      BrowserSideScript(socket, command);
    }
  });
  // The capture fails but its record stays marked as held back. That, and not just the open
  // dialog, is what the restore has to wait for.
  EXPECT_EQ(client_->SendCommand("Page.captureScreenshot", {}).code(), kUnexpectedAlertOpen);
  bool restored = false;
  bool capture_answer_unread = false;
  // The dialog is open, so the restore is kept and kOk just means that it was accepted.
  ASSERT_TRUE(client_
                  ->RestoreWhenAnswering([&] {
                    restored = true;
                    // Looks at the queue from inside the restore: had the client not read the
                    // capture's late answer before running it, that answer would still be pending
                    // here.
                    capture_answer_unread = socket_->HasPendingMessage();
                    return client_->SendCommand("Emulation.clearDeviceMetricsOverride", {});
                  })
                  .IsOk());
  EXPECT_FALSE(restored);
  // This command goes out while the dialog is still open, so it does not run the restore, even
  // though the dialog has closed by the time it returns.
  ASSERT_TRUE(client_->SendCommand("Page.handleJavaScriptDialog", {}).IsOk());
  EXPECT_FALSE(restored);

  const size_t first = socket_->sent().size();
  // Before sending, the client reads the capture's answer and runs the restore, whose own command
  // thus goes out first. The order checked below shows this.
  EXPECT_TRUE(client_->SendCommand("Runtime.evaluate", {}).IsOk());
  EXPECT_TRUE(restored);
  EXPECT_FALSE(capture_answer_unread);
  EXPECT_THAT(SentSince(first), ElementsAre("Emulation.clearDeviceMetricsOverride", "Runtime.evaluate"));

  // With the page answering, a restore runs at once.
  restored = false;
  ASSERT_TRUE(client_
                  ->RestoreWhenAnswering([&] {
                    restored = true;
                    return Status(kOk);
                  })
                  .IsOk());
  EXPECT_TRUE(restored);
}

TEST_F(DevToolsClientImplDialogTest, ARestoreThatFailsLeavesTheOthersForTheNextCommand) {
  socket_->SetScript(EchoScript);
  socket_->QueueEvent("Page.javascriptDialogOpening", DialogOpening("open"));
  ASSERT_TRUE(client_->HandleReceivedEvents().IsOk());
  std::vector<std::string> runs;
  for (const char* name : {"failing", "second"}) {
    ASSERT_TRUE(client_
                    ->RestoreWhenAnswering([&runs, name] {
                      // Recorded before the size is tested, so the first restore to run sees a
                      // size of 1 and fails, and the second sees 2 and succeeds.
                      runs.push_back(name);
                      return runs.size() == 1 ? Status(kTimeout) : Status(kOk);
                    })
                    .IsOk());
  }
  socket_->QueueEvent("Page.javascriptDialogClosed", ostrel::DictionaryValue());
  ASSERT_TRUE(client_->HandleReceivedEvents().IsOk());

  // The restore's error becomes the result of the command that triggered it. The failed restore is
  // dropped and the second one stays kept, so the next command runs just that one.
  EXPECT_EQ(client_->SendCommand("Runtime.evaluate", {}).code(), kTimeout);
  EXPECT_THAT(runs, ElementsAre("failing"));
  EXPECT_TRUE(client_->SendCommand("Runtime.evaluate", {}).IsOk());
  EXPECT_THAT(runs, ElementsAre("failing", "second"));
}

TEST_F(DevToolsClientImplDialogTest, ALeavePromptAnsweredAtOnceHoldsNothingBack) {
  dialog_.answers_leave_prompts = true;
  int navigate_id = 0;
  socket_->SetScript([&](FakeSyncWebSocket* socket, const ostrel::DictionaryValue& command) {
    const std::string method = MethodOf(command);
    if (method == "Page.navigate") {
      navigate_id = IdOf(command);
      // The tracker answers this prompt from inside the event. Its nested wait ends at the echo
      // below, and the outer wait then reads the closed event and the answer to Page.navigate.
      socket->QueueEvent("Page.javascriptDialogOpening", DialogOpening("", "beforeunload"));
    } else if (method == "Page.handleJavaScriptDialog") {
      EchoScript(socket, command);
      socket->QueueEvent("Page.javascriptDialogClosed", ostrel::DictionaryValue());
      socket->QueueResult(navigate_id, ostrel::DictionaryValue());
    }
  });
  const size_t first = socket_->sent().size();
  EXPECT_TRUE(client_->SendCommand("Page.navigate", ostrel::DictionaryValue()).IsOk());
  // No Inspector.enable appears: once the listeners had handled the event no dialog was reported
  // open, so the client had no reason to look for held-back commands.
  EXPECT_THAT(SentSince(first), ElementsAre("Page.navigate", "Page.handleJavaScriptDialog"));
}

// Records what it is told, in order, and can fail on a chosen event.
class RecordingListener : public DevToolsEventListener {
 public:
  explicit RecordingListener(std::vector<std::string>* log, std::string name) : log_(log), name_(name) {}

  Status OnConnected(DevToolsClient* /*client*/) override {
    log_->push_back(name_ + " connected");
    return Status(kOk);
  }
  Status OnEvent(DevToolsClient* /*client*/, const std::string& method,
                 const ostrel::DictionaryValue& /*params*/) override {
    log_->push_back(name_ + " " + method);
    // Logs first and fails afterwards, so the log also holds the call that failed.
    return method == fail_on_ ? Status(kUnknownError, "listener failed") : Status(kOk);
  }
  Status OnCommandSuccess(DevToolsClient* /*client*/, const std::string& method, const ostrel::DictionaryValue* result,
                          const Timeout& /*command_timeout*/) override {
    // A null result would show in the log. The expected entries without that suffix therefore also
    // prove that a result was passed.
    log_->push_back(name_ + " success " + method + (result ? "" : " without result"));
    return method == fail_on_ ? Status(kUnknownError, "listener failed") : Status(kOk);
  }

  // Replaces the earlier choice. The same name is compared with events and with answered commands,
  // so it decides which of the two callbacks fails.
  void FailOn(const std::string& method) { fail_on_ = method; }

 private:
  std::vector<std::string>* log_;
  const std::string name_;
  std::string fail_on_;
};

TEST_F(DevToolsClientImplTest, AListenerThatSendsACommandLetsTheOthersHearOfTheEventFirst) {
  std::vector<std::string> log;
  RecordingListener first(&log, "first");
  CommandSendingListener sender("Page.one", "Page.nested");
  RecordingListener last(&log, "last");
  client_->AddListener(&first);
  client_->AddListener(&sender);
  client_->AddListener(&last);
  Connect();
  // Drops the entries that connecting has made.
  log.clear();
  socket_->SetScript([](FakeSyncWebSocket* socket, const ostrel::DictionaryValue& command) {
    // While Page.one is being handled the outer answer is already queued, and the nested command
    // adds Page.two and its own answer behind it. The nested wait therefore reads the outer
    // command's answer first, and the outer wait finds it received when control comes back.
    if (MethodOf(command) == "Page.outer") {
      socket->QueueEvent("Page.one", ostrel::DictionaryValue());
    } else {
      socket->QueueEvent("Page.two", ostrel::DictionaryValue());
    }
    EchoScript(socket, command);
  });

  ASSERT_TRUE(client_->SendCommand("Page.outer", ostrel::DictionaryValue()).IsOk());

  EXPECT_TRUE(sender.command_status().IsOk());
  // Both hear of the first event before the nested command's wait reads on;
  // then everyone sees the messages in the order they came.
  EXPECT_THAT(log,
              ElementsAre("first Page.one", "last Page.one", "first success Page.outer", "last success Page.outer",
                          "first Page.two", "last Page.two", "first success Page.nested", "last success Page.nested"));
}

TEST_F(DevToolsClientImplTest, AFailingListenerStopsDeliveryAndTheRestHearOfTheResponseLater) {
  std::vector<std::string> log;
  RecordingListener first(&log, "first");
  RecordingListener last(&log, "last");
  client_->AddListener(&first);
  client_->AddListener(&last);
  Connect();
  log.clear();
  first.FailOn("Page.a");
  socket_->SetScript(EchoScript);

  // The browser answered the command, yet the call fails, because a listener's error is passed on
  // to whoever was reading. The second listener has not heard of the answer at this point.
  EXPECT_EQ(client_->SendCommand("Page.a", ostrel::DictionaryValue()).message(), "unknown error: listener failed");
  first.FailOn("Page.event");
  socket_->QueueEvent("Page.event", ostrel::DictionaryValue());
  // Before the event is read, "last" is told of the answer to Page.a that it missed. Then "first"
  // fails on the event, which "last" does not hear of even later.
  EXPECT_EQ(client_->HandleReceivedEvents().message(), "unknown error: listener failed");
  ASSERT_TRUE(client_->SendCommand("Page.b", ostrel::DictionaryValue()).IsOk());

  // The response's remaining listener is told before the next message is
  // read; the event's is skipped.
  EXPECT_THAT(log, ElementsAre("first success Page.a", "last success Page.a", "first Page.event",
                               "first success Page.b", "last success Page.b"));
}

TEST_F(DevToolsClientImplTest, ConnectingRunsTheSetUpAndTheFrontendCloserBetweenTwoAttempts) {
  int closer_runs = 0;
  // The new client is built before the old one is destroyed, and its factory has by then moved
  // socket_ to the new fake.
  client_ = std::make_unique<DevToolsClientImpl>(FakeSyncWebSocket::CreateFactory(&socket_), kUrl, "target", [&] {
    ++closer_runs;
    return Status(kOk);
  });
  std::vector<std::string> log;
  RecordingListener listener(&log, "listener");
  // Added before connecting, or it would not be among those told of the connection.
  client_->AddListener(&listener);
  socket_->SetConnectResults({false, true});

  ASSERT_TRUE(client_->ConnectIfNecessary().IsOk());
  // Finds the connection in place and does nothing: the counts below stay at two attempts and one
  // run of the closer, and the listener hears of one connection.
  ASSERT_TRUE(client_->ConnectIfNecessary().IsOk());

  EXPECT_EQ(closer_runs, 1);
  EXPECT_EQ(socket_->connect_count(), 2);
  EXPECT_THAT(log, ElementsAre("listener connected"));
  EXPECT_THAT(socket_->SentMethods(), ElementsAre("Page.addScriptToEvaluateOnNewDocument", "Runtime.evaluate"));
  std::string source;
  socket_->sent()[0]->GetString("params.source", &source);
  // Checks the length of the whole script, so that a change outside the line looked for below is
  // noticed if it alters the size.
  EXPECT_EQ(source.size(), 191u);
  EXPECT_THAT(source, HasSubstr("window.vqc_ltWmekrubh31zsyHNxbpgu_Promise = window.Promise;"));

  client_ = std::make_unique<DevToolsClientImpl>(FakeSyncWebSocket::CreateFactory(&socket_), kUrl, "target");
  // This client has no frontend closer and its attempts fail, so the plain connection error
  // reaches the caller.
  socket_->SetConnectResults({false, false});
  Status status = client_->ConnectIfNecessary();
  EXPECT_EQ(status.code(), kDisconnected);
  EXPECT_EQ(status.message(), "disconnected: unable to connect to renderer");
}

TEST_F(DevToolsClientImplTest, TheBrowserWideClientGetsNoScriptButItsListenersAreTold) {
  // The id is what tells the client apart from one for a page; the URL is the same as in the other
  // tests.
  client_ = std::make_unique<DevToolsClientImpl>(FakeSyncWebSocket::CreateFactory(&socket_), kUrl, "browser");
  std::vector<std::string> log;
  RecordingListener listener(&log, "listener");
  client_->AddListener(&listener);
  ASSERT_TRUE(client_->ConnectIfNecessary().IsOk());
  EXPECT_TRUE(socket_->sent().empty());
  EXPECT_THAT(log, ElementsAre("listener connected"));
}

// Tries to connect from inside an event.
class ConnectingListener : public DevToolsEventListener {
 public:
  Status OnEvent(DevToolsClient* client, const std::string& /*method*/,
                 const ostrel::DictionaryValue& /*params*/) override {
    // Passes the refusal on as the listener's own error, which ends the read and comes out of the
    // call that started it.
    return client->ConnectIfNecessary();
  }
};

TEST_F(DevToolsClientImplTest, RefusesToConnectWhileProcessingMessages) {
  ConnectingListener listener;
  client_->AddListener(&listener);
  Connect();
  // The client is connected already, yet connecting from within an event is refused rather than
  // treated as nothing to do.
  socket_->QueueEvent("Page.loadEventFired", ostrel::DictionaryValue());
  EXPECT_EQ(client_->HandleReceivedEvents().message(), "unknown error: cannot connect when nested");
}

TEST_F(DevToolsClientImplTest, HandlesEventsUntilTheConditionIsMet) {
  std::vector<std::string> log;
  RecordingListener listener(&log, "listener");
  client_->AddListener(&listener);
  // Reading events does not connect by itself; without a connection it fails.
  EXPECT_EQ(client_->HandleReceivedEvents().code(), kDisconnected);
  Connect();
  log.clear();

  // Idle: nothing is read.
  ASSERT_TRUE(client_->HandleReceivedEvents().IsOk());
  EXPECT_TRUE(log.empty());

  socket_->QueueEvent("Page.one", ostrel::DictionaryValue());
  socket_->QueueEvent("Page.two", ostrel::DictionaryValue());
  socket_->QueueEvent("Page.three", ostrel::DictionaryValue());
  int checks = 0;
  ASSERT_TRUE(client_
                  ->HandleEventsUntil(
                      [&](bool* met) {
                        // Counts the checks to show the order of work: three queued events are
                        // handled first, then the condition is tested once. A test after each
                        // event would give a higher count.
                        ++checks;
                        *met = log.size() >= 3;
                        return Status(kOk);
                      },
                      Timeout(ostrel::TimeDelta::FromSeconds(1)))
                  .IsOk());
  // The condition is tested only once the queue is empty.
  EXPECT_EQ(checks, 1);

  Status status = client_->HandleEventsUntil(
      [](bool* met) {
        *met = false;
        return Status(kOk);
      },
      Timeout(ostrel::TimeDelta()));
  // With nothing queued and no time allowed, the loop gives up instead of waiting, and the message
  // shows the zero wait.
  EXPECT_EQ(status.code(), kTimeout);
  EXPECT_EQ(status.message(), "timeout: Timed out receiving message from renderer: 0.000");
}

TEST_F(DevToolsClientImplTest, DetachedAndCrashedTargetsEndTheWait) {
  Connect();
  socket_->QueueEvent("Inspector.detached", ostrel::DictionaryValue());
  EXPECT_EQ(client_->HandleReceivedEvents().message(), "disconnected: received Inspector.detached event");

  // The crash is reported although the client has just failed with a detached error, so that error
  // did not keep the client from sending and reading on.
  socket_->QueueEvent("Inspector.targetCrashed", ostrel::DictionaryValue());
  EXPECT_EQ(client_->SendCommand("Page.a", ostrel::DictionaryValue()).code(), kTabCrashed);
  EXPECT_TRUE(client_->WasCrashed());
  // Every later read fails the same way.
  socket_->SetScript(EchoScript);
  EXPECT_EQ(client_->SendCommand("Page.b", ostrel::DictionaryValue()).code(), kTabCrashed);
}

TEST_F(DevToolsClientImplTest, ChildSessionsShareTheRootSocketAndNumberTheirOwnCommands) {
  Connect();
  // Registers itself with the root under its session id; the root uses that entry to hand on
  // messages that name the session.
  DevToolsClientImpl child(client_.get(), "session-1");
  EXPECT_EQ(child.GetId(), "session-1");
  EXPECT_EQ(child.GetRootClient(), client_.get());
  EXPECT_FALSE(child.IsMainPage());
  EXPECT_TRUE(client_->IsMainPage());
  std::vector<std::string> root_log;
  std::vector<std::string> child_log;
  RecordingListener root_listener(&root_log, "root");
  RecordingListener child_listener(&child_log, "child");
  client_->AddListener(&root_listener);
  child.AddListener(&child_listener);

  socket_->SetScript([](FakeSyncWebSocket* socket, const ostrel::DictionaryValue& command) {
    // Whichever client is reading, a message goes to the one whose session it names. The unknown
    // session's event is dropped without an error, and the one without a session goes to the root.
    socket->QueueEvent("Page.stranger", ostrel::DictionaryValue(), "unknown-session");
    socket->QueueEvent("Page.mine", ostrel::DictionaryValue(), "session-1");
    socket->QueueEvent("Page.root", ostrel::DictionaryValue());
    EchoScript(socket, command);
  });
  size_t first = socket_->sent().size();
  ASSERT_TRUE(client_->SendCommand("Page.a", ostrel::DictionaryValue()).IsOk());
  ASSERT_TRUE(child.SendCommand("Page.b", ostrel::DictionaryValue()).IsOk());

  const ostrel::DictionaryValue& child_command = *socket_->sent()[first + 1];
  // The child starts at 1 although the root has used that number, so an answer is matched by
  // session and id together.
  EXPECT_EQ(IdOf(child_command), 1);
  std::string session_id;
  EXPECT_TRUE(child_command.GetString("sessionId", &session_id));
  EXPECT_EQ(session_id, "session-1");
  // "Page.mine" appears twice because the script runs for both commands: the root's wait delivered
  // the first one to the child, and the child's own wait the second.
  EXPECT_THAT(child_log, ElementsAre("child Page.mine", "child Page.mine", "child success Page.b"));
  EXPECT_THAT(root_log, ElementsAre("root Page.root", "root success Page.a", "root Page.root"));

  // Makes the child fail from now on with an error of its own, while the root's socket is still
  // connected.
  child.SetDetached();
  Status status = child.SendCommand("Page.c", ostrel::DictionaryValue());
  EXPECT_EQ(status.code(), kTargetFrameDetached);
}

TEST_F(DevToolsClientImplTest, AChildLeavesItsRootWhenDestroyed) {
  Connect();
  { DevToolsClientImpl child(client_.get(), "gone"); }
  // The child was destroyed at the closing brace. Its entry must have left the root's map by now,
  // or this event would be handed to a dead object; instead it is dropped like one for an unknown
  // session.
  socket_->QueueEvent("Page.late", ostrel::DictionaryValue(), "gone");
  EXPECT_TRUE(client_->HandleReceivedEvents().IsOk());
}

TEST(ParseInspectorMessageTest, ReadsEventsAndResponses) {
  // A value left from an earlier message must be cleared when the next one names no session, or a
  // root message would go to a child.
  std::string session_id = "stale";
  DevToolsMessageKind kind;
  DevToolsEvent event;
  DevToolsCommandResponse response;

  ASSERT_TRUE(ParseInspectorMessage("{\"method\":\"Page.x\",\"params\":3}", &session_id, &kind, &event, &response));
  EXPECT_EQ(kind, DevToolsMessageKind::kEvent);
  EXPECT_EQ(event.method, "Page.x");
  // Params that are no dictionary, here 3, become an empty dictionary, so listeners can be given a
  // reference without a null check.
  EXPECT_TRUE(event.params->empty());
  EXPECT_EQ(session_id, "");

  ASSERT_TRUE(ParseInspectorMessage("{\"id\":4,\"error\":{\"code\":1},\"sessionId\":\"s\"}", &session_id, &kind, &event,
                                    &response));
  EXPECT_EQ(kind, DevToolsMessageKind::kCommandResponse);
  EXPECT_EQ(response.id, 4);
  EXPECT_EQ(response.error, "{\"code\":1}");
  // An error response leaves the result null, unlike an event's params, which are filled in when
  // they are unusable.
  EXPECT_FALSE(response.result);
  EXPECT_EQ(session_id, "s");

  // Invalid UTF-8 from the browser is replaced rather than refused.
  ASSERT_TRUE(ParseInspectorMessage("{\"method\":\"Page.\xff\"}", &session_id, &kind, &event, &response));
  // The three bytes are U+FFFD, the Unicode replacement character, in UTF-8; they take the place
  // of the single bad byte 0xFF.
  EXPECT_EQ(event.method, "Page.\xEF\xBF\xBD");

  // In turn: a list at the top, no JSON at all, neither id nor method, a fractional id and an id
  // given as a string.
  for (const char* refused : {"[1]", "not json", "{\"params\":{}}", "{\"id\":1.5}", "{\"id\":\"7\"}"}) {
    EXPECT_FALSE(ParseInspectorMessage(refused, &session_id, &kind, &event, &response)) << refused;
  }
}

TEST(ParseInspectorErrorTest, MapsTheBrowsersErrors) {
  struct Case {
    const char* error;
    StatusCode code;
    const char* message;
  };
  // Known texts are matched first, even without a code; then -32602 turns into an invalid argument
  // whatever its text says. What remains keeps the whole JSON in the message, as with -32000.
  // Input that is no JSON dictionary has nothing to quote and gets a fixed text.
  const Case cases[] = {
      {"not json", kUnknownError, "unknown error: inspector error with no error message"},
      {"[]", kUnknownError, "unknown error: inspector error with no error message"},
      {"{\"code\":1}", kUnknownError, "unknown error: unhandled inspector error: {\"code\":1}"},
      {"{\"message\":\"Cannot find default execution context\"}", kNoSuchWindow, "no such window"},
      {"{\"message\":\"Cannot find context with specified id\"}", kNoSuchWindow,
       "no such window: Cannot find context with specified id"},
      {"{\"message\":\"Cannot find execution context with given executionContextId\"}", kNoSuchWindow,
       "no such window: Cannot find execution context with given executionContextId"},
      {"{\"message\":\"Cannot navigate to invalid URL\"}", kInvalidArgument, "invalid argument"},
      {"{\"message\":\"Permission can't be granted in current context.\"}", kInvalidArgument,
       "invalid argument: feature cannot be used in insecure context"},
      {"{\"message\":\"Push Permission without userVisibleOnly:true isn't supported\"}", kInvalidArgument,
       "invalid argument: Push Permission without userVisibleOnly:true isn't supported"},
      {"{\"message\":\"Permission can't be granted to opaque origins.\"}", kInvalidArgument,
       "invalid argument: Permission can't be granted to opaque origins."},
      {"{\"code\":-32602,\"message\":\"anything\"}", kInvalidArgument, "invalid argument: anything"},
      {"{\"code\":-32000,\"message\":\"anything\"}", kUnknownError,
       "unknown error: unhandled inspector error: {\"code\":-32000,\"message\":\"anything\"}"},
      {"{\"message\":\"anything\"}", kUnknownError,
       "unknown error: unhandled inspector error: {\"message\":\"anything\"}"},
  };
  for (const Case& c : cases) {
    Status status = ParseInspectorError(c.error);
    EXPECT_EQ(status.code(), c.code) << c.error;
    EXPECT_EQ(status.message(), c.message) << c.error;
  }
}

TEST_F(DevToolsClientImplTest, TheOwnerIsHeldWhileItsMessagesAreDispatched) {
  int held = 0;
  std::vector<int> held_during_dispatch;
  client_->SetOwnerLock([&held] {
    ++held;
    // The pointer is null but still has a deleter, which a shared_ptr runs when its last copy
    // goes. So held counts the locks alive at the moment without there being a real owner.
    return std::shared_ptr<void>(nullptr, [&held](void*) { --held; });
  });
  class HoldRecorder : public DevToolsEventListener {
   public:
    // Takes a pointer to the counter and not its value, so that each callback reads the count of
    // that moment.
    HoldRecorder(const int* held, std::vector<int>* seen) : held_(held), seen_(seen) {}
    Status OnEvent(DevToolsClient*, const std::string&, const ostrel::DictionaryValue&) override {
      seen_->push_back(*held_);
      return Status(kOk);
    }
    Status OnCommandSuccess(DevToolsClient*, const std::string&, const ostrel::DictionaryValue*,
                            const Timeout&) override {
      seen_->push_back(*held_);
      return Status(kOk);
    }

   private:
    const int* held_;
    std::vector<int>* seen_;
  } recorder(&held, &held_during_dispatch);
  client_->AddListener(&recorder);
  Connect();
  // The set-up commands were answered while connecting, and the recorder noted those dispatches
  // too.
  held_during_dispatch.clear();
  socket_->SetScript(EchoScript);

  socket_->QueueEvent("Page.event", ostrel::DictionaryValue());
  ASSERT_TRUE(client_->HandleReceivedEvents().IsOk());
  ASSERT_TRUE(client_->SendCommand("Page.a", ostrel::DictionaryValue()).IsOk());

  // One entry is for the event and one for the answered command, each made under exactly one lock.
  // The count of 0 below shows that both were released again.
  EXPECT_THAT(held_during_dispatch, ElementsAre(1, 1));
  EXPECT_EQ(held, 0);
}

}  // namespace
