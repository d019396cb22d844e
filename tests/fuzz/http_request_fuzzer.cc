// Bytes as a client sends them, through the front end's whole request path
// without a socket: parsed, vetted by Host, Origin and Sec-Fetch-Site as the
// listener vets them, then routed and answered by the handler. A new session
// is answered by a stand-in, so no browser starts.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ostrel/base/bind.h"
#include "ostrel/base/logging.h"
#include "ostrel/base/threading/platform_thread.h"
#include "ostrel/base/threading/run_loop.h"
#include "ostrel/base/threading/thread_task_executor.h"
#include "ostrel/base/time.h"
#include "ostrel/net/server/http_server.h"
#include "velmoradriver/server/http_handler.h"
#include "velmoradriver/server/local_machine.h"
#include "velmoradriver/server/request_vetting.h"
#include "velmoradriver/session.h"
#include "velmoradriver/status.h"

namespace {

class NoNetworks : public LocalMachine {
 public:
  bool GetNetworkList(ostrel::net::NetworkInterfaceList* /*networks*/) override { return true; }
  const std::vector<std::string>& GetCanonicalHostNames() override { return names_; }

 private:
  const std::vector<std::string> names_{"fuzzhost"};
};

// A session start that fails as one without a browser does: the session
// ends with its reply.
HttpHandlerOptions WithoutBrowser() {
  HttpHandlerOptions options;
  options.replaced_session_commands["InitSession"] = ostrel::BindRepeating(
      [](const InitSessionParams&, Session* session, const ostrel::DictionaryValue&, std::unique_ptr<ostrel::Value>*) {
        session->quit = true;
        return Status(kSessionNotCreated, "no browser in the fuzzer");
      });
  return options;
}

struct FrontEnd {
  FrontEnd() : handler([] {}, executor.task_runner(), executor.task_runner(), WithoutBrowser()) {}

  ostrel::ThreadTaskExecutor executor;
  HttpHandler handler;
  NoNetworks machine;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::optional<ostrel::net::HttpServerRequestInfo> request =
      ostrel::net::ParseHttpRequest(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!request) return 0;
  // A handler takes no more requests after "shutdown": one per input.
  FrontEnd front_end;
  const std::string origin = request->GetHeaderValue("origin");
  if (VetHostAndOrigin(request->GetHeaderValue("host"), origin, /*allow_remote=*/false, /*allow_list_empty=*/true,
                       front_end.machine) ||
      VetFetchSite(origin, request->GetHeaderValue("sec-fetch-site"))) {
    return 0;
  }
  int answers = 0;
  front_end.handler.Handle(
      *request, ResponseSender([&answers](std::unique_ptr<ostrel::net::HttpServerResponseInfo>) { ++answers; }));
  // Every request is answered exactly once, some only after a session
  // thread's round trip.
  for (int wait = 0; answers == 0 && wait < 5000; ++wait) {
    ostrel::RunLoop().RunUntilIdle();
    if (answers == 0) ostrel::PlatformThread::Sleep(ostrel::TimeDelta::FromMilliseconds(1));
  }
  ostrel::RunLoop().RunUntilIdle();
  CHECK_EQ(answers, 1);
  return 0;
}
