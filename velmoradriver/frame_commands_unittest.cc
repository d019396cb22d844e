/*
 * Drives the frame switches against a fake page and checks three things: the lookups the page
 * received, the marker put on the frame element, and the session's frame stack afterwards. The
 * fixture owns the session and the view, and its SwitchTo helper turns a JSON literal into the
 * command's `id`. Tests set the fake's status and element fields to make a chosen step fail, then
 * check that the stack did not change.
 */
#include "velmoradriver/frame_commands.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ostrel/base/json/json_reader.h"
#include "ostrel/base/json/json_writer.h"
#include "ostrel/base/json/values.h"
#include "tests/fakes/stub_web_view.h"
#include "velmoradriver/net/timeout.h"
#include "velmoradriver/session.h"

namespace {

std::string ToJson(const ostrel::Value& value) {
  std::string json;
  ostrel::JsonWriter::Write(value, &json);
  return json;
}

// A page with one child frame "sub" that every lookup finds. Frame lookups,
// the element check and the marking of the frame element are told apart by
// their scripts; each is recorded.
class FramedWebView : public StubWebView {
 public:
  FramedWebView() : StubWebView("view") {}

  Status GetFrameByFunction(const std::string& frame, const std::string& /*function*/, const ostrel::ListValue& args,
                            std::string* out_frame) override {
    // Each entry is the frame searched, a space and the arguments as JSON. A lookup from the
    // top-level document starts with the space, because its frame id is empty.
    lookups.push_back(frame + " " + ToJson(args));
    *out_frame = "sub";
    return frame_status;
  }
  Status CallFunction(const std::string& /*frame*/, const std::string& function, const ostrel::ListValue& args,
                      std::unique_ptr<ostrel::Value>* result) override {
    // The marker's attribute name occurs only in the marking script, whose arguments are the
    // element at 0 and the marker at 1.
    if (function.find("vq_frame_id_") != std::string::npos) {
      args.GetString(1, &marker);
      marked = ToJson(args[0]);
      return Status(kOk);
    }
    // These are the two lookup scripts, run again to fetch the frame element; the first is
    // recognized by its opening text.
    if (function.rfind("function(xpath)", 0) == 0 || function == "function(elem) { return elem; }") {
      *result = ostrel::JsonReader::Read(frame_element_json);
      return Status(kOk);
    }
    // The element check before a switch by element.
    *result = std::make_unique<ostrel::Value>(true);
    return element_status;
  }

  Status frame_status{kOk};
  // Returned for any script that is neither a lookup nor the marking, which here means the element
  // check.
  Status element_status{kOk};
  // Setting this to `null` imitates a lookup script that matched nothing.
  const char* frame_element_json = R"({"ELEMENT":"frame-element"})";
  std::vector<std::string> lookups;
  std::string marked;
  std::string marker;
};

class FrameCommandsTest : public testing::Test {
 protected:
  // The current session is a pointer to a member, so the destructor clears it before that member
  // is destroyed.
  FrameCommandsTest() : session_("id", "host") { SetCurrentSession(&session_); }
  ~FrameCommandsTest() override { SetCurrentSession(nullptr); }

  Status SwitchTo(const char* id_json) {
    ostrel::DictionaryValue params;
    // A null `id_json` leaves the key out altogether, while the text `null` stores a JSON null;
    // the command treats the two differently.
    if (id_json) params.Set("id", ostrel::JsonReader::Read(id_json));
    Timeout timeout;
    return ExecuteSwitchToFrame(&session_, &view_, params, &value_, &timeout);
  }

