#ifndef VELMORADRIVER_HALVEX_NETWORK_CONDITIONS_H_
#define VELMORADRIVER_HALVEX_NETWORK_CONDITIONS_H_

#include <string>

#include "velmoradriver/status.h"

// The network that the browser is made to sit behind.
struct NetworkConditions {
  bool offline = false;
  // Milliseconds.
  double latency = 0;
  double download_throughput = 0;
  double upload_throughput = 0;
};

// Looks a built-in preset up by its exact title ("Regular 3G"), not its id.
Status FindPresetNetwork(const std::string& network_name, NetworkConditions* network_conditions);

#endif  // VELMORADRIVER_HALVEX_NETWORK_CONDITIONS_H_
