/*
 * Feeds JSON action sequences to the parser and compares the resulting records, error messages and
 * session state. Two table-driven tests cover the accepted sequences and the refused ones, and the
 * others look at single rules: malformed UTF-8, registration of sources, dotted ids and legacy
 * element keys. The fixture owns a W3C session and makes it the current one, because the parser
 * gets part of what it needs from there and not only from its argument. Results are mostly
 * compared as JSON text, so a mismatch shows the whole record.
 */
#include "velmoradriver/action_sequence.h"

#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "ostrel/base/json/json_reader.h"
#include "ostrel/base/json/json_writer.h"
#include "velmoradriver/session.h"

namespace {

// Reads a JSON literal that must be a dictionary; if it isn't, the test fails with the literal's
// text.
std::unique_ptr<ostrel::DictionaryValue> ParseDict(const std::string& json) {
  auto dict = ostrel::DictionaryValue::From(ostrel::JsonReader::Read(json));
  EXPECT_TRUE(dict) << json;
  return dict;
}

std::string ToJson(const ostrel::Value& value) {
  std::string json;
  ostrel::JsonWriter::Write(value, &json);
  return json;
}

// The session has to be current as well as passed to the parser, since the element key is looked
// up without a session argument. The destructor clears the current session while session_ still
// exists, so no pointer to it outlives the test.
class ActionSequenceTest : public testing::Test {
 protected:
  ActionSequenceTest() : session_("id", "host") {
    session_.w3c = true;
    SetCurrentSession(&session_);
  }
  ~ActionSequenceTest() override { SetCurrentSession(nullptr); }

  Status Parse(const std::string& json, ostrel::ListValue* records) {
    // The parsed dictionary is a temporary that lives until the call returns; the records must not
    // be expected to refer to it.
    return ParseActionSequence(&session_, *ParseDict(json), records);
  }

