/*
 * Tests the Android browser at two levels. The AndroidWindowBoundsTest cases feed JSON values
 * straight to ReadWindowBounds and need no browser. The AndroidBrowserTest fixture builds a real
 * AndroidBrowser over a fake DevTools browser and a fake adb server, then refreshes the target
 * list and connects the page's view, since GetWindow does neither. Its tests steer the page's
 * answer through bounds_ and watch the device through the adb requests and the releases_ counter.
 */
#include "velmoradriver/halvex/android_browser.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/json/values.h"
#include "ostrel/net/socket/test/test_io_thread.h"
#include "tests/fakes/fake_adb_server.h"
#include "tests/fakes/fake_devtools_browser.h"
#include "tests/fakes/fake_devtools_client.h"
#include "tests/fakes/test_driver_network.h"
#include "velmoradriver/halvex/adb_impl.h"
#include "velmoradriver/halvex/devtools_event_listener.h"
#include "velmoradriver/halvex/devtools_http_client.h"
#include "velmoradriver/halvex/test_json.h"
#include "velmoradriver/halvex/web_view.h"
#include "velmoradriver/net/net_util.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr char kSerial[] = "emulator-5554";
constexpr char kPage[] = "page-1";

TEST(AndroidWindowBoundsTest, NumbersThatFitAreTruncatedTowardZero) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  // The limits are tested after truncation: 2147483647.9 becomes 2147483647 and fits, while
  // 2147483648.0 is one too many. On the negative side -2147483648.9 still fits and -2147483649.0
  // does not. In the expected windows only the four bounds are compared.
  struct Case {
    std::vector<double> numbers;
    bool fits;
    Window window;
  } cases[] = {
      {{1.9, -2.9, 400, 800.5}, true, {0, "", 1, -2, 400, 800}},
      {{2147483647.9, -2147483648.9, 0, 0}, true, {0, "", 2147483647, -2147483647 - 1, 0, 0}},
      {{2147483648.0, 0, 0, 0}, false, {}},
      {{0, -2147483649.0, 0, 0}, false, {}},
      {{0, 0, 1e300, 0}, false, {}},
      {{0, 0, 0, nan}, false, {}},
      {{infinity, 0, 0, 0}, false, {}},
      {{0, -infinity, 0, 0}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.numbers));
    ostrel::ListValue bounds;
    for (double number : c.numbers) bounds.AppendDouble(number);
    // Starts with values that no case expects, so a bound that was not written, or was written on
    // failure, shows up.
    Window window{7, "normal", 9, 9, 9, 9};
    Status status = AndroidBrowser::ReadWindowBounds(&bounds, &window);
    EXPECT_EQ(c.fits, status.IsOk()) << status.message();
    if (c.fits) {
      EXPECT_EQ(std::vector<int32_t>({c.window.left, c.window.top, c.window.width, c.window.height}),
                std::vector<int32_t>({window.left, window.top, window.width, window.height}));
    } else {
      EXPECT_THAT(status.message(), HasSubstr("window bounds out of range"));
      EXPECT_EQ(9, window.left) << "nothing is written on failure";
    }
  }
}

// Wrong lengths, a string or null among the numbers, and values that are no list give the same
// message, which differs from the out of range one.
TEST(AndroidWindowBoundsTest, OnlyAListOfFourNumbersIsRead) {
  Window window;
  for (const char* json : {"[1, 2, 3]", "[1, 2, 3, 4, 5]", "[1, 2, \"3\", 4]", "[1, 2, null, 4]", "{}", "7"}) {
    SCOPED_TRACE(json);
    std::unique_ptr<ostrel::Value> bounds = ostrel::JsonReader::Read(json);
    ASSERT_TRUE(bounds);
    EXPECT_THAT(AndroidBrowser::ReadWindowBounds(bounds.get(), &window).message(),
                HasSubstr("window bounds are not a list of four numbers"));
  }
  // A null pointer is what GetWindow would hand over if the script left no value, and it is an
  // error, not a crash.
  EXPECT_TRUE(AndroidBrowser::ReadWindowBounds(nullptr, &window).IsError());
  // JSON integers are read as well as doubles, since the page script usually yields whole numbers.
  ostrel::ListValue integers = ParseList("[3, 4, 5, 6]");
  ASSERT_TRUE(AndroidBrowser::ReadWindowBounds(&integers, &window).IsOk());
  EXPECT_EQ(6, window.height);
}

