// What a web view hands out about its page: screenshots, PDF prints, heap
// snapshots and JavaScript profiles.

#include <memory>
#include <string>
#include <utility>

#include "ostrel/base/json/values.h"
#include "ostrel/base/time.h"
#include "velmoradriver/halvex/browser_info.h"
#include "velmoradriver/halvex/devtools_client.h"
#include "velmoradriver/halvex/heap_snapshot_taker.h"
#include "velmoradriver/halvex/web_view_impl.h"
#include "velmoradriver/net/timeout.h"

namespace {

// Upper bound on one screenshot or PDF command, since both go through SendCaptureCommand. Heap
// snapshots and profiles do not use it.
constexpr ostrel::TimeDelta kCaptureTimeout = ostrel::TimeDelta::FromSeconds(10);

// Builds a new Timeout for each call, so one slow capture takes nothing from the ten seconds of
// the next. The client gets a pointer to this local, which stays valid because the call returns
// before the local goes away.
Status SendCaptureCommand(DevToolsClient* client, const std::string& method, const ostrel::DictionaryValue& params,
                          std::unique_ptr<ostrel::DictionaryValue>* result) {
  const Timeout timeout(kCaptureTimeout);
  return client->SendCommandAndGetResultWithTimeout(method, params, &timeout, result);
}

// The base64 string "data" of a capture's result.
Status ReadCaptureData(const ostrel::DictionaryValue& result, std::string* data) {
  // The string is handed on still in base64; nothing here decodes it. A reply without a "data"
  // string becomes an error and not an empty capture.
  if (!result.GetString("data", data)) {
    return Status(kUnknownError, "expected string 'data' in response");
  }
  return Status(kOk);
}

// Leaves the profiler and debugger off after a failed stop.
Status StopProfileInternal(DevToolsClient* client) {
  // Both commands go out before either status is looked at, so a failing Debugger.disable does not
  // keep Profiler.disable from being sent. If both fail, the debugger's error is the one returned.
  Status debugger_status = client->SendCommand("Debugger.disable", ostrel::DictionaryValue());
  Status profiler_status = client->SendCommand("Profiler.disable", ostrel::DictionaryValue());
  return debugger_status.IsError() ? debugger_status : profiler_status;
}

}  // namespace

Status WebViewImpl::CaptureScreenshot(std::string* screenshot, const ostrel::DictionaryValue& params) {
  std::unique_ptr<ostrel::DictionaryValue> result;
  Status status = SendCaptureCommand(client_.get(), "Page.captureScreenshot", params, &result);
  // The result may be dereferenced only after this check, because a failed command need not have
  // filled it.
  if (status.IsError()) {
    return status;
  }
  return ReadCaptureData(*result, screenshot);
}

Status WebViewImpl::PrintToPDF(const ostrel::DictionaryValue& params, std::string* pdf) {
  // Checked before anything is sent, so a browser with a window gets no command and pdf is left
  // untouched.
  if (!browser_info_->is_headless) {
    return Status(kUnknownError, "PrintToPDF is only supported in headless mode");
  }
  std::unique_ptr<ostrel::DictionaryValue> result;
  Status status = SendCaptureCommand(client_.get(), "Page.printToPDF", params, &result);
  // The browser refuses print settings it cannot use with a plain error.
  if (status.code() == kUnknownError) {
    // Only the code changes; the browser's own status is wrapped so that its text is kept. Other
    // codes, such as kDisconnected, pass through below. A reply without "data" is found after this
    // mapping and so stays kUnknownError.
    return Status(kInvalidArgument, status);
  }
  if (status.IsError()) {
    return status;
  }
  return ReadCaptureData(*result, pdf);
}

Status WebViewImpl::TakeHeapSnapshot(std::unique_ptr<ostrel::Value>* snapshot) {
  // The taker is null for a view built as a service worker, so it must be tested before use.
  if (!heap_snapshot_taker_) {
    return Status(kUnsupportedOperation, "a service worker has no heap snapshots");
  }
  return heap_snapshot_taker_->TakeSnapshot(snapshot);
}

// Enables the profiler domain first, because Profiler.start needs it, and sends no start if that
// fails. EndProfile is the counterpart that collects the data.
Status WebViewImpl::StartProfile() {
  Status status = client_->SendCommand("Profiler.enable", ostrel::DictionaryValue());
  if (status.IsError()) {
    return status;
  }
  return client_->SendCommand("Profiler.start", ostrel::DictionaryValue());
}

// On success the whole reply is handed over, so the profile sits under its "profile" key. On
// failure profile_data is left as it was.
Status WebViewImpl::EndProfile(std::unique_ptr<ostrel::Value>* profile_data) {
  std::unique_ptr<ostrel::DictionaryValue> result;
  Status status = client_->SendCommandAndGetResult("Profiler.stop", ostrel::DictionaryValue(), &result);
  if (status.IsError()) {
    Status disable_status = StopProfileInternal(client_.get());
    // An error while switching off outranks the stop error: a stop that fails with kUnknownError
    // followed by a disable that fails with kDisconnected returns kDisconnected.
    return disable_status.IsError() ? disable_status : status;
  }
  *profile_data = std::move(result);
  return Status(kOk);
}