  Session session_;
};

// The properties added to each pointer or wheel record when the action names none of them. It is a
// fragment without braces, to be joined into the expected records.
constexpr char kDefaultProperties[] =
    R"("height":1.0,"pressure":0.5,"tangentialPressure":0.0,"tiltX":0,"tiltY":0,"twist":0,"width":1.0)";

// The cases also pin down the less obvious conversions. A duration of 100.0 is recorded as 100,
// button 4 as "forward", and a pressure of 1 as 1.0. Touch ignores its button 9, a wheel has an
// empty pointer type, and no actions give no records. The edge values tiltX 90, twist 359 and
// tangentialPressure -1 must pass, because the bounds are inclusive.
TEST_F(ActionSequenceTest, RecordsCarryTheDefaults) {
  struct Case {
    const char* sequence;
    std::string records;
  } cases[] = {
      {R"({"type":"none","id":"n","actions":[{"type":"pause"},{"type":"pause","duration":100.0}]})",
       R"([{"id":"n","subtype":"pause","type":"none"},{"duration":100,"id":"n","subtype":"pause","type":"none"}])"},
      {R"({"type":"key","id":"k","actions":[{"type":"keyDown","value":"a"},{"type":"keyUp","value":"\ud83d\ude00"}]})",
       R"([{"id":"k","subtype":"keyDown","type":"key","value":"a"},)"
       R"({"id":"k","subtype":"keyUp","type":"key","value":"\ud83d\ude00"}])"},
      {R"({"type":"pointer","id":"m","actions":[{"type":"pointerDown","button":4},{"type":"pointerCancel"}]})",
       std::string(R"([{"button":"forward",)") + kDefaultProperties +
           R"(,"id":"m","pointerType":"mouse","subtype":"pointerDown","type":"pointer"},{)" + kDefaultProperties +
           R"(,"id":"m","pointerType":"mouse","subtype":"pointerCancel","type":"pointer"}])"},
      {R"({"type":"pointer","id":"t","parameters":{"pointerType":"touch"},"actions":[{"type":"pointerDown","button":9}]})",
       std::string("[{") + kDefaultProperties +
           R"(,"id":"t","pointerType":"touch","subtype":"pointerDown","type":"pointer"}])"},
      {R"({"type":"pointer","id":"p","actions":[{"type":"pointerMove","x":-5,"y":2,"origin":"pointer","duration":7,"tiltX":90,"twist":359,"pressure":1,"tangentialPressure":-1}]})",
       R"([{"duration":7,"height":1.0,"id":"p","origin":"pointer","pointerType":"mouse","pressure":1.0,)"
       R"("subtype":"pointerMove","tangentialPressure":-1.0,"tiltX":90,"tiltY":0,"twist":359,"type":"pointer",)"
       R"("width":1.0,"x":-5,"y":2}])"},
      {R"({"type":"pointer","id":"e","actions":[{"type":"pointerMove","x":0,"y":0,"origin":{"element-6066-11e4-a52e-4f735466cecf":""}}]})",
       std::string("[{") + kDefaultProperties +
           R"(,"id":"e","origin":{"element-6066-11e4-a52e-4f735466cecf":""},"pointerType":"mouse","subtype":"pointerMove","type":"pointer","x":0,"y":0}])"},
      {R"({"type":"wheel","id":"w","actions":[{"type":"pause"},{"type":"scroll","x":1,"y":2,"deltaX":3,"deltaY":-4}]})",
       std::string("[{") + kDefaultProperties + R"(,"id":"w","pointerType":"","subtype":"pause","type":"wheel"},)" +
           R"({"deltaX":3,"deltaY":-4,)" + kDefaultProperties +
           R"(,"id":"w","origin":"viewport","pointerType":"","subtype":"scroll","type":"wheel","x":1,"y":2}])"},
      {R"({"type":"key","id":"empty","actions":[]})", "[]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sequence);
    ostrel::ListValue records;
    // The second Parse() runs only when the assertion fails, since the streamed message isn't
    // evaluated otherwise; on success the list holds the records of one run.
    ASSERT_TRUE(Parse(c.sequence, &records).IsOk()) << Parse(c.sequence, &records).message();
    // The expected text is read and written again before the comparison, so its key order and
    // spacing don't matter. That is what lets the fragment of defaults stand anywhere in a record.
    std::unique_ptr<ostrel::Value> expected = ostrel::JsonReader::Read(c.records);
    ASSERT_TRUE(expected) << c.records;
    EXPECT_EQ(ToJson(*expected), ToJson(records));
  }
}

TEST_F(ActionSequenceTest, RefusalsNameTheirParameter) {
  struct Case {
    const char* sequence;
    const char* message;
  } cases[] = {
      {R"({"type":"mouse","id":"a","actions":[]})",
       "'type' must be one of the strings 'key', 'pointer', 'wheel' or 'none'"},
      {R"({"type":"key","id":1,"actions":[]})", "'id' must be a string"},
      {R"({"type":"pointer","id":"a","parameters":{"pointerType":"finger"},"actions":[]})",
       "'pointerType' must be a string and one of mouse, pen or touch"},
      {R"({"type":"key","id":"a","actions":{}})", "'actions' must be an array"},
      {R"({"type":"key","id":"a","actions":[1]})", "each argument in the action sequence must be a dictionary"},
      {R"({"type":"none","id":"a","actions":[{"type":"keyUp"}]})", "type of action must be the  string 'pause'"},
      {R"({"type":"key","id":"a","actions":[{}]})", "type of action must be the string 'keyUp', 'keyDown' or 'pause'"},
      {R"({"type":"key","id":"a","actions":[{"type":"keyDown","value":"ab"}]})",
       "'value' must be a single Unicode code point"},
      {R"({"type":"key","id":"a","actions":[{"type":"keyDown","value":""}]})",
       "'value' must be a single Unicode code point"},
      {R"({"type":"key","id":"a","actions":[{"type":"pause","duration":-1}]})",
       "'duration' must be a non-negative int"},
      {R"({"type":"key","id":"a","actions":[{"type":"pause","duration":1.5}]})",
       "'duration' must be a non-negative int"},
      {R"({"type":"key","id":"a","actions":[{"type":"pause","duration":"1"}]})",
       "'duration' must be a non-negative int"},
      {R"({"type":"pointer","id":"a","actions":[{"type":"scroll"}]})",
       "type of pointer action must be the string 'pointerUp', 'pointerDown', 'pointerMove' or 'pause'"},
      {R"({"type":"wheel","id":"a","actions":[{"type":"pointerMove"}]})",
       "type of action must be the string 'scroll' or 'pause'"},
      {R"({"type":"pointer","id":"a","actions":[{"type":"pointerDown","button":5}]})",
       "'button' must be a non-negative int and between 0 and 4"},
      {R"({"type":"pointer","id":"a","actions":[{"type":"pointerUp","button":1.5}]})",
       "'button' must be a non-negative int and between 0 and 4"},
      {R"({"type":"pointer","id":"a","actions":[{"type":"pointerMove","x":10.5,"y":0}]})", "'x' must be an int"},
      {R"({"type":"pointer","id":"a","actions":[{"type":"pointerMove","x":1}]})", "'y' must be an int"},
      {R"({"type":"pointer","id":"a","actions":[{"type":"pointerMove","x":1,"y":1,"origin":"page"}]})",
       "if 'origin' is a string, it must be either 'viewport' or 'pointer'"},
      {R"({"type":"pointer","id":"a","actions":[{"type":"pointerMove","x":1,"y":1,"origin":{}}]})",
       "'element' is missing"},
      {R"({"type":"pointer","id":"a","actions":[{"type":"pointerMove","x":1,"y":1,"origin":{"ELEMENT":"e"}}]})",
       "'element' is missing"},
      {R"({"type":"pointer","id":"a","actions":[{"type":"pointerMove","x":1,"y":1,"origin":3}]})",
       "'origin' must be either a string or a dictionary"},
      {R"({"type":"wheel","id":"a","actions":[{"type":"scroll","x":1,"y":1,"deltaX":0.5}]})",
       "'delta x' must be an int"},
      {R"({"type":"wheel","id":"a","actions":[{"type":"scroll","x":1,"y":1,"deltaX":0}]})", "'delta y' must be an int"},
      {R"({"type":"pointer","id":"a","actions":[{"type":"pause","width":-1}]})",
       "'width' must be a non-negative number"},
      {R"({"type":"pointer","id":"a","actions":[{"type":"pause","pressure":1.01}]})",
       "'pressure' must be a non-negative number in the range of [0,1]"},
      {R"({"type":"pointer","id":"a","actions":[{"type":"pause","tangentialPressure":"0"}]})",
       "'tangentialPressure' must be a number in the range of [-1,1]"},
      {R"({"type":"pointer","id":"a","actions":[{"type":"pause","tiltX":91}]})",
       "'tiltX' must be an integer in the range of [-90,90]"},
      {R"({"type":"pointer","id":"a","actions":[{"type":"pause","tiltY":5.0}]})",
       "'tiltY' must be an integer in the range of [-90,90]"},
      {R"({"type":"pointer","id":"a","actions":[{"type":"pause","twist":360}]})",
       "'twist' must be an integer in the range of [0,359]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sequence);
    // The cases share the id "a", and a refused sequence can leave its source behind, so each one
    // gets a session of its own. That session must be made current again in each round, as the one
    // before is destroyed with its iteration.
    Session session("fresh", "host");
    session.w3c = true;
    SetCurrentSession(&session);
    ostrel::ListValue records;
    Status status = ParseActionSequence(&session, *ParseDict(c.sequence), &records);
    EXPECT_EQ(kInvalidArgument, status.code());
    // The status puts the text for its code in front of the parser's message.
    EXPECT_EQ(std::string("invalid argument: ") + c.message, status.message());
  }
}

// The bytes ED A0 80 follow the three-byte UTF-8 pattern and would give U+D800, a surrogate and so
// not a scalar value. The length alone would pass, which makes this a test of the decoder's
// validity flag.
TEST_F(ActionSequenceTest, EncodedSurrogateIsNoCodePoint) {
  auto sequence = ParseDict(R"({"type":"key","id":"a","actions":[{"type":"keyDown"}]})");
  // The list and the action point into the sequence, so the string set below is what the parser
  // sees. Setting it directly keeps the test independent of how the JSON reader treats such bytes.
  ostrel::ListValue* actions = nullptr;
  ASSERT_TRUE(sequence->GetList("actions", &actions));
  ostrel::DictionaryValue* action = nullptr;
  ASSERT_TRUE(actions->GetDictionary(0, &action));
  action->SetString("value", "\xED\xA0\x80");
  ostrel::ListValue records;
  EXPECT_EQ("invalid argument: 'value' must be a single Unicode code point",
            ParseActionSequence(&session_, *sequence, &records).message());
}

// Sends the same pointer id three times: without a pointer type, with the matching "mouse", and
// with "pen". The first two agree because the default is "mouse"; the third is refused.
TEST_F(ActionSequenceTest, SourcesAreRegisteredOncePerIdAndType) {
  ostrel::ListValue records;
  ASSERT_TRUE(Parse(R"({"type":"pointer","id":"p","actions":[]})", &records).IsOk());
  ASSERT_TRUE(
      Parse(R"({"type":"pointer","id":"p","parameters":{"pointerType":"mouse"},"actions":[]})", &records).IsOk());
  Status status = Parse(R"({"type":"pointer","id":"p","parameters":{"pointerType":"pen"},"actions":[]})", &records);
  EXPECT_EQ("invalid argument: 'pointerType' must be a string that matches sources pointer type", status.message());
  ASSERT_TRUE(Parse(R"({"type":"key","id":"k","actions":[{"type":"pause"}]})", &records).IsOk());
  // A failing sequence still registers its source.
  EXPECT_TRUE(Parse(R"({"type":"none","id":"n","actions":[{"type":"keyUp"}]})", &records).IsError());
  // The pointer appears once in spite of three sequences, and the sources stand in the order in
  // which they were first seen.
  EXPECT_EQ(R"([{"id":"p","pointerType":"mouse","type":"pointer"},{"id":"k","type":"key"},{"id":"n","type":"none"}])",
            ToJson(session_.active_input_sources));
  // The refused "pen" left no trace: the state of "p" still has the subtype "mouse". The three
  // states also show the different shapes of "pressed".
  EXPECT_EQ(R"({"k":{"id":"k","modifiers":0,"pressed":{}},"n":{"id":"n"},)"
            R"("p":{"id":"p","pressed":0,"subtype":"mouse","x":0,"y":0}})",
            ToJson(session_.input_state_table));
}

// The ids "m.pressed" and "m.x" are chosen to match members of the pointer's state. Read as dotted
// paths, they would overwrite those members instead of making new entries.
TEST_F(ActionSequenceTest, DottedIdsStayTheirOwnSource) {
  ostrel::ListValue records;
  ASSERT_TRUE(Parse(R"({"type":"pointer","id":"m","actions":[]})", &records).IsOk());
  ASSERT_TRUE(Parse(R"({"type":"key","id":"m.pressed","actions":[]})", &records).IsOk());
  ASSERT_TRUE(Parse(R"({"type":"none","id":"m.x","actions":[]})", &records).IsOk());
  const ostrel::DictionaryValue* mouse = nullptr;
  ASSERT_TRUE(session_.input_state_table.GetDictionaryWithoutPathExpansion("m", &mouse));
  // The state of "m" must be just as it was created, with both numbers intact.
  EXPECT_EQ(R"({"id":"m","pressed":0,"subtype":"mouse","x":0,"y":0})", ToJson(*mouse));
  // Three top-level entries prove that each dotted id got its own.
  EXPECT_EQ(3u, session_.input_state_table.size());
}

TEST_F(ActionSequenceTest, LegacySessionsUseTheirElementKey) {
  // The session is current already, and the flag is looked at when the sequence is parsed, so
  // changing it here is enough.
  session_.w3c = false;
  ostrel::ListValue records;
  ASSERT_TRUE(
      Parse(R"({"type":"pointer","id":"a","actions":[{"type":"pointerMove","x":1,"y":1,"origin":{"ELEMENT":"e"}}]})",
            &records)
          .IsOk());
  // Points into the list, so it is valid only as long as the records are.
  const ostrel::DictionaryValue* record = nullptr;
  ASSERT_TRUE(records.GetDictionary(0, &record));
  EXPECT_EQ(R"({"ELEMENT":"e"})", ToJson(*record->FindKey("origin")));
}

}  // namespace
