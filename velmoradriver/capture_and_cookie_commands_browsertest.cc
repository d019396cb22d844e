// The screenshot, print and cookie handlers against a real page, without the
// session machinery around them.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "gtest/gtest.h"
#include "ostrel/base/json/values.h"
#include "ostrel/base/strings/base64.h"
#include "ostrel/base/strings/string_number_conversions.h"
#include "ostrel/base/time.h"
#include "tests/fakes/stub_browser.h"
#include "tests/fakes/stub_web_view.h"
#include "tests/support/browser_page.h"
#include "tests/support/test_page_server.h"
#include "velmoradriver/cookie_commands.h"
#include "velmoradriver/halvex/browser_info.h"
#include "velmoradriver/halvex/javascript_dialog_manager.h"
#include "velmoradriver/halvex/test_json.h"
#include "velmoradriver/halvex/web_view_impl.h"
#include "velmoradriver/json_text.h"
#include "velmoradriver/net/timeout.h"
#include "velmoradriver/screenshot_commands.h"
#include "velmoradriver/session.h"
#include "velmoradriver/window_commands.h"

namespace {

// The test page is the only tab: bringing it to the front needs nothing.
class OneTabBrowser : public StubBrowser {
 public:
  Status ActivateWebView(const std::string& /*id*/) override { return Status(kOk); }
};

// A zero size doubles as the answer for data that could not be read. The defaulted comparison lets
// the tests compare width and height in one expectation.
struct PngSize {
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const PngSize&) const = default;
};

// Builds the number from the highest byte down: 00 00 04 D2 gives 1234. The cast keeps bytes from
// 0x80 up from being sign-extended into the higher bits. The caller must make sure that four bytes
// exist from `offset` on.
uint32_t ReadBigEndian(const std::string& data, size_t offset) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(data[offset + i]);
  return value;
}

// The size in the header of a base64 PNG; zero when it is no PNG.
PngSize DecodePngSize(const ostrel::Value* base64) {
  std::string data;
  if (!base64 || !base64->is_string() || !ostrel::Base64Decode(base64->GetString(), &data)) return PngSize();
  // A PNG starts with an 8-byte signature, followed by the IHDR chunk: its length at 8, its type
  // at 12, the width at 16 and the height at 20. Hence 24 bytes must be there before anything is
  // read.
  if (data.size() < 24 || data.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || data.compare(12, 4, "IHDR") != 0) {
    return PngSize();
  }
  return PngSize{ReadBigEndian(data, 16), ReadBigEndian(data, 20)};
}

// Joins a real page with a bare session. A test loads one of the served pages with Load, calls a
// handler through Run, and finds the answer in `value_`.
class CaptureAndCookieCommandsBrowserTest : public testing::Test {
 protected:
  // The handlers get a session in W3C mode whose browser is a stub; only the web view they are
  // given talks to a real browser.
  CaptureAndCookieCommandsBrowserTest() : session_("sid", "localhost") {
    session_.w3c = true;
    session_.browser = std::make_unique<OneTabBrowser>();
  }

  // A fatal failure here keeps the test body from running, so the tests can use `view_` without
  // checking it.
  void SetUp() override {
    ASSERT_TRUE(page_.Start());
    view_ = page_.OpenPage();
    ASSERT_TRUE(view_);
  }

  // A failed load is recorded as a fatal failure, but the assertion returns only from this helper
  // and not from the calling test.
  void Load(const std::string& url) { ASSERT_TRUE(BrowserPage::Navigate(view_.get(), url, Timeout(kLoad)).IsOk()); }

  Status Run(const WindowCommand& command, const std::string& params_json = "{}") {
    Timeout timeout;
    // Cleared so that the answer of an earlier command cannot pass for the answer of this one.
    value_.reset();
    return command.Run(&session_, view_.get(), ParseDict(params_json), &value_, &timeout);
  }

  // The viewport in device pixels.
  PngSize Viewport() {
    std::unique_ptr<ostrel::Value> size;
    // Screenshots are measured in device pixels, while innerWidth and innerHeight are in CSS
    // pixels: 800 by 600 at a ratio of 2 gives 1600 by 1200.
    EXPECT_TRUE(
        view_->EvaluateScript("", "[innerWidth * devicePixelRatio, innerHeight * devicePixelRatio]", false, &size)
            .IsOk());
    const ostrel::ListValue* list = size ? size->GetIfList() : nullptr;
    if (!list || list->size() != 2) return PngSize();
    return PngSize{static_cast<uint32_t>((*list)[0].GetDouble()), static_cast<uint32_t>((*list)[1].GetDouble())};
  }

  static constexpr ostrel::TimeDelta kLoad = ostrel::TimeDelta::FromSeconds(30);

