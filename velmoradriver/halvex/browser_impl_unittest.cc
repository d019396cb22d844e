/*
 * Runs the browser code that all kinds share against a fake DevTools browser reached over real
 * HTTP and WebSocket connections, and checks both what it returns and which commands it sent. The
 * fixture passes each DevTools command to one scripted window, which keeps a state and bounds,
 * answers from them and logs the commands that change something. Target lists come either from the
 * fake's own targets, which can be connected to, or from a replaced json/list body, which serves
 * tracking only. A test sets up targets and the version body, then builds the browser, then lists
 * targets so that views exist, and only then looks views up. The scripted window is shared with
 * the fake's IO thread, so its lock guards all of its state.
 */
#include "velmoradriver/halvex/browser_impl.h"

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/json/json_reader.h"
#include "ostrel/base/json/json_writer.h"
#include "ostrel/base/json/values.h"
#include "tests/fakes/fake_devtools_browser.h"
#include "tests/fakes/stub_web_view.h"
#include "tests/fakes/test_driver_network.h"
#include "velmoradriver/halvex/browser_info.h"
#include "velmoradriver/halvex/devtools_client_impl.h"
#include "velmoradriver/halvex/devtools_event_listener.h"
#include "velmoradriver/halvex/devtools_http_client.h"
#include "velmoradriver/halvex/test_json.h"
#include "velmoradriver/halvex/web_view.h"
#include "velmoradriver/net/net_util.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The id that the scripted window reports and that must come back in each bounds command. The
// fixture's Bounds() spells it as a literal 7, so the two have to change together.
constexpr int kWindowId = 7;

// The base with the two operations every kind supplies.
class TestBrowser : public BrowserImpl {
 public:
  using BrowserImpl::BrowserImpl;
  using BrowserImpl::quit;

  std::string GetOperatingSystemName() override { return "test"; }
  // What the next Quit() gets from QuitImpl(). A test changes it between calls to play a shutdown
  // that fails first and then succeeds.
  Status quit_result = Status(kOk);

 protected:
  Status QuitImpl() override { return quit_result; }
};

// Tells of each connection it sees, under its own name.
class RecordingListener : public DevToolsEventListener {
 public:
  // The log is borrowed, not owned. Several listeners write to the same one, so the order of its
  // entries shows the order in which they were called.
  RecordingListener(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}

  // Adds an entry such as "console:page-2". It returns kOk so that connecting goes on to the next
  // listener.
  Status OnConnected(DevToolsClient* client) override {
    log_->push_back(name_ + ":" + client->GetId());
    return Status(kOk);
  }

 private:
  const std::string name_;
  std::vector<std::string>* const log_;
};

// A view with a fixed URL and a fixed outcome for reading it. It is handed straight to
// SetPermission and is never among the browser's tracked views.
class UrlWebView : public StubWebView {
 public:
  UrlWebView(std::string url, Status status) : StubWebView("page-1"), url_(std::move(url)), status_(status) {}

  // Writes the URL even when the status is an error. An empty origin in the resulting command
  // therefore proves that the browser dropped the value, not that there was none to use.
  Status GetUrl(std::string* url) override {
    *url = url_;
    return status_;
  }

 private:
  const std::string url_;
  const Status status_;
};

// The tests compare this text whole, so expected strings must have no spaces between tokens and
// must list keys in the writer's order, which is alphabetical in the strings used here.
std::string ToJson(const ostrel::Value& value) {
  std::string json;
  ostrel::JsonWriter::Write(value, &json);
  return json;
}

