#include "velmoradriver/halvex/network_list.h"

// clang-format off
const char kNetworks[] = R"json([
  {"id": "offline", "title": "Offline", "throughput": 0, "latency": 0},
  {"id": "gprs", "title": "GPRS", "throughput": 50, "latency": 500},
  {"id": "edge", "title": "Regular 2G", "throughput": 250, "latency": 300},
  {"id": "2g+", "title": "Good 2G", "throughput": 450, "latency": 150},
  {"id": "3g", "title": "Regular 3G", "throughput": 750, "latency": 100},
  {"id": "3g+", "title": "Good 3G", "throughput": 1536.0, "latency": 40},
  {"id": "4g", "title": "Regular 4G", "throughput": 4096.0, "latency": 20},
  {"id": "dsl", "title": "DSL", "throughput": 2048.0, "latency": 5},
  {"id": "wifi", "title": "WiFi", "throughput": 30720.0, "latency": 2},
  {"id": "online", "title": "No throttling", "throughput": -1, "latency": 0}
]
)json";
// clang-format on
