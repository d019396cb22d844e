/*
 * Runs the driver on two threads: the listeners on an IO thread, the HttpHandler on the calling
 * thread's command loop. A request goes from a listener through HandleRequestOnIOThread, as a
 * posted task, to HandleRequestOnCmdThread and the handler; its response returns through
 * SendResponseOnCmdThread, again as a posted task. The listeners sit in thread-local slots, so
 * they are started and stopped by tasks on the IO thread, the stop being posted once the command
 * loop has ended.
 */
#include "velmoradriver/server/server_loop.h"

#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ostrel/base/bind.h"
#include "ostrel/base/callback.h"
#include "ostrel/base/logging.h"
#include "ostrel/base/strings/string_printf.h"
#include "ostrel/base/threading/exit_manager.h"
#include "ostrel/base/threading/run_loop.h"
#include "ostrel/base/threading/thread.h"
#include "ostrel/base/threading/thread_local.h"
#include "ostrel/base/threading/thread_task_executor.h"
#include "ostrel/base/weak_ptr.h"
#include "ostrel/net/base/ip_address.h"
#include "ostrel/net/base/net_errors.h"
#include "ostrel/net/server/http_server_request_info.h"
#include "ostrel/net/server/http_server_response_info.h"
#include "velmoradriver/server/console_line.h"
#include "velmoradriver/server/http_callbacks.h"
#include "velmoradriver/server/http_handler.h"
#include "velmoradriver/server/http_server.h"
#include "velmoradriver/server/server_options.h"
#include "velmoradriver/server/termination_signals.h"
#include "velmoradriver/version.h"

using ostrel::net::HttpServerRequestInfo;
using ostrel::net::HttpServerResponseInfo;
using ostrel::net::IPAddress;

namespace {

// The IO thread's running listeners, one per address family.
struct ListenerSlots {
  ostrel::ThreadLocalOwnedPointer<HttpServer> ipv4;
  ostrel::ThreadLocalOwnedPointer<HttpServer> ipv6;
};

// The slots are shared, but what they hold is separate for each thread: a listener set on the IO
// thread cannot be reached through them from another one. The exit manager that deletes them is
// created in main before RunServer.
ListenerSlots& GetListenerSlots() {
  static ListenerSlots* const slots = [] {
    auto* made = new ListenerSlots;
    ostrel::ExitManager::RegisterCallback(ostrel::OnceClosure([made] { delete made; }));
    return made;
  }();
  return *slots;
}

// Ends the process from the IO thread while the command loop still runs, so
// nothing may be torn down on the way out.
[[noreturn]] void ExitOnStartFailure(const char* message) {
  PrintConsoleLine(message);
  // Unlike exit, _exit runs no atexit handlers and no static destructors.
  _exit(1);
}

// Stands in for the listener's own sender on the command thread. It returns once the response is
// queued, before anything has been sent.
void SendResponseOnCmdThread(const std::shared_ptr<ostrel::SingleThreadTaskRunner>& io_task_runner,
                             const ResponseSender& send_response_on_io_func,
                             std::unique_ptr<HttpServerResponseInfo> response) {
  io_task_runner->PostTask(FROM_HERE,
                           ostrel::OnceClosure([send_response_on_io_func, r = std::move(response)]() mutable {
                             send_response_on_io_func.Run(std::move(r));
                           }));
}

// The request's peer was checked on the IO thread, with the request head.
void HandleRequestOnCmdThread(HttpHandler* handler, HttpServerRequestInfo request,
                              const ResponseSender& send_response_func) {
  // The raw pointer holds because the command loop that runs this task ends before RunServer's
  // handler goes out of scope.
  handler->Handle(request, send_response_func);
}

void HandleRequestOnIOThread(const std::shared_ptr<ostrel::SingleThreadTaskRunner>& cmd_task_runner,
                             const HttpRequestCallback& handle_request_on_cmd_func, HttpServerRequestInfo request,
                             const ResponseSender& send_response_on_io_func) {
  // The current task runner is taken here, while still on the IO thread. Asked for inside
  // SendResponseOnCmdThread, it would name the command thread, and the response would never change
  // threads.
  ResponseSender send_response_on_cmd_func = ostrel::BindRepeating(
      &SendResponseOnCmdThread, ostrel::SingleThreadTaskRunner::GetCurrentDefault(), send_response_on_io_func);
  // The task owns copies of both callbacks and the moved request, since the caller's references
  // may be gone by the time the command thread runs it.
  cmd_task_runner->PostTask(FROM_HERE, ostrel::OnceClosure([handle_request_on_cmd_func, request = std::move(request),
                                                            send_response_on_cmd_func]() mutable {
                              handle_request_on_cmd_func.Run(std::move(request), send_response_on_cmd_func);
                            }));
}

// Starts one family's listener and keeps it in `slot` when it runs. A taken
// port ends the process: a client would otherwise reach whichever program
// holds it.
int StartListenerOnIOThread(bool use_ipv4, uint16_t port, bool allow_remote, const std::vector<IPAddress>& allow_list,
                            const HttpRequestCallback& handle_request_func, const ostrel::WeakPtr<HttpHandler>& handler,
                            const std::shared_ptr<ostrel::SingleThreadTaskRunner>& cmd_task_runner,
                            ostrel::ThreadLocalOwnedPointer<HttpServer>* slot) {
  auto server = std::make_unique<HttpServer>(allow_list, handle_request_func, handler, cmd_task_runner);
  const int error = server->Start(port, allow_remote, use_ipv4);
  if (error == ostrel::net::ERR_ADDRESS_IN_USE)
    ExitOnStartFailure(use_ipv4 ? "IPv4 port not available. Exiting..." : "IPv6 port not available. Exiting...");
  // After any other error the server is destroyed on return and the slot stays empty, which leaves
  // the other family a chance to serve.
  if (error == ostrel::net::OK) slot->Set(std::move(server));
  return error;
}

void StartServerOnIOThread(uint16_t port, bool allow_remote, const std::vector<IPAddress>& allow_list,
                           const HttpRequestCallback& handle_request_func, const ostrel::WeakPtr<HttpHandler>& handler,
                           const std::shared_ptr<ostrel::SingleThreadTaskRunner>& cmd_task_runner) {
  ListenerSlots& slots = GetListenerSlots();
  const int ipv4_error = StartListenerOnIOThread(true, port, allow_remote, allow_list, handle_request_func, handler,
                                                 cmd_task_runner, &slots.ipv4);
  const int ipv6_error = StartListenerOnIOThread(false, port, allow_remote, allow_list, handle_request_func, handler,
                                                 cmd_task_runner, &slots.ipv6);
  // One running family is enough: with IPv4 started and IPv6 failing for a reason other than a
  // taken port, the driver goes on.
  if (ipv4_error != ostrel::net::OK && ipv6_error != ostrel::net::OK)
    ExitOnStartFailure("Unable to start server with either IPv4 or IPv6. Exiting...");
  PrintConsoleLine(ostrel::StringPrintf("%s was started successfully.", kVelmoraDriverName));
}

void StopServerOnIOThread() {
  ListenerSlots& slots = GetListenerSlots();
  // Emptying a slot destroys its listener on the thread that started it; a slot that was never
  // filled just stays empty.
  slots.ipv4.Set(nullptr);
  slots.ipv6.Set(nullptr);
}

}  // namespace