  // The sizes in these pages are what the tests expect. With no margin, the block in /tall makes
  // the whole page 1234 by 3000. The three forced breaks in /paged give four printed pages. The
  // `alerted` flag in /resize-alert limits it to one alert per load, so restoring the viewport
  // does not raise a second one.
  TestPageServer pages_{{
      {"/tall", "<html><body style='margin:0'><div style='width:1234px;height:3000px'></div></body></html>"},
      // The full-page override resizes the viewport; the page answers with an
      // alert, which blocks the capture.
      {"/resize-alert",
       "<html><body style='margin:0'><div style='height:3000px'></div><script>"
       "addEventListener('resize', () => { if (!window.alerted) { window.alerted = true; alert('resized'); } });"
       "</script></body></html>"},
      {"/plain", "<html><body>plain</body></html>"},
      {"/paged",
       "<html><body><p>1</p><p style='break-before:page'>2</p><p style='break-before:page'>3</p>"
       "<p style='break-before:page'>4</p></body></html>"},
  }};
  BrowserPage page_;
  // Declared after `page_`, so the view is destroyed before the page it came from.
  std::unique_ptr<WebViewImpl> view_;
  Session session_;
  std::unique_ptr<ostrel::Value> value_;
};

TEST_F(CaptureAndCookieCommandsBrowserTest, ScreenshotsAreOfTheViewportAndOfTheWholePage) {
  Load(pages_.Url("/tall"));
  // Taken before any capture, as the reference for both the plain screenshot and the restored
  // viewport.
  const PngSize viewport = Viewport();
  ASSERT_TRUE(Run(ExecuteScreenshot).IsOk());
  EXPECT_EQ(DecodePngSize(value_.get()), viewport);

  ASSERT_TRUE(Run(ExecuteFullPageScreenshot).IsOk());
  // The size follows the content and not the window.
  EXPECT_EQ(DecodePngSize(value_.get()), (PngSize{1234, 3000}));
  // The full-page capture changes the viewport for a moment; this checks that the change was
  // undone.
  EXPECT_EQ(Viewport(), viewport);
}

TEST_F(CaptureAndCookieCommandsBrowserTest, AFullPageCaptureBlockedByADialogRestoresTheViewport) {
  Load(pages_.Url("/resize-alert"));
  // This first load only serves to measure the viewport before any override.
  const PngSize viewport = Viewport();
  // The alert may hold back the override or the capture; repeat to meet both.
  for (int attempt = 0; attempt < 5; ++attempt) {
    SCOPED_TRACE(attempt);
    // A new load resets the page's `alerted` flag, so each attempt meets the alert again.
    Load(pages_.Url("/resize-alert"));
    const Status status = Run(ExecuteFullPageScreenshot);
    // The handler answers with the internal dialog code; RecodeDialogStatus then gives the code
    // and text that the next expectation reads.
    EXPECT_EQ(status.code(), kUnexpectedAlertOpenInternal);
    EXPECT_EQ(RecodeDialogStatus(status, kUnexpectedAlertOpen).message(),
              "unexpected alert open: {Alert text : resized}");
    // The dialog must be closed before the viewport is measured, because an open alert blocks the
    // script that Viewport runs.
    ASSERT_TRUE(view_->GetJavaScriptDialogManager()->HandleDialog(false, nullptr).IsOk());
    EXPECT_EQ(Viewport(), viewport);
  }
}

TEST_F(CaptureAndCookieCommandsBrowserTest, PrintAnswersAPdfOrTheHeadlessRefusal) {
  Load(pages_.Url("/plain"));
  const Status status = Run(ExecutePrint, R"({"pageRanges": [1]})");
  // Both outcomes are valid, and which one applies depends on the browser the test was started
  // with.
  if (page_.browser_info()->is_headless) {
    ASSERT_TRUE(status.IsOk()) << status.message();
    std::string pdf;
    ASSERT_TRUE(value_ && ostrel::Base64Decode(value_->GetString(), &pdf));
    EXPECT_EQ(pdf.compare(0, 5, "%PDF-"), 0);
  } else {
    EXPECT_EQ(status.message(), "unknown error: PrintToPDF is only supported in headless mode");
  }
}

// Prints through the page's own DevTools command, whatever the driver reads of
// the browser's headless state, so that the request itself meets the browser.
class DirectPrintView : public StubWebView {
 public:
  // The page is borrowed, not owned, and must outlive this object.
  explicit DirectPrintView(WebView* page) : StubWebView("print"), page_(page) {}

