/*
 * Checks both conversions against tables of cases. Key strings are compared through a compact
 * event form, with separate tests for key names and for a bad key late in the string. Key actions
 * run against an input state written as JSON, and the resulting state is compared along with the
 * single event. The last test covers actions that must give no event, whether they succeed or
 * fail, and must leave the state alone.
 */
#include "velmoradriver/key_converter.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ostrel/base/json/json_reader.h"

namespace {

// One event in a compact form: type, key code, modifiers, modified text (a
// typed key's three events all carry its text).
struct Expected {
  KeyEventType type;
  int key_code;
  KeyModifierMask modifiers;
  std::string text;
};

constexpr KeyEventType kDown = kRawKeyDownEventType;
constexpr KeyEventType kChar = kCharEventType;
constexpr KeyEventType kUp = kKeyUpEventType;
// Some rows write masks as numbers: Alt is 1, Control 2, Meta 4 and Shift 8, so 7 means the first
// three together.
constexpr KeyModifierMask kShift = kShiftKeyModifierMask;

void ExpectEvents(const std::vector<Expected>& expected, const std::vector<KeyEvent>& events) {
  // A size mismatch returns from this function at once, which keeps the loop from indexing past
  // the shorter list.
  ASSERT_EQ(expected.size(), events.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(expected[i].type, events[i].type);
    EXPECT_EQ(expected[i].key_code, events[i].key_code);
    EXPECT_EQ(expected[i].modifiers, events[i].modifiers);
    EXPECT_EQ(expected[i].text, events[i].modified_text);
    // Key strings set neither a code nor a location; those come with key actions.
    EXPECT_EQ("", events[i].code);
    EXPECT_EQ(0, events[i].location);
  }
}

TEST(ConvertKeysToKeyEventsTest, KeyStrings) {
  // A key with text expands to raw key-down, char and key-up; one without text has no char event.
  // Modifiers show up as separate events, either toggled by the string or pressed around a single
  // character.
  struct Case {
    const char* name;
    std::u16string keys;
    bool release;
    KeyModifierMask sticky_in;
    // Not 0 where a modifier is left held, as after right Shift without a release.
    KeyModifierMask sticky_out;
    std::vector<Expected> events;
  } cases[] = {
      {"shift only where needed",
       u"aB",
       false,
       0,
       0,
       {{kDown, 65, 0, "a"},
        {kChar, 65, 0, "a"},
        {kUp, 65, 0, "a"},
        {kDown, 16, 0, ""},
        {kDown, 66, kShift, "B"},
        {kChar, 66, kShift, "B"},
        {kUp, 66, kShift, "B"},
        {kUp, 16, 0, ""}}},
      {"sticky shift released at the end",
       u"\uE008a",
       true,
       0,
       0,
       {{kDown, 16, kShift, ""},
        {kDown, 65, kShift, "A"},
        {kChar, 65, kShift, "A"},
        {kUp, 65, kShift, "A"},
        {kUp, 16, 0, ""}}},
      {"a modifier toggles", u"\uE008\uE008", false, 0, 0, {{kDown, 16, kShift, ""}, {kUp, 16, 0, ""}}},
      {"right shift types as shift", u"\uE050", false, 0, kShift, {{kDown, 16, kShift, ""}}},
      {"every other modifier held and released",
       u"\uE009\uE00A\uE03D",
       true,
       0,
       0,
       {{kDown, 17, 2, ""},
        {kDown, 18, 3, ""},
        {kDown, 91, 7, ""},
        {kUp, 17, 0, ""},
        {kUp, 18, 0, ""},
        {kUp, 91, 0, ""}}},
      {"right-hand modifiers toggle the same bits",
       u"\uE051\uE052\uE053",
       false,
       kControlKeyModifierMask | kAltKeyModifierMask | kMetaKeyModifierMask,
       0,
       {{kUp, 17, 5, ""}, {kUp, 18, 4, ""}, {kUp, 91, 0, ""}}},
      {"control c types no character",
       u"\uE009c",
       false,
       0,
       kControlKeyModifierMask,
       {{kDown, 17, kControlKeyModifierMask, ""},
        {kDown, 67, kControlKeyModifierMask, ""},
        {kUp, 67, kControlKeyModifierMask, ""}}},
      {"line feed is enter, carriage return dropped",
       u"\n\r",
       false,
       0,
       0,
       {{kDown, 13, 0, "\r"}, {kChar, 13, 0, "\r"}, {kUp, 13, 0, "\r"}}},
      {"sticky modifiers from an earlier call released",
       u"\uE000",
       false,
       kShift | kAltKeyModifierMask,
       0,
       {{kUp, 16, 0, ""}, {kUp, 18, 0, ""}}},
      {"keypad digit types its digit",
       u"\uE01B",
       false,
       0,
       0,
       {{kDown, 97, 0, "1"}, {kChar, 97, 0, "1"}, {kUp, 97, 0, "1"}}},
      {"special key without text", u"\uE012", false, 0, 0, {{kDown, 37, 0, ""}, {kUp, 37, 0, ""}}},
      {"character outside the layout typed as text",
       u"\u00e9",
       false,
       0,
       0,
       {{kDown, 0, 0, "\u00e9"}, {kChar, 0, 0, "\u00e9"}, {kUp, 0, 0, "\u00e9"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyModifierMask modifiers = c.sticky_in;
    std::vector<KeyEvent> events(3);  // Earlier content is discarded.
    ASSERT_TRUE(ConvertKeysToKeyEvents(c.keys, c.release, &modifiers, &events).IsOk());
    EXPECT_EQ(c.sticky_out, modifiers);
    ExpectEvents(c.events, events);
  }
}

TEST(ConvertKeysToKeyEventsTest, KeyNamesFollowTheLayout) {
  KeyModifierMask modifiers = 0;
  std::vector<KeyEvent> events;
  ASSERT_TRUE(ConvertKeysToKeyEvents(u"A\uE007", false, &modifiers, &events).IsOk());
  // "A" takes five events, with Shift pressed and released around its three, and Enter takes three
  // more. Index 5 is therefore Enter's key-down.
  ASSERT_EQ(8u, events.size());
  EXPECT_EQ("Shift", events[0].key);
  EXPECT_EQ("A", events[1].key);
  EXPECT_EQ("Enter", events[5].key);
}

TEST(ConvertKeysToKeyEventsTest, UnknownSpecialKeyFailsAndTouchesNothing) {
  // One code point from each of three gaps in the special-key table; U+E04F sits right before the
  // right-hand modifiers.
  for (char16_t key : {char16_t{0xE02A}, char16_t{0xE03E}, char16_t{0xE04F}}) {
    // The mask and the event list start out non-empty so that a stray write or a cleared list
    // would show.
    KeyModifierMask modifiers = kShift;
    std::vector<KeyEvent> events(2);
    // Two letters and a Control toggle are converted before the bad key is met, so there is
    // partial work that must not reach the caller.
    std::u16string keys = u"ab\uE009";
    keys.push_back(key);
    Status status = ConvertKeysToKeyEvents(keys, true, &modifiers, &events);
    EXPECT_EQ(kUnknownError, status.code());
    // The key appears in decimal, 57386 for U+E02A, and the index is 3 because three keys precede
    // it.
    EXPECT_EQ("unknown error: unknown WebDriver key(" + std::to_string(key) + ") at string index (3)",
              status.message());
    EXPECT_EQ(kShift, modifiers);
    EXPECT_EQ(2u, events.size());
  }
}

// Each call builds a new dictionary owned by the caller, so a case can change its state without
// affecting the next.
std::unique_ptr<ostrel::DictionaryValue> ParseDict(const std::string& json) {
  return ostrel::DictionaryValue::From(ostrel::JsonReader::Read(json));
}

TEST(ConvertKeyActionToKeyEventTest, Actions) {
  struct Case {
    const char* name;
    const char* value;
    bool down;
    const char* state_before;
    // Compared as a whole, so an unexpected extra entry fails as well as a missing one.
    const char* state_after;
    int key_code;
    KeyModifierMask modifiers;
    // The event's key name can differ from the name held in the state: U+E006 is held as "Return"
    // but reported as "Enter".
    const char* key;
    const char* code;
    int location;
    const char* text;
  } cases[] = {
      {"shifted character", "A", true, R"({"pressed":{},"modifiers":0})", R"({"pressed":{"A":true},"modifiers":0})", 65,
       kShift, "A", "KeyA", 0, "A"},
      {"first table row wins", "<", true, R"({"pressed":{},"modifiers":0})", R"({"pressed":{"<":true},"modifiers":0})",
       188, kShift, "<", "Comma", 0, "<"},
      {"right shift", "\uE050", true, R"({"pressed":{},"modifiers":0})", R"({"pressed":{"Shift":true},"modifiers":8})",
       161, kShift, "Shift", "ShiftRight", 2, ""},
      {"shift released", "\uE008", false, R"({"pressed":{"Shift":true},"modifiers":8})",
       R"({"pressed":{},"modifiers":0})", 16, 0, "Shift", "ShiftLeft", 1, ""},
      {"return keeps its own name", "\uE006", true, R"({"pressed":{},"modifiers":0})",
       R"({"pressed":{"Return":true},"modifiers":0})", 13, 0, "Enter", "Enter", 0, "\r"},
      {"keypad digit", "\uE01B", true, R"({"pressed":{},"modifiers":0})", R"({"pressed":{"1":true},"modifiers":0})", 97,
       0, "1", "Numpad1", 3, "1"},
      {"a dotted key name is one key", ".", true, R"({"pressed":{},"modifiers":0})",
       R"({"pressed":{".":true},"modifiers":0})", 190, 0, ".", "Period", 0, "."},
      {"character beyond the plane", "\U0001F600", true, R"({"pressed":{},"modifiers":0})",
       R"({"pressed":{"\ud83d\ude00":true},"modifiers":0})", 0, 0, "\U0001F600", "", 0, "\U0001F600"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The value is pasted between quotes without escaping, so a row here cannot use a bare quote
    // or backslash.
    auto action = ParseDict(std::string(R"({"value":)") + "\"" + c.value + "\"}");
    ASSERT_TRUE(action);
    auto state = ParseDict(c.state_before);
    std::vector<KeyEvent> events;
    ASSERT_TRUE(ConvertKeyActionToKeyEvent(*action, state.get(), c.down, &events).IsOk());
    EXPECT_EQ(*ParseDict(c.state_after), *state);
    ASSERT_EQ(1u, events.size());
    const KeyEvent& event = events[0];
    // Actions use the plain key-down type, not the raw one that key strings start with.
    EXPECT_EQ(c.down ? kKeyDownEventType : kKeyUpEventType, event.type);
    EXPECT_EQ(c.key_code, event.key_code);
    EXPECT_EQ(c.modifiers, event.modifiers);
    EXPECT_EQ(c.key, event.key);
    EXPECT_EQ(c.code, event.code);
    EXPECT_EQ(c.location, event.location);
    EXPECT_EQ(c.text, event.modified_text);
    EXPECT_TRUE(event.is_from_action);
  }
}

TEST(ConvertKeyActionToKeyEventTest, ActionsWithoutEvents) {
  // The first two rows succeed without an event: a release of a key that is not held, and a
  // carriage return. The others each lack one required entry.
  struct Case {
    const char* action;
    bool down;
    const char* state;
    StatusCode code;
    const char* message;
  } cases[] = {
      {R"({"value":"a"})", false, R"({"pressed":{},"modifiers":0})", kOk, ""},  // never pressed
      {R"({"value":"\r"})", true, R"({"pressed":{},"modifiers":0})", kOk, ""},
      {R"({})", true, R"({"pressed":{},"modifiers":0})", kUnknownError, "unknown error: missing 'value'"},
      {R"({"value":"a"})", true, R"({"modifiers":0})", kUnknownError, "unknown error: missing 'pressed'"},
      {R"({"value":"a"})", true, R"({"pressed":{}})", kUnknownError, "unknown error: missing 'modifiers'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    auto action = ParseDict(c.action);
    auto state = ParseDict(c.state);
    // Copied beforehand because the call receives the state as mutable.
    auto state_before = state->DeepCopy();
    std::vector<KeyEvent> events;
    Status status = ConvertKeyActionToKeyEvent(*action, state.get(), c.down, &events);
    EXPECT_EQ(c.code, status.code());
    // Successful rows leave their message empty, and it is not compared.
    if (status.IsError()) {
      EXPECT_EQ(c.message, status.message());
    }
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(*state_before, *state);
  }
}

}  // namespace
