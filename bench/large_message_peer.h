#ifndef BENCH_LARGE_MESSAGE_PEER_H_
#define BENCH_LARGE_MESSAGE_PEER_H_

#include <cstddef>
#include <memory>
#include <string>
#include <thread>

// A local DevTools peer on 127.0.0.1 for the large-message benchmarks: a
// Boost.Beast WebSocket server on a thread of its own. It answers
// "Page.captureScreenshot" with {"id":N,"result":{"data":"<data>"}}, the data
// being `data_size` bytes of base64 text built once, and every other command
// with an empty result. Each answer is written from the prebuilt data without
// copying it.
class LargeMessagePeer {
 public:
  explicit LargeMessagePeer(size_t data_size);
  LargeMessagePeer(const LargeMessagePeer&) = delete;
  LargeMessagePeer& operator=(const LargeMessagePeer&) = delete;
  ~LargeMessagePeer();

  int port() const;
  std::string url() const;
  // The size of one screenshot answer for a one-digit id.
  size_t message_size() const;

 private:
  class Server;
  std::unique_ptr<Server> server_;
  std::thread thread_;
};

#endif  // BENCH_LARGE_MESSAGE_PEER_H_