// The setup order matters: the handler needs the task runners of both threads, and the signal
// watcher and the callbacks need the handler. The listeners are started last, so no request can
// arrive before there is something to handle it.
void RunServer(const ServerOptions& options) {
  // Declared in the reverse of their destruction order: the IO thread goes
  // last, after running the last responses and StopServerOnIOThread.
  ostrel::Thread io_thread(ostrel::StringPrintf("%s IO", kVelmoraDriverName));
  ostrel::Thread::Options io_options;
  io_options.message_pump_type = ostrel::MessagePumpType::IO;
  CHECK(io_thread.StartWithOptions(io_options));

  ostrel::ThreadTaskExecutor main_task_executor;
  ostrel::RunLoop cmd_run_loop;
  HttpHandlerOptions handler_options;
  handler_options.url_base = options.url_base;
  handler_options.adb_port = options.adb_port;
  HttpHandler handler(cmd_run_loop.QuitClosure(), io_thread.task_runner(), main_task_executor.task_runner(),
                      std::move(handler_options));
  HttpRequestCallback handle_request_func = ostrel::BindRepeating(&HandleRequestOnCmdThread, &handler);
  // SIGTERM and SIGINT end the driver as "shutdown" does, quitting the browsers.
  TerminationSignalWatcher signal_watcher(main_task_executor.task_runner(),
                                          ostrel::BindRepeating(&HttpHandler::ShutDown, handler.GetWeakPtr()));

  io_thread.task_runner()->PostTask(
      FROM_HERE, ostrel::BindOnce(&StartServerOnIOThread, options.port, options.allow_remote, options.allow_list,
                                  HttpRequestCallback(ostrel::BindRepeating(
                                      &HandleRequestOnIOThread, main_task_executor.task_runner(), handle_request_func)),
                                  handler.GetWeakPtr(), main_task_executor.task_runner()));
  // Blocks until the quit closure given to the handler is run.
  cmd_run_loop.Run();
  // Tasks of one thread run in the order they were posted, so responses queued before the loop
  // ended are handled ahead of this teardown.
  io_thread.task_runner()->PostTask(FROM_HERE, ostrel::BindOnce(&StopServerOnIOThread));
}
