/*
 * Checks the geometry types, the defaults of the input records and the behaviour of
 * KeyEventBuilder. The builder tests follow the key value from key code and modifiers through the
 * US layout, then the fallback key, and last the event sequence that Generate appends. Builders
 * are mostly created afresh for each case, because a builder keeps its event between calls.
 */
#include "velmoradriver/ui_events.h"

#include <vector>

#include "gtest/gtest.h"
#include "velmoradriver/basic_types.h"

namespace {

std::vector<KeyEventType> TypesOf(const std::vector<KeyEvent>& events) {
  std::vector<KeyEventType> types;
  for (const KeyEvent& event : events) types.push_back(event.type);
  return types;
}

// Both ways of building a Rect must give the same four values, so one loop checks them together.
TEST(GeometryTest, RectFromOriginAndSizeOrFourIntegers) {
  for (const Rect& rect : {Rect(Point(10, 20), Size(30, 40)), Rect(10, 20, 30, 40)}) {
    EXPECT_EQ(rect.X(), 10);
    EXPECT_EQ(rect.Y(), 20);
    EXPECT_EQ(rect.Width(), 30);
    EXPECT_EQ(rect.Height(), 40);
  }
  Rect empty;
  // The bitwise OR is zero only if all four values are zero.
  EXPECT_EQ(empty.X() | empty.Y() | empty.Width() | empty.Height(), 0);
  Point point(1, 1);
  // Offset adds to the current position: 1 - 5 = -4 and 1 + 7 = 8. Negative coordinates are kept.
  point.Offset(-5, 7);
  EXPECT_EQ(point.x, -4);
  EXPECT_EQ(point.y, 8);
}

TEST(InputRecordTest, ConstructorsLeaveThePointerFieldsAtTheirDefaults) {
  MouseEvent mouse(kMovedMouseEventType, kNoneMouseButton, 5, 6, 0, 0, 0);
  EXPECT_EQ(mouse.force, 0);
  EXPECT_EQ(mouse.tilt_x, 0);
  EXPECT_EQ(mouse.twist, 0);
  EXPECT_EQ(mouse.pointer_type, kMousePointerType);

  TouchEvent touch(kTouchStart, 1, 2);
  EXPECT_EQ(touch.radius_x, 1.0);
  EXPECT_EQ(touch.radius_y, 1.0);
  EXPECT_EQ(touch.rotation_angle, 0.0);
  EXPECT_EQ(touch.force, 1.0);
  EXPECT_EQ(touch.id, 0);
}

// Shift changes printable keys, as in 65 to "A" and 49 to "!", but not named ones such as
// "Backspace". Control, Alt and Meta leave "a" as it is. Codes outside 0 to 255 and the unknown
// code 0 give an empty key.
TEST(KeyEventBuilderTest, KeyFollowsKeyCodeAndModifiersOnTheUsLayout) {
  const struct {
    int32_t key_code;
    KeyModifierMask modifiers;
    const char* key;
  } cases[] = {
      {65, 0, "a"},
      {65, kShiftKeyModifierMask, "A"},
      {65, kControlKeyModifierMask | kAltKeyModifierMask | kMetaKeyModifierMask, "a"},
      {49, kShiftKeyModifierMask, "!"},
      {13, 0, "Enter"},
      {37, 0, "ArrowLeft"},
      {8, kShiftKeyModifierMask, "Backspace"},
      {0, 0, ""},
      {-1, 0, ""},
      {1000, 0, ""},
  };
  for (const auto& c : cases) {
    KeyEventBuilder builder;
    // The key is computed twice here, and the second computation, with both values set, is the one
    // compared.
    builder.SetKeyCode(c.key_code)->SetModifiers(c.modifiers);
    EXPECT_EQ(builder.Build().key, c.key) << c.key_code << " with modifiers " << c.modifiers;
  }
}

TEST(KeyEventBuilderTest, SettingModifiersLaterRecomputesTheKey) {
  KeyEventBuilder builder;
  builder.SetKeyCode(65);
  EXPECT_EQ(builder.Build().key, "a");
  builder.SetModifiers(kShiftKeyModifierMask);
  EXPECT_EQ(builder.Build().key, "A");
}

TEST(KeyEventBuilderTest, DefaultKeyAppliesOnlyWhenNoKeyWasComputed) {
  KeyEventBuilder unknown;
  // Code 0 leaves the key empty, so the default is taken; code 65 below has already produced "a",
  // which wins over "x".
  EXPECT_EQ(unknown.SetKeyCode(0)->SetDefaultKey("Unidentified")->Build().key, "Unidentified");
  KeyEventBuilder known;
  EXPECT_EQ(known.SetKeyCode(65)->SetDefaultKey("x")->Build().key, "a");
}

TEST(KeyEventBuilderTest, FreshBuilderHoldsAnUnsetEvent) {
  KeyEvent event = KeyEventBuilder().Build();
  EXPECT_EQ(event.type, kInvalidEventType);
  EXPECT_EQ(event.modifiers, 0);
  EXPECT_EQ(event.key_code, 0);
  EXPECT_TRUE(event.key.empty());
  EXPECT_TRUE(event.code.empty());
  EXPECT_FALSE(event.is_from_action);
}

TEST(KeyEventBuilderTest, GenerateAddsCharOnlyWhenThereIsText) {
  std::vector<KeyEvent> events;
  // The type set beforehand has no influence, since Generate assigns its own types. Without text,
  // no char event appears even for Enter.
  KeyEventBuilder().SetKeyCode(13)->SetType(kCharEventType)->Generate(&events);
  EXPECT_EQ(TypesOf(events), (std::vector<KeyEventType>{kRawKeyDownEventType, kKeyUpEventType}));

  // Generate appends, so the earlier two events would otherwise still be in the list.
  events.clear();
  KeyEventBuilder().SetText("a", "")->Generate(&events);
  EXPECT_EQ(TypesOf(events), (std::vector<KeyEventType>{kRawKeyDownEventType, kCharEventType, kKeyUpEventType}));
}

TEST(KeyEventBuilderTest, TextWithoutAKnownKeyIsCarriedByAllThreeEvents) {
  std::vector<KeyEvent> events;
  KeyEventBuilder builder;
  // Text and key are independent: a character with no known key code still travels as text, while
  // the key stays empty.
  builder.SetKeyCode(0)->SetText("\xE2\x82\xAC", "\xE2\x82\xAC")->SetLocation(0)->Generate(&events);
  ASSERT_EQ(events.size(), 3u);
  for (const KeyEvent& event : events) {
    EXPECT_EQ(event.modified_text, "\xE2\x82\xAC");
    EXPECT_EQ(event.unmodified_text, "\xE2\x82\xAC");
    EXPECT_EQ(event.key_code, 0);
    EXPECT_TRUE(event.key.empty());
  }
  // Generate leaves the last type it set in the builder.
  EXPECT_EQ(builder.Build().type, kKeyUpEventType);
}

}  // namespace
