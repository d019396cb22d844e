/*
 * Drives a live browser page through WebViewImpl and judges each call by what comes back from the
 * page or the view. The fixture starts the browser, opens one view and serves three small pages; a
 * test loads one of them with Open, acts through view_, then reads the outcome, mostly with
 * Evaluate. Open has to come first, since the scripts look up elements of the loaded page.
 */
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ostrel/base/files/file_util.h"
#include "ostrel/base/files/owned_temp_dir.h"
#include "ostrel/base/json/values.h"
#include "ostrel/base/strings/base64.h"
#include "ostrel/base/time.h"
#include "ostrel/keyboard/keyboard_codes.h"
#include "tests/support/browser_page.h"
#include "tests/support/test_page_server.h"
#include "velmoradriver/halvex/web_view_impl.h"
#include "velmoradriver/net/timeout.h"
#include "velmoradriver/ui_events.h"

namespace {

class WebViewImplInputBrowserTest : public testing::Test {
 protected:
  // A failed ASSERT here makes GoogleTest skip the test body, so no test dereferences a null
  // view_.
  void SetUp() override {
    ASSERT_TRUE(page_.Start());
    view_ = page_.OpenPage();
    ASSERT_TRUE(view_);
  }

  // ASSERT_TRUE leaves only this helper when navigation fails: the failure is recorded, but the
  // calling test carries on.
  void Open(const std::string& path) {
    Status status = BrowserPage::Navigate(view_.get(), pages_.Url(path), Timeout(ostrel::TimeDelta::FromSeconds(30)));
    ASSERT_TRUE(status.IsOk()) << status.message();
  }

  // The empty frame name selects the page's default context. A failed or missing result is
  // replaced by an empty Value, so callers can dereference the return without a null check.
  std::unique_ptr<ostrel::Value> Evaluate(const std::string& expression) {
    std::unique_ptr<ostrel::Value> result;
    Status status = view_->EvaluateScript("", expression, false, &result);
    EXPECT_TRUE(status.IsOk()) << status.message();
    return result ? std::move(result) : std::make_unique<ostrel::Value>();
  }