// One window, as the scripted browser keeps it. The script runs on the fake
// browser's IO thread, so everything here is locked.
class ScriptedWindow {
 public:
  // Puts the window into a state directly: nothing is logged and refusals are not consulted, so a
  // test can start from a state that the window would not take on request.
  void Set(const std::string& state) {
    std::lock_guard<std::mutex> hold(lock_);
    state_ = state;
  }
  // A state that the window does not take when asked.
  void Refuse(const std::string& state) {
    // Refusals add up until Reset(). They are honoured both for bounds commands and for the page's
    // fullscreen request.
    std::lock_guard<std::mutex> hold(lock_);
    refused_.insert(state);
  }
  // The "bounds" the browser reports in place of the window's own.
  void OverrideBounds(const std::string& json) {
    // Stays in force until replaced, and Reset() does not lift it. An empty string means that
    // there is no override.
    std::lock_guard<std::mutex> hold(lock_);
    bounds_override_ = json;
  }
  // Affects only the answer to Browser.getWindowForTarget, and cannot be undone for the rest of
  // the test.
  void OmitWindowId() {
    std::lock_guard<std::mutex> hold(lock_);
    omit_window_id_ = true;
  }
  void OmitNewTargetId() {
    std::lock_guard<std::mutex> hold(lock_);
    omit_target_id_ = true;
  }
  // The commands that change something, each as "method params".
  std::vector<std::string> changes() {
    // Returns a copy made under the lock, so the caller can compare it while the IO thread goes on
    // logging.
    std::lock_guard<std::mutex> hold(lock_);
    return changes_;
  }
  void ClearChanges() {
    std::lock_guard<std::mutex> hold(lock_);
    changes_.clear();
  }
  // A normal window that takes every state, with no changes seen.
  void Reset() {
    // The offsets, the size, the bounds override and the two omit flags are kept, so bounds set in
    // one case are still there in the next.
    std::lock_guard<std::mutex> hold(lock_);
    state_ = "normal";
    refused_.clear();
    changes_.clear();
  }

  // Gives the messages to send back for one command. A method without a branch of its own still
  // gets an empty success result, so the browser code can send setup commands without the script
  // knowing them. The lock is held throughout, and since std::mutex is not recursive, the private
  // helpers called from here must not lock again.
  std::vector<std::string> Answer(const FakeDevToolsBrowser::Command& command) {
    std::lock_guard<std::mutex> hold(lock_);
    const std::string& method = command.method;
    ostrel::DictionaryValue result;
    // The target id "gone" stands for a window that no longer exists. Any other id gets the one
    // scripted window, whether or not such a target was ever listed.
    if (method == "Browser.getWindowForTarget" && command.params->FindKey("targetId")->GetString() == "gone") {
      return {FakeDevToolsBrowser::Error(command, -32000, "No target with given id found")};
    }
    if (method == "Browser.getWindowForTarget" || method == "Browser.getWindowBounds") {
      if (!(method == "Browser.getWindowForTarget" && omit_window_id_)) result.SetInteger("windowId", kWindowId);
      // The override may be any JSON value, not just an object: "[]" makes "bounds" a list, which
      // tests the case of an answer without usable bounds.
      result.Set("bounds", bounds_override_.empty() ? Bounds() : ostrel::JsonReader::Read(bounds_override_));
    } else if (method == "Browser.setWindowBounds") {
      // Logged before it is applied, so a request for a refused state is recorded too. The test of
      // repeated minimizing counts on this.
      changes_.push_back(method + " " + ToJson(*command.params));
      Apply(*command.params->FindKey("bounds")->GetIfDict());
    } else if (method == "Target.createTarget") {
      // Only the answer names "new-1"; no such target is added to the fake, so it does not show up
      // in json/list.
      changes_.push_back(method + " " + ToJson(*command.params));
      if (!omit_target_id_) result.SetString("targetId", "new-1");
    } else if (method == "Browser.setPermission" || method == "Security.setIgnoreCertificateErrors") {
      changes_.push_back(method + " " + ToJson(*command.params));
    } else if (method == "Page.crash") {
      // The command gets the crash event but no result of its own, so whoever sends it cannot
      // expect success.
      return {FakeDevToolsBrowser::Event("Inspector.targetCrashed", ostrel::DictionaryValue())};
    } else if (method == "Runtime.evaluate") {
      const std::string expression = command.params->FindKey("expression")->GetString();
      if (expression.find("requestFullscreen") != std::string::npos) {
        // The one entry that starts with the target id, because this request has to reach the page
        // itself and not the browser-wide client.
        changes_.push_back(command.target_id + ":" + method + " " + ToJson(*command.params));
        // When fullscreen is refused the evaluation still succeeds, and the browser code can find
        // out only by reading the window state back.
        if (!refused_.count("fullscreen")) state_ = "fullscreen";
      } else if (expression.find("availWidth") != std::string::npos) {
        // The screen's available area, which becomes the size 1600 by 900 in the case where the
        // window does not maximize.
        result = ParseDict(R"({"result": {"type": "object", "value": {"width": 1600, "height": 900}}})");
      }
    }
    return {FakeDevToolsBrowser::Result(command, result)};
  }

