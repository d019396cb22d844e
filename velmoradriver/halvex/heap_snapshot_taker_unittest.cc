/*
 * Drives the snapshot taker with a fake client whose prepared answers can carry chunk events. The
 * tests check the joined text, the order of the commands, and that neither an earlier snapshot nor
 * a failed one leaks into the next result.
 */
#include "velmoradriver/halvex/heap_snapshot_taker.h"

#include "gtest/gtest.h"
#include "ostrel/base/json/values.h"
#include "tests/fakes/fake_devtools_client.h"

namespace {

FakeDevToolsEvent Chunk(const char* chunk) {
  FakeDevToolsEvent event{"HeapProfiler.addHeapSnapshotChunk", {}};
  event.params.SetString("chunk", chunk);
  return event;
}

// The browser streams the chunks while the snapshot command waits.
FakeDevToolsResponse SnapshotStreaming(std::initializer_list<const char*> chunks) {
  FakeDevToolsResponse response;
  for (const char* chunk : chunks) {
    response.events_while_waiting.push_back(Chunk(chunk));
  }
  return response;
}

TEST(HeapSnapshotTakerTest, JoinsChunksAndStartsAfreshEachTime) {
  FakeDevToolsClient client;
  HeapSnapshotTaker taker(&client);
  // Answers queued for the same command are used in order, one for each snapshot.
  client.AddResponse("HeapProfiler.takeHeapSnapshot", SnapshotStreaming({"{", "}"}));
  client.AddResponse("HeapProfiler.takeHeapSnapshot", SnapshotStreaming({"[1]"}));

  std::unique_ptr<ostrel::Value> snapshot;
  ASSERT_TRUE(taker.TakeSnapshot(&snapshot).IsOk());
  EXPECT_EQ(ostrel::Value("{}"), *snapshot);
  EXPECT_EQ((std::vector<std::string>{"Debugger.enable", "HeapProfiler.collectGarbage", "HeapProfiler.takeHeapSnapshot",
                                      "Debugger.disable"}),
            client.SentMethods());

  ASSERT_TRUE(taker.TakeSnapshot(&snapshot).IsOk());
  // Text kept from the first snapshot would give "{}[1]" here.
  EXPECT_EQ(ostrel::Value("[1]"), *snapshot);
}

// Fails first in the snapshot command and later only in the disable command, which must withhold a
// snapshot whose own commands succeeded.
TEST(HeapSnapshotTakerTest, FailureStillDisablesTheDebuggerAndDropsTheChunks) {
  FakeDevToolsClient client;
  HeapSnapshotTaker taker(&client);
  // The chunk arrives before the failing status, so there is partial text to drop.
  FakeDevToolsResponse failing = SnapshotStreaming({"{\"partial\""});
  failing.status = Status(kTabCrashed);
  client.AddResponse("HeapProfiler.takeHeapSnapshot", std::move(failing));
  client.AddResponse("HeapProfiler.takeHeapSnapshot", SnapshotStreaming({"{}"}));

  std::unique_ptr<ostrel::Value> snapshot;
  EXPECT_EQ(kTabCrashed, taker.TakeSnapshot(&snapshot).code());
  EXPECT_FALSE(snapshot);
  EXPECT_EQ("Debugger.disable", client.SentMethods().back());

  ASSERT_TRUE(taker.TakeSnapshot(&snapshot).IsOk());
  EXPECT_EQ(ostrel::Value("{}"), *snapshot);

  client.AddResponse("Debugger.disable", Status(kDisconnected));
  // The previous call filled the pointer and a failing call does not touch it, so it must be
  // emptied for the check below.
  snapshot.reset();
  EXPECT_EQ(kDisconnected, taker.TakeSnapshot(&snapshot).code());
  EXPECT_FALSE(snapshot);
}

// The event is delivered outside a snapshot, since OnEvent checks chunks whenever they arrive.
TEST(HeapSnapshotTakerTest, ChunkEventWithoutChunkIsAnError) {
  FakeDevToolsClient client;
  HeapSnapshotTaker taker(&client);
  Status status = client.DeliverEvent("HeapProfiler.addHeapSnapshotChunk", ostrel::DictionaryValue());
  EXPECT_EQ(kUnknownError, status.code());
  EXPECT_NE(std::string::npos, status.message().find("HeapProfiler.addHeapSnapshotChunk has no 'chunk'"));
}

}  // namespace
