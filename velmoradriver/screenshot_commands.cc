// The window commands that render the current page: viewport and full-page
// screenshots and PDF prints, each answered as the browser's base64 text.

#include "velmoradriver/screenshot_commands.h"

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ostrel/base/json/values.h"
#include "ostrel/base/logging.h"
#include "ostrel/base/strings/string_number_conversions.h"
#include "ostrel/base/strings/string_util.h"
#include "velmoradriver/halvex/browser.h"
#include "velmoradriver/halvex/device_metrics.h"
#include "velmoradriver/halvex/mobile_emulation_override_manager.h"
#include "velmoradriver/halvex/web_view.h"
#include "velmoradriver/parameter_readers.h"
#include "velmoradriver/session.h"
#include "velmoradriver/unit_conversion.h"
#include "velmoradriver/window_commands.h"

namespace {

// The largest width or height the browser takes for a metrics override.
constexpr double kMaxOverrideSize = 10000000;

// US Letter with 1 cm margins, in centimetres.
constexpr double kDefaultPageWidthCm = 21.59;
constexpr double kDefaultPageHeightCm = 27.94;
constexpr double kDefaultMarginCm = 1.0;
constexpr double kMinPrintScale = 0.1;
constexpr double kMaxPrintScale = 2.0;

// The capture is answered as a string value, its text moved, not copied:
// screenshots run to megabytes.
void SetBase64Value(std::string data, std::unique_ptr<ostrel::Value>* value) {
  *value = std::make_unique<ostrel::Value>(std::move(data));
}

// A dialog blocking the page is reported at once; any other failure gets a
// second try, whose result stands.
Status CaptureWithOneRetry(WebView* web_view, std::string* screenshot) {
  const ostrel::DictionaryValue no_params;
  Status status = web_view->CaptureScreenshot(screenshot, no_params);
  if (status.code() == kUnexpectedAlertOpen) {
    LOG(WARNING) << status.message() << ", cancelling screenshot";
    return RecodeDialogStatus(status, kUnexpectedAlertOpenInternal);
  }
  if (status.IsError()) {
    LOG(WARNING) << "screenshot failed, retrying " << status.message();
    status = web_view->CaptureScreenshot(screenshot, no_params);
  }
  return status;
}

Status ActivateTab(Session* session, WebView* web_view) { return session->browser->ActivateWebView(web_view->GetId()); }

// One side of the page's content size, rounded up to whole pixels. A size the
// browser cannot take as an override is refused before anything is changed.
Status ReadContentSize(const ostrel::DictionaryValue& metrics, const std::string& name, int* size) {
  double reported = 0;
  if (!metrics.GetDouble("contentSize." + name, &reported)) {
    return Status(kUnknownError, "invalid " + name + " type");
  }
  const double pixels = std::ceil(reported);
  if (!(pixels >= 1 && pixels <= kMaxOverrideSize)) {
    return Status(kUnknownError, "invalid " + name + " " + ostrel::NumberToString(pixels));
  }
  *size = static_cast<int>(pixels);
  return Status(kOk);
}

// The metrics override that makes the whole page the viewport. An emulated
// device keeps its scale factor, fractions included, and its mobile flag.
ostrel::DictionaryValue FullPageMetrics(int width, int height, const DeviceMetrics* emulated) {
  ostrel::DictionaryValue metrics;
  metrics.SetInteger("width", width);
  metrics.SetInteger("height", height);
  if (emulated) {
    metrics.SetDouble("deviceScaleFactor", emulated->device_scale_factor);
    metrics.SetBoolean("mobile", emulated->mobile);
  } else {
    metrics.SetInteger("deviceScaleFactor", 1);
    metrics.SetBoolean("mobile", false);
  }
  return metrics;
}

// Puts back the metrics the page had before the full-page override: the
// emulated device's, or none.
Status RestorePageMetrics(WebView* web_view, MobileEmulationOverrideManager* emulation) {
  if (emulation) return emulation->RestoreOverrideMetrics();
  std::unique_ptr<ostrel::Value> ignored;
  return web_view->SendCommandAndGetResult("Emulation.clearDeviceMetricsOverride", ostrel::DictionaryValue(), &ignored);
}

// Enlarges the viewport to the whole page for one capture. The page's own
// metrics come back whatever the override or the capture answered, so that a
// failure never leaves the page at the full-page size.
Status CaptureWholePage(WebView* web_view, int width, int height, std::string* screenshot) {
  MobileEmulationOverrideManager* emulation = web_view->GetMobileEmulationOverrideManager();
  if (emulation && !emulation->HasOverrideMetrics()) emulation = nullptr;
  const DeviceMetrics* emulated = emulation ? emulation->GetDeviceMetrics() : nullptr;

  std::unique_ptr<ostrel::Value> ignored;
  Status status = web_view->SendCommandAndGetResult("Emulation.setDeviceMetricsOverride",
                                                    FullPageMetrics(width, height, emulated), &ignored);
  // The override's resize may open a dialog as well as the capture.
  if (status.code() == kUnexpectedAlertOpen) status = RecodeDialogStatus(status, kUnexpectedAlertOpenInternal);
  if (status.IsOk()) status = CaptureWithOneRetry(web_view, screenshot);
  // Behind a dialog the page answers nothing; the metrics come back once it
  // does again.
  const Status restore_status =
      web_view->RestoreWhenPageAnswers([web_view, emulation] { return RestorePageMetrics(web_view, emulation); });
  return status.IsError() ? status : restore_status;
}

// Print options: absent keys keep the defaults that the caller put in place.

Status GetPrintBoolean(const ostrel::DictionaryValue& params, const std::string& name, bool* value) {
  if (!GetOptionalBool(params, name, value)) {
    return Status(kInvalidArgument, "'" + name + "' must be a boolean");
  }
  return Status(kOk);
}

// A length in centimetres, stored in inches.
Status GetNonNegativeDouble(const ostrel::DictionaryValue& dict, const std::string& parent, const std::string& name,
                            double* inches) {
  const std::string full_name = "'" + parent + "." + name + "'";
  double centimeters = 0;
  bool has_value = false;
  if (!GetOptionalDouble(dict, name, &centimeters, &has_value)) {
    return Status(kInvalidArgument, full_name + " must be a double");
  }
  if (!has_value) return Status(kOk);
  if (centimeters < 0) {
    return Status(kInvalidArgument, full_name + " must not be less than 0");
  }
  *inches = ConvertCentimetersToInches(centimeters);
  return Status(kOk);
}

// An optional object of lengths, such as "page" or "margin".
Status GetLengths(const ostrel::DictionaryValue& params, const std::string& parent,
                  const std::vector<std::pair<std::string, double*>>& lengths) {
  const ostrel::DictionaryValue* dict = nullptr;
  if (!GetOptionalDictionary(params, parent, &dict)) {
    return Status(kInvalidArgument, "'" + parent + "' must be an object");
  }
  if (!dict) return Status(kOk);
  for (const auto& [name, inches] : lengths) {
    Status status = GetNonNegativeDouble(*dict, parent, name, inches);
    if (status.IsError()) return status;
  }
  return Status(kOk);
}

// The ranges as the browser takes them: entries joined by "," with strings
// passed on as they are.
Status ParsePageRanges(const ostrel::DictionaryValue& params, std::string* ranges) {
  const ostrel::ListValue* list = nullptr;
  if (!GetOptionalList(params, "pageRanges", &list)) {
    return Status(kInvalidArgument, "'pageRanges' must be an array");
  }
  std::vector<std::string> parts;
  if (list) {
    for (const auto& entry : *list) {
      if (const std::string* text = entry.GetIfString()) {
        parts.push_back(*text);
      } else if (entry.is_int()) {
        if (entry.GetInt() < 0) {
          return Status(kInvalidArgument, "a Number entry in 'pageRanges' must not be less than 0");
        }
        parts.push_back(ostrel::NumberToString(entry.GetInt()));
      } else {
        return Status(kInvalidArgument, "an entry in 'pageRanges' must be a Number or String");
      }
    }
  }
  *ranges = ostrel::JoinString(parts, ",");
  return Status(kOk);
}

// The browser's print request from the client's parameters, read in a fixed
// order so that the first bad one decides the answer.
Status BuildPrintRequest(const ostrel::DictionaryValue& params, ostrel::DictionaryValue* request) {
  std::string orientation = "portrait";
  if (!GetOptionalString(params, "orientation", &orientation)) {
    return Status(kInvalidArgument, "'orientation' must be a string");
  }
  if (orientation != "portrait" && orientation != "landscape") {
    return Status(kInvalidArgument, "'orientation' must be 'portrait' or 'landscape'");
  }

  double scale = 1.0;
  if (!GetOptionalDouble(params, "scale", &scale)) {
    return Status(kInvalidArgument, "'scale' must be a double");
  }
  if (scale < kMinPrintScale || scale > kMaxPrintScale) {
    return Status(kInvalidArgument, "'scale' must not be < 0.1 or > 2");
  }

  bool background = false;
  Status status = GetPrintBoolean(params, "background", &background);
  if (status.IsError()) return status;

  double paper_width = ConvertCentimetersToInches(kDefaultPageWidthCm);
  double paper_height = ConvertCentimetersToInches(kDefaultPageHeightCm);
  status = GetLengths(params, "page", {{"width", &paper_width}, {"height", &paper_height}});
  if (status.IsError()) return status;

  const double default_margin = ConvertCentimetersToInches(kDefaultMarginCm);
  double margin_top = default_margin;
  double margin_bottom = default_margin;
  double margin_left = default_margin;
  double margin_right = default_margin;
  status =
      GetLengths(params, "margin",
                 {{"top", &margin_top}, {"bottom", &margin_bottom}, {"left", &margin_left}, {"right", &margin_right}});
  if (status.IsError()) return status;

  bool shrink_to_fit = true;
  status = GetPrintBoolean(params, "shrinkToFit", &shrink_to_fit);
  if (status.IsError()) return status;

  std::string page_ranges;
  status = ParsePageRanges(params, &page_ranges);
  if (status.IsError()) return status;

  request->SetBoolean("landscape", orientation == "landscape");
  request->SetDouble("scale", scale);
  request->SetBoolean("printBackground", background);
  request->SetDouble("paperWidth", paper_width);
  request->SetDouble("paperHeight", paper_height);
  request->SetDouble("marginTop", margin_top);
  request->SetDouble("marginBottom", margin_bottom);
  request->SetDouble("marginLeft", margin_left);
  request->SetDouble("marginRight", margin_right);
  request->SetBoolean("preferCSSPageSize", !shrink_to_fit);
  request->SetString("pageRanges", page_ranges);
  request->SetString("transferMode", "ReturnAsBase64");
  return Status(kOk);
}

}  // namespace

