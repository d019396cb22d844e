/*
 * Checks the negotiation from its parts to the whole: whether one merged dictionary is accepted,
 * how a full request is answered, and how two dictionaries combine. Requests are written as JSON
 * literals that ParseDict turns into dictionaries, and ToJson turns results back into text, so
 * expected and actual values compare as strings. Error cases compare the message too, which makes
 * the wording part of what is tested.
 */
#include "velmoradriver/capability_negotiation.h"

#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "ostrel/base/json/json_reader.h"
#include "ostrel/base/json/json_writer.h"
#include "ostrel/base/strings/string_util.h"
#include "ostrel/base/system/sys_info.h"

namespace {

// Bad JSON records a failure but still gives an empty dictionary, because callers dereference the
// result at once.
std::unique_ptr<ostrel::DictionaryValue> ParseDict(const std::string& json) {
  auto dict = ostrel::DictionaryValue::From(ostrel::JsonReader::Read(json));
  EXPECT_TRUE(dict) << json;
  return dict ? std::move(dict) : std::make_unique<ostrel::DictionaryValue>();
}

std::string ToJson(const ostrel::Value& value) {
  std::string json;
  ostrel::JsonWriter::Write(value, &json);
  return json;
}

// Each row is one dictionary as it would look after the merge. The rows with fixed system names
// expect a Linux host: "linux" is accepted while "mac" and "windows" are refused. The Android and
// debugger address rows show how a vendor option changes the answer for the same platform name:
// "mac" passes once a debugger address is given, and "linux" fails once an Android package is.
TEST(AcceptsCapabilityEntryTest, Matching) {
  // Lowercased as in the code under test, so the row built from it exercises an exact match with
  // the full system name.
  const std::string system_name = ostrel::ToLowerASCII(ostrel::SysInfo::OperatingSystemName());
  struct Case {
    std::string capabilities;
    bool accepted;
  } cases[] = {
      {R"({})", true},
      {R"({"browserName":"velmora"})", true},
      {R"({"browserName":"halvex"})", true},
      {R"({"browserName":null})", true},
      {R"({"browserName":"Velmora"})", false},
      {R"({"browserName":"otherbrowser"})", false},
      {R"({"browserName":1})", false},
      {R"({"platformName":"linux"})", true},
      {R"({"platformName":"linux x86_64"})", true},
      {R"({"platformName":")" + system_name + R"("})", true},
      {R"({"platformName":"Linux"})", false},
      {R"({"platformName":"mac"})", false},
      {R"({"platformName":"windows"})", false},
      {R"({"platformName":"any"})", true},
      {R"({"platformName":null})", true},
      {R"({"platformName":7})", false},
      {R"({"platformName":"android"})", false},
      {R"({"platformName":"android","tesk:halvexOptions":{"androidPackage":"p"}})", true},
      {R"({"platformName":"linux","tesk:halvexOptions":{"androidPackage":"p"}})", false},
      {R"({"platformName":"any","tesk:halvexOptions":{"androidPackage":"p"}})", true},
      {R"({"platformName":"mac","tesk:halvexOptions":{"debuggerAddress":"127.0.0.1:9222"}})", true},
      {R"({"webauthn:virtualAuthenticators":true})", true},
      {R"({"webauthn:virtualAuthenticators":"yes"})", false},
      {R"({"webauthn:extension:largeBlob":true,"tesk:halvexOptions":{"androidPackage":"p"}})", false},
      {R"({"webauthn:virtualAuthenticators":false,"tesk:halvexOptions":{"androidPackage":"p"}})", true},
  };
  for (const Case& c : cases) {
    // The row's JSON is streamed into the failure, since the loop alone would not tell which row
    // broke.
    EXPECT_EQ(c.accepted, AcceptsCapabilityEntry(*ParseDict(c.capabilities))) << c.capabilities;
  }
}

// The last column holds the merged JSON for rows that succeed and the full status message for the
// others. In the third row the first entry names an unknown browser, so negotiation moves on and
// "halvex" from the second is merged with acceptInsecureCerts. The row with two different
// browserName values fails in the merge, before any browser name is judged.
TEST(NegotiateW3CCapabilitiesTest, Negotiation) {
  struct Case {
    const char* request;
    StatusCode code;
    const char* result_or_message;
  } cases[] = {
      {R"({"capabilities":{}})", kOk, "{}"},
      {R"({"capabilities":{"alwaysMatch":{"browserName":"velmora"}}})", kOk, R"({"browserName":"velmora"})"},
      {R"({"capabilities":{"alwaysMatch":{"acceptInsecureCerts":true},"firstMatch":[{"browserName":"other"},)"
       R"({"browserName":"halvex"}]}})",
       kOk, R"({"acceptInsecureCerts":true,"browserName":"halvex"})"},
      {R"({"capabilities":[]})", kInvalidArgument, "invalid argument: 'capabilities' must be a JSON object"},
      {R"({})", kInvalidArgument, "invalid argument: 'capabilities' must be a JSON object"},
      {R"({"capabilities":{"alwaysMatch":[]}})", kInvalidArgument,
       "invalid argument: 'alwaysMatch' must be a JSON object"},
      {R"({"capabilities":{"firstMatch":{}}})", kInvalidArgument, "invalid argument: 'firstMatch' must be a JSON list"},
      {R"({"capabilities":{"firstMatch":[]}})", kInvalidArgument,
       "invalid argument: 'firstMatch' must contain at least one entry"},
      {R"({"capabilities":{"firstMatch":[{},3]}})", kInvalidArgument,
       "invalid argument: entry 1 of 'firstMatch' must be a JSON object"},
      {R"({"capabilities":{"alwaysMatch":{"browserName":"velmora"},"firstMatch":[{"browserName":"halvex"}]}})",
       kInvalidArgument, "invalid argument: unable to merge 'alwaysMatch' with entry 0 of 'firstMatch'"},
      {R"({"capabilities":{"firstMatch":[{"browserName":"other"}]}})", kSessionNotCreated,
       "session not created: No matching capabilities found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    // Fresh for each row, so no result carries over from the row before.
    ostrel::DictionaryValue merged;
    Status status = NegotiateW3CCapabilities(*ParseDict(c.request), &merged);
    EXPECT_EQ(c.code, status.code()) << status.message();
    EXPECT_EQ(c.result_or_message, status.IsOk() ? ToJson(merged) : status.message());
  }
}

// The valid empty entry at index 0 shows that the message counts entries from zero and names the
// one that failed.
TEST(NegotiateW3CCapabilitiesTest, AnInvalidEntryNamesItsCause) {
  ostrel::DictionaryValue merged;
  Status status = NegotiateW3CCapabilities(
      *ParseDict(R"({"capabilities":{"firstMatch":[{},{"acceptInsecureCerts":"yes"}]}})"), &merged);
  EXPECT_EQ(kInvalidArgument, status.code());
  // Finding the text at position 0 checks a prefix: the outer message first, then its cause after
  // "from". What follows the key is left open.
  EXPECT_EQ(0u, status.message().find("invalid argument: entry 1 of 'firstMatch' is invalid\nfrom invalid argument: "
                                      "cannot parse capability: acceptInsecureCerts"))
      << status.message();
  // alwaysMatch is refused with the parser's own status.
  status = NegotiateW3CCapabilities(*ParseDict(R"({"capabilities":{"alwaysMatch":{"unknownKey":1}}})"), &merged);
  EXPECT_EQ(kInvalidArgument, status.code());
  // The message must not mention "firstMatch", or the client would look for the mistake in the
  // wrong part of the request.
  EXPECT_EQ(std::string::npos, status.message().find("firstMatch")) << status.message();
}

TEST(CombineCapabilityEntriesTest, SharedKeysRefused) {
  ostrel::DictionaryValue merged;
  // A leftover key, which the exact comparison below would reveal if the merge did not clear its
  // output.
  merged.SetInteger("stale", 1);
  EXPECT_TRUE(CombineCapabilityEntries(*ParseDict(R"({"a":1})"), *ParseDict(R"({"b":{"c":2}})"), &merged));
  EXPECT_EQ(R"({"a":1,"b":{"c":2}})", ToJson(merged));
  // Same key and same value: equality does not excuse the overlap.
  EXPECT_FALSE(CombineCapabilityEntries(*ParseDict(R"({"a":1})"), *ParseDict(R"({"a":1})"), &merged));
  // The previous successful result must be gone after the refusal as well.
  EXPECT_TRUE(merged.empty());
}

}  // namespace
