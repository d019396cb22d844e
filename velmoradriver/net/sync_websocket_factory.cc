/*
 * Chooses between live and replayed DevTools traffic. The choice is made once, when the factory is
 * created, and each run of the factory then builds a separate socket of that kind.
 */
#include "velmoradriver/net/sync_websocket_factory.h"

#include <utility>

#include "ostrel/base/files/file_path.h"
#include "ostrel/base/system/command_line.h"
#include "velmoradriver/log_replay/log_replay_socket.h"
#include "velmoradriver/net/sync_websocket_impl.h"

namespace {

constexpr char kDevToolsReplaySwitch[] = "devtools-replay";

}  // namespace

SyncWebSocketFactory CreateSyncWebSocketFactory(std::shared_ptr<DriverURLRequestContextGetter> getter) {
  // A process that has not set up its command line gets the live factory.
  if (ostrel::CommandLine::InitializedForCurrentProcess()) {
    const ostrel::CommandLine* command_line = ostrel::CommandLine::ForCurrentProcess();
    if (command_line->HasSwitch(kDevToolsReplaySwitch)) {
      ostrel::FilePath log_path(command_line->GetSwitchValueNative(kDevToolsReplaySwitch));
      return [log_path]() -> std::unique_ptr<SyncWebSocket> { return std::make_unique<LogReplaySocket>(log_path); };
    }
  }
  // The factory holds a reference to the getter, so the getter lasts at least as long as the
  // factory.
  return [getter = std::move(getter)]() -> std::unique_ptr<SyncWebSocket> {
    return std::make_unique<SyncWebSocketImpl>(getter);
  };
}
