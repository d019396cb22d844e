#ifndef VELMORADRIVER_SESSION_CONNECTION_MAP_H_
#define VELMORADRIVER_SESSION_CONNECTION_MAP_H_

#include <string>
#include <unordered_map>

// Session id to the id of its open client WebSocket connection; -1 for a
// session that may open one and has none open, no entry for a session that
// may not.
using SessionConnectionMap = std::unordered_map<std::string, int>;

#endif  // VELMORADRIVER_SESSION_CONNECTION_MAP_H_
