#ifndef VELMORADRIVER_SERVER_HTTP_HANDLER_H_
#define VELMORADRIVER_SERVER_HTTP_HANDLER_H_

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ostrel/base/callback.h"
#include "ostrel/base/json/values.h"
#include "ostrel/base/threading/task_runner.h"
#include "ostrel/base/weak_ptr.h"
#include "ostrel/net/server/http_server_request_info.h"
#include "ostrel/net/server/http_server_response_info.h"
#include "velmoradriver/command.h"
#include "velmoradriver/commands.h"
#include "velmoradriver/net/sync_websocket_factory.h"
#include "velmoradriver/server/http_callbacks.h"
#include "velmoradriver/session_commands.h"
#include "velmoradriver/session_connection_map.h"
#include "velmoradriver/status.h"

namespace ostrel::net {
class TransitionalURLLoaderFactoryOwner;
}  // namespace ostrel::net

class AdbImpl;
class CommandThreadURLLoaderFactory;
class DeviceManager;
class DriverURLRequestContextGetter;
class HttpServer;
struct InitSessionParams;

// A session command run in place of the built-in one of its name, e.g. to
// drive a session's whole life without a browser. It receives what the
// new-session handler receives.
using SessionCommandReplacement =
    ostrel::RepeatingCallback<Status(const InitSessionParams& init_params, Session* session,
                                     const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value)>;
// Command name ("InitSession", "Quit", ...) to its replacement.
using SessionCommandReplacements = std::map<std::string, SessionCommandReplacement>;

// What a handler serves besides its threads.
struct HttpHandlerOptions {
  // Begins and ends with "/".
  std::string url_base = "/";
  int adb_port = 5037;
  SessionCommandReplacements replaced_session_commands;
  // Matched before the built-in rows, so a row here takes the requests that
  // it fits from them.
  std::vector<CommandMapping> extra_rows;
};

// Turns HTTP requests into commands of the command table and their results
// into HTTP responses. One per process; made, used and destroyed on the
// command thread.
class HttpHandler {
 public:
  // `quit_func` ends the command loop.
  HttpHandler(ostrel::OnceClosure quit_func, std::shared_ptr<ostrel::SingleThreadTaskRunner> io_task_runner,
              std::shared_ptr<ostrel::SingleThreadTaskRunner> cmd_task_runner, HttpHandlerOptions options);
  HttpHandler(const HttpHandler&) = delete;
  HttpHandler& operator=(const HttpHandler&) = delete;
  ~HttpHandler();

  // Answers the request at most once through `send_response_func`; after a
  // "shutdown" request, not at all.
  void Handle(const ostrel::net::HttpServerRequestInfo& request, const ResponseSender& send_response_func);

  // Runs what a "shutdown" request runs, with no one to answer: every session
  // that is not detached quits its browser, then the command loop ends.
  void ShutDown();

  // A client's WebSocket upgrade on `connection_id` of `http_server`: taken
  // for a session that may hold one and has none open, else refused.
  void OnWebSocketRequest(HttpServer* http_server, int connection_id,
                          const ostrel::net::HttpServerRequestInfo& request);
  // Refuses an upgrade with HTTP 400 and `message` as the reason.
  void SendWebSocketRejectResponse(HttpServer* http_server, int connection_id, const std::string& message);
  // Every closed connection comes here; a session's WebSocket closing lets the
  // session open a new one.
  void OnClose(HttpServer* http_server, int connection_id);

  ostrel::WeakPtr<HttpHandler> GetWeakPtr();

  // The rows in matching order: the extra rows, then the built-in ones.
  const std::vector<CommandMapping>& command_table() const { return command_map_; }

