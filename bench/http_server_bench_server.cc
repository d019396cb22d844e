// Serves HTTP on a free loopback port through net::HttpServer, answering
// every request at once with a small JSON body (requests to /echo with their
// own body instead), until standard input closes.
// Prints the port on the first line of standard output. Driven by
// http_server_benchmark.sh.
#include <iostream>
#include <memory>
#include <string>
#include <utility>

#include "ostrel/base/location.h"
#include "ostrel/base/logging.h"
#include "ostrel/base/threading/thread.h"
#include "ostrel/base/threading/waitable_event.h"
#include "ostrel/net/base/ip_endpoint.h"
#include "ostrel/net/base/net_errors.h"
#include "ostrel/net/server/http_server.h"

namespace {

using ostrel::net::HttpServer;
using ostrel::net::HttpServerRequestInfo;
using ostrel::net::HttpServerResponseInfo;

// Sends the response from inside the request callback itself. The server takes its delegate at
// construction, so the pointer back to the server can only be set afterwards.
class AnswerAtOnce : public HttpServer::Delegate {
 public:
  void set_server(HttpServer* server) { server_ = server; }

  void OnConnect(int) override {}
  void OnHttpRequest(int connection_id, HttpServerRequestInfo info) override {
    HttpServerResponseInfo response;
    // The request info is passed by value, so an echoed body is moved into the response and not
    // copied.
    response.SetBody(info.path == "/echo" ? std::move(info.data) : std::string(R"({"value":null})"),
                     "application/json; charset=utf-8");
    server_->SendResponse(connection_id, std::move(response));
  }
  void OnWebSocketRequest(int, HttpServerRequestInfo) override {}
  void OnWebSocketMessage(int, std::string) override {}
  void OnClose(int) override {}

 private:
  HttpServer* server_ = nullptr;
};

}  // namespace

int main() {
  ostrel::Thread io("bench IO");
  CHECK(io.StartWithOptions(ostrel::Thread::Options{ostrel::MessagePumpType::IO}));
  AnswerAtOnce delegate;
  std::unique_ptr<HttpServer> server;
  ostrel::net::IPEndPoint address;
  ostrel::WaitableEvent started;
  // The server is created on the IO thread. The lambda may capture main's locals by reference
  // because main blocks on the event until the task has signalled.
  io.task_runner()->PostTask(FROM_HERE, ostrel::OnceClosure([&] {
                               auto socket = std::make_unique<ostrel::net::TCPServerSocket>();
                               // Port 0 lets the system choose a free port, which is why the
                               // address is read back from the server below.
                               CHECK(socket->ListenWithAddressAndPort("127.0.0.1", 0, 5) == ostrel::net::OK);
                               server = std::make_unique<HttpServer>(std::move(socket), &delegate);
                               // Set within the task that creates the server, so the delegate has
                               // its pointer before this thread can run another task.
                               delegate.set_server(server.get());
                               CHECK(server->GetLocalAddress(&address) == ostrel::net::OK);
                               started.Signal();
                             }));
  started.Wait();
  // std::endl flushes, so a script reading through a pipe sees the port at once.
  std::cout << address.port() << std::endl;

  // Input lines are discarded; only the end of the input matters.
  for (std::string line; std::getline(std::cin, line);) {
  }
  ostrel::WaitableEvent stopped;
  io.task_runner()->PostTask(FROM_HERE, ostrel::OnceClosure([&] {
                               // The server is destroyed on the thread that created it, and main
                               // waits for that, because the delegate it points to and the IO
                               // thread go away when main returns.
                               server.reset();
                               stopped.Signal();
                             }));
  stopped.Wait();
  return 0;
}
