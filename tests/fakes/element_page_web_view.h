/*
 * Replaces the page behind element commands with a scripted one. Scripts and DevTools commands are
 * passed as text and JSON arguments to `respond`, and Reply turns its answer into the status and
 * value the caller receives. Mouse, touch and tap input does not reach `respond`: it is logged as
 * text and answered with `input_status`. A test sets these two members before running a command
 * and reads the logs afterwards.
 */
#ifndef TESTS_FAKES_ELEMENT_PAGE_WEB_VIEW_H_
#define TESTS_FAKES_ELEMENT_PAGE_WEB_VIEW_H_

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ostrel/base/json/json_reader.h"
#include "ostrel/base/json/json_writer.h"
#include "ostrel/base/json/values.h"
#include "tests/fakes/stub_web_view.h"
#include "velmoradriver/ui_events.h"

// A web view for the element commands: the page answers each function,
// expression or DevTools command through `respond`, by its text and its
// arguments as JSON; scripts are recorded as "function|args", and the input
// and captures the commands send as short descriptions.
class ElementPageWebView : public StubWebView {
 public:
  // One answer: a status and, on success, a JSON result.
  struct Answer {
    // A literal needs its own constructor: going through std::string to Answer would take two
    // user-defined conversions, and a responder's return statement allows only one implicitly.
    Answer(const char* json) : result(json) {}             // NOLINT: answers are written as their JSON.
    Answer(std::string json) : result(std::move(json)) {}  // NOLINT: likewise.
    Answer(Status status) : status(std::move(status)) {}   // NOLINT: a failing answer.

    Status status = Status(kOk);
    std::string result = "null";
  };
  using Responder = std::function<Answer(const std::string& text, const std::string& args)>;

  ElementPageWebView() : StubWebView("view") {}

  static std::string ToJson(const ostrel::Value& value) {
    std::string json;
    ostrel::JsonWriter::Write(value, &json);
    return json;
  }

  Status EvaluateScript(const std::string& /*frame*/, const std::string& expression, bool /*await_promise*/,
                        std::unique_ptr<ostrel::Value>* result) override {
    // An expression has no arguments, but the trailing "|" keeps the "function|args" shape. The
    // call is logged before it is answered, so failing scripts appear in the log too.
    scripts.push_back(expression + "|");
    return Reply(respond(expression, ""), result);
  }
  Status CallFunction(const std::string& /*frame*/, const std::string& function, const ostrel::ListValue& args,
                      std::unique_ptr<ostrel::Value>* result) override {
    const std::string args_json = ToJson(args);
    scripts.push_back(function + "|" + args_json);
    return Reply(respond(function, args_json), result);
  }
  // Commands are not added to `scripts`; a test that wants to see them has to record them in its
  // responder.
  Status SendCommandAndGetResult(const std::string& method, const ostrel::DictionaryValue& params,
                                 std::unique_ptr<ostrel::Value>* value) override {
    return Reply(respond(method, ToJson(params)), value);
  }
  // Every element gets the same id, so tests cannot tell elements apart by it.
  Status GetNodeIdByElement(const std::string& /*frame*/, const ostrel::DictionaryValue& /*element*/,
                            int* node_id) override {
    *node_id = 1;
    return Status(kOk);
  }
  Status DispatchMouseEvents(const std::vector<MouseEvent>& events, const std::string& /*frame*/,
                             bool /*async_dispatch_events*/) override {
    // Enum values are logged as numbers: type 1, button 0 at (10,20) with no modifiers, buttons 1
    // and click count 2 reads "mouse 1 b0 (10,20) m0 buttons1 n2". Events are logged even when
    // `input_status` is a failure.
    for (const MouseEvent& e : events) {
      input.push_back("mouse " + std::to_string(e.type) + " b" + std::to_string(e.button) + " " + Where(e.x, e.y) +
                      " m" + std::to_string(e.modifiers) + " buttons" + std::to_string(e.buttons) + " n" +
                      std::to_string(e.click_count));
    }
    return input_status;
  }
  Status DispatchTouchEvent(const TouchEvent& event, bool /*async_dispatch_events*/) override {
    input.push_back("touch " + std::to_string(event.type) + " " + Where(event.x, event.y));
    return input_status;
  }
  Status DispatchTouchEvents(const std::vector<TouchEvent>& events, bool async_dispatch_events) override {
    // A batch leaves one log line per event, just as separate calls would. The inner status can be
    // ignored because it is the same `input_status` returned below.
    for (const TouchEvent& event : events) DispatchTouchEvent(event, async_dispatch_events);
    return input_status;
  }
  Status SynthesizeTapGesture(int x, int y, int tap_count, bool is_long_press) override {
    // A long press at (5,7) with a tap count of 1 is logged as "tap (5,7) n1 long".
    input.push_back("tap " + Where(x, y) + " n" + std::to_string(tap_count) + (is_long_press ? " long" : ""));
    return input_status;
  }
  Status CaptureScreenshot(std::string* screenshot, const ostrel::DictionaryValue& params) override {
    // Only the parameters are logged; the returned image text is the same for every capture.
    captures.push_back(ToJson(params));
    *screenshot = "iVBORw0K";
    return Status(kOk);
  }

  // Until a test replaces it, every script and command succeeds with a JSON null.
  Responder respond = [](const std::string&, const std::string&) { return Answer("null"); };
  std::vector<std::string> scripts;
  std::vector<std::string> input;
  std::vector<std::string> captures;
  Status input_status = Status(kOk);

 private:
  static std::string Where(int x, int y) { return "(" + std::to_string(x) + "," + std::to_string(y) + ")"; }

  static Status Reply(const Answer& answer, std::unique_ptr<ostrel::Value>* result) {
    // A failing answer leaves `*result` untouched, so callers must check the status before they
    // use the value.
    if (answer.status.IsOk()) *result = ostrel::JsonReader::Read(answer.result);
    return answer.status;
  }
};

#endif  // TESTS_FAKES_ELEMENT_PAGE_WEB_VIEW_H_