 private:
  // Expects the caller to hold the lock.
  std::unique_ptr<ostrel::DictionaryValue> Bounds() const {
    auto bounds = std::make_unique<ostrel::DictionaryValue>();
    bounds->SetString("windowState", state_);
    bounds->SetInteger("left", left_);
    bounds->SetInteger("top", top_);
    bounds->SetInteger("width", width_);
    bounds->SetInteger("height", height_);
    return bounds;
  }

  // Expects the caller to hold the lock. A key that is absent leaves its value alone:
  // {"left":5,"top":6} moves the window and keeps its size. A refused state is skipped without an
  // error, while offsets and sizes in the same command still take effect.
  void Apply(const ostrel::DictionaryValue& bounds) {
    std::string state;
    if (bounds.GetString("windowState", &state) && !refused_.count(state)) state_ = state;
    bounds.GetInteger("left", &left_);
    bounds.GetInteger("top", &top_);
    bounds.GetInteger("width", &width_);
    bounds.GetInteger("height", &height_);
  }

  // Guards all the members below.
  std::mutex lock_;
  std::string state_ = "normal";
  // ReadsAndSetsTheWindowRect expects these four starting values.
  int left_ = 10;
  int top_ = 20;
  int width_ = 800;
  int height_ = 600;
  std::set<std::string> refused_;
  std::string bounds_override_;
  bool omit_window_id_ = false;
  bool omit_target_id_ = false;
  std::vector<std::string> changes_;
};

// A json/list entry; `debugger` false leaves the WebSocket URL empty, as for
// a target that another client holds.
struct ListedTarget {
  // Also the last part of the entry's URL and of its debugger URL.
  std::string id;
  std::string type;
  bool debugger = true;
};

class BrowserImplTest : public testing::Test {
 protected:
  BrowserImplTest() {
    // Set before any browser exists, so even the first command that arrives is answered by the
    // window.
    fake_.SetScript([this](const FakeDevToolsBrowser::Command& command) { return window_.Answer(command); });
  }

  // `window_types` adds kinds of target to track besides pages. An ASSERT that fails here ends
  // only this helper and leaves browser_ null; a test that wants to stop as well must wrap the
  // call in ASSERT_NO_FATAL_FAILURE.
  void MakeBrowser(std::set<WebViewType> window_types = {},
                   std::vector<std::unique_ptr<DevToolsEventListener>> listeners = {}) {
    auto http_client = std::make_unique<DevToolsHttpClient>(
        DevToolsEndpoint(NetAddress("127.0.0.1", fake_.port())), network_.url_loader_factory(),
        network_.socket_factory(), nullptr, std::move(window_types), "normal",
        DevToolsHttpPolling{ostrel::TimeDelta::FromMilliseconds(1), ostrel::TimeDelta::FromMilliseconds(50)});
    // Has to succeed first, because the WebSocket URL used next comes from the browser info it
    // reads.
    ASSERT_TRUE(http_client->Init(ostrel::TimeDelta::FromSeconds(5)).IsOk());
    // Must come before http_client is moved into the browser below, since it still reads the URL
    // through that pointer.
    auto browser_wide_client = std::make_unique<DevToolsClientImpl>(
        network_.socket_factory(), http_client->GetBrowserInfo()->websocket_url, "browser");
    // "eager" differs on purpose of the checks from the "normal" given to the HTTP client, so
    // GetPageLoadStrategy() can only pass by returning the browser's own argument.
    browser_ = std::make_unique<TestBrowser>(std::move(http_client), std::move(browser_wide_client),
                                             std::move(listeners), "eager");
  }

  // Serves `targets` as json/list, in place of the fake's own targets.
  void ListTargets(const std::vector<ListedTarget>& targets) {
    // Each call replaces the whole list. The debugger URLs point to port 1 and not to the fake's
    // port, so views of these targets are for tracking only; tests that connect use AddTarget
    // instead.
    ostrel::ListValue list;
    for (const ListedTarget& target : targets) {
      auto entry = std::make_unique<ostrel::DictionaryValue>();
      entry->SetString("id", target.id);
      entry->SetString("type", target.type);
      entry->SetString("url", "http://127.0.0.1/" + target.id);
      if (target.debugger) entry->SetString("webSocketDebuggerUrl", "ws://127.0.0.1:1/devtools/page/" + target.id);
      list.Append(std::move(entry));
    }
    fake_.OverrideHttpResponse("/json/list", 200, ToJson(list));
  }

