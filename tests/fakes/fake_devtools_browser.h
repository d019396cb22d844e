#ifndef TESTS_FAKES_FAKE_DEVTOOLS_BROWSER_H_
#define TESTS_FAKES_FAKE_DEVTOOLS_BROWSER_H_

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ostrel/base/json/values.h"
#include "ostrel/net/server/http_server.h"
#include "ostrel/net/socket/test/test_io_thread.h"

// A scripted DevTools browser on a free 127.0.0.1 port, run on an IO thread
// of its own. It serves json/version, json/list, json/close/<id> and
// json/activate/<id>, and WebSockets at devtools/page/<id> and
// devtools/browser/<anything>. It records the HTTP paths and the commands it
// receives, answers each command from its script, and injects events.
class FakeDevToolsBrowser : public ostrel::net::HttpServer::Delegate {
 public:
  // The id under which the browser-wide WebSocket's commands are recorded.
  static constexpr char kBrowserTargetId[] = "browser";

  struct Target {
    std::string id;
    std::string type;
    std::string url;
  };

  // One command as the browser received it.
  struct Command {
    std::string target_id;
    std::string method;
    int id = 0;
    std::string session_id;
    std::unique_ptr<ostrel::DictionaryValue> params;
  };

  // What to send back for a command, in order: texts of responses and events.
  // Runs on the browser's IO thread.
  using Script = std::function<std::vector<std::string>(const Command& command)>;

  FakeDevToolsBrowser();
  FakeDevToolsBrowser(const FakeDevToolsBrowser&) = delete;
  FakeDevToolsBrowser& operator=(const FakeDevToolsBrowser&) = delete;
  ~FakeDevToolsBrowser() override;

  int port() const { return port_; }
  std::string http_url() const;

  // Texts the browser sends.
  static std::string Result(const Command& command, const ostrel::DictionaryValue& result);
  static std::string Error(const Command& command, int code, const std::string& message);
  static std::string Event(const std::string& method, const ostrel::DictionaryValue& params,
                           const std::string& session_id = std::string());
  // The answer of a page that has finished loading to what a web view asks
  // to learn so (the liveness probe, the document, its URL and ready state);
  // an empty result for any other command. A script for tests that wait for
  // a page to load.
  static std::vector<std::string> LoadedPageAnswer(const Command& command);

  // The json/version body; a Halvex browser unless set.
  void SetVersionBody(const std::string& body);
  // Bodies and status codes that replace the browser's own for a path such
  // as "/json/list".
  void OverrideHttpResponse(const std::string& path, int status_code, const std::string& body);
  void AddTarget(const Target& target);
  // Unless set, every command gets an empty result.
  void SetScript(Script script);
  // Sends an event on the WebSocket of `target_id`; returns once it is sent.
  // False when no WebSocket of that target is open.
  bool SendEvent(const std::string& target_id, const std::string& text);
  // Closes the WebSocket of `target_id`, as a crashing browser would.
  void CloseWebSocket(const std::string& target_id);

  std::vector<std::string> http_paths() const;
  // The commands received, oldest first, as (target id, method) pairs of text
  // "target id:method".
  std::vector<std::string> command_log() const;
  std::vector<Target> targets() const;

  // ostrel::net::HttpServer::Delegate, on the IO thread:
  void OnConnect(int connection_id) override;
  void OnHttpRequest(int connection_id, ostrel::net::HttpServerRequestInfo info) override;
  void OnWebSocketRequest(int connection_id, ostrel::net::HttpServerRequestInfo info) override;
  void OnWebSocketMessage(int connection_id, std::string data) override;
  void OnClose(int connection_id) override;

 private:
  std::string ListBody() const;
  bool IsAttached(const std::string& target_id) const;
  void Respond(int connection_id, int status_code, const std::string& body);

  ostrel::net::TestIOThread io_thread_;
  int port_ = 0;
  // Made, used and destroyed on the IO thread.
  std::unique_ptr<ostrel::net::HttpServer> server_;

  mutable std::mutex lock_;
  std::string version_body_;
  std::map<std::string, std::pair<int, std::string>> http_overrides_;
  std::vector<Target> targets_;
  Script script_;
  std::vector<std::string> http_paths_;
  std::vector<std::string> command_log_;
  // Open WebSockets: connection id to target id.
  std::map<int, std::string> websockets_;
};

#endif  // TESTS_FAKES_FAKE_DEVTOOLS_BROWSER_H_
