/*
 * Feeds DOM events to the tracker as JSON text and reads back the frame of single nodes. Most
 * events are handed straight to OnEvent, while the connection test goes through the fake client,
 * which calls the registered tracker and logs what it sends. State builds up within a test, so
 * later steps rely on nodes recorded earlier.
 */
#include "velmoradriver/halvex/dom_tracker.h"

#include <memory>
#include <string>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "tests/fakes/fake_devtools_client.h"
#include "velmoradriver/halvex/test_json.h"

namespace {

using ::testing::ElementsAre;

class DomTrackerTest : public testing::Test {
 protected:
  Status Deliver(const std::string& method, const std::string& params_json) {
    return tracker_.OnEvent(&client_, method, ParseDict(params_json));
  }

  // Returns the error message in place of a frame id, so one comparison covers both outcomes.
  std::string FrameOf(int node_id) {
    std::string frame_id;
    Status status = tracker_.GetFrameIdForNode(node_id, &frame_id);
    return status.IsOk() ? frame_id : status.message();
  }

  // Declared before the tracker, whose constructor registers with it.
  FakeDevToolsClient client_;
  DomTracker tracker_{&client_};
};

TEST_F(DomTrackerTest, RecordsFrameOwnersThroughoutTheTree) {
  ASSERT_TRUE(Deliver("DOM.setChildNodes", R"({"nodes": [
      {"nodeId": 1, "children": [{"nodeId": 2, "frameId": "f2", "children": [{"nodeId": 3, "frameId": "f3"}]}]},
      {"nodeId": 4, "frameId": "f4", "contentDocument": {"nodeId": 5, "frameId": "ignored"}}]})")
                  .IsOk());
  ASSERT_TRUE(Deliver("DOM.childNodeInserted", R"({"node": {"nodeId": 6, "frameId": "f6"}})").IsOk());
  // A node already known keeps its first frame.
  ASSERT_TRUE(Deliver("DOM.childNodeInserted", R"({"node": {"nodeId": 2, "frameId": "other"}})").IsOk());

  EXPECT_EQ(FrameOf(2), "f2");
  EXPECT_EQ(FrameOf(3), "f3");
  EXPECT_EQ(FrameOf(4), "f4");
  EXPECT_EQ(FrameOf(6), "f6");
  // Node 1 was recorded as having no frame, while node 5 sits under "contentDocument" and was
  // never visited. Both give the same error.
  EXPECT_EQ(FrameOf(1), "no such frame: element is not a frame");
  EXPECT_EQ(FrameOf(5), "no such frame: element is not a frame");
}

TEST_F(DomTrackerTest, MalformedEventsFailWithTheValueAndKeepWhatCameBefore) {
  struct Case {
    const char* method;
    const char* params;
    const char* message;
  } cases[] = {
      {"DOM.setChildNodes", "{}", "unknown error: DOM.setChildNodes missing 'nodes'"},
      {"DOM.setChildNodes", R"({"nodes": 5})", "unknown error: DOM.setChildNodes has invalid 'nodes': 5"},
      {"DOM.setChildNodes", R"({"nodes": [{"nodeId": 1, "frameId": "f1"}, {"nodeId": 2, "children": [{}]}]})",
       "unknown error: DOM.setChildNodes has invalid 'nodes': "
       R"([{"frameId":"f1","nodeId":1},{"children":[{}],"nodeId":2}])"},
      {"DOM.childNodeInserted", "{}", "unknown error: DOM.childNodeInserted missing 'node'"},
      {"DOM.childNodeInserted", R"({"node": {"nodeId": "7"}})",
       R"(unknown error: DOM.childNodeInserted has invalid 'node': {"nodeId":"7"})"},
  };
  // The cases share one tracker, so what the third leaves behind can be checked after the loop.
  for (const Case& c : cases) {
    EXPECT_EQ(Deliver(c.method, c.params).message(), c.message) << c.params;
  }
  // In the third case node 1 was stored before the empty child of node 2 made the event fail.
  EXPECT_EQ(FrameOf(1), "f1");
}

TEST_F(DomTrackerTest, ConnectionAndNewDocumentStartFromEmptyAndAskForTheDocument) {
  ASSERT_TRUE(Deliver("DOM.childNodeInserted", R"({"node": {"nodeId": 1, "frameId": "f1"}})").IsOk());
  // Connecting clears the map and sends the first of the two DOM.getDocument commands counted at
  // the end.
  ASSERT_TRUE(client_.Connect().IsOk());
  EXPECT_EQ(FrameOf(1), "no such frame: element is not a frame");

  ASSERT_TRUE(Deliver("DOM.childNodeInserted", R"({"node": {"nodeId": 1, "frameId": "f1"}})").IsOk());
  // The error answer must not reach the caller, because after DOM.documentUpdated the tracker
  // sends the command without looking at its response.
  client_.AddResponse("DOM.getDocument", Status(kUnknownError, "ignored"));
  EXPECT_TRUE(Deliver("DOM.documentUpdated", "{}").IsOk());
  EXPECT_EQ(FrameOf(1), "no such frame: element is not a frame");
  EXPECT_THAT(client_.SentMethods(), ElementsAre("DOM.getDocument", "DOM.getDocument"));
}

}  // namespace
