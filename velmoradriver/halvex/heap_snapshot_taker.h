#ifndef VELMORADRIVER_HALVEX_HEAP_SNAPSHOT_TAKER_H_
#define VELMORADRIVER_HALVEX_HEAP_SNAPSHOT_TAKER_H_

#include <memory>
#include <string>

#include "ostrel/base/json/values.h"
#include "velmoradriver/halvex/devtools_event_listener.h"
#include "velmoradriver/status.h"

class DevToolsClient;

// Takes a heap snapshot of a page, which the browser streams as chunk events
// while the snapshot command waits.
class HeapSnapshotTaker : public DevToolsEventListener {
 public:
  // Registers itself with `client`, which must outlive it.
  explicit HeapSnapshotTaker(DevToolsClient* client);
  HeapSnapshotTaker(const HeapSnapshotTaker&) = delete;
  HeapSnapshotTaker& operator=(const HeapSnapshotTaker&) = delete;
  ~HeapSnapshotTaker() override;

  // The snapshot's JSON text as one string value, unparsed.
  Status TakeSnapshot(std::unique_ptr<ostrel::Value>* snapshot);

  Status OnEvent(DevToolsClient* client, const std::string& method, const ostrel::DictionaryValue& params) override;

 private:
  Status TakeSnapshotInternal();

  DevToolsClient* client_;
  // Empty between snapshots.
  std::string snapshot_;
};

#endif  // VELMORADRIVER_HALVEX_HEAP_SNAPSHOT_TAKER_H_
