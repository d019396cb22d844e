/*
 * Runs the find commands against a fake page and checks both ends: the JSON handed back to the
 * caller and the script and arguments that reached the page. The fake answers at once with a
 * match, so the polling interval of 50 plays no part in the result. One session, view and
 * parameter set serve all the calls in turn, and each call overwrites what the fake recorded
 * before.
 */
#include "velmoradriver/find_element_commands.h"

#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "ostrel/base/json/json_reader.h"
#include "ostrel/base/json/json_writer.h"
#include "ostrel/base/json/values.h"
#include "tests/fakes/stub_web_view.h"
#include "velmoradriver/net/timeout.h"
#include "velmoradriver/scripts/atoms.h"
#include "velmoradriver/session.h"

namespace {

// Serializing lets values be compared with JSON literals instead of being walked member by member.
std::string ToJson(const ostrel::Value& value) {
  std::string json;
  ostrel::JsonWriter::Write(value, &json);
  return json;
}

// A page that finds one element "e1" for every search, and remembers the
// last script and its arguments.
class FindingWebView : public StubWebView {
 public:
  FindingWebView() : StubWebView("view") {}

  // The reply's shape follows the script: the single-element atom gets one object, and any other
  // script gets a list holding that object. A command that picked the wrong atom would therefore
  // return the wrong shape.
  Status CallFunction(const std::string& /*frame*/, const std::string& function, const ostrel::ListValue& args,
                      std::unique_ptr<ostrel::Value>* result) override {
    last_function = function;
    last_args = ToJson(args);
    *result = ostrel::JsonReader::Read(function == JoinAtom(kFindElementAtom) ? R"({"ELEMENT":"e1"})"
                                                                              : R"([{"ELEMENT":"e1"}])");
    return Status(kOk);
  }

  std::string last_function;
  std::string last_args;
};

TEST(FindElementCommandsTest, WindowSearchesLookInTheDocumentAndChildSearchesBelowTheElement) {
  Session session("id", "host");
  SetCurrentSession(&session);
  FindingWebView view;
  ostrel::DictionaryValue params;
  params.SetString("using", "css selector");
  params.SetString("value", "p");
  std::unique_ptr<ostrel::Value> value;
  Timeout timeout;

  ASSERT_TRUE(ExecuteFindElement(50, &session, &view, params, &value, &timeout).IsOk());
  EXPECT_EQ(ToJson(*value), R"({"ELEMENT":"e1"})");
  // A window search sends the locator as its only argument; the child searches below add the root
  // element as a second one.
  EXPECT_EQ(view.last_args, R"([{"css selector":"p"}])");

  ASSERT_TRUE(ExecuteFindElements(50, &session, &view, params, &value, &timeout).IsOk());
  EXPECT_EQ(ToJson(*value), R"([{"ELEMENT":"e1"}])");
  EXPECT_EQ(view.last_function, JoinAtom(kFindElementsAtom));

  ASSERT_TRUE(ExecuteFindChildElement(50, &session, &view, "root", params, &value).IsOk());
  EXPECT_EQ(ToJson(*value), R"({"ELEMENT":"e1"})");
  EXPECT_EQ(view.last_args, R"([{"css selector":"p"},{"ELEMENT":"root"}])");

  ASSERT_TRUE(ExecuteFindChildElements(50, &session, &view, "root", params, &value).IsOk());
  EXPECT_EQ(ToJson(*value), R"([{"ELEMENT":"e1"}])");
  EXPECT_EQ(view.last_function, JoinAtom(kFindElementsAtom));
  EXPECT_EQ(view.last_args, R"([{"css selector":"p"},{"ELEMENT":"root"}])");
  SetCurrentSession(nullptr);
}

}  // namespace