  // With the body margin at 0, the button's box starts at (40, 60) and measures 100 by 30, which
  // puts its centre at (90, 75). Its handler stores the click position as the text "90,75".
  TestPageServer pages_{{
      {"/form", "<html><body><input id='text'><input id='file' type='file' multiple></body></html>"},
      {"/button",
       "<html><body style='margin:0'><button id='b' style='position:absolute;left:40px;top:60px;width:100px;"
       "height:30px' onclick='window.clicked = event.clientX + \",\" + event.clientY'>b</button></body></html>"},
      {"/plain", "<html><body>plain</body></html>"},
  }};
  BrowserPage page_;
  // Declared after page_, so it is destroyed first, while the page it came from still exists.
  std::unique_ptr<WebViewImpl> view_;
};

TEST_F(WebViewImplInputBrowserTest, KeysTypedIntoAFocusedInputReachIt) {
  Open("/form");
  // Key events name no target element; they go to whatever has focus.
  Evaluate("document.getElementById('text').focus()");
  std::vector<KeyEvent> events;
  for (char c : std::string("hi")) {
    KeyEventBuilder builder;
    // Works for lowercase letters only: 'h' - 'a' is 7, giving the seventh key after VKEY_A.
    // Generate adds to the same vector, so the events of both letters go out in one dispatch.
    builder.SetKeyCode(ostrel::VKEY_A + (c - 'a'))->SetText(std::string(1, c), std::string(1, c))->Generate(&events);
  }
  ASSERT_TRUE(view_->DispatchKeyEvents(events, false).IsOk());
  EXPECT_EQ(Evaluate("document.getElementById('text').value")->GetString(), "hi");
}

TEST_F(WebViewImplInputBrowserTest, AClickAtAnElementsCentreFiresItsHandler) {
  Open("/button");
  // toJSON turns the DOMRect into a plain object, whose fields survive the trip by value.
  std::unique_ptr<ostrel::Value> rect = Evaluate("document.getElementById('b').getBoundingClientRect().toJSON()");
  ASSERT_TRUE(rect->is_dict());
  double left = 0, top = 0, width = 0, height = 0;
  ASSERT_TRUE(rect->GetDict().GetDouble("left", &left) && rect->GetDict().GetDouble("top", &top) &&
              rect->GetDict().GetDouble("width", &width) && rect->GetDict().GetDouble("height", &height));
  const int x = static_cast<int>(left + width / 2);
  const int y = static_cast<int>(top + height / 2);
  // The last two numbers are the held-buttons mask and the click count. The left button is held
  // (1) at the press and no longer (0) at the release, while both carry click count 1.
  ASSERT_TRUE(view_
                  ->DispatchMouseEvents({MouseEvent(kMovedMouseEventType, kNoneMouseButton, x, y, 0, 0, 0),
                                         MouseEvent(kPressedMouseEventType, kLeftMouseButton, x, y, 0, 1, 1),
                                         MouseEvent(kReleasedMouseEventType, kLeftMouseButton, x, y, 0, 0, 1)},
                                        "", false)
                  .IsOk());
  EXPECT_EQ(Evaluate("window.clicked")->GetString(), std::to_string(x) + "," + std::to_string(y));
}

TEST_F(WebViewImplInputBrowserTest, ACookieIsSetReadBackAndDeleted) {
  Open("/plain");
  const std::string url = pages_.Url("/plain");
  ASSERT_TRUE(view_->AddCookie("flavour", url, "oat", "127.0.0.1", "/", "Lax", false, false, -1).IsOk());

  // EXPECT rather than ASSERT, because a lambda that returns a value cannot use ASSERT. A failed
  // call may yield an empty list, which would satisfy the last check, but the recorded failure
  // still fails the test.
  auto cookie_names = [&] {
    std::unique_ptr<ostrel::ListValue> cookies;
    Status status = view_->GetCookies(&cookies, url);
    EXPECT_TRUE(status.IsOk()) << status.message();
    std::vector<std::string> names;
    if (!cookies) return names;
    for (const ostrel::Value& cookie : *cookies) {
      std::string name;
      std::string value;
      cookie.GetDict().GetString("name", &name);
      cookie.GetDict().GetString("value", &value);
      names.push_back(name + "=" + value);
    }
    return names;
  };
  EXPECT_EQ(cookie_names(), std::vector<std::string>{"flavour=oat"});
  // Reads the cookie from the page's side too, which works only for a cookie that is not HttpOnly.
  EXPECT_EQ(Evaluate("document.cookie")->GetString(), "flavour=oat");

  ASSERT_TRUE(view_->DeleteCookie("flavour", url, "127.0.0.1", "/").IsOk());
  EXPECT_TRUE(cookie_names().empty());
}

TEST_F(WebViewImplInputBrowserTest, AScreenshotIsAPngOfTheViewport) {
  Open("/plain");
  std::string base64;
  Status status = view_->CaptureScreenshot(&base64, ostrel::DictionaryValue());
  ASSERT_TRUE(status.IsOk()) << status.message();
  std::string png;
  ASSERT_TRUE(ostrel::Base64Decode(base64, &png));
  // The last read below takes bytes 20 to 23, so 24 bytes keep it in bounds.
  ASSERT_GE(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  // The IHDR chunk comes first: width and height, big-endian, at 16 and 20.
  auto read_u32 = [&](size_t offset) {
    // The cast to uint8_t stops bytes from 0x80 up from being sign-extended. Bytes 00 00 03 20
    // build up to 0x320, which is 800.
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(png[offset + i]);
    return static_cast<int>(value);
  };
  // The image counts device pixels and innerWidth counts CSS pixels: at a ratio of 2, an inner
  // width of 400 means an image 800 wide.
  const int scale = Evaluate("window.devicePixelRatio")->GetIfInt().value_or(1);
  EXPECT_EQ(read_u32(16), Evaluate("window.innerWidth")->GetInt() * scale);
  EXPECT_EQ(read_u32(20), Evaluate("window.innerHeight")->GetInt() * scale);
}

TEST_F(WebViewImplInputBrowserTest, AFileIsSetOnAFileInput) {
  ostrel::OwnedTempDir dir;
  ASSERT_TRUE(dir.CreateUnique());
  const ostrel::FilePath file = dir.GetPath().Append("upload.txt");
  const ostrel::FilePath second_file = dir.GetPath().Append("second.txt");
  ASSERT_TRUE(ostrel::WriteFile(file, "contents") && ostrel::WriteFile(second_file, "more"));
  Open("/form");

  // A node returned by CallFunction arrives as a dictionary that refers to it, and
  // SetFileInputFiles takes that dictionary to find the input again.
  std::unique_ptr<ostrel::Value> element;
  Status status =
      view_->CallFunction("", "function() { return document.getElementById('file'); }", ostrel::ListValue(), &element);
  ASSERT_TRUE(status.IsOk()) << status.message();
  ASSERT_TRUE(element->is_dict());
  status = view_->SetFileInputFiles("", element->GetDict(), {file}, false);
  ASSERT_TRUE(status.IsOk()) << status.message();
  EXPECT_EQ(Evaluate("document.getElementById('file').files[0].name")->GetString(), "upload.txt");

  // Appending keeps the file already chosen.
  status = view_->SetFileInputFiles("", element->GetDict(), {second_file}, true);
  ASSERT_TRUE(status.IsOk()) << status.message();
  // The earlier file stays in front of the appended one. The input can hold both because the page
  // declares it multiple.
  EXPECT_EQ(Evaluate("Array.from(document.getElementById('file').files, f => f.name).join()")->GetString(),
            "upload.txt,second.txt");
}

}  // namespace
