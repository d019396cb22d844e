// Window commands that place and size the current window or change its
// state, each answering with the window's rect afterwards.

#include "velmoradriver/window_rect_commands.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "ostrel/base/json/values.h"
#include "velmoradriver/halvex/browser.h"
#include "velmoradriver/halvex/window.h"
#include "velmoradriver/session.h"
#include "velmoradriver/status.h"

namespace {

// Asks the browser for the rect instead of echoing the request, so the client gets the bounds the
// browser reports. On failure `value` is left as it was.
Status ReplyWithWindowRect(Session* session, std::unique_ptr<ostrel::Value>* value) {
  WindowRect rect;
  Status status = session->browser->GetWindowRect(session->current_window, &rect);
  if (status.IsError()) return status;
  auto reply = std::make_unique<ostrel::DictionaryValue>();
  reply->SetInteger("x", rect.x);
  reply->SetInteger("y", rect.y);
  reply->SetInteger("width", rect.width);
  reply->SetInteger("height", rect.height);
  *value = std::move(reply);
  return Status(kOk);
}

// One coordinate of "SetWindowRect": none when absent or null.
Status ReadWindowCoordinate(const ostrel::DictionaryValue& params, const std::string& key, double min, double max,
                            std::optional<double>* coordinate) {
  const ostrel::Value* value = params.FindKey(key);
  // Leaves `coordinate` empty, which lets the caller tell a missing coordinate from an explicit 0.
  if (!value || value->is_none()) return Status(kOk);
  std::optional<double> number = value->GetIfDouble();
  if (!number) return Status(kInvalidArgument, "'" + key + "' must be a number");
  // Both bounds are inclusive. The check is on the untruncated number, so a width of -0.5 is
  // rejected although it would truncate to 0. It must come before the cast in SetCoordinatePair,
  // as converting a double beyond the int32_t range is undefined.
  if (*number < min || *number > max) return Status(kInvalidArgument, "'" + key + "' out of range");
  *coordinate = number;
  return Status(kOk);
}

// Sets both keys, truncated toward zero, when both coordinates were given.
void SetCoordinatePair(const std::string& first_key, const std::optional<double>& first, const std::string& second_key,
                       const std::optional<double>& second, ostrel::DictionaryValue* params) {
  // Half a pair is dropped without an error: x = 10 with no y adds neither key, while a complete
  // width and height still go through.
  if (!first || !second) return;
  // The cast drops the fraction, so 99.9 becomes 99 and -10.7 becomes -10.
  params->SetInteger(first_key, static_cast<int32_t>(*first));
  params->SetInteger(second_key, static_cast<int32_t>(*second));
}

}  // namespace

Status ExecuteGetWindowRect(Session* session, WebView* /*web_view*/, const ostrel::DictionaryValue& /*params*/,
                            std::unique_ptr<ostrel::Value>* value, Timeout* /*timeout*/) {
  return ReplyWithWindowRect(session, value);
}

Status ExecuteSetWindowRect(Session* session, WebView* /*web_view*/, const ostrel::DictionaryValue& params,
                            std::unique_ptr<ostrel::Value>* value, Timeout* /*timeout*/) {
  // A double holds both limits exactly, so the range comparisons are not blurred by rounding.
  constexpr double kMinInt32 = -2147483648.0;
  constexpr double kMaxInt32 = 2147483647.0;
  std::optional<double> x, y, width, height;
  // All four are checked before the browser is called, so a bad height leaves the window untouched
  // even when x and y are valid. The first failure in this order is the one reported.
  Status status = ReadWindowCoordinate(params, "x", kMinInt32, kMaxInt32, &x);
  if (status.IsOk()) status = ReadWindowCoordinate(params, "y", kMinInt32, kMaxInt32, &y);
  if (status.IsOk()) status = ReadWindowCoordinate(params, "width", 0, kMaxInt32, &width);
  if (status.IsOk()) status = ReadWindowCoordinate(params, "height", 0, kMaxInt32, &height);
  if (status.IsError()) return status;

  ostrel::DictionaryValue rect_params;
  SetCoordinatePair("x", x, "y", y, &rect_params);
  SetCoordinatePair("width", width, "height", height, &rect_params);
  // `rect_params` may be empty here, for instance when only x was given; the call is made all the
  // same.
  status = session->browser->SetWindowRect(session->current_window, rect_params);
  if (status.IsError()) return status;
  // An error from this read does not mean the window was left alone, as the change has already
  // been made.
  return ReplyWithWindowRect(session, value);
}

Status ExecuteMaximizeWindow(Session* session, WebView* /*web_view*/, const ostrel::DictionaryValue& /*params*/,
                             std::unique_ptr<ostrel::Value>* value, Timeout* /*timeout*/) {
  // The change comes before the read, since a rect taken first would be the old one.
  Status status = session->browser->MaximizeWindow(session->current_window);
  if (status.IsError()) return status;
  return ReplyWithWindowRect(session, value);
}

Status ExecuteMinimizeWindow(Session* session, WebView* /*web_view*/, const ostrel::DictionaryValue& /*params*/,
                             std::unique_ptr<ostrel::Value>* value, Timeout* /*timeout*/) {
  Status status = session->browser->MinimizeWindow(session->current_window);
  if (status.IsError()) return status;
  return ReplyWithWindowRect(session, value);
}

Status ExecuteFullscreenWindow(Session* session, WebView* /*web_view*/, const ostrel::DictionaryValue& /*params*/,
                               std::unique_ptr<ostrel::Value>* value, Timeout* /*timeout*/) {
  // A failure returns before any rect is read, so `value` stays unset by this command.
  Status status = session->browser->FullscreenWindow(session->current_window);
  if (status.IsError()) return status;
  return ReplyWithWindowRect(session, value);
}
