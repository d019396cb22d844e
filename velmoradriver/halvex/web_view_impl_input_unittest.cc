/*
 * Checks the commands WebViewImpl sends for mouse, touch, key and gesture input, using a fake
 * client in place of a browser. MakeView builds a view around a recording client and keeps a
 * pointer to it; a test then calls a dispatch method and reads back which sends waited, which
 * parameters they carried, or how a failure ended the sequence. Scripted responses must be added
 * before the dispatch that is to meet them.
 */
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/json/json_writer.h"
#include "ostrel/base/json/values.h"
#include "ostrel/keyboard/keyboard_codes.h"
#include "tests/fakes/fake_devtools_client.h"
#include "velmoradriver/halvex/browser_info.h"
#include "velmoradriver/halvex/device_metrics.h"
#include "velmoradriver/halvex/web_view_impl.h"

namespace {

using ::testing::ElementsAre;

// Tells which commands the view waited for.
class WaitRecordingClient : public FakeDevToolsClient {
 public:
  WaitRecordingClient() : FakeDevToolsClient("page") {}

  // Recorded before the fake answers, so a command whose response is an error is still listed.
  // This is the send that waits for an answer.
  Status SendCommand(const std::string& method, const ostrel::DictionaryValue& params) override {
    waits_.push_back(method + " waits");
    return FakeDevToolsClient::SendCommand(method, params);
  }
  // The counterpart that does not wait. The two suffixes, " waits" and " sent", are all that tells
  // the sends apart in the expectations.
  Status SendCommandAndIgnoreResponse(const std::string& method, const ostrel::DictionaryValue& params) override {
    waits_.push_back(method + " sent");
    return FakeDevToolsClient::SendCommandAndIgnoreResponse(method, params);
  }

  const std::vector<std::string>& waits() const { return waits_; }

 private:
  std::vector<std::string> waits_;
};

class WebViewImplInputTest : public testing::Test {
 protected:
  void SetUp() override { MakeView(nullptr); }

  // The view takes ownership of the client, so the raw pointer is taken before the move. Calling
  // this again destroys the old view and client and points client_ at the new one, which also
  // starts the records from empty. Null metrics mean no device emulation.
  void MakeView(const DeviceMetrics* device_metrics) {
    auto client = std::make_unique<WaitRecordingClient>();
    client_ = client.get();
    view_ = std::make_unique<WebViewImpl>("page", true, nullptr, &browser_info_, std::move(client), device_metrics,
                                          "normal");
  }

  // The expected strings list their keys alphabetically, the order this writer produces, so a new
  // field has to be slotted in at its sorted place rather than at the end.
  std::string ParamsJson(size_t command) const {
    std::string json;
    ostrel::JsonWriter::Write(*client_->sent_commands().at(command).params, &json);
    return json;
  }

  // The position (5, 7), no modifiers, no held buttons and click count 1 are repeated in the
  // expected JSON of several tests; changing them here changes those strings too.
  static MouseEvent Mouse(MouseEventType type, MouseButton button) { return MouseEvent(type, button, 5, 7, 0, 0, 1); }

  // Leaves the remaining fields at their defaults, so text is empty unless a test fills it in.
  static KeyEvent Key(KeyModifierMask modifiers, int key_code) {
    KeyEvent event;
    event.type = kRawKeyDownEventType;
    event.modifiers = modifiers;
    event.key_code = key_code;
    return event;
  }