 private:
  // Dispatches `trimmed_path` (the path after the url base); true when it ran
  // a command.
  bool HandleCommand(const ostrel::net::HttpServerRequestInfo& request, const std::string& trimmed_path,
                     const ResponseSender& send_response_func);
  void PrepareResponse(const std::string& trimmed_path, const ResponseSender& send_response_func, const Status& status,
                       std::unique_ptr<ostrel::Value> value, const std::string& session_id, bool w3c);
  // Answers a new-session request; a session whose client has closed the
  // connection meanwhile is quit instead.
  void AnswerNewSession(const std::shared_ptr<const std::atomic<bool>>& peer_closed, const std::string& trimmed_path,
                        const ResponseSender& send_response_func, const Status& status,
                        std::unique_ptr<ostrel::Value> value, const std::string& session_id, bool w3c);
  std::unique_ptr<ostrel::net::HttpServerResponseInfo> PrepareStandardResponse(const Status& status,
                                                                               std::unique_ptr<ostrel::Value> value);
  std::unique_ptr<ostrel::net::HttpServerResponseInfo> PrepareLegacyResponse(const std::string& trimmed_path,
                                                                             const Status& status,
                                                                             std::unique_ptr<ostrel::Value> value,
                                                                             const std::string& session_id);
  bool IsLiveW3CSession(const std::string& session_id) const;
  // The answer for a body that is not a JSON dictionary, and for a missing
  // body in a W3C session.
  void RespondMissingCommandParameters(const std::string& trimmed_path, const std::string& session_id,
                                       const ResponseSender& send_response_func);
  std::vector<CommandMapping> BuildCommandTable(const InitSessionParams& init_params,
                                                const SessionCommandReplacements& replacements);

  // Consumed by the first "shutdown" reply.
  ostrel::OnceClosure quit_func_;
  const std::shared_ptr<ostrel::SingleThreadTaskRunner> io_task_runner_;
  const std::string url_base_;
  bool received_shutdown_ = false;
  // From the moment "shutdown" starts to wait for the sessions.
  bool shutting_down_ = false;
  std::shared_ptr<DriverURLRequestContextGetter> context_getter_;
  std::unique_ptr<ostrel::net::TransitionalURLLoaderFactoryOwner> url_loader_factory_owner_;
  std::unique_ptr<CommandThreadURLLoaderFactory> url_loader_factory_;
  SyncWebSocketFactory socket_factory_;
  SessionThreadMap session_thread_map_;
  SessionConnectionMap session_connection_map_;
  // A listener's connection to the session whose WebSocket it carries.
  std::map<std::pair<const HttpServer*, int>, std::string> connection_session_map_;
  // The DELETE of a session, also for the sessions whose clients left.
  Command quit_session_;
  std::vector<CommandMapping> command_map_;
  // The most segments of any row's path.
  size_t max_command_segments_ = 0;
  std::unique_ptr<AdbImpl> adb_;
  std::unique_ptr<DeviceManager> device_manager_;
  ostrel::WeakPtrFactory<HttpHandler> weak_ptr_factory_{this};
};

// The rows' method that a request's `method` (any letter case) selects: POST
// rows also take PUT. Nothing for a method that no row takes.
std::optional<HttpMethod> CommandMethodOf(std::string_view method);
// No request method that a row takes is longer ("DELETE").
inline constexpr size_t kLongestCommandMethod = 6;

// Whether the request fits `command`. The session id is written as soon as
// its segment is reached, also when a later segment does not fit; the other
// path parameters are merged into `out_params` only on a match.
bool MatchesCommand(const std::string& method, const std::string& path, const CommandMapping& command,
                    std::string* session_id, ostrel::DictionaryValue* out_params);
// The same for a method read with CommandMethodOf and a path split with
// SplitCommandPath.
bool MatchesCommand(HttpMethod method, const std::vector<std::string_view>& path_parts, const CommandMapping& command,
                    std::string* session_id, ostrel::DictionaryValue* out_params);
// A command path's segments, in time linear in its length.
std::vector<std::string_view> SplitCommandPath(std::string_view path);
// How many segments SplitCommandPath gives, without making them.
size_t CountSegments(std::string_view path);

#endif  // VELMORADRIVER_SERVER_HTTP_HANDLER_H_
