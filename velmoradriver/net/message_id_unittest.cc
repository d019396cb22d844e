/*
 * Feeds JSON texts to ReadMessageId and compares the kind and, for integers, the value. One test
 * runs a table of small messages grouped by rule; the other makes the scanner pass over a megabyte
 * of text before it reaches the id or the end.
 */
#include "velmoradriver/net/message_id.h"

#include <climits>
#include <string>

#include "gtest/gtest.h"

namespace {

using Kind = MessageId::Kind;

struct IdCase {
  const char* json;
  Kind kind;
  int value = 0;
};

TEST(ReadMessageIdTest, ReadsOnlyTheTopLevelId) {
  const IdCase cases[] = {
      {R"({"id":7,"result":{}})", Kind::kInteger, 7},
      {R"( { "id" : -3 , "result" : {} } )", Kind::kInteger, -3},
      {"{\n\t\"id\":\r\n12}", Kind::kInteger, 12},
      // Any key order; the values before the id are passed over.
      {R"({"result":{"value":1},"id":5})", Kind::kInteger, 5},
      {R"({"sessionId":"s","error":{"code":-32000,"message":"m"},"id":9})", Kind::kInteger, 9},
      {R"({"a":[1,[2,{"x":"]}"}]],"b":true,"c":null,"d":-1.5e3,"id":4})", Kind::kInteger, 4},
      // Nested "id" keys and strings that hold "id" do not count.
      {R"({"method":"Page.x","params":{"id":3}})", Kind::kAbsent},
      {R"({"result":{"id":3},"id":8})", Kind::kInteger, 8},
      {R"({"method":"\"id\":3","params":{}})", Kind::kAbsent},
      {R"({"method":"x\\","id":6})", Kind::kInteger, 6},
      {R"({"method":"x\\\"id\":2","id":6})", Kind::kInteger, 6},
      {R"({"params":[{"id":1}],"method":"m"})", Kind::kAbsent},
      {R"({"ids":1,"i":2,"xid":3})", Kind::kAbsent},
      {"{}", Kind::kAbsent},
      // An escaped spelling of the key is the same key.
      {R"({"\u0069d":11})", Kind::kInteger, 11},
      {R"({"i\u0064":12})", Kind::kInteger, 12},
      {R"({"\u0169d":13})", Kind::kAbsent},
      // The first id counts.
      {R"({"id":1,"id":2})", Kind::kInteger, 1},
      // Ids the full parse would not read as an int.
      {R"({"id":"7"})", Kind::kOther},
      {R"({"id":7.0})", Kind::kOther},
      {R"({"id":7e1})", Kind::kOther},
      {R"({"id":null})", Kind::kOther},
      {R"({"id":{"x":1}})", Kind::kOther},
      {R"({"id":2147483648})", Kind::kOther},
      {R"({"id":-2147483649})", Kind::kOther},
      {R"({"id":99999999999999999999})", Kind::kOther},
      {R"({"id":01})", Kind::kOther},
      {R"({"id":-})", Kind::kOther},
      {R"({"id":2147483647})", Kind::kInteger, INT_MAX},
      {R"({"id":-2147483648})", Kind::kInteger, INT_MIN},
      // Not an object, or broken before an id turns up.
      {"", Kind::kNotAnObject},
      {"[1]", Kind::kNotAnObject},
      {"\"id\"", Kind::kNotAnObject},
      {"{\"method\":\"m\"", Kind::kNotAnObject},
      {"{\"method\":\"m", Kind::kNotAnObject},
      {"{\"params\":{\"a\":1}", Kind::kNotAnObject},
      {"{\"a\" 1,\"id\":1}", Kind::kNotAnObject},
      {"{\"a\":1 \"id\":1}", Kind::kNotAnObject},
      {"{\"a\":,\"id\":1}", Kind::kNotAnObject},
      {"{id:1}", Kind::kNotAnObject},
  };
  for (const IdCase& c : cases) {
    const MessageId id = ReadMessageId(c.json);
    EXPECT_EQ(id.kind, c.kind) << c.json;
    if (c.kind == Kind::kInteger) {
      EXPECT_EQ(id.value, c.value) << c.json;
    }
  }
}

TEST(ReadMessageIdTest, PassesOverLargeValuesBeforeTheId) {
  const std::string data(1 << 20, 'A');
  // The data ends in an escaped quote followed by the closing one, so the search for the string's
  // end has to go on past the first quote it meets.
  EXPECT_EQ(ReadMessageId("{\"result\":{\"data\":\"" + data + "\\\"\"},\"id\":21}").value, 21);
  const MessageId event = ReadMessageId("{\"method\":\"e\",\"params\":{\"data\":\"" + data + "\"}}");
  // Without an id the scan runs to the last brace; kAbsent shows that it got there without finding
  // a fault.
  EXPECT_EQ(event.kind, Kind::kAbsent);
}

}  // namespace
