/*
 * Plays the DevTools side of a browser: an HTTP server on its own IO thread calls back into this
 * class for requests, WebSocket messages and closes. An accepted WebSocket is tied to a target id
 * in websockets_, and each command arriving on it is logged under that id, passed to the script
 * and answered with the texts the script returns. Test threads change targets, script and
 * overrides under lock_, while server_ is touched only on the IO thread. Calls from a test that
 * need the server therefore go through RunAndWait. The lock is released before the server is
 * called or the script runs.
 */
#include "tests/fakes/fake_devtools_browser.h"

#include <utility>

#include "ostrel/base/json/json_reader.h"
#include "ostrel/base/json/json_writer.h"
#include "ostrel/base/logging.h"
#include "ostrel/base/strings/string_util.h"
#include "ostrel/net/base/ip_endpoint.h"
#include "ostrel/net/base/net_errors.h"
#include "ostrel/net/server/http_server_response_info.h"
#include "ostrel/net/server/tcp_server_socket.h"

namespace {

constexpr char kPagePath[] = "/devtools/page/";
constexpr char kBrowserPath[] = "/devtools/browser/";
constexpr char kClosePath[] = "/json/close/";
constexpr char kActivatePath[] = "/json/activate/";

std::string ToJson(const ostrel::Value& value) {
  std::string json;
  ostrel::JsonWriter::Write(value, &json);
  return json;
}

// `key` is "result" or "error". The command's id and session id are echoed so that the client can
// match the answer to its command; a command without a session gets no "sessionId" at all.
std::string ResponseText(const FakeDevToolsBrowser::Command& command, const char* key,
                         std::unique_ptr<ostrel::DictionaryValue> body) {
  ostrel::DictionaryValue response;
  response.SetInteger("id", command.id);
  response.Set(key, std::move(body));
  if (!command.session_id.empty()) response.SetString("sessionId", command.session_id);
  return ToJson(response);
}

}  // namespace

FakeDevToolsBrowser::FakeDevToolsBrowser() {
  // Port 0 lets the system pick a free port, which is then read back from the socket. The wait
  // matters: port_ has to be set before the version body below is built from it.
  io_thread_.RunAndWait([this] {
    auto socket = std::make_unique<ostrel::net::TCPServerSocket>();
    CHECK_EQ(socket->ListenWithAddressAndPort("127.0.0.1", 0, 5), ostrel::net::OK);
    ostrel::net::IPEndPoint address;
    socket->GetLocalAddress(&address);
    port_ = address.port();
    server_ = std::make_unique<ostrel::net::HttpServer>(std::move(socket), this);
  });
  SetVersionBody(
      "{\"Browser\": \"Halvex/120.0.6099.0\", \"Protocol-Version\": \"1.3\", "
      "\"User-Agent\": \"Mozilla/5.0 Halvex/120.0.6099.0\", "
      "\"WebKit-Version\": \"537.36 (@0123456789abcdef0123456789abcdef01234567)\", "
      "\"webSocketDebuggerUrl\": \"ws://127.0.0.1:" +
      std::to_string(port_) + "/devtools/browser/fake\"}");
}

FakeDevToolsBrowser::~FakeDevToolsBrowser() {
  // Destroyed here, on its own thread, while the members that the delegate calls use are still
  // alive.
  io_thread_.RunAndWait([this] { server_.reset(); });
}

std::string FakeDevToolsBrowser::http_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::string FakeDevToolsBrowser::Result(const Command& command, const ostrel::DictionaryValue& result) {
  return ResponseText(command, "result", result.DeepCopy());
}

std::string FakeDevToolsBrowser::Error(const Command& command, int code, const std::string& message) {
  auto error = std::make_unique<ostrel::DictionaryValue>();
  error->SetInteger("code", code);
  error->SetString("message", message);
  return ResponseText(command, "error", std::move(error));
}

std::string FakeDevToolsBrowser::Event(const std::string& method, const ostrel::DictionaryValue& params,
                                       const std::string& session_id) {
  ostrel::DictionaryValue event;
  event.SetString("method", method);
  event.Set("params", params.DeepCopy());
  if (!session_id.empty()) event.SetString("sessionId", session_id);
  return ToJson(event);
}

