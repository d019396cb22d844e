// The command thread's cost of a request path that is mostly slashes
// ("/session/x////..."), beside a short unknown path: matching against the
// command table must grow with the path's length only. Both get the
// unknown-command answer.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "ostrel/base/threading/thread_task_executor.h"
#include "ostrel/net/server/http_server_request_info.h"
#include "ostrel/net/server/http_server_response_info.h"
#include "velmoradriver/server/http_handler.h"

namespace {

void BM_HandleUnknownPath(benchmark::State& state) {
  ostrel::ThreadTaskExecutor executor;
  HttpHandler handler([] {}, executor.task_runner(), executor.task_runner(), HttpHandlerOptions());
  ostrel::net::HttpServerRequestInfo request;
  request.method = "GET";
  request.path = "/session/x" + std::string(static_cast<size_t>(state.range(0)), '/');
  int answered = 0;
  const ResponseSender count_answer = [&answered](std::unique_ptr<ostrel::net::HttpServerResponseInfo>) { ++answered; };
  for (auto _ : state) handler.Handle(request, count_answer);
  if (answered != state.iterations()) state.SkipWithError("a request went unanswered");
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(request.path.size()));
}
BENCHMARK(BM_HandleUnknownPath)->Arg(8)->Arg(64 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
