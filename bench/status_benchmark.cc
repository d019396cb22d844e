// The cost of making a Status: a success, an error (whose making takes the
// call stack), the same error made further down the stack, and an error whose
// trace is then read (which looks up the symbols).

#include <benchmark/benchmark.h>

#include "velmoradriver/status.h"

namespace {

void BM_OkStatus(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Status(kOk));
}

void BM_ErrorStatus(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Status(kNoSuchElement, "Unable to locate element"));
}

// Makes the error `depth` frames below the caller, as a command handler does.
__attribute__((noinline)) Status ErrorBelow(int depth) {
  if (depth == 0) return Status(kNoSuchElement, "Unable to locate element");
  Status status = ErrorBelow(depth - 1);
  benchmark::DoNotOptimize(status);
  return status;
}

void BM_ErrorStatusBelowFrames(benchmark::State& state) {
  const int depth = static_cast<int>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(ErrorBelow(depth));
}

void BM_ErrorStatusAndItsTrace(benchmark::State& state) {
  for (auto _ : state) {
    Status status(kNoSuchElement, "Unable to locate element");
    benchmark::DoNotOptimize(status.stack_trace());
  }
}

BENCHMARK(BM_OkStatus);
BENCHMARK(BM_ErrorStatus);
BENCHMARK(BM_ErrorStatusBelowFrames)->Arg(10)->Arg(30);
BENCHMARK(BM_ErrorStatusAndItsTrace)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
