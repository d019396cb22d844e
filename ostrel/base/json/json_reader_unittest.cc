/*
 * Exercises the JSON reader through its public static functions, checking both the values it
 * builds and the exact errors it reports. Several tests loop over a table of cases and stream the
 * JSON text into the assertion, since the source line alone would not tell which row failed. Texts
 * are read in strict mode unless a test passes an option. Error columns are counted in bytes from
 * 1, so rows with escapes must be counted as the parser sees them, after C++ has processed the
 * literal.
 */
#include "ostrel/base/json/json_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace ostrel {
namespace {

// The innermost pair is an empty list, so |depth| is exactly the number of containers open at
// once.
std::string Nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// The text starts with each of the four whitespace bytes JSON allows and ends with a space, so
// skipping on both sides of the root is covered too.
TEST(JsonReaderTest, ReadsEveryKind) {
  std::unique_ptr<Value> root = JsonReader::Read(
      " \r\n\t{\"n\": null, \"t\": true, \"f\": false, \"i\": -12, \"d\": 1.5e2, \"s\": \"x\", "
      "\"l\": [], \"o\": {}} ");
  ASSERT_TRUE(root);
  const DictionaryValue& dict = root->GetDict();
  EXPECT_TRUE(dict.FindKey("n")->is_none());
  EXPECT_EQ(dict.FindKey("t")->GetIfBool(), true);
  EXPECT_EQ(dict.FindKey("f")->GetIfBool(), false);
  EXPECT_EQ(dict.FindKey("i")->GetIfInt(), -12);
  EXPECT_EQ(dict.FindKey("d")->type(), Value::Type::DOUBLE);
  EXPECT_EQ(dict.FindKey("d")->GetDouble(), 150.0);
  EXPECT_EQ(*dict.FindKey("s")->GetIfString(), "x");
  EXPECT_TRUE(dict.FindKey("l")->GetList().empty());
  EXPECT_TRUE(dict.FindKey("o")->GetDict().empty());
  // The root need not be a container; a bare string is a complete text.
  EXPECT_EQ(*JsonReader::Read("\"top\""), Value("top"));
}

// The rows sit on both sides of the int limits. A fraction or exponent makes a double even when
// the value is whole, as in 1.0 and 1e2. 1e-400 and the long row of zeros are both too small for a
// double and read as zero, one by its exponent and the other by its digits alone, while 4.9e-324
// must survive as the smallest positive double.
TEST(JsonReaderTest, IntegersThatFitIn32BitsStayIntegers) {
  struct Case {
    const char* json;
    Value::Type type;
    double value;
  } cases[] = {
      {"2147483647", Value::Type::INTEGER, 2147483647.0},
      {"-2147483648", Value::Type::INTEGER, -2147483648.0},
      {"2147483648", Value::Type::DOUBLE, 2147483648.0},
      {"-2147483649", Value::Type::DOUBLE, -2147483649.0},
      {"1.0", Value::Type::DOUBLE, 1.0},
      {"1e2", Value::Type::DOUBLE, 100.0},
      {"-0", Value::Type::INTEGER, 0.0},
      {"123456789012345678901234567890", Value::Type::DOUBLE, 1.2345678901234568e29},
      {"1e-400", Value::Type::DOUBLE, 0.0},
      {"0.0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "00000000000000000000000000000000000000000000000000001",
       Value::Type::DOUBLE, 0.0},
      {"4.9e-324", Value::Type::DOUBLE, 4.9e-324},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Value> value = JsonReader::Read(c.json);
    ASSERT_TRUE(value) << c.json;
    EXPECT_EQ(value->type(), c.type) << c.json;
    // GetDouble is used for the INTEGER rows as well, so one column of expected values serves both
    // types.
    EXPECT_EQ(value->GetDouble(), c.value) << c.json;
  }
}

TEST(JsonReaderTest, NestingLimitIs200) {
  EXPECT_TRUE(JsonReader::Read(Nested(200)));
  // The 201st opening bracket is the one refused, and with one byte per bracket its column is 201
  // as well.
  JsonReader::ValueWithError result = JsonReader::ReadAndReturnValueWithError(Nested(201));
  EXPECT_FALSE(result.value);
  EXPECT_EQ(result.error_code, JsonReader::JSON_TOO_MUCH_NESTING);
  EXPECT_EQ(result.error_message, "Line: 1, column: 201, Exceeded nesting limit.");
  // Depth counts open containers, not containers seen.
  std::string wide;
  // 600 containers are opened one after another, but never more than three at once: the outer
  // list, an inner list and its dictionary. The final 1 keeps the last comma from being a trailing
  // one.
  for (int i = 0; i < 300; ++i) wide += "[{}],";
  EXPECT_TRUE(JsonReader::Read("[" + wide + "1]"));
}

// The third text has a newline between comma and bracket, so the check must look past whitespace.
TEST(JsonReaderTest, TrailingCommasOnlyWithTheOption) {
  for (const char* json : {"[1,]", "{\"a\": 1,}", "[[],\n]"}) {
    JsonReader::ValueWithError strict = JsonReader::ReadAndReturnValueWithError(json);
    EXPECT_EQ(strict.error_code, JsonReader::JSON_TRAILING_COMMA) << json;
    EXPECT_TRUE(JsonReader::Read(json, JSON_ALLOW_TRAILING_COMMAS)) << json;
  }
  // One comma only, and never an empty item.
  for (const char* json : {"[1,,]", "[,]", "{,}"}) EXPECT_FALSE(JsonReader::Read(json, JSON_ALLOW_TRAILING_COMMAS));
}

TEST(JsonReaderTest, InvalidCharactersAreRefusedOrReplaced) {
  // The last expected string is split into two literals because an A directly after \xBD would be
  // read as another hex digit of that escape.
  struct Case {
    std::string json;
    std::string replaced;
  } cases[] = {
      {"\"a\xFFz\"", "a\xEF\xBF\xBDz"},
      {"\"\xC0\xAF\"", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // Overlong form: each byte is replaced.
      {"\"\xE2\x82z\"", "\xEF\xBF\xBDz"},                            // Truncated sequence: replaced as one.
      {"\"\xED\xA0\x80\"", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // An encoded surrogate.
      {"\"\xF4\x90\x80\x80\"", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // Above U+10FFFF.
      {"\"\\ud800\"", "\xEF\xBF\xBD"},
      {"\"\\udc00x\"", "\xEF\xBF\xBDx"},
      {"\"\\ud800\\u0041\"",
       "\xEF\xBF\xBD"
       "A"},
  };
  for (const Case& c : cases) {
    JsonReader::ValueWithError strict = JsonReader::ReadAndReturnValueWithError(c.json);
    EXPECT_FALSE(strict.value) << c.json;
    // The code differs between rows: raw bytes give JSON_UNSUPPORTED_ENCODING and lone surrogate
    // escapes JSON_INVALID_ESCAPE, so the loop only asks for some error.
    EXPECT_NE(strict.error_code, JsonReader::JSON_NO_ERROR) << c.json;
    std::unique_ptr<Value> value = JsonReader::Read(c.json, JSON_REPLACE_INVALID_CHARACTERS);
    ASSERT_TRUE(value) << c.json;
    EXPECT_EQ(value->GetString(), c.replaced) << c.json;
  }
  // The opening quote is column 1, so the error points at the bad byte and not at the start of the
  // string.
  EXPECT_EQ(JsonReader::ReadAndReturnValueWithError("\"\xFF\"").error_message,
            "Line: 1, column: 2, Unsupported encoding. JSON must be UTF-8.");
}

TEST(JsonReaderTest, DecodesEscapesAndValidUtf8) {
  // The raw literal passes the backslashes on to the parser, while the second literal supplies
  // real UTF-8 bytes. The same two characters thus arrive once as escapes and once directly.
  std::unique_ptr<Value> value = JsonReader::Read(R"("\"\\\/\b\f\n\r\t\u0041\u00e9\u20ac\ud83d\ude00\u0000)"
                                                  "\xC3\xA9\xF0\x9F\x98\x80\"");
  ASSERT_TRUE(value);
  // The length is given because the decoded text contains a NUL, at which a plain C string would
  // end. 8 + 1 + 2 + 3 + 4 + 1 + 2 + 4 bytes make 25.
  EXPECT_EQ(value->GetString(),
            std::string("\"\\/\b\f\n\r\tA\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\0\xC3\xA9\xF0\x9F\x98\x80", 25));
}

// Rows differ in where they point. Numbers and unterminated strings are reported at their start, a
// trailing comma at the comma, and text that ends too early one past its last byte: {"a": 1 has 7
// bytes and fails in column 8. The row with \r\n\r\n shows that a line ending of two bytes counts
// as one line.
TEST(JsonReaderTest, ErrorsCarryLineColumnAndText) {
  struct Case {
    const char* json;
    JsonReader::JsonParseError code;
    const char* message;
  } cases[] = {
      {"", JsonReader::JSON_UNEXPECTED_TOKEN, "Line: 1, column: 1, Unexpected token."},
      {"{\n  \"a\": tru\n}", JsonReader::JSON_SYNTAX_ERROR, "Line: 2, column: 8, Syntax error."},
      {"[1]\n x", JsonReader::JSON_UNEXPECTED_DATA_AFTER_ROOT,
       "Line: 2, column: 2, Unexpected data after root element."},
      {"[1 2]", JsonReader::JSON_SYNTAX_ERROR, "Line: 1, column: 4, Syntax error."},
      {"{\"a\" 1}", JsonReader::JSON_SYNTAX_ERROR, "Line: 1, column: 6, Syntax error."},
      {"{a: 1}", JsonReader::JSON_UNQUOTED_DICTIONARY_KEY, "Line: 1, column: 2, Dictionary keys must be quoted."},
      {"[\"abc", JsonReader::JSON_UNTERMINATED_STRING, "Line: 1, column: 2, Unterminated string."},
      {"\"a\\x\"", JsonReader::JSON_INVALID_ESCAPE, "Line: 1, column: 3, Invalid escape sequence."},
      {"\"\\u12g4\"", JsonReader::JSON_INVALID_ESCAPE, "Line: 1, column: 2, Invalid escape sequence."},
      {"\"a\tb\"", JsonReader::JSON_CONTROL_CHARACTER, "Line: 1, column: 3, Unescaped control character in string."},
      {"[1,\r\n\r\n 2,]", JsonReader::JSON_TRAILING_COMMA, "Line: 3, column: 3, Trailing comma not allowed."},
      {"[01]", JsonReader::JSON_SYNTAX_ERROR, "Line: 1, column: 3, Syntax error."},
      {"-", JsonReader::JSON_INVALID_NUMBER, "Line: 1, column: 1, Invalid number."},
      {"1.", JsonReader::JSON_INVALID_NUMBER, "Line: 1, column: 1, Invalid number."},
      {"1e+", JsonReader::JSON_INVALID_NUMBER, "Line: 1, column: 1, Invalid number."},
      {"1e400", JsonReader::JSON_INVALID_NUMBER, "Line: 1, column: 1, Invalid number."},
      {"+1", JsonReader::JSON_UNEXPECTED_TOKEN, "Line: 1, column: 1, Unexpected token."},
      {"[NaN]", JsonReader::JSON_UNEXPECTED_TOKEN, "Line: 1, column: 2, Unexpected token."},
      {"'a'", JsonReader::JSON_UNEXPECTED_TOKEN, "Line: 1, column: 1, Unexpected token."},
      {"{\"a\": 1", JsonReader::JSON_SYNTAX_ERROR, "Line: 1, column: 8, Syntax error."},
  };
  for (const Case& c : cases) {
    JsonReader::ValueWithError result = JsonReader::ReadAndReturnValueWithError(c.json);
    EXPECT_FALSE(result.value) << c.json;
    EXPECT_EQ(result.error_code, c.code) << c.json;
    EXPECT_EQ(result.error_message, c.message) << c.json;
  }
  std::string message;
  EXPECT_FALSE(JsonReader::ReadWithError("[", JSON_PARSE_RFC, &message));
  EXPECT_EQ(message, "Line: 1, column: 2, Unexpected token.");
  // Reuses |message| on purpose: success must clear the text left by the failed call.
  EXPECT_TRUE(JsonReader::ReadWithError("[]", JSON_PARSE_RFC, &message));
  EXPECT_EQ(message, "");
}

TEST(JsonReaderTest, DuplicateKeysLastWins) {
  std::unique_ptr<Value> value = JsonReader::Read(R"({"a": 1, "b": 2, "a": {"x": 3}})");
  ASSERT_TRUE(value);
  // Three members go in and two remain. The path a.x exists only in the second "a", so it shows
  // which one was kept.
  EXPECT_EQ(value->GetDict().size(), 2u);
  EXPECT_TRUE(value->GetDict().FindPath("a.x"));
}

TEST(JsonReaderTest, SkipsALeadingByteOrderMark) {
  EXPECT_EQ(*JsonReader::Read("\xEF\xBB\xBF[1]"), *JsonReader::Read("[1]"));
  // The mark is skipped only at the very start; after the root it is unexpected data.
  EXPECT_FALSE(JsonReader::Read("[1]\xEF\xBB\xBF"));
}

// Prefixes up to 39 bytes span two 16-byte blocks and a tail. In the last check, a prefix of 13
// leaves 15 bytes after the opening quote, too few for a block, while 14 fills one exactly.
TEST(JsonReaderTest, LongStringsSurviveEscapesAtEveryOffset) {
  // Escapes and special bytes on both sides of the bulk-scan boundaries.
  for (size_t prefix = 0; prefix < 40; ++prefix) {
    std::string text(prefix, 'a');
    std::string json = "\"" + text + "\\n" + text + "\xC3\xA9\"";
    std::unique_ptr<Value> value = JsonReader::Read(json);
    ASSERT_TRUE(value) << prefix;
    EXPECT_EQ(value->GetString(), text + "\n" + text + "\xC3\xA9");
    // A control character missed at one offset would be accepted silently, so each offset must
    // refuse it.
    EXPECT_FALSE(JsonReader::Read("\"" + text + "\x01\"")) << prefix;
  }
}

}  // namespace
}  // namespace ostrel