  Session session_;
  FramedWebView view_;
  std::unique_ptr<ostrel::Value> value_;
};

TEST_F(FrameCommandsTest, AnIndexPicksTheFrameAtThatPositionAndMarksItsElement) {
  // Starts one level down, with parent, frame id and marker, to show that the lookup runs in
  // `outer` and that `outer` becomes the new entry's parent.
  session_.frame_stack.emplace_back("", "outer", "m0");
  ASSERT_TRUE(SwitchTo("0").IsOk());
  EXPECT_EQ(view_.lookups, std::vector<std::string>{R"(outer ["(/html/body//iframe|/html/frameset//frame)[1]"])"});
  EXPECT_EQ(view_.marked, R"({"ELEMENT":"frame-element"})");
  ASSERT_EQ(session_.frame_stack.size(), 2u);
  const FrameInfo& entered = session_.frame_stack.back();
  EXPECT_EQ(entered.parent_frame_id, "outer");
  EXPECT_EQ(entered.frame_id, "sub");
  // The marker kept in the session must equal the one written on the element, or the element could
  // not be found again by it.
  EXPECT_EQ(entered.frame_marker, view_.marker);
  EXPECT_EQ(view_.marker.size(), 32u);

  // The highest accepted index; the position in the XPath is one more, 65536.
  ASSERT_TRUE(SwitchTo("65535").IsOk());
  EXPECT_NE(view_.lookups.back().find("[65536]"), std::string::npos);
}

TEST_F(FrameCommandsTest, ALegacySessionNamesAFrameByNameOrId) {
  // The fixture leaves `w3c` at its default, under which a string id is accepted.
  ASSERT_TRUE(SwitchTo(R"("side")").IsOk());
  EXPECT_EQ(view_.lookups, std::vector<std::string>{
                               R"( ["(/html/body//iframe|/html/frameset//frame)[@name=\"side\" or @id=\"side\"]"])"});
}

TEST_F(FrameCommandsTest, AnElementIsCheckedAndThenLookedUpAsItself) {
  ASSERT_TRUE(SwitchTo(R"({"ELEMENT":"e1"})").IsOk());
  EXPECT_EQ(view_.lookups, std::vector<std::string>{R"( [{"ELEMENT":"e1"}])"});
  EXPECT_EQ(session_.GetCurrentFrameId(), "sub");

  // Clearing the record first lets the empty list below prove that a stale element stops the
  // switch before any frame lookup.
  view_.lookups.clear();
  view_.element_status = Status(kStaleElementReference, "gone");
  EXPECT_EQ(SwitchTo(R"({"ELEMENT":"e1"})").code(), kStaleElementReference);
  EXPECT_TRUE(view_.lookups.empty());
}

TEST_F(FrameCommandsTest, NullReturnsToTheTopAndTheParentIsOneLevelUp) {
  session_.frame_stack.emplace_back("", "outer", "m0");
  session_.frame_stack.emplace_back("outer", "inner", "m1");
  Timeout timeout;
  ASSERT_TRUE(ExecuteSwitchToParentFrame(&session_, &view_, ostrel::DictionaryValue(), &value_, &timeout).IsOk());
  EXPECT_EQ(session_.GetCurrentFrameId(), "outer");
  // From `outer`, null goes straight to the top-level document, whose frame id is the empty
  // string.
  ASSERT_TRUE(SwitchTo("null").IsOk());
  EXPECT_EQ(session_.GetCurrentFrameId(), "");
  // Asking for the parent at the top level succeeds and changes nothing.
  ASSERT_TRUE(ExecuteSwitchToParentFrame(&session_, &view_, ostrel::DictionaryValue(), &value_, &timeout).IsOk());
  EXPECT_EQ(session_.GetCurrentFrameId(), "");
  EXPECT_TRUE(view_.lookups.empty());
}

TEST_F(FrameCommandsTest, BadIdsAreRefusedBeforeThePageIsAsked) {
  // The bounds sit just outside 0 to 65535. A fraction, a boolean and a list are neither element,
  // integer nor string, so they share one message.
  const struct {
    bool w3c;
    const char* id_json;
    const char* message;
  } kCases[] = {
      {true, nullptr, "missing 'id'"},
      {true, "65536", "'id' out of range"},
      {true, "-1", "'id' out of range"},
      {true, "1.5", "invalid 'id'"},
      {true, "true", "invalid 'id'"},
      {true, "[0]", "invalid 'id'"},
      {true, R"("side")", "'id' can not be string"},
      {false, R"({"id":"e1"})", "missing 'ELEMENT'"},
  };
  for (const auto& c : kCases) {
    // The first case has no text to show, so the trace needs a substitute for the null pointer.
    SCOPED_TRACE(c.id_json ? c.id_json : "absent");
    session_.w3c = c.w3c;
    Status status = SwitchTo(c.id_json);
    EXPECT_EQ(status.code(), kInvalidArgument);
    EXPECT_NE(status.message().find(c.message), std::string::npos) << status.message();
  }
  // Checked once after the loop, this covers all the cases together: none reached the page's frame
  // lookup or changed the stack.
  EXPECT_TRUE(view_.lookups.empty());
  EXPECT_TRUE(session_.frame_stack.empty());
}

TEST_F(FrameCommandsTest, AFrameThatCannotBeFoundLeavesTheCurrentFrame) {
  // The first failure comes from the frame lookup itself. The second lets that succeed but returns
  // no element, so the command stops before marking, and neither attempt enters a frame.
  view_.frame_status = Status(kNoSuchFrame);
  EXPECT_EQ(SwitchTo("3").code(), kNoSuchFrame);
  view_.frame_status = Status(kOk);
  view_.frame_element_json = "null";
  Status status = SwitchTo("3");
  EXPECT_EQ(status.code(), kUnknownError);
  EXPECT_NE(status.message().find("fail to locate the sub frame element"), std::string::npos);
  EXPECT_TRUE(session_.frame_stack.empty());
  EXPECT_TRUE(view_.marked.empty());
}

}  // namespace
