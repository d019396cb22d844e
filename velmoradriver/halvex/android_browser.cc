/*
 * Supplies the Android kind of browser on top of BrowserImpl, which keeps the web views and the
 * DevTools clients. Window bounds are measured by a script in the page: GetWindow finds the
 * tracked view, evaluates the script and passes the result to ReadWindowBounds, which checks and
 * truncates the four numbers. Base operations that go through the virtual GetWindow, such as
 * GetWindowRect, therefore report the page's values here. Quitting tears the device down, while
 * ownership of it ends only in the destructor.
 */
#include "velmoradriver/halvex/android_browser.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "ostrel/base/json/values.h"
#include "ostrel/base/logging.h"
#include "velmoradriver/halvex/devtools_client.h"
#include "velmoradriver/halvex/devtools_event_listener.h"
#include "velmoradriver/halvex/devtools_http_client.h"
#include "velmoradriver/halvex/web_view.h"

namespace {

constexpr char kWindowBoundsScript[] = "[window.screenX, window.screenY, window.outerWidth, window.outerHeight]";

// The number truncated toward zero, when that fits a 32-bit integer; NaN and
// the infinities do not.
bool TruncateToInt32(double value, int32_t* out) {
  double truncated = std::trunc(value);
  // Written as a negated range test because comparisons with NaN are false, so NaN ends up here
  // too. Casting a double outside the range would be undefined behavior.
  if (!(truncated >= std::numeric_limits<int32_t>::min() && truncated <= std::numeric_limits<int32_t>::max())) {
    return false;
  }
  *out = static_cast<int32_t>(truncated);
  return true;
}

}  // namespace

AndroidBrowser::AndroidBrowser(std::unique_ptr<DevToolsHttpClient> http_client,
                               std::unique_ptr<DevToolsClient> browser_wide_client,
                               std::vector<std::unique_ptr<DevToolsEventListener>> devtools_event_listeners,
                               const std::string& page_load_strategy, std::unique_ptr<Device> device)
    : BrowserImpl(std::move(http_client), std::move(browser_wide_client), std::move(devtools_event_listeners),
                  page_load_strategy),
      device_(std::move(device)) {
  // QuitImpl dereferences the device without a test of its own.
  CHECK(device_);
}

// The device goes first: the serial is released before the DevTools clients
// close.
AndroidBrowser::~AndroidBrowser() { device_.reset(); }

// static
Status AndroidBrowser::ReadWindowBounds(const ostrel::Value* bounds, Window* window) {
  const ostrel::ListValue* list = bounds ? bounds->GetIfList() : nullptr;
  if (!list || list->size() != 4) return Status(kUnknownError, "window bounds are not a list of four numbers");
  int32_t values[4];
  for (size_t i = 0; i < 4; ++i) {
    double value = 0;
    if (!list->GetDouble(i, &value)) return Status(kUnknownError, "window bounds are not a list of four numbers");
    if (!TruncateToInt32(value, &values[i])) return Status(kUnknownError, "window bounds out of range");
  }
  // Nothing is written until all four values have passed, so a failed read leaves the caller's
  // window as it was.
  window->left = values[0];
  window->top = values[1];
  window->width = values[2];
  window->height = values[3];
  return Status(kOk);
}

Status AndroidBrowser::GetAsDesktop(DesktopBrowser** /*desktop*/) {
  return Status(kUnknownError, "operation is unsupported on Android");
}

std::string AndroidBrowser::GetOperatingSystemName() { return "ANDROID"; }

bool AndroidBrowser::HasTouchScreen() const { return true; }

Status AndroidBrowser::GetWindow(const std::string& target_id, Window* window) {
  WebView* web_view = nullptr;
  // Only tracked views are found, so GetWebViewIds must have listed the target before.
  Status status = GetWebViewById(target_id, &web_view);
  if (status.IsError()) return status;
  std::unique_ptr<ostrel::Value> bounds;
  status = web_view->EvaluateScript(target_id, kWindowBoundsScript, false, &bounds);
  if (status.IsError()) return status;
  status = ReadWindowBounds(bounds.get(), window);
  if (status.IsError()) return status;
  window->id = 0;
  window->state.clear();
  return Status(kOk);
}

Status AndroidBrowser::QuitImpl() { return device_->TearDown(); }
