// The peak memory of one 10 MB DevTools round trip through DevToolsClientImpl
// from a local peer: the most heap in use at once, above what was in use
// before the command, from its send until its result is in hand. Every
// operator new and delete of the process is counted (the peer's too, so the
// figure errs high); the process's resident high-water mark is reported
// beside it.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <new>
#include <string>

#include "bench/large_message_peer.h"
#include "ostrel/base/json/values.h"
#include "tests/fakes/test_driver_network.h"
#include "velmoradriver/halvex/devtools_client_impl.h"

namespace {

constexpr size_t kLargeDataSize = 10 << 20;

// Both counters are constant-initialised, so they are ready even for an allocation made while
// other globals are still being constructed, before main.
std::atomic<size_t> g_live_bytes{0};
std::atomic<size_t> g_peak_bytes{0};

// Adds a block to the live total and raises the peak if the new total passes it. It uses the
// allocator's usable size, not the requested one, because Free is given only the pointer and must
// subtract exactly what was added here.
void CountAllocation(void* block) {
  // fetch_add returns the total from before the addition, so the size is added again to get the
  // total that includes this block.
  const size_t live =
      g_live_bytes.fetch_add(malloc_usable_size(block), std::memory_order_relaxed) + malloc_usable_size(block);
  size_t peak = g_peak_bytes.load(std::memory_order_relaxed);
  // A failed exchange reloads peak with the current value, so the loop ends once this total is
  // stored or another thread has recorded one at least as high.
  while (live > peak && !g_peak_bytes.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
  }
}

void* Allocate(size_t size, size_t alignment) {
  // aligned_alloc wants a size that is a multiple of the alignment, hence the rounding up: 100
  // bytes at alignment 64 become 163 / 64 * 64 = 128. The plain forms of new pass alignment 0 and
  // take the malloc branch, where a request for zero bytes becomes one byte because malloc(0) may
  // return null.
  void* block = alignment > alignof(std::max_align_t)
                    ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
                    : std::malloc(size ? size : 1);
  if (!block) throw std::bad_alloc();
  CountAllocation(block);
  return block;
}

void Free(void* block) {
  if (!block) return;
  // The size has to be read before the block is freed, since afterwards the pointer may no longer
  // be queried.
  g_live_bytes.fetch_sub(malloc_usable_size(block), std::memory_order_relaxed);
  std::free(block);
}

// The kibibytes of a "Vm..." line of /proc/self/status.
size_t ProcStatusKib(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string name;
  size_t value = 0;
  // Takes the first word of each line as the field name and skips the rest of the line unless it
  // matches. A field that is not found gives 0.
  while (status >> name) {
    if (name == field + ":" && status >> value) return value;
    status.ignore(1 << 10, '\n');
  }
  return 0;
}

LargeMessagePeer* g_peer = nullptr;
TestDriverNetwork* g_network = nullptr;

void BM_PeakMemoryOfALargeRoundTrip(benchmark::State& state) {
  DevToolsClientImpl client(g_network->socket_factory(), g_peer->url(), "large");
  if (client.ConnectIfNecessary().IsError()) {
    state.SkipWithError("cannot connect");
    return;
  }
  const ostrel::DictionaryValue params;
  const double message_size = static_cast<double>(g_peer->message_size());
  double peak_bytes = 0;
  for (auto _ : state) {
    // The peak restarts from the current total in each iteration, so it can't fall below the
    // baseline and the subtraction further down can't wrap. The previous iteration's result is
    // already destroyed here and does not count.
    const size_t baseline = g_live_bytes.load();
    g_peak_bytes.store(baseline);
    std::unique_ptr<ostrel::DictionaryValue> result;
    if (client.SendCommandAndGetResult("Page.captureScreenshot", params, &result).IsError()) {
      state.SkipWithError("command failed");
      return;
    }
    // Keeps the worst iteration rather than an average.
    peak_bytes = std::max(peak_bytes, static_cast<double>(g_peak_bytes.load() - baseline));
  }
  state.counters["peak_MB"] = peak_bytes / (1 << 20);
  // Peak memory as a multiple of the message size: a peak of 20 MB for a 10 MB message reads as
  // about 2.
  state.counters["peak_per_message"] = peak_bytes / message_size;
  state.counters["rss_high_water_MB"] = static_cast<double>(ProcStatusKib("VmHWM")) / 1024;
}

BENCHMARK(BM_PeakMemoryOfALargeRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

// These replace the global operators for the whole program. Each form of new needs its matching
// delete here, or the live total would drift and blocks would be released by a different route
// than they were obtained. The sized forms ignore the size because Free asks the allocator.
void* operator new(size_t size) { return Allocate(size, 0); }
void* operator new[](size_t size) { return Allocate(size, 0); }
void* operator new(size_t size, std::align_val_t alignment) { return Allocate(size, static_cast<size_t>(alignment)); }
void* operator new[](size_t size, std::align_val_t alignment) { return Allocate(size, static_cast<size_t>(alignment)); }
void operator delete(void* block) noexcept { Free(block); }
void operator delete[](void* block) noexcept { Free(block); }
void operator delete(void* block, size_t) noexcept { Free(block); }
void operator delete[](void* block, size_t) noexcept { Free(block); }
void operator delete(void* block, std::align_val_t) noexcept { Free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { Free(block); }
void operator delete(void* block, size_t, std::align_val_t) noexcept { Free(block); }
void operator delete[](void* block, size_t, std::align_val_t) noexcept { Free(block); }

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TestDriverNetwork network;
  LargeMessagePeer peer(kLargeDataSize);
  g_network = &network;
  g_peer = &peer;
  std::printf("resident before the first round trip: %zu MB\n", ProcStatusKib("VmRSS") / 1024);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
