/*
 * Compares the writer's output byte for byte with expected text; for doubles, pretty printing and
 * escapes it also parses that text again to see that the value survives. Inputs come either from
 * JsonReader parsing a raw string or directly from Value constructors. WriteOrFail and ReadOrFail
 * turn a failed step into a test failure and hand on the result. The refusal cases look at the
 * return value and at what is left in the output string.
 */
#include "ostrel/base/json/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "ostrel/base/json/json_reader.h"

namespace ostrel {
namespace {

std::string WriteOrFail(const Value& value, int options = 0) {
  std::string json;
  EXPECT_TRUE(JsonWriter::WriteWithOptions(value, options, &json));
  return json;
}

std::unique_ptr<Value> ReadOrFail(std::string_view json) {
  std::unique_ptr<Value> value = JsonReader::Read(json);
  EXPECT_TRUE(value) << json;
  return value;
}

TEST(JsonWriterTest, WritesCompactJsonInKeyOrder) {
  std::unique_ptr<Value> value = ReadOrFail(R"({"b": [1, true, null, "s", {}], "a": {"c": []}, "d": -7})");
  std::string json;
  EXPECT_TRUE(JsonWriter::Write(*value, &json));
  EXPECT_EQ(json, R"({"a":{"c":[]},"b":[1,true,null,"s",{}],"d":-7})");
}

TEST(JsonWriterTest, Doubles) {
  struct Case {
    double value;
    const char* preserved;
    // Negative zero loses its sign here, as an integer has none, and 1e21 keeps its exponent since
    // it exceeds the 64-bit range.
    const char* omitted;
  } cases[] = {
      {3.0, "3.0", "3"},
      {-0.0, "-0.0", "0"},
      {0.1, "0.1", "0.1"},
      {-1.5, "-1.5", "-1.5"},
      {1e18, "1e+18", "1000000000000000000"},
      {1e21, "1e+21", "1e+21"},
      {2147483648.0, "2147483648.0", "2147483648"},
      {1.5e-7, "1.5e-07", "1.5e-07"},
      // 2^63 is integral but outside the 64-bit range; -2^63 is inside.
      {9223372036854775808.0, "9223372036854775808.0", "9223372036854775808.0"},
      {-9223372036854775808.0, "-9223372036854775808.0", "-9223372036854775808"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WriteOrFail(Value(c.value)), c.preserved) << c.value;
    EXPECT_EQ(WriteOrFail(Value(c.value), JsonWriter::OPTIONS_OMIT_DOUBLE_TYPE_PRESERVATION), c.omitted) << c.value;
  }
}

TEST(JsonWriterTest, DoublesReadBackUnchanged) {
  for (double value : {0.1, 1.0 / 3.0, 5e-324, 1.7976931348623157e308, -2.5e-300, 123456789.0}) {
    std::unique_ptr<Value> read = ReadOrFail(WriteOrFail(Value(value)));
    // GetDouble also accepts an integer, so the type is checked on its own: 123456789.0 written
    // without ".0" would still pass the next line.
    EXPECT_TRUE(read->is_double());
    EXPECT_EQ(read->GetDouble(), value);
  }
}

TEST(JsonWriterTest, PrettyPrint) {
  std::unique_ptr<Value> value = ReadOrFail(R"({"a": 1, "b": {"c": [1, {"d": "x"}], "e": {}}, "f": []})");
  // Lists add no indentation: "d" sits three dictionaries deep and gets 9 spaces, although a list
  // lies between.
  EXPECT_EQ(WriteOrFail(*value, JsonWriter::OPTIONS_PRETTY_PRINT),
            "{\n"
            "   \"a\": 1,\n"
            "   \"b\": {\n"
            "      \"c\": [ 1, {\n"
            "         \"d\": \"x\"\n"
            "      } ],\n"
            "      \"e\": {}\n"
            "   },\n"
            "   \"f\": []\n"
            "}\n");
  EXPECT_EQ(WriteOrFail(Value(1), JsonWriter::OPTIONS_PRETTY_PRINT), "1\n");
  EXPECT_EQ(*ReadOrFail(WriteOrFail(*value, JsonWriter::OPTIONS_PRETTY_PRINT)), *value);
}

TEST(JsonWriterTest, EscapesStrings) {
  std::string text = "q\" b\\ / \b\f\n\r\t \x01\x1f\x7f <tag> \xE2\x80\xA8\xE2\x80\xA9 \xC3\xA9 \xF0\x9F\x98\x80";
  // Appended separately because a NUL inside the literal would end the text when it is turned into
  // a std::string.
  text.push_back('\0');
  EXPECT_EQ(
      WriteOrFail(Value(text)),
      "\"q\\\" b\\\\ / \\b\\f\\n\\r\\t \\u0001\\u001f\x7f <tag> \\u2028\\u2029 \xC3\xA9 \xF0\x9F\x98\x80\\u0000\"");
  EXPECT_EQ(ReadOrFail(WriteOrFail(Value(text)))->GetString(), text);
}

TEST(JsonWriterTest, InvalidUtf8IsWrittenAsReplacementCharacter) {
  // The literal is split after \xFF because the b would be read as a further hex digit. The
  // cut-off sequence of two bytes yields one U+FFFD, not two.
  EXPECT_EQ(WriteOrFail(Value(std::string("a\xFF"
                                          "b\xE2\x82"))),
            "\"a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD\"");
}

TEST(JsonWriterTest, RefusesWhatJsonCannotSay) {
  // Filled beforehand so that the empty check below shows the writer clears it.
  std::string json = "left alone?";
  EXPECT_FALSE(JsonWriter::Write(Value(Value::BlobStorage{1}), &json));
  EXPECT_EQ(json, "");
  EXPECT_FALSE(JsonWriter::Write(Value(std::numeric_limits<double>::quiet_NaN()), &json));
  EXPECT_FALSE(JsonWriter::Write(Value(std::numeric_limits<double>::infinity()), &json));
  DictionaryValue dict;
  dict.SetInteger("ok", 1);
  dict.Set("bad", Value(Value::BlobStorage{}));
  EXPECT_FALSE(JsonWriter::Write(dict, &json));
  EXPECT_EQ(json, "");
}

TEST(JsonWriterTest, NestingLimitIs200) {
  auto nest = [](int depth) {
    auto root = std::make_unique<ListValue>();
    ListValue* innermost = root.get();
    // Counting starts at 1 because the root is the first level: nest(1) is a single empty list.
    for (int i = 1; i < depth; ++i) innermost = &innermost->Append(std::make_unique<ListValue>())->GetList();
    return root;
  };
  std::string json;
  EXPECT_TRUE(JsonWriter::Write(*nest(200), &json));
  EXPECT_EQ(json, std::string(200, '[') + std::string(200, ']'));
  EXPECT_FALSE(JsonWriter::Write(*nest(201), &json));
}

}  // namespace
}  // namespace ostrel