  // Declared before view_, which holds its address, so it outlives the view.
  BrowserInfo browser_info_;
  // Borrowed from view_; valid only until the view is replaced.
  WaitRecordingClient* client_ = nullptr;
  std::unique_ptr<WebViewImpl> view_;
};

// Runs each dispatch twice. With async false, the events before the last are sent without waiting
// and the last one waits; with async true, none waits. A single event is its own last event, as
// the "one touch" row shows.
TEST_F(WebViewImplInputTest, OnlyTheLastEventOfAWaitingDispatchIsAwaited) {
  const std::vector<MouseEvent> mouse = {Mouse(kMovedMouseEventType, kNoneMouseButton),
                                         Mouse(kPressedMouseEventType, kLeftMouseButton),
                                         Mouse(kReleasedMouseEventType, kLeftMouseButton)};
  const std::vector<TouchEvent> touches = {TouchEvent(kTouchStart, 1, 2), TouchEvent(kTouchEnd, 1, 2)};
  const std::vector<KeyEvent> keys = {Key(0, ostrel::VKEY_A), Key(0, ostrel::VKEY_B)};
  // The two lists hold the records expected for async false and async true, in sending order.
  struct Case {
    const char* name;
    std::function<Status(WebView*, bool)> dispatch;
    std::vector<std::string> waiting;
    std::vector<std::string> async;
  } cases[] = {
      {"mouse",
       [&](WebView* view, bool async) { return view->DispatchMouseEvents(mouse, "", async); },
       {"Input.dispatchMouseEvent sent", "Input.dispatchMouseEvent sent", "Input.dispatchMouseEvent waits"},
       {"Input.dispatchMouseEvent sent", "Input.dispatchMouseEvent sent", "Input.dispatchMouseEvent sent"}},
      {"touch",
       [&](WebView* view, bool async) { return view->DispatchTouchEvents(touches, async); },
       {"Input.dispatchTouchEvent sent", "Input.dispatchTouchEvent waits"},
       {"Input.dispatchTouchEvent sent", "Input.dispatchTouchEvent sent"}},
      {"one touch",
       [&](WebView* view, bool async) { return view->DispatchTouchEvent(touches[0], async); },
       {"Input.dispatchTouchEvent waits"},
       {"Input.dispatchTouchEvent sent"}},
      {"multi-point touch",
       [&](WebView* view, bool async) { return view->DispatchTouchEventWithMultiPoints(touches, async); },
       {"Input.dispatchTouchEvent sent", "Input.dispatchTouchEvent waits"},
       {"Input.dispatchTouchEvent sent", "Input.dispatchTouchEvent sent"}},
      {"keys",
       [&](WebView* view, bool async) { return view->DispatchKeyEvents(keys, async); },
       {"Input.dispatchKeyEvent sent", "Input.dispatchKeyEvent waits"},
       {"Input.dispatchKeyEvent sent", "Input.dispatchKeyEvent sent"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh view is needed for each run, because clearing the fake's sent commands would leave
    // waits() as it was.
    MakeView(nullptr);
    ASSERT_TRUE(c.dispatch(view_.get(), false).IsOk());
    EXPECT_EQ(client_->waits(), c.waiting);
    MakeView(nullptr);
    ASSERT_TRUE(c.dispatch(view_.get(), true).IsOk());
    EXPECT_EQ(client_->waits(), c.async);
  }
}

TEST_F(WebViewImplInputTest, AFailedSendEndsTheDispatch) {
  // The responses are used up in order: the first key succeeds and the second fails. The second is
  // not the last of the three, so it is sent without waiting, yet its error still ends the
  // dispatch and the third key is never sent.
  client_->AddResponse("Input.dispatchKeyEvent", Status(kOk));
  client_->AddResponse("Input.dispatchKeyEvent", Status(kDisconnected, "gone"));
  Status status =
      view_->DispatchKeyEvents({Key(0, ostrel::VKEY_A), Key(0, ostrel::VKEY_B), Key(0, ostrel::VKEY_C)}, false);
  EXPECT_EQ(status.code(), kDisconnected);
  EXPECT_EQ(client_->sent_commands().size(), 2u);
}

// A skipped cancel must not leave the dispatch without a wait for the last
// event that is sent.
TEST_F(WebViewImplInputTest, MultiPointTouchSkipsCancelsAndAwaitsTheLastEventSent) {
  // Of start, cancel and end, the cancel is dropped and the end event becomes the second and last
  // send, so it is the one that waits.
  ASSERT_TRUE(
      view_
          ->DispatchTouchEventWithMultiPoints(
              {TouchEvent(kTouchStart, 1, 2), TouchEvent(kTouchCancel, 1, 2), TouchEvent(kTouchEnd, 3, 4)}, false)
          .IsOk());
  EXPECT_THAT(client_->waits(), ElementsAre("Input.dispatchTouchEvent sent", "Input.dispatchTouchEvent waits"));
  const ostrel::ListValue* points = nullptr;
  ASSERT_TRUE(client_->sent_commands()[1].params->GetList("touchPoints", &points));
  ASSERT_EQ(points->GetSize(), 1u);
  // The x of 3 belongs to the end event alone, which proves that the second command is not the
  // cancel at (1, 2).
  EXPECT_EQ((*points)[0].GetDict().FindPath("x")->GetInt(), 3);

  MakeView(nullptr);
  // With nothing but a cancel there is nothing to send, and the dispatch still succeeds.
  ASSERT_TRUE(view_->DispatchTouchEventWithMultiPoints({TouchEvent(kTouchCancel, 1, 2)}, false).IsOk());
  EXPECT_TRUE(client_->sent_commands().empty());
}

TEST_F(WebViewImplInputTest, KeyEventFields) {
  // The code deliberately disagrees with the key code. The expected "KeyQ" beside virtual key 65,
  // the A key, shows that an event from an action keeps its own code, and its modified text "q"
  // serves as the key.
  KeyEvent from_action = Key(0, ostrel::VKEY_A);
  from_action.is_from_action = true;
  from_action.code = "KeyQ";
  from_action.modified_text = "q";
  // Num Lock is dropped from the modifiers, leaving only Control's 2, and the numpad key code
  // yields both the code "Numpad1" and isKeypad.
  KeyEvent keypad = Key(kNumLockKeyModifierMask | kControlKeyModifierMask, ostrel::VKEY_NUMPAD1);
  keypad.key = "1";
  KeyEvent right_shift = Key(kShiftKeyModifierMask, ostrel::VKEY_SHIFT);
  right_shift.location = 2;
  // Location 3 is turned into isKeypad and not sent as a location, unlike the 2 above, which is
  // passed on. Key code 0 maps to no code, so that field is left out.
  KeyEvent numpad_location = Key(0, 0);
  numpad_location.location = 3;
  struct Case {
    const char* name;
    KeyEvent event;
    const char* params;
  } cases[] = {
      {"keypad bit with a modifier", keypad,
       R"({"code":"Numpad1","isKeypad":true,"key":"1","modifiers":2,"text":"","type":"rawKeyDown",)"
       R"("unmodifiedText":"","windowsVirtualKeyCode":97})"},
      {"from actions: own code, text as key", from_action,
       R"({"code":"KeyQ","key":"q","modifiers":0,"text":"q","type":"rawKeyDown","unmodifiedText":"",)"
       R"("windowsVirtualKeyCode":65})"},
      {"location", right_shift,
       R"({"code":"ShiftLeft","location":2,"modifiers":8,"text":"","type":"rawKeyDown","unmodifiedText":"",)"
       R"("windowsVirtualKeyCode":16})"},
      {"numpad location, no code", numpad_location,
       R"({"isKeypad":true,"modifiers":0,"text":"","type":"rawKeyDown","unmodifiedText":"",)"
       R"("windowsVirtualKeyCode":0})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Makes command 0 the event of the current row.
    client_->ClearSentCommands();
    ASSERT_TRUE(view_->DispatchKeyEvents({c.event}, false).IsOk());
    EXPECT_EQ(ParamsJson(0), c.params);
  }
}

// Shift selects another command for V and Z, but A gives SelectAll even with Shift. The commands
// list is tied to Meta: a Meta key without an editing command, such as Q, still sends a list
// holding one empty string, while Control+V sends no list.
TEST_F(WebViewImplInputTest, MetaCarriesTheMacEditingCommandOfItsKey) {
  struct Case {
    int key_code;
    KeyModifierMask modifiers;
    const char* command;
  } cases[] = {
      {ostrel::VKEY_V, kMetaKeyModifierMask, "Paste"},
      {ostrel::VKEY_V, kMetaKeyModifierMask | kShiftKeyModifierMask, "PasteAndMatchStyle"},
      {ostrel::VKEY_Z, kMetaKeyModifierMask, "Undo"},
      {ostrel::VKEY_Z, kMetaKeyModifierMask | kShiftKeyModifierMask, "Redo"},
      {ostrel::VKEY_A, kMetaKeyModifierMask | kShiftKeyModifierMask, "SelectAll"},
      {ostrel::VKEY_Q, kMetaKeyModifierMask, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    client_->ClearSentCommands();
    ASSERT_TRUE(view_->DispatchKeyEvents({Key(c.modifiers, c.key_code)}, false).IsOk());
    const ostrel::ListValue* commands = nullptr;
    ASSERT_TRUE(client_->sent_commands()[0].params->GetList("commands", &commands));
    ASSERT_EQ(commands->GetSize(), 1u);
    EXPECT_EQ((*commands)[0].GetString(), c.command);
  }
  client_->ClearSentCommands();
  ASSERT_TRUE(view_->DispatchKeyEvents({Key(kControlKeyModifierMask, ostrel::VKEY_V)}, false).IsOk());
  EXPECT_FALSE(client_->sent_commands()[0].params->HasKey("commands"));
}

// Shows which fields depend on the event type: only the wheel event carries deltaX and deltaY. The
// held-buttons mask is passed on as given, not worked out from the button, so the right press goes
// out with buttons 0.
TEST_F(WebViewImplInputTest, MouseEventFields) {
  MouseEvent wheel(kWheelMouseEventType, kNoneMouseButton, 10, 20, 4, 0, 0);
  wheel.delta_y = -30;
  wheel.pointer_type = kPenPointerType;
  wheel.force = 0.5;
  ASSERT_TRUE(view_->DispatchMouseEvents({Mouse(kPressedMouseEventType, kRightMouseButton), wheel}, "", false).IsOk());
  EXPECT_EQ(ParamsJson(0),
            R"({"button":"right","buttons":0,"clickCount":1,"force":0.0,"modifiers":0,"pointerType":"mouse",)"
            R"("tangentialPressure":0.0,"tiltX":0,"tiltY":0,"twist":0,"type":"mousePressed","x":5,"y":7})");
  EXPECT_EQ(ParamsJson(1),
            R"({"button":"none","buttons":0,"clickCount":0,"deltaX":0,"deltaY":-30,"force":0.5,"modifiers":4,)"
            R"("pointerType":"pen","tangentialPressure":0.0,"tiltX":0,"tiltY":0,"twist":0,"type":"mouseWheel",)"
            R"("x":10,"y":20})");
}

TEST_F(WebViewImplInputTest, UnderTouchEmulationAClickBecomesTouches) {
  const DeviceMetrics phone(360, 640, 3.0, /*touch=*/true, /*mobile=*/true);
  MakeView(&phone);
  // Three mouse events become two touches: the move produces none, the press a touchStart and the
  // release a touchEnd. The call asks for async to show that emulation waits regardless.
  ASSERT_TRUE(view_
                  ->DispatchMouseEvents(
                      {Mouse(kMovedMouseEventType, kNoneMouseButton), Mouse(kPressedMouseEventType, kLeftMouseButton),
                       Mouse(kReleasedMouseEventType, kLeftMouseButton)},
                      "", true)
                  .IsOk());
  // Every touch waits, async or not, after the settling evaluation.
  EXPECT_THAT(client_->waits(), ElementsAre("Runtime.evaluate waits", "Input.dispatchTouchEvent waits",
                                            "Input.dispatchTouchEvent waits"));
  // The two nested timers of 20 ms each make the view wait at least 40 ms before the first touch.
  EXPECT_EQ(
      ParamsJson(0),
      R"json({"awaitPromise":true,"expression":"new Promise(x => setTimeout(() => setTimeout(x, 20), 20))"})json");
  EXPECT_EQ(ParamsJson(1), R"({"modifiers":0,"touchPoints":[{"x":5,"y":7}],"type":"touchStart"})");
  // An emulated touchEnd has no points, because the only finger has been lifted.
  EXPECT_EQ(ParamsJson(2), R"({"modifiers":0,"touchPoints":[],"type":"touchEnd"})");
}

TEST_F(WebViewImplInputTest, TouchEmulationIgnoresTheSettlingEvaluationsOutcome) {
  const DeviceMetrics phone(360, 640, 3.0, /*touch=*/true, /*mobile=*/true);
  MakeView(&phone);
  // The two failures are treated differently: the one from the evaluation is ignored and the
  // touches still start, while the one from touchStart is returned and keeps touchEnd from being
  // sent.
  client_->AddResponse("Runtime.evaluate", Status(kUnknownError, "no page"));
  client_->AddResponse("Input.dispatchTouchEvent", Status(kDisconnected, "gone"));
  EXPECT_EQ(view_
                ->DispatchMouseEvents(
                    {Mouse(kPressedMouseEventType, kLeftMouseButton), Mouse(kReleasedMouseEventType, kLeftMouseButton)},
                    "", false)
                .code(),
            kDisconnected);
  EXPECT_THAT(client_->SentMethods(), ElementsAre("Runtime.evaluate", "Input.dispatchTouchEvent"));
}

TEST_F(WebViewImplInputTest, AServiceWorkerTakesNoMouseInput) {
  auto client = std::make_unique<FakeDevToolsClient>("worker");
  // Passes neither the device metrics nor the "normal" that MakeView passes.
  WebViewImpl worker("worker", true, nullptr, &browser_info_, std::move(client));
  EXPECT_EQ(worker.DispatchMouseEvents({Mouse(kPressedMouseEventType, kLeftMouseButton)}, "", false).code(),
            kUnsupportedOperation);
}

TEST_F(WebViewImplInputTest, Gestures) {
  ASSERT_TRUE(view_->SynthesizeTapGesture(3, 4, 2, true).IsOk());
  ASSERT_TRUE(view_->SynthesizeScrollGesture(3, 4, 0, 100).IsOk());
  EXPECT_EQ(ParamsJson(0), R"({"duration":1500,"tapCount":2,"x":3,"y":4})");
  // The scroll distance is negated on its way out, 100 becoming -100, because in the protocol a
  // positive yDistance scrolls up.
  EXPECT_EQ(ParamsJson(1), R"({"x":3,"xDistance":0,"y":4,"yDistance":-100})");
}

}  // namespace