  // More than a read: GetWebViewIds fetches json/list and updates the tracked views, so this is
  // also how tests make newly added targets known to the browser.
  std::vector<std::string> TrackedIds() {
    std::vector<std::string> ids;
    EXPECT_TRUE(browser_->GetWebViewIds(&ids, true).IsOk());
    return ids;
  }

  // Finds only views that are already tracked, so TrackedIds() or another listing must come first.
  // For an unknown id it records a failure and returns null, which callers then dereference.
  WebView* View(const std::string& id) {
    WebView* view = nullptr;
    EXPECT_TRUE(browser_->GetWebViewById(id, &view).IsOk()) << id;
    return view;
  }

  // A browser with one page, tracked and connected, as window commands find
  // it.
  void MakeBrowserWithConnectedPage() {
    fake_.AddTarget({"page-1", "page", "http://127.0.0.1/"});
    MakeBrowser();
    // This listing creates the view that the next line connects. It is an ASSERT because View()
    // would return null without it.
    ASSERT_THAT(TrackedIds(), ElementsAre("page-1"));
    ASSERT_TRUE(View("page-1")->ConnectIfNecessary().IsOk());
  }

  // The log entry for one bounds command: Bounds("{}") gives Browser.setWindowBounds
  // {"bounds":{},"windowId":7}.
  static std::string Bounds(const std::string& bounds_json) {
    return "Browser.setWindowBounds {\"bounds\":" + bounds_json + ",\"windowId\":7}";
  }

  TestDriverNetwork network_;
  FakeDevToolsBrowser fake_;
  ScriptedWindow window_;
  // Declared last and so destroyed first, while the network and the fake browser it talks to still
  // exist.
  std::unique_ptr<TestBrowser> browser_;
};

TEST_F(BrowserImplTest, TracksWindowTargetsInTheOrderFirstSeen) {
  MakeBrowser({WebViewType::kServiceWorker, WebViewType::kBackgroundPage});
  ListTargets({{"page-2", "page"},
               {"worker", "service_worker"},
               {"background", "background_page"},
               {"page-1", "page"},
               {"ui", "other"}});
  // "ui" is left out because its type "other" is neither a page nor among the types passed to
  // MakeBrowser.
  EXPECT_THAT(TrackedIds(), ElementsAre("page-2", "worker", "background", "page-1"));
  EXPECT_TRUE(View("worker")->IsServiceWorker());
  EXPECT_FALSE(View("page-2")->IsServiceWorker());
  WebView* kept = View("page-1");

  // Targets that went away, and a background page nobody can attach to, are
  // dropped; a kept view stays the same object and new ones come last.
  ListTargets({{"new-3", "page"}, {"page-1", "page"}, {"background", "background_page", false}});
  EXPECT_THAT(TrackedIds(), ElementsAre("page-1", "new-3"));
  EXPECT_EQ(View("page-1"), kept);
  WebView* view = nullptr;
  EXPECT_EQ(browser_->GetWebViewById("page-2", &view).message(), "unknown error: web view not found");

  ListTargets({});
  EXPECT_THAT(TrackedIds(), IsEmpty());

  fake_.OverrideHttpResponse("/json/list", 500, "");
  // The vector starts non-empty to show that a failed listing leaves the caller's ids untouched.
  std::vector<std::string> ids = {"left alone"};
  EXPECT_EQ(browser_->GetWebViewIds(&ids, true).code(), kBrowserNotReachable);
  EXPECT_THAT(ids, ElementsAre("left alone"));
}

TEST_F(BrowserImplTest, TheFirstTabIsTheLastPageListed) {
  MakeBrowser({WebViewType::kServiceWorker});
  // "worker-2" comes after "page-1" in the list, so the answer must be the last page and not
  // simply the last entry.
  ListTargets({{"worker", "service_worker"}, {"page-2", "page"}, {"page-1", "page"}, {"worker-2", "service_worker"}});
  std::string id;
  ASSERT_TRUE(browser_->GetWebViewIdForFirstTab(&id, true).IsOk());
  EXPECT_EQ(id, "page-1");
  // The list was refreshed on the way.
  EXPECT_THAT(TrackedIds(), ElementsAre("worker", "page-2", "page-1", "worker-2"));

  // A tracked service worker does not count as a tab, so a list without pages is an error.
  ListTargets({{"worker", "service_worker"}});
  EXPECT_EQ(browser_->GetWebViewIdForFirstTab(&id, true).message(),
            "unknown error: unable to discover open window in Velmora");
}

