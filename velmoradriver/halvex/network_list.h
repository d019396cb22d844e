#ifndef VELMORADRIVER_HALVEX_NETWORK_LIST_H_
#define VELMORADRIVER_HALVEX_NETWORK_LIST_H_

// The built-in network presets: a JSON list of {"id", "title", "throughput",
// "latency"}, throughput in kilobytes per second, latency in milliseconds.
extern const char kNetworks[];

#endif  // VELMORADRIVER_HALVEX_NETWORK_LIST_H_