  // Sends the handler's parameters unchanged, so a parameter the browser refuses shows up as an
  // error status. The document is handed on as the browser gives it, still in base64.
  Status PrintToPDF(const ostrel::DictionaryValue& params, std::string* pdf) override {
    std::unique_ptr<ostrel::Value> result;
    Status status = page_->SendCommandAndGetResult("Page.printToPDF", params, &result);
    if (status.IsError()) return status;
    if (!result || !result->is_dict() || !result->GetDict().GetString("data", pdf)) {
      return Status(kUnknownError, "no data");
    }
    return Status(kOk);
  }

 private:
  WebView* page_;
};

// Counts page objects in the raw bytes, so they must stand uncompressed in the file. The search
// text is also the start of "/Type /Pages", the node that groups pages, so those hits are left
// out: four pages under one such node give five hits and a count of 4.
size_t CountPdfPages(const std::string& pdf) {
  size_t pages = 0;
  for (size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1)) {
    if (pdf.compare(at, 12, "/Type /Pages") != 0) ++pages;
  }
  return pages;
}

TEST_F(CaptureAndCookieCommandsBrowserTest, TheBrowserPrintsTheRequestedPages) {
  Load(pages_.Url("/paged"));
  DirectPrintView printer(view_.get());
  Timeout timeout;
  // The rows expect all 4 pages without a range, 3 for page 1 plus the range "3-4", and 1 for the
  // string "2". Page numbers may thus be integers or strings. Only the first row spells out the
  // pair type; the others take it from there.
  for (const auto& [params, pages] : {std::pair<const char*, size_t>{"{}", 4},
                                      {R"({"pageRanges": [1, "3-4"], "orientation": "landscape"})", 3},
                                      {R"({"pageRanges": ["2"], "page": {"width": 10, "height": 10},
                                          "margin": {"top": 0}, "scale": 0.5, "shrinkToFit": false})",
                                       1}}) {
    SCOPED_TRACE(params);
    value_.reset();
    ASSERT_TRUE(ExecutePrint(&session_, &printer, ParseDict(params), &value_, &timeout).IsOk());
    std::string pdf;
    ASSERT_TRUE(ostrel::Base64Decode(value_->GetString(), &pdf));
    EXPECT_EQ(pdf.compare(0, 5, "%PDF-"), 0);
    EXPECT_EQ(CountPdfPages(pdf), pages);
  }
}

TEST_F(CaptureAndCookieCommandsBrowserTest, CookiesAreAddedReadAndDeleted) {
  // Loaded through the name localhost, so that it fits the domain given for the first cookie.
  Load(pages_.Url("/plain", "localhost"));
  // Within the lifetime the browser allows a cookie.
  const std::string expiry =
      ostrel::NumberToString((ostrel::Time::Now() - ostrel::Time::UnixEpoch()).InSeconds() + 3600);
  ASSERT_TRUE(Run(ExecuteAddCookie, R"({"cookie": {"name": "full", "value": "v", "domain": "localhost", "path": "/",
                                       "secure": true, "httpOnly": true, "sameSite": "Lax", "expiry": )" +
                                        expiry + "}}")
                  .IsOk());
  // Only a name and a value, so that reading it back shows what is filled in for the rest.
  ASSERT_TRUE(Run(ExecuteAddCookie, R"({"cookie": {"name": "plain", "value": "p"}})").IsOk());

  // A host without a registrable domain keeps its cookies host-only.
  ASSERT_TRUE(Run(ExecuteGetNamedCookie, R"({"name": "full"})").IsOk());
  // Comparing the whole serialized cookie also catches keys that should not be there.
  EXPECT_EQ(
      SerializeValue(*value_),
      SerializeValue(ParseDict(R"({"name": "full", "value": "v", "domain": "localhost", "path": "/", "expiry": )" +
                               expiry + R"(, "httpOnly": true, "secure": true, "sameSite": "Lax"})")));
  ASSERT_TRUE(Run(ExecuteGetNamedCookie, R"({"name": "plain"})").IsOk());
  // The page's host and the path "/" are filled in and both flags are false; expiry and sameSite
  // are left out because none were set.
  EXPECT_EQ(SerializeValue(*value_), SerializeValue(ParseDict(R"({"name": "plain", "value": "p", "domain": "localhost",
                                                                  "path": "/", "httpOnly": false, "secure": false})")));

  ASSERT_TRUE(Run(ExecuteDeleteCookie, R"({"name": "full"})").IsOk());
  ASSERT_TRUE(Run(ExecuteGetCookies).IsOk());
  // Deleting by name must leave the other cookie, which also gives the next command something to
  // delete.
  ASSERT_EQ(value_->GetList().size(), 1u);
  ASSERT_TRUE(Run(ExecuteDeleteAllCookies).IsOk());
  ASSERT_TRUE(Run(ExecuteGetCookies).IsOk());
  EXPECT_TRUE(value_->GetList().empty());
}

}  // namespace