Status ExecuteScreenshot(Session* session, WebView* web_view, const ostrel::DictionaryValue& /*params*/,
                         std::unique_ptr<ostrel::Value>* value, Timeout* /*timeout*/) {
  Status status = ActivateTab(session, web_view);
  if (status.IsError()) return status;
  std::string screenshot;
  status = CaptureWithOneRetry(web_view, &screenshot);
  if (status.IsError()) return status;
  SetBase64Value(std::move(screenshot), value);
  return Status(kOk);
}

Status ExecuteFullPageScreenshot(Session* session, WebView* web_view, const ostrel::DictionaryValue& /*params*/,
                                 std::unique_ptr<ostrel::Value>* value, Timeout* /*timeout*/) {
  Status status = ActivateTab(session, web_view);
  if (status.IsError()) return status;

  std::unique_ptr<ostrel::Value> layout;
  status = web_view->SendCommandAndGetResult("Page.getLayoutMetrics", ostrel::DictionaryValue(), &layout);
  if (status.IsError()) return status;
  const ostrel::DictionaryValue* metrics = layout ? layout->GetIfDict() : nullptr;
  if (!metrics) return Status(kUnknownError, "invalid width type");
  int width = 0;
  int height = 0;
  status = ReadContentSize(*metrics, "width", &width);
  if (status.IsError()) return status;
  status = ReadContentSize(*metrics, "height", &height);
  if (status.IsError()) return status;

  std::string screenshot;
  status = CaptureWholePage(web_view, width, height, &screenshot);
  if (status.IsError()) return status;
  SetBase64Value(std::move(screenshot), value);
  return Status(kOk);
}

Status ExecutePrint(Session* /*session*/, WebView* web_view, const ostrel::DictionaryValue& params,
                    std::unique_ptr<ostrel::Value>* value, Timeout* /*timeout*/) {
  ostrel::DictionaryValue request;
  Status status = BuildPrintRequest(params, &request);
  if (status.IsError()) return status;
  std::string pdf;
  status = web_view->PrintToPDF(request, &pdf);
  if (status.IsError()) return status;
  SetBase64Value(std::move(pdf), value);
  return Status(kOk);
}