// Reads command.params without a null check; OnWebSocketMessage fills it for every command it
// hands to a script. Runtime.evaluate is answered by exact expression text, so "1" gives the
// number 1 and "document.readyState" gives "complete", while an unlisted expression falls through
// to the empty result.
std::vector<std::string> FakeDevToolsBrowser::LoadedPageAnswer(const Command& command) {
  constexpr char kUrl[] = "http://127.0.0.1/";
  ostrel::DictionaryValue result;
  std::string expression;
  if (command.method == "DOM.getDocument") {
    result.SetString("root.baseURL", kUrl);
    result.SetString("root.documentURL", kUrl);
  } else if (command.method == "Runtime.evaluate" && command.params->GetString("expression", &expression)) {
    if (expression == "1") {
      result.SetString("result.type", "number");
      result.SetInteger("result.value", 1);
    } else if (expression == "document.URL" || expression == "document.readyState") {
      result.SetString("result.type", "string");
      result.SetString("result.value", expression == "document.URL" ? kUrl : "complete");
    }
  }
  return {Result(command, result)};
}

void FakeDevToolsBrowser::SetVersionBody(const std::string& body) {
  std::lock_guard<std::mutex> hold(lock_);
  version_body_ = body;
}

void FakeDevToolsBrowser::OverrideHttpResponse(const std::string& path, int status_code, const std::string& body) {
  std::lock_guard<std::mutex> hold(lock_);
  http_overrides_[path] = {status_code, body};
}

void FakeDevToolsBrowser::AddTarget(const Target& target) {
  std::lock_guard<std::mutex> hold(lock_);
  targets_.push_back(target);
}

void FakeDevToolsBrowser::SetScript(Script script) {
  std::lock_guard<std::mutex> hold(lock_);
  script_ = std::move(script);
}

bool FakeDevToolsBrowser::SendEvent(const std::string& target_id, const std::string& text) {
  bool sent = false;
  // websockets_ is changed only by the delegate calls on the IO thread, so reading it on that
  // thread needs no lock. The text goes to every open WebSocket of the target.
  io_thread_.RunAndWait([&] {
    for (const auto& [connection_id, id] : websockets_) {
      if (id != target_id) continue;
      server_->SendOverWebSocket(connection_id, text);
      sent = true;
    }
  });
  return sent;
}

void FakeDevToolsBrowser::CloseWebSocket(const std::string& target_id) {
  io_thread_.RunAndWait([&] {
    // The ids are gathered first because OnClose erases from websockets_; a Close that reported
    // back at once would otherwise invalidate the iterator of the loop.
    std::vector<int> connections;
    for (const auto& [connection_id, id] : websockets_) {
      if (id == target_id) connections.push_back(connection_id);
    }
    for (int connection_id : connections) server_->Close(connection_id);
  });
}

std::vector<std::string> FakeDevToolsBrowser::http_paths() const {
  std::lock_guard<std::mutex> hold(lock_);
  return http_paths_;
}

std::vector<std::string> FakeDevToolsBrowser::command_log() const {
  std::lock_guard<std::mutex> hold(lock_);
  return command_log_;
}

std::vector<FakeDevToolsBrowser::Target> FakeDevToolsBrowser::targets() const {
  std::lock_guard<std::mutex> hold(lock_);
  return targets_;
}

void FakeDevToolsBrowser::OnConnect(int /*connection_id*/) {}

void FakeDevToolsBrowser::OnHttpRequest(int connection_id, ostrel::net::HttpServerRequestInfo info) {
  // A unique_lock, so that each branch can copy what it needs and unlock before calling the
  // server. The mutex is not recursive, and OnClose takes it too.
  std::unique_lock<std::mutex> hold(lock_);
  const std::string& path = info.path;
  http_paths_.push_back(path);
  // Overrides come before the built-in paths and match the whole path exactly. The request is
  // still recorded, but an overridden close path removes no target.
  auto override_it = http_overrides_.find(path);
  if (override_it != http_overrides_.end()) {
    auto [status_code, body] = override_it->second;
    hold.unlock();
    Respond(connection_id, status_code, body);
    return;
  }

  if (path == "/json/version") {
    std::string body = version_body_;
    hold.unlock();
    Respond(connection_id, 200, body);
    return;
  }
  if (path == "/json/list" || path == "/json") {
    std::string body = ListBody();
    hold.unlock();
    Respond(connection_id, 200, body);
    return;
  }

  bool close = ostrel::StartsWith(path, kClosePath);
  if (close || ostrel::StartsWith(path, kActivatePath)) {
    // sizeof counts the terminating null, hence the minus one: "/json/close/" has 12 characters,
    // so "/json/close/A1" gives the id "A1".
    std::string id = path.substr(close ? sizeof(kClosePath) - 1 : sizeof(kActivatePath) - 1);
    auto target = targets_.begin();
    while (target != targets_.end() && target->id != id) ++target;
    if (target == targets_.end()) {
      hold.unlock();
      Respond(connection_id, 404, "No such target id: " + id);
      return;
    }
    // Stays empty for an activation, which checks that the target exists but changes no state. For
    // a close, the target leaves the list at once, while its websockets_ entries remain until
    // OnClose removes them.
    std::vector<int> closed_sockets;
    if (close) {
      targets_.erase(target);
      for (const auto& [socket_id, target_id] : websockets_) {
        if (target_id == id) closed_sockets.push_back(socket_id);
      }
    }
    hold.unlock();
    Respond(connection_id, 200, close ? "Target is closing" : "Target activated");
    for (int socket_id : closed_sockets) server_->Close(socket_id);
    return;
  }

  hold.unlock();
  Respond(connection_id, 404, "unknown path");
}