// An Android browser over a scripted DevTools browser with one page, on a
// device of a scripted adb server whose browser runs already.
class AndroidBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    devtools_.AddTarget({kPage, "page", "about:blank"});
    // The lambda reads bounds_ anew for each command, so a test can change the page's answer after
    // SetUp. The text is spliced into JSON and has to be valid JSON itself.
    devtools_.SetScript([this](const FakeDevToolsBrowser::Command& command) {
      std::vector<std::string> texts{FakeDevToolsBrowser::Result(
          command, command.method == "Runtime.evaluate"
                       ? ParseDict(R"({"result": {"type": "object", "value": )" + bounds_ + "}}")
                       : ostrel::DictionaryValue())};
      // Enabling the runtime also announces a default execution context. Its frameId is the same
      // string as kPage, which GetWindow passes to EvaluateScript as the first argument.
      if (command.method == "Runtime.enable") {
        texts.push_back(FakeDevToolsBrowser::Event(
            "Runtime.executionContextCreated",
            ParseDict(R"({"context": {"id": 1, "auxData": {"isDefault": true, "frameId": "page-1"}}})")));
      }
      return texts;
    });
    adb_server_.SetShellOutput(kSerial, "pm path com.halvex.beta", "package:/data/app/base.apk\n");
    // The scripted adb server answers the forward request with port 40001, and the killforward
    // reply below has to name that same port for the teardown to match.
    adb_server_.SetReply("host-serial:emulator-5554:forward:tcp:0;localabstract:halvex_devtools_remote",
                         {FakeAdbServer::OkayWithLength("40001")});
    adb_server_.SetReply("host-serial:emulator-5554:killforward:tcp:40001", {"OKAY0000"});

    // The callback counts how often the device is released, which lets a test tell a quit from a
    // destruction.
    auto device = std::make_unique<Device>(kSerial, &adb_, [this]() { ++releases_; });
    int port = 0;
    ASSERT_TRUE(device->SetUp("com.halvex.beta", "", "", "", "", "", true, &port).IsOk());
    // The client connects straight to the fake browser's own port. The forwarded port 40001 exists
    // only in the adb script, and nothing listens for it here.
    auto http_client = std::make_unique<DevToolsHttpClient>(DevToolsEndpoint(NetAddress("127.0.0.1", devtools_.port())),
                                                            network_.url_loader_factory(), network_.socket_factory(),
                                                            nullptr, std::set<WebViewType>{}, "normal");
    ASSERT_TRUE(http_client->Init(ostrel::TimeDelta::FromSeconds(5)).IsOk());
    browser_ = std::make_unique<AndroidBrowser>(std::move(http_client), std::make_unique<FakeDevToolsClient>(),
                                                std::vector<std::unique_ptr<DevToolsEventListener>>(), "normal",
                                                std::move(device));
    // The order matters: GetWebViewIds creates the view, GetWebViewById can only then find it, and
    // connecting it readies it for the scripts that GetWindow evaluates.
    std::vector<std::string> ids;
    ASSERT_TRUE(browser_->GetWebViewIds(&ids, true).IsOk());
    ASSERT_THAT(ids, ElementsAre(kPage));
    WebView* view = nullptr;
    ASSERT_TRUE(browser_->GetWebViewById(kPage, &view).IsOk());
    ASSERT_TRUE(view->ConnectIfNecessary().IsOk());
  }

  TestDriverNetwork network_;
  FakeDevToolsBrowser devtools_;
  ostrel::net::TestIOThread adb_io_thread_;
  FakeAdbServer adb_server_;
  AdbImpl adb_{adb_io_thread_.task_runner(), adb_server_.port()};
  std::string bounds_ = "[0, 0, 0, 0]";
  int releases_ = 0;
  // Declared last and so destroyed first: the device inside it holds a pointer to adb_ and a
  // callback that touches releases_, and both must still exist then.
  std::unique_ptr<AndroidBrowser> browser_;
};

TEST_F(AndroidBrowserTest, WindowComesFromThePageWithoutIdOrState) {
  bounds_ = "[10.7, -20.2, 412, 915.9]";
  // The id and the state start out set, so the test shows that GetWindow resets them and does not
  // merely leave them alone.
  Window window{5, "normal", 0, 0, 0, 0};
  ASSERT_TRUE(browser_->GetWindow(kPage, &window).IsOk());
  EXPECT_EQ(0, window.id);
  EXPECT_EQ("", window.state);
  EXPECT_EQ(std::vector<int32_t>({10, -20, 412, 915}),
            std::vector<int32_t>({window.left, window.top, window.width, window.height}));

  // 1e12 is valid JSON but lies above 2147483647, so the failure comes from the range check and
  // travels through GetWindow unchanged.
  bounds_ = "[0, 0, 1e12, 0]";
  EXPECT_THAT(browser_->GetWindow(kPage, &window).message(), HasSubstr("window bounds out of range"));
  EXPECT_THAT(browser_->GetWindow("no-such-page", &window).message(), HasSubstr("web view not found"));
}

TEST_F(AndroidBrowserTest, AndroidTraits) {
  DesktopBrowser* desktop = nullptr;
  EXPECT_EQ("unknown error: operation is unsupported on Android", browser_->GetAsDesktop(&desktop).message());
  EXPECT_EQ("ANDROID", browser_->GetOperatingSystemName());
  EXPECT_TRUE(browser_->HasTouchScreen());
  // Not overridden for Android, so this is the answer of BrowserImpl.
  EXPECT_FALSE(browser_->IsMobileEmulationEnabled());
}

TEST_F(AndroidBrowserTest, QuitTearsTheDeviceDownAndDestructionReleasesIt) {
  ASSERT_TRUE(browser_->Quit().IsOk());
  EXPECT_EQ("host-serial:emulator-5554:killforward:tcp:40001", adb_server_.requests().back());
  // Quit tears down the port forward but keeps the Device object, so the callback has not run yet.
  // Destroying the browser destroys the device and runs it once.
  EXPECT_EQ(0, releases_);
  browser_.reset();
  EXPECT_EQ(1, releases_);
}

}  // namespace