TEST_F(BrowserImplTest, EveryNewViewGetsTheSessionListenersInOrder) {
  std::vector<std::string> connections;
  std::vector<std::unique_ptr<DevToolsEventListener>> listeners;
  listeners.push_back(std::make_unique<RecordingListener>("console", &connections));
  listeners.push_back(std::make_unique<RecordingListener>("performance", &connections));
  fake_.AddTarget({"page-1", "page", "http://127.0.0.1/"});
  fake_.AddTarget({"page-2", "page", "http://127.0.0.1/"});
  MakeBrowser({}, std::move(listeners));
  EXPECT_THAT(TrackedIds(), ElementsAre("page-1", "page-2"));
  EXPECT_EQ(browser_->GetPageLoadStrategy(), "eager");
  // Tracking a target creates its view and registers the listeners but opens no connection.
  EXPECT_THAT(connections, IsEmpty());

  // Connected in the reverse of the tracked order, so the log below shows that listeners follow
  // the connections, and that within each one they keep the order in which they were given.
  ASSERT_TRUE(View("page-2")->ConnectIfNecessary().IsOk());
  ASSERT_TRUE(View("page-1")->ConnectIfNecessary().IsOk());
  EXPECT_THAT(connections, ElementsAre("console:page-2", "performance:page-2", "console:page-1", "performance:page-1"));
}

TEST_F(BrowserImplTest, ACrashInAnyTrackedPageIsReported) {
  fake_.AddTarget({"page-1", "page", "http://127.0.0.1/"});
  fake_.AddTarget({"page-2", "page", "http://127.0.0.1/"});
  MakeBrowser();
  ASSERT_THAT(TrackedIds(), ElementsAre("page-1", "page-2"));
  // Only the connected page can receive the crash event. The other page stays unconnected, so one
  // crashed view is enough for the report.
  ASSERT_TRUE(View("page-2")->ConnectIfNecessary().IsOk());
  EXPECT_FALSE(browser_->HasCrashedWebView());

  // The status is ignored because the script sends the crash event in place of a result.
  View("page-2")->SendCommand("Page.crash", ostrel::DictionaryValue());
  EXPECT_TRUE(browser_->HasCrashedWebView());
}

TEST_F(BrowserImplTest, ClosesAndActivatesTargets) {
  fake_.AddTarget({"page-1", "page", "http://127.0.0.1/"});
  fake_.AddTarget({"page-2", "page", "http://127.0.0.1/"});
  fake_.AddTarget({"worker", "service_worker", "http://127.0.0.1/sw.js"});
  MakeBrowser({WebViewType::kServiceWorker});
  ASSERT_THAT(TrackedIds(), ElementsAre("page-1", "page-2", "worker"));

  // A service worker has no window to bring forward.
  EXPECT_TRUE(browser_->ActivateWebView("worker").IsOk());
  EXPECT_TRUE(browser_->ActivateWebView("page-2").IsOk());
  EXPECT_EQ(browser_->ActivateWebView("unknown").message(), "unknown error: cannot activate web view");
  std::vector<std::string> activations;
  for (const std::string& path : fake_.http_paths()) {
    // rfind with position 0 matches only at the start, so this keeps the paths that begin with the
    // prefix. The worker is missing below because activating it succeeds without a request, while
    // an unknown id is still sent and fails in the browser.
    if (path.rfind("/json/activate/", 0) == 0) activations.push_back(path);
  }
  EXPECT_THAT(activations, ElementsAre("/json/activate/page-2", "/json/activate/unknown"));

  ASSERT_TRUE(browser_->CloseWebView("page-2").IsOk());
  WebView* view = nullptr;
  EXPECT_TRUE(browser_->GetWebViewById("page-2", &view).IsError());

  // A target the browser closes but that was never tracked.
  fake_.AddTarget({"late", "page", "http://127.0.0.1/"});
  EXPECT_TRUE(browser_->CloseWebView("late").IsOk());
  EXPECT_NE(View("page-1"), nullptr);
  EXPECT_NE(View("worker"), nullptr);

  // A target that stays listed keeps its view.
  fake_.OverrideHttpResponse("/json/close/page-1", 200, "Target is closing");
  // The answer above is canned, so the fake never removes the target and the wait for it to vanish
  // runs out. The message says 20 seconds whatever polling times MakeBrowser passes.
  EXPECT_EQ(browser_->CloseWebView("page-1").message(), "unknown error: failed to close window in 20 seconds");
  EXPECT_NE(View("page-1"), nullptr);
}