void FakeDevToolsBrowser::OnWebSocketRequest(int connection_id, ostrel::net::HttpServerRequestInfo info) {
  std::unique_lock<std::mutex> hold(lock_);
  std::string target_id;
  // Whatever follows the browser path is accepted and mapped to the one browser id. A page id has
  // to name a known target; otherwise target_id stays empty and the upgrade is refused with a 404.
  if (ostrel::StartsWith(info.path, kBrowserPath)) {
    target_id = kBrowserTargetId;
  } else if (ostrel::StartsWith(info.path, kPagePath)) {
    std::string id = info.path.substr(sizeof(kPagePath) - 1);
    for (const Target& target : targets_) {
      if (target.id == id) target_id = id;
    }
  }
  if (target_id.empty()) {
    hold.unlock();
    Respond(connection_id, 404, "No such target");
    return;
  }
  // Stored before the upgrade is accepted, so that the first message already finds its target.
  websockets_[connection_id] = target_id;
  hold.unlock();
  server_->AcceptWebSocket(connection_id, info);
}

void FakeDevToolsBrowser::OnWebSocketMessage(int connection_id, std::string data) {
  std::unique_ptr<ostrel::DictionaryValue> message = ostrel::DictionaryValue::From(ostrel::JsonReader::Read(data));
  // Input that is not a JSON object ends the test process. Fields missing from an object are
  // tolerated and keep the defaults of Command: id 0 and empty texts.
  CHECK(message) << "not a JSON object: " << data;
  Command command;
  message->GetString("method", &command.method);
  message->GetInteger("id", &command.id);
  message->GetString("sessionId", &command.session_id);
  const ostrel::DictionaryValue* params = nullptr;
  // A command without "params" gets an empty dictionary, so scripts can dereference the pointer
  // without a check.
  command.params =
      message->GetDictionary("params", &params) ? params->DeepCopy() : std::make_unique<ostrel::DictionaryValue>();
  Script script;
  {
    std::lock_guard<std::mutex> hold(lock_);
    command.target_id = websockets_[connection_id];
    // For example, "A1:Runtime.evaluate" for a command on the WebSocket of target A1.
    command_log_.push_back(command.target_id + ":" + command.method);
    // Copied so that it can run without the lock: a script may then call SetScript or AddTarget,
    // which take lock_ themselves. A new script applies from the next command on.
    script = script_;
  }
  // A script may return several texts, sent in order, or none, which leaves the command
  // unanswered.
  std::vector<std::string> replies =
      script ? script(command) : std::vector<std::string>{Result(command, ostrel::DictionaryValue())};
  for (const std::string& reply : replies) server_->SendOverWebSocket(connection_id, reply);
}

void FakeDevToolsBrowser::OnClose(int connection_id) {
  std::lock_guard<std::mutex> hold(lock_);
  // Plain HTTP connections have no entry here, and erasing a missing key does nothing.
  websockets_.erase(connection_id);
}

// The caller must hold lock_, since this reads targets_ and, through IsAttached, websockets_
// without locking.
std::string FakeDevToolsBrowser::ListBody() const {
  ostrel::ListValue list;
  for (const Target& target : targets_) {
    auto entry = std::make_unique<ostrel::DictionaryValue>();
    entry->SetString("id", target.id);
    entry->SetString("type", target.type);
    entry->SetString("url", target.url);
    entry->SetString("title", target.url);
    // The browser leaves the URL out while a client is attached.
    if (!IsAttached(target.id))
      entry->SetString("webSocketDebuggerUrl", "ws://127.0.0.1:" + std::to_string(port_) + kPagePath + target.id);
    list.Append(std::move(entry));
  }
  return ToJson(list);
}

bool FakeDevToolsBrowser::IsAttached(const std::string& target_id) const {
  for (const auto& [connection_id, id] : websockets_) {
    if (id == target_id) return true;
  }
  return false;
}

// Runs on the IO thread and is called with lock_ released. The content type is JSON even for plain
// texts such as "Target activated".
void FakeDevToolsBrowser::Respond(int connection_id, int status_code, const std::string& body) {
  ostrel::net::HttpServerResponseInfo response(status_code);
  response.SetBody(body, "application/json; charset=UTF-8");
  server_->SendResponse(connection_id, response);
}
