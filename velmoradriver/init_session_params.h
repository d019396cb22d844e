#ifndef VELMORADRIVER_INIT_SESSION_PARAMS_H_
#define VELMORADRIVER_INIT_SESSION_PARAMS_H_

#include <memory>

#include "ostrel/base/threading/task_runner.h"
#include "ostrel/net/http/url_loader_factory.h"
#include "velmoradriver/net/sync_websocket_factory.h"
#include "velmoradriver/session_connection_map.h"

class DeviceManager;

// What the new-session handler needs of the command server. Bound by value
// into the new-session row; the pointers belong to the HTTP handler, which
// outlives every session.
struct InitSessionParams {
  ostrel::net::URLLoaderFactory* url_loader_factory;
  SyncWebSocketFactory socket_factory;
  DeviceManager* device_manager;
  std::shared_ptr<ostrel::SingleThreadTaskRunner> cmd_task_runner;
  SessionConnectionMap* session_connection_map;
};

#endif  // VELMORADRIVER_INIT_SESSION_PARAMS_H_
