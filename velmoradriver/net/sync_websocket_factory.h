#ifndef VELMORADRIVER_NET_SYNC_WEBSOCKET_FACTORY_H_
#define VELMORADRIVER_NET_SYNC_WEBSOCKET_FACTORY_H_

#include <memory>

#include "ostrel/base/callback.h"

class DriverURLRequestContextGetter;
class SyncWebSocket;

// Makes a new blocking WebSocket for each DevTools client.
using SyncWebSocketFactory = ostrel::RepeatingCallback<std::unique_ptr<SyncWebSocket>()>;

// The factory over the driver's network set-up, or, in a process run with
// "devtools-replay", over the recorded driver log that the switch names (read
// once, here); the getter is then not used.
SyncWebSocketFactory CreateSyncWebSocketFactory(std::shared_ptr<DriverURLRequestContextGetter> getter);

#endif  // VELMORADRIVER_NET_SYNC_WEBSOCKET_FACTORY_H_