TEST_F(BrowserImplTest, ReadsAndSetsTheWindowRect) {
  // No target is added: window commands go through the browser-wide client, so the id need not
  // belong to a tracked view.
  MakeBrowser();
  WindowRect rect;
  ASSERT_TRUE(browser_->GetWindowRect("page-1", &rect).IsOk());
  EXPECT_EQ(rect.x, 10);
  EXPECT_EQ(rect.y, 20);
  EXPECT_EQ(rect.width, 800);
  EXPECT_EQ(rect.height, 600);

  // The cases run in order on one window, and its bounds carry over. An unusable width drops the
  // height as well, and a missing y drops x, because offsets and sizes are sent only as pairs.
  const struct {
    const char* name;
    const char* initial_state;
    const char* params;
    std::vector<std::string> changes;
  } cases[] = {
      {"moved and resized",
       "normal",
       R"({"x": 1, "y": 2, "width": 300, "height": 400})",
       {Bounds(R"({"height":400,"left":1,"top":2,"width":300})")}},
      {"x without y only resizes",
       "normal",
       R"({"x": 1, "width": 300, "height": 400})",
       {Bounds(R"({"height":400,"width":300})")}},
      {"a size that is not an integer is left out",
       "normal",
       R"({"x": 5, "y": 6, "width": "300", "height": 400})",
       {Bounds(R"({"left":5,"top":6})")}},
      {"nothing to change leaves a special state first",
       "maximized",
       "{}",
       {Bounds(R"({"windowState":"normal"})"), Bounds("{}")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    window_.Set(c.initial_state);
    window_.ClearChanges();
    EXPECT_TRUE(browser_->SetWindowRect("page-1", ParseDict(c.params)).IsOk());
    EXPECT_EQ(window_.changes(), c.changes);
  }
  // The offsets come from the third case, and the size from the earlier ones, since the third sent
  // no size and the last sent empty bounds.
  ASSERT_TRUE(browser_->GetWindowRect("page-1", &rect).IsOk());
  EXPECT_EQ(rect.x, 5);
  EXPECT_EQ(rect.y, 6);
  EXPECT_EQ(rect.width, 300);
  EXPECT_EQ(rect.height, 400);
}

TEST_F(BrowserImplTest, IncompleteWindowAnswersAreErrors) {
  MakeBrowser();
  // Each case spoils exactly one value. A height of 4.5 counts as missing because it is not an
  // integer.
  const struct {
    const char* bounds;
    const char* message;
  } cases[] = {
      {R"({"windowState": "normal", "left": 1, "top": 2, "width": 3, "height": 4.5})",
       "unknown error: no height in window bounds"},
      {R"({"windowState": "normal", "left": 1, "top": 2, "height": 4})", "unknown error: no width in window bounds"},
      {R"({"windowState": "normal", "left": 1, "width": 3, "height": 4})",
       "unknown error: no top offset in window bounds"},
      {R"({"windowState": "normal", "top": 2, "width": 3, "height": 4})",
       "unknown error: no left offset in window bounds"},
      {R"({"left": 1, "top": 2, "width": 3, "height": 4})", "unknown error: no window state in window bounds"},
  };
  WindowRect rect;
  for (const auto& c : cases) {
    window_.OverrideBounds(c.bounds);
    EXPECT_EQ(browser_->GetWindowRect("page-1", &rect).message(), c.message) << c.bounds;
  }
  window_.OverrideBounds("[]");
  EXPECT_EQ(browser_->GetWindowRect("page-1", &rect).message(), "unknown error: no window bounds in response");
  // The "[]" override is still in force, so both parts are now missing, and the message shows that
  // the window id is checked before the bounds.
  window_.OmitWindowId();
  EXPECT_EQ(browser_->GetWindowRect("page-1", &rect).message(), "unknown error: no window id in response");
}

TEST_F(BrowserImplTest, ChangesWindowStates) {
  MakeBrowserWithConnectedPage();
  // The raw strings need the json delimiter, because the text contains )" right after
  // requestFullscreen( and a plain raw string would end there.
  const std::string fullscreen_by_page =
      R"json(page-1:Runtime.evaluate {"awaitPromise":true,"expression":"document.documentElement.requestFullscreen()",)json"
      R"json("userGesture":true})json";
  // A refused minimize is asked for eleven times before the error, whereas the cases below show a
  // single request for a refused "normal" or "maximized".
  const std::vector<std::string> eleven_minimizes(11, Bounds(R"({"windowState":"minimized"})"));
  // An empty refused_state means that the window takes every state, and an empty message means
  // that success is expected. Leaving a special state goes through "normal" first: when that is
  // refused, the maximize stops there and never asks for "maximized". When only "maximized" is
  // refused, the window is sized to the screen instead, and the call succeeds.
  const struct {
    const char* name;
    const char* initial_state;
    const char* refused_state;
    Status (BrowserImpl::*change)(const std::string&);
    const char* message;
    std::vector<std::string> changes;
  } cases[] = {
      {"already maximized", "maximized", "", &BrowserImpl::MaximizeWindow, "", {}},
      {"minimized", "normal", "", &BrowserImpl::MinimizeWindow, "", {Bounds(R"({"windowState":"minimized"})")}},
      {"fullscreen through the page of a headed browser",
       "maximized",
       "",
       &BrowserImpl::FullscreenWindow,
       "",
       {Bounds(R"({"windowState":"normal"})"), fullscreen_by_page}},
      {"a page that stays in its window",
       "normal",
       "fullscreen",
       &BrowserImpl::FullscreenWindow,
       "unknown error: failed to change window state to 'fullscreen', current state is 'normal'",
       {fullscreen_by_page}},
      {"a minimize that never takes effect", "normal", "minimized", &BrowserImpl::MinimizeWindow,
       "unknown error: failed to change window state to 'minimized', current state is 'normal'", eleven_minimizes},
      {"a window that stays minimized",
       "minimized",
       "normal",
       &BrowserImpl::MaximizeWindow,
       "unknown error: failed to change window state to 'normal', current state is 'minimized'",
       {Bounds(R"({"windowState":"normal"})")}},
      {"a window that does not maximize fills the screen",
       "normal",
       "maximized",
       &BrowserImpl::MaximizeWindow,
       "",
       {Bounds(R"({"windowState":"maximized"})"), Bounds(R"({"height":900,"left":0,"top":0,"width":1600})")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset comes before Set, since it puts the state back to "normal" and clears the refusals of
    // the case before.
    window_.Reset();
    window_.Set(c.initial_state);
    if (*c.refused_state) window_.Refuse(c.refused_state);
    Status status = (browser_.get()->*c.change)("page-1");
    EXPECT_EQ(status.IsOk() ? "" : status.message(), c.message);
    EXPECT_EQ(window_.changes(), c.changes);
  }
}

TEST_F(BrowserImplTest, AHeadlessBrowserGoesFullscreenByItsWindowBounds) {
  // Has to be set before MakeBrowser, which reads it in Init. The URL is built at run time because
  // the browser-wide client connects to it and needs the fake's actual port.
  fake_.SetVersionBody(
      "{\"Browser\": \"HeadlessHalvex/120.0.6099.0\", \"Protocol-Version\": \"1.3\", "
      "\"User-Agent\": \"Mozilla/5.0 HeadlessHalvex/120.0.6099.0\", "
      "\"WebKit-Version\": \"537.36 (@0123456789abcdef0123456789abcdef01234567)\", "
      "\"webSocketDebuggerUrl\": \"ws://127.0.0.1:" +
      std::to_string(fake_.port()) + "/devtools/browser/fake\"}");
  // Stops the test if the setup failed; the next line would otherwise dereference a null browser_.
  ASSERT_NO_FATAL_FAILURE(MakeBrowser());
  ASSERT_TRUE(browser_->GetBrowserInfo().is_headless);
  ASSERT_TRUE(browser_->FullscreenWindow("page-1").IsOk());
  EXPECT_THAT(window_.changes(), ElementsAre(Bounds(R"({"windowState":"fullscreen"})")));
}

TEST_F(BrowserImplTest, OpensWindowsAndTabsBesideAnExistingWindow) {
  MakeBrowser();
  std::string id;
  ASSERT_TRUE(browser_->NewWindow("page-1", WindowType::kWindow, &id).IsOk());
  EXPECT_EQ(id, "new-1");
  ASSERT_TRUE(browser_->NewWindow("page-1", WindowType::kTab, &id).IsOk());
  EXPECT_THAT(window_.changes(),
              ElementsAre(R"(Target.createTarget {"background":true,"newWindow":true,"url":"about:blank"})",
                          R"(Target.createTarget {"background":true,"newWindow":false,"url":"about:blank"})"));
  // The new target is tracked from the next listing only.
  WebView* view = nullptr;
  EXPECT_TRUE(browser_->GetWebViewById("new-1", &view).IsError());

  // The existing window is looked up first, so when it is gone the call fails before any target is
  // created.
  window_.ClearChanges();
  EXPECT_EQ(browser_->NewWindow("gone", WindowType::kTab, &id).message(), "no such window");
  EXPECT_THAT(window_.changes(), IsEmpty());

  window_.OmitNewTargetId();
  EXPECT_EQ(browser_->NewWindow("page-1", WindowType::kTab, &id).message(),
            "unknown error: no targetId from createTarget");
}

TEST_F(BrowserImplTest, SetsPermissionsForThePageOriginAndAcceptsInsecureCertificates) {
  MakeBrowser();
  const struct {
    PermissionState state;
    Status url_status;
    std::string change;
  } cases[] = {
      {PermissionState::kGranted, Status(kOk),
       R"(Browser.setPermission {"origin":"http://127.0.0.1/a","permission":{"name":"geolocation"},"setting":"granted"})"},
      {PermissionState::kDenied, Status(kOk),
       R"(Browser.setPermission {"origin":"http://127.0.0.1/a","permission":{"name":"geolocation"},"setting":"denied"})"},
      // A URL that cannot be read leaves the origin empty.
      {PermissionState::kPrompt, Status(kUnknownError, "no history"),
       R"(Browser.setPermission {"origin":"","permission":{"name":"geolocation"},"setting":"prompt"})"},
  };
  for (const auto& c : cases) {
    window_.ClearChanges();
    // The view's URL is sent whole as the origin, path included.
    UrlWebView view("http://127.0.0.1/a", c.url_status);
    // SetPermission takes ownership of the descriptor, so each case passes a fresh copy.
    ASSERT_TRUE(browser_
                    ->SetPermission(ParseDict(R"({"name": "geolocation"})").DeepCopy(), c.state,
                                    /*one_realm=*/true, &view)
                    .IsOk());
    EXPECT_THAT(window_.changes(), ElementsAre(c.change));
  }

  window_.ClearChanges();
  UrlWebView view("http://127.0.0.1/a", Status(kOk));
  // 3 lies outside the three states tested above, and it is rejected before any command is sent,
  // as the empty log confirms.
  EXPECT_EQ(
      browser_->SetPermission(ParseDict("{}").DeepCopy(), static_cast<PermissionState>(3), false, &view).message(),
      "invalid argument: unsupported PermissionState");
  EXPECT_THAT(window_.changes(), IsEmpty());

  ASSERT_TRUE(browser_->SetAcceptInsecureCerts().IsOk());
  EXPECT_THAT(window_.changes(), ElementsAre(R"(Security.setIgnoreCertificateErrors {"ignore":true})"));
}

TEST_F(BrowserImplTest, OnlyASuccessfulQuitCountsAsQuit) {
  MakeBrowser();
  DesktopBrowser* desktop = nullptr;
  EXPECT_EQ(browser_->GetAsDesktop(&desktop).message(), "unknown error: operation unsupported");

  // A failed QuitImpl passes its status on and leaves the flag false, so Quit() can be called
  // again and sets it once it succeeds.
  browser_->quit_result = Status(kUnknownError, "still running");
  EXPECT_EQ(browser_->Quit().message(), "unknown error: still running");
  EXPECT_FALSE(browser_->quit());
  browser_->quit_result = Status(kOk);
  EXPECT_TRUE(browser_->Quit().IsOk());
  EXPECT_TRUE(browser_->quit());
}

}  // namespace
