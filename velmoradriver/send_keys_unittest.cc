/*
 * Drives SendKeysOnWindow with a substitute converter and a web view that records what is
 * dispatched to it. Each row of the table builds a key list, makes one call and then compares the
 * error, the recorded dispatches and the sticky modifiers. Between them the rows stop the call at
 * each stage where it can fail: reading the list, converting the keys and dispatching the events.
 */
#include "velmoradriver/send_keys.h"

#include <optional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ostrel/base/json/values.h"
#include "ostrel/base/strings/utf_string_conversions.h"
#include "tests/fakes/stub_web_view.h"

namespace {

// Stands in for the key converter: one char event per key, and Shift becomes
// sticky unless the modifiers are released. Refuses keys holding '!'.
Status StandInKeyConverter(const std::u16string& keys, bool release_modifiers, KeyModifierMask* modifiers,
                           std::vector<KeyEvent>* key_events) {
  // Refusing before the outputs are touched leaves the events and the mask as they were.
  if (keys.find(u'!') != std::u16string::npos) return Status(kUnknownError, "stand-in refuses '!'");
  key_events->clear();
  for (char16_t key : keys) {
    KeyEvent event;
    event.type = kCharEventType;
    event.modified_text = ostrel::UTF16ToUTF8(std::u16string(1, key));
    key_events->push_back(event);
  }
  *modifiers = release_modifiers ? 0 : (*modifiers | kShiftKeyModifierMask);
  return Status(kOk);
}

class KeyRecordingWebView : public StubWebView {
 public:
  KeyRecordingWebView() : StubWebView("view") {}

  // Records the events before returning dispatch_status, so a failing dispatch leaves its traces
  // too: the "dispatch error" row expects one dispatch and "a" typed, yet unchanged modifiers.
  Status DispatchKeyEvents(const std::vector<KeyEvent>& events, bool async_dispatch_events) override {
    ++dispatches;
    for (const KeyEvent& event : events) typed += event.modified_text;
    async = async_dispatch_events;
    return dispatch_status;
  }

  // Succeeds unless a test overwrites it before the call.
  Status dispatch_status{kOk};
  int dispatches = 0;
  std::string typed;
  bool async = false;
};

TEST(SendKeysOnWindowTest, TypesTheJoinedKeysAndKeepsTheModifiersOnlyOnSuccess) {
  const struct {
    const char* name;
    std::vector<std::optional<std::string>> keys;  // nullopt: a number
    bool release_modifiers;
    bool dispatch_fails;
    const char* error;  // null: success
    int dispatches;
    const char* typed;
    KeyModifierMask modifiers_after;
  } cases[] = {
      {"joined", {"ab", "c"}, false, false, nullptr, 1, "abc", kAltKeyModifierMask | kShiftKeyModifierMask},
      {"released", {"a"}, true, false, nullptr, 1, "a", 0},
      {"empty list", {}, false, false, nullptr, 1, "", kAltKeyModifierMask | kShiftKeyModifierMask},
      {"number",
       {"a", std::nullopt},
       false,
       false,
       "unknown error: keys should be a string",
       0,
       "",
       kAltKeyModifierMask},
      {"outside the BMP",
       {"a", "\xF0\x9F\x98\x80"},
       false,
       false,
       "unknown error: VelmoraDriver only supports characters in the BMP",
       0,
       "",
       kAltKeyModifierMask},
      {"converter error", {"a!"}, false, false, "unknown error: stand-in refuses '!'", 0, "", kAltKeyModifierMask},
      {"dispatch error",
       {"a"},
       false,
       true,
       "unknown error: not implemented by this test double",
       1,
       "a",
       kAltKeyModifierMask},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ostrel::ListValue key_list;
    for (const std::optional<std::string>& key : c.keys) {
      if (key) {
        key_list.AppendString(*key);
      } else {
        // An integer has no string to give, which leads to the "keys should be a string" error. In
        // the "number" row it follows a valid "a", and the expected 0 dispatches show that the
        // valid part is not typed either.
        key_list.AppendInteger(7);
      }
    }
    KeyRecordingWebView web_view;
    if (c.dispatch_fails) web_view.dispatch_status = StubFailure();
    // Starting with Alt held keeps the outcomes apart: Alt alone means the mask was left
    // untouched, Alt with Shift that the converter's result was stored, and 0 that the modifiers
    // were released.
    KeyModifierMask sticky_modifiers = kAltKeyModifierMask;

    Status status = SendKeysOnWindow(&web_view, key_list, c.release_modifiers, &sticky_modifiers, StandInKeyConverter);

    // Success is compared as an empty string, so an unexpected error shows its message in the test
    // output.
    EXPECT_EQ(status.IsOk() ? "" : status.message(), c.error ? c.error : "");
    EXPECT_EQ(web_view.dispatches, c.dispatches);
    EXPECT_EQ(web_view.typed, c.typed);
    // Holds in the rows without a dispatch as well, because the field starts out false.
    EXPECT_FALSE(web_view.async);
    EXPECT_EQ(sticky_modifiers, c.modifiers_after);
  }
}

}  // namespace
