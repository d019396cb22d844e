/*
 * Collects a heap snapshot by sending three commands in order and joining the chunk events that
 * arrive meanwhile. TakeSnapshot drives the commands, while OnEvent appends each chunk to the
 * shared buffer, which is handed over only once the closing disable command has succeeded too.
 */
#include "velmoradriver/halvex/heap_snapshot_taker.h"

#include <utility>

#include "velmoradriver/halvex/devtools_client.h"

HeapSnapshotTaker::HeapSnapshotTaker(DevToolsClient* client) : client_(client) { client_->AddListener(this); }

HeapSnapshotTaker::~HeapSnapshotTaker() = default;

Status HeapSnapshotTaker::TakeSnapshot(std::unique_ptr<ostrel::Value>* snapshot) {
  Status status = TakeSnapshotInternal();
  // Sent even after a failure, so that the debugger does not stay enabled.
  Status disable_status = client_->SendCommand("Debugger.disable", ostrel::DictionaryValue());
  if (status.IsOk() && disable_status.IsOk()) {
    *snapshot = std::make_unique<ostrel::Value>(std::move(snapshot_));
  }
  // Drops partial text after a failure; after a move the string's content is unspecified, so it is
  // cleared as well.
  snapshot_.clear();
  return status.IsError() ? status : disable_status;
}

Status HeapSnapshotTaker::OnEvent(DevToolsClient* /*client*/, const std::string& method,
                                  const ostrel::DictionaryValue& params) {
  if (method != "HeapProfiler.addHeapSnapshotChunk") {
    return Status(kOk);
  }
  // Chunks can be large: append without a copy.
  const ostrel::Value* chunk = params.FindKeyOfType("chunk", ostrel::Value::Type::STRING);
  if (!chunk) {
    return Status(kUnknownError, "HeapProfiler.addHeapSnapshotChunk has no 'chunk'");
  }
  snapshot_ += chunk->GetString();
  return Status(kOk);
}

Status HeapSnapshotTaker::TakeSnapshotInternal() {
  // The browser streams the snapshot as chunk events while the last command
  // waits for its response.
  for (const char* method : {"Debugger.enable", "HeapProfiler.collectGarbage", "HeapProfiler.takeHeapSnapshot"}) {
    Status status = client_->SendCommand(method, ostrel::DictionaryValue());
    if (status.IsError()) {
      return status;
    }
  }
  return Status(kOk);
}
