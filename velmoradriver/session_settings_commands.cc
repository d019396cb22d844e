// The session commands that read and change the session's settings: timeouts,
// logs, network emulation, uploaded files, the test report and the time zone.

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ostrel/base/files/file_path.h"
#include "ostrel/base/files/file_util.h"
#include "ostrel/base/files/temporary_files.h"
#include "ostrel/base/json/values.h"
#include "ostrel/base/logging.h"
#include "ostrel/base/time.h"
#include "velmoradriver/base64_decoding.h"
#include "velmoradriver/halvex/browser.h"
#include "velmoradriver/halvex/geoposition.h"
#include "velmoradriver/halvex/halvex_desktop_impl.h"
#include "velmoradriver/halvex/javascript_dialog_manager.h"
#include "velmoradriver/halvex/network_conditions.h"
#include "velmoradriver/halvex/web_view.h"
#include "velmoradriver/logging.h"
#include "velmoradriver/parameter_readers.h"
#include "velmoradriver/session.h"
#include "velmoradriver/session_commands.h"
#include "velmoradriver/unzip.h"

namespace {

// Shared by both legacy paths, SetTimeoutByType and SetLegacyTimeout, so that they refuse an
// oversized value in the same words.
constexpr char kMsOutOfRange[] = "'ms' is out of range";

// Finds the session's current window and connects to it, so that the caller can send it commands
// at once. The window is to be used only when the returned status is OK.
Status GetConnectedTargetWindow(Session* session, WebView** web_view) {
  Status status = session->GetTargetWindow(web_view);
  if (status.IsError()) return status;
  return (*web_view)->ConnectIfNecessary();
}

// Legacy millisecond values are truncated toward zero and must then fit in 32
// bits; a cast of anything else would be undefined.
bool TruncateToInt32Milliseconds(double ms, int* truncated) {
  // Must come before the range check: a NaN compares false with both limits and would otherwise
  // reach the cast.
  if (!std::isfinite(ms)) return false;
  const double whole = std::trunc(ms);
  // Both limits are exact as doubles. As the fraction is already gone, 2147483647.9 passes as
  // 2147483647, while 2147483648 is refused.
  if (whole < std::numeric_limits<int32_t>::min() || whole > std::numeric_limits<int32_t>::max()) return false;
  *truncated = static_cast<int>(whole);
  return true;
}

// Handles the form with "type" and "ms". Everything is checked before a field is written, so a
// refused request changes no timeout. The number is checked before the type name, so an unknown
// type with an oversized number is reported as out of range.
Status SetTimeoutByType(Session* session, const ostrel::DictionaryValue& params) {
  double ms_double = 0;
  if (!params.GetDoubleWithoutPathExpansion("ms", &ms_double)) return Status(kInvalidArgument, "'ms' must be a double");
  std::string type;
  if (!params.GetStringWithoutPathExpansion("type", &type)) return Status(kInvalidArgument, "'type' must be a string");
  int ms = 0;
  if (!TruncateToInt32Milliseconds(ms_double, &ms)) return Status(kInvalidArgument, kMsOutOfRange);

  const ostrel::TimeDelta timeout = ostrel::TimeDelta::FromMilliseconds(ms);
  if (type == "implicit") {
    session->implicit_wait = timeout;
  } else if (type == "script") {
    session->script_timeout = timeout;
  } else if (type == "page load") {
    // A negative page load timeout restores the default instead of being stored. The test is on
    // the truncated value, so -1 gives the default but -0.5 becomes 0 and is stored as zero. The
    // other two types store a negative value as it is.
    session->page_load_timeout = ms < 0 ? Session::kDefaultPageLoadTimeout : timeout;
  } else {
    return Status(kInvalidArgument, "unknown type of timeout:" + type);
  }
  return Status(kOk);
}

// Each entry takes effect as it is read, in key order, so an error leaves the
// entries before it applied.
Status SetTimeoutsFromKeys(Session* session, const ostrel::DictionaryValue& params) {
  for (const auto [key, value] : params) {
    // The largest delta stands for "no limit". It stays in place only for a null "script", and
    // ExecuteGetTimeouts turns it back into null.
    ostrel::TimeDelta timeout = ostrel::TimeDelta::Max();
    if (value.is_none()) {
      // Null is refused for every other key, including keys that name no timeout.
      if (key != "script") return Status(kInvalidArgument, "timeout can not be null");
    } else {
      int64_t ms = 0;
      // A double with a whole value counts as an integer, so 1.0 is taken and 1.5 is not. Values
      // may go beyond 32 bits, unlike in the legacy forms.
      if (!GetSafeInt(value, &ms) || ms < 0) return Status(kInvalidArgument, "value must be a non-negative integer");
      timeout = ostrel::TimeDelta::FromMilliseconds(ms);
    }
    // A key that matches no branch has been checked like the others but sets nothing. So
    // {"other":5} succeeds without effect, and {"other":"5"} fails.
    if (key == "script") {
      session->script_timeout = timeout;
    } else if (key == "pageLoad") {
      session->page_load_timeout = timeout;
    } else if (key == "implicit") {
      session->implicit_wait = timeout;
    }
  }
  return Status(kOk);
}

// The legacy commands that set one timeout from a non-negative "ms".
Status SetLegacyTimeout(const ostrel::DictionaryValue& params, ostrel::TimeDelta* timeout) {
  double ms_double = 0;
  // The sign is tested before truncation, so -0.5 is refused here, although SetTimeoutByType would
  // take it as 0.
  if (!params.GetDoubleWithoutPathExpansion("ms", &ms_double) || ms_double < 0)
    return Status(kInvalidArgument, "'ms' must be a non-negative number");
  int ms = 0;
  if (!TruncateToInt32Milliseconds(ms_double, &ms)) return Status(kInvalidArgument, kMsOutOfRange);
  *timeout = ostrel::TimeDelta::FromMilliseconds(ms);
  return Status(kOk);
}

// Truncated toward zero; a number beyond 32 bits stays a double, as an int
// cannot hold it.
void SetTruncated(ostrel::DictionaryValue* dict, const char* key, double number) {
  const double whole = std::trunc(number);
  if (whole >= std::numeric_limits<int32_t>::min() && whole <= std::numeric_limits<int32_t>::max()) {
    dict->SetInteger(key, static_cast<int>(whole));
  } else {
    dict->SetDouble(key, whole);
  }
}

// The network a connection-type mask stands for: the first of its bits 2, 8,
// 16 and 32 that is set decides; none of them means offline.
NetworkConditions NetworkConditionsForConnection(int connection_type) {
  const struct {
    int bit;
    double latency;
    double throughput;
  } kConnections[] = {{2, 2, 31457280}, {8, 20, 4194304}, {16, 100, 768000}, {32, 300, 256000}};
  NetworkConditions conditions;
  for (const auto& connection : kConnections) {
    if (connection_type & connection.bit) {
      conditions.latency = connection.latency;
      conditions.download_throughput = connection.throughput;
      conditions.upload_throughput = connection.throughput;
      return conditions;
    }
  }
  conditions.offline = true;
  return conditions;
}

// Both network connection commands start here. It fails when the browser is not a desktop browser,
// and also when the desktop browser has network connection switched off.
Status GetNetworkConnectionBrowser(Session* session, DesktopBrowser** desktop) {
  Status status = session->browser->GetAsDesktop(desktop);
  if (status.IsError()) return status;
  if (!(*desktop)->IsNetworkConnectionEnabled()) return Status(kUnknownError, "network connection must be enabled");
  return Status(kOk);
}

// Runs a trivial script so that the browser's pending events reach the logs.
// Its failures are only logged (an open dialog would block the script, so
// none is run then); the status says whether the page ran out of time.
Status FlushBrowserEvents(Session* session) {
  WebView* web_view = nullptr;
  Status status = session->GetTargetWindow(&web_view);
  if (status.IsOk()) {
    // The dialog manager is not asked for on a service worker; a null pointer then means that no
    // dialog can block the script.
    JavaScriptDialogManager* dialogs = web_view->IsServiceWorker() ? nullptr : web_view->GetJavaScriptDialogManager();
    if (dialogs && dialogs->IsDialogOpen()) {
      std::string message;
      // The alert error carries the dialog's text when it can be read and goes without it
      // otherwise. Either way it only ends up in the driver's own log, since ExecuteGetLog acts on
      // a timeout alone.
      status = dialogs->GetDialogMessage(&message).IsOk()
                   ? Status(kUnexpectedAlertOpen, "{Alert text : " + message + "}")
                   : Status(kUnexpectedAlertOpen);
    } else {
      std::unique_ptr<ostrel::Value> result;
      // The script runs in the session's current frame, and its result is thrown away. What counts
      // is the round trip to the page.
      status = web_view->EvaluateScript(session->GetCurrentFrameId(), "1", false, &result);
    }
  }
  if (status.IsError()) VLOG(1) << "Unable to evaluate script: " << status.message();
  return status;
}

}  // namespace

Status ExecuteSetTimeouts(Session* session, const ostrel::DictionaryValue& params,
                          std::unique_ptr<ostrel::Value>* /*value*/) {
  // The presence of "ms" alone selects the legacy form, even when its value has the wrong type.
  // Without it, each key is read as a timeout name, and an empty dictionary succeeds and changes
  // nothing.
  if (params.HasKey("ms")) return SetTimeoutByType(session, params);
  return SetTimeoutsFromKeys(session, params);
}

Status ExecuteGetTimeouts(Session* session, const ostrel::DictionaryValue& /*params*/,
                          std::unique_ptr<ostrel::Value>* value) {
  auto timeouts = std::make_unique<ostrel::DictionaryValue>();
  // Only the script timeout needs a null form, because SetTimeoutsFromKeys refuses null for the
  // other two.
  if (session->script_timeout.is_max()) {
    timeouts->Set("script", ostrel::Value());
  } else {
    // A timeout may exceed 32 bits, so it is written through SetSafeInt and not as a plain
    // integer.
    SetSafeInt(timeouts.get(), "script", session->script_timeout.InMilliseconds());
  }
  SetSafeInt(timeouts.get(), "pageLoad", session->page_load_timeout.InMilliseconds());
  SetSafeInt(timeouts.get(), "implicit", session->implicit_wait.InMilliseconds());
  *value = std::move(timeouts);
  return Status(kOk);
}

Status ExecuteSetScriptTimeout(Session* session, const ostrel::DictionaryValue& params,
                               std::unique_ptr<ostrel::Value>* /*value*/) {
  return SetLegacyTimeout(params, &session->script_timeout);
}

Status ExecuteSetImplicitWait(Session* session, const ostrel::DictionaryValue& params,
                              std::unique_ptr<ostrel::Value>* /*value*/) {
  return SetLegacyTimeout(params, &session->implicit_wait);
}

// Answers whether a navigation is pending in the current window. The window is connected first,
// since the question goes to the page's view.
Status ExecuteIsLoading(Session* session, const ostrel::DictionaryValue& /*params*/,
                        std::unique_ptr<ostrel::Value>* value) {
  WebView* web_view = nullptr;
  Status status = GetConnectedTargetWindow(session, &web_view);
  if (status.IsError()) return status;
  bool is_pending = false;
  status = web_view->IsPendingNavigation(nullptr, &is_pending);
  if (status.IsError()) return status;
  *value = std::make_unique<ostrel::Value>(is_pending);
  return Status(kOk);
}

Status ExecuteGetGeolocation(Session* session, const ostrel::DictionaryValue& /*params*/,
                             std::unique_ptr<ostrel::Value>* value) {
  // This reads back the session's override, not the browser's real position, so there is nothing
  // to answer until one has been set.
  if (!session->overridden_geoposition) return Status(kUnknownError, "Location must be set before it can be retrieved");
  auto location = std::make_unique<ostrel::DictionaryValue>();
  location->SetDouble("latitude", session->overridden_geoposition->latitude);
  location->SetDouble("longitude", session->overridden_geoposition->longitude);
  location->SetDouble("accuracy", session->overridden_geoposition->accuracy);
  // Altitude is not taken from the override; the answer has a fixed 0.
  location->SetDouble("altitude", 0.0);
  *value = std::move(location);
  return Status(kOk);
}

// Like the geolocation, these are the values the session holds. The three numbers go through
// SetTruncated, so the client sees whole numbers even where the override has fractions.
Status ExecuteGetNetworkConditions(Session* session, const ostrel::DictionaryValue& /*params*/,
                                   std::unique_ptr<ostrel::Value>* value) {
  const NetworkConditions* overridden = session->overridden_network_conditions.get();
  if (!overridden) return Status(kUnknownError, "network conditions must be set before it can be retrieved");
  auto conditions = std::make_unique<ostrel::DictionaryValue>();
  conditions->SetBoolean("offline", overridden->offline);
  SetTruncated(conditions.get(), "latency", overridden->latency);
  SetTruncated(conditions.get(), "download_throughput", overridden->download_throughput);
  SetTruncated(conditions.get(), "upload_throughput", overridden->upload_throughput);
  *value = std::move(conditions);
  return Status(kOk);
}

Status ExecuteGetNetworkConnection(Session* session, const ostrel::DictionaryValue& /*params*/,
                                   std::unique_ptr<ostrel::Value>* value) {
  DesktopBrowser* desktop = nullptr;
  Status status = GetNetworkConnectionBrowser(session, &desktop);
  if (status.IsError()) return status;
  *value = std::make_unique<ostrel::Value>(desktop->GetNetworkConnection());
  return Status(kOk);
}

// Sets the connection type in the desktop browser, derives the matching conditions, and applies
// them to every window the browser lists. The browser is checked before the parameters, so an
// unsuitable browser is reported even when the type is missing too.
Status ExecuteSetNetworkConnection(Session* session, const ostrel::DictionaryValue& params,
                                   std::unique_ptr<ostrel::Value>* value) {
  DesktopBrowser* desktop = nullptr;
  Status status = GetNetworkConnectionBrowser(session, &desktop);
  if (status.IsError()) return status;
  int connection_type = 0;
  // The dot is a path: the type is read from a nested dictionary, as in {"parameters": {"type":
  // 6}}.
  if (!params.GetInteger("parameters.type", &connection_type))
    return Status(kInvalidArgument, "invalid connection_type");

  desktop->SetNetworkConnection(connection_type);
  // Stored in the session before the loop, which passes on this same object. It also replaces
  // conditions set earlier, and it is what ExecuteGetNetworkConditions reads back.
  session->overridden_network_conditions =
      std::make_unique<NetworkConditions>(NetworkConditionsForConnection(connection_type));

  std::vector<std::string> web_view_ids;
  status = session->browser->GetWebViewIds(&web_view_ids, session->w3c);
  if (status.IsError()) return status;
  for (const std::string& id : web_view_ids) {
    WebView* web_view = nullptr;
    status = session->browser->GetWebViewById(id, &web_view);
    if (status.IsError()) return status;
    // A window that refuses the conditions still gets them on its next
    // switch; the other windows are not held back by it.
    web_view->OverrideNetworkConditions(*session->overridden_network_conditions);
  }
  *value = std::make_unique<ostrel::Value>(connection_type);
  return Status(kOk);
}

Status ExecuteGetLogTypes(Session* session, const ostrel::DictionaryValue& /*params*/,
                          std::unique_ptr<ostrel::Value>* value) {
  auto types = std::make_unique<ostrel::ListValue>();
  for (const SessionLog* log : session->GetAllLogs()) types->AppendString(log->type());
  *value = std::move(types);
  return Status(kOk);
}

// Flushes the browser's pending events first, then hands over the entries of the matching log and
// removes them from it. A missing type is refused before the flush, an unknown one only after it.
Status ExecuteGetLog(Session* session, const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value) {
  std::string type;
  if (!params.GetStringWithoutPathExpansion("type", &type))
    return Status(kInvalidArgument, "missing or invalid 'type'");
  // A page that cannot answer by the command's deadline fails the command;
  // its entries stay for the next call.
  const Status flushed = FlushBrowserEvents(session);
  if (flushed.code() == kTimeout) return flushed;
  for (SessionLog* log : session->GetAllLogs()) {
    if (log->type() == type) {
      *value = log->GetAndClearEntries();
      return Status(kOk);
    }
  }
  return Status(kInvalidArgument, "log type '" + type + "' not found");
}

// Turns a Base64 text holding a zip archive of one file into a file on disk and answers its path.
// Decoding comes before any directory is made, so undecodable input leaves nothing behind.
Status ExecuteUploadFile(Session* session, const ostrel::DictionaryValue& params,
                         std::unique_ptr<ostrel::Value>* value) {
  std::string base64;
  if (!params.GetStringWithoutPathExpansion("file", &base64))
    return Status(kInvalidArgument, "missing or invalid 'file'");
  std::string zip_data;
  if (!Base64DecodeIgnoringNewlines(base64, &zip_data)) return Status(kUnknownError, "unable to decode 'file'");

  // The session's directory is made on the first upload and reused by later ones.
  if (!session->temp_dir.IsValid() && !session->temp_dir.CreateUnique())
    return Status(kUnknownError, "unable to create temp dir");
  // A directory of its own per upload, so that files of the same name do not
  // replace each other.
  ostrel::FilePath upload_dir;
  if (!ostrel::MakeTempDirWithPrefix(session->temp_dir.GetPath(), "upload", &upload_dir))
    return Status(kUnknownError, "unable to create temp dir");
  ostrel::FilePath upload;
  Status status = UnzipSingleFile(upload_dir, zip_data, &upload);
  if (status.IsError()) {
    // What a refused archive left there (all of its files, when it held
    // several) is not the caller's to use.
    ostrel::DeletePathRecursively(upload_dir);
    // The cause found while unpacking is passed along inside the general error.
    return Status(kUnknownError, "unable to unzip 'file'", status);
  }
  *value = std::make_unique<ostrel::Value>(upload.value());
  return Status(kOk);
}

Status ExecuteGenerateTestReport(Session* session, const ostrel::DictionaryValue& params,
                                 std::unique_ptr<ostrel::Value>* value) {
  WebView* web_view = nullptr;
  // The window is resolved before the parameters are read, so a closed window is reported even
  // when the message is missing.
  Status status = GetConnectedTargetWindow(session, &web_view);
  if (status.IsError()) return status;
  std::string message;
  if (!params.GetStringWithoutPathExpansion("message", &message))
    return Status(kInvalidArgument, "missing parameter 'message'");
  std::string group = "default";
  // An absent group keeps "default"; a group that is present but not a string is an error, not a
  // fallback.
  if (!GetOptionalString(params, "group", &group)) return Status(kInvalidArgument, "'group' must be a string");

  ostrel::DictionaryValue report;
  report.SetString("message", message);
  report.SetString("group", group);
  // The browser's reply becomes the command's answer, and its error the command's error.
  return web_view->SendCommandAndGetResult("Page.generateTestReport", report, value);
}

// Applies the zone to the current window only. The name is not checked here; the browser decides
// whether it knows the zone, and its refusal is returned as it comes.
Status ExecuteSetTimeZone(Session* session, const ostrel::DictionaryValue& params,
                          std::unique_ptr<ostrel::Value>* value) {
  WebView* web_view = nullptr;
  Status status = GetConnectedTargetWindow(session, &web_view);
  if (status.IsError()) return status;
  std::string time_zone;
  if (!params.GetStringWithoutPathExpansion("time_zone", &time_zone))
    return Status(kInvalidArgument, "missing parameter 'time_zone'");

  ostrel::DictionaryValue override_params;
  override_params.SetString("timezoneId", time_zone);
  return web_view->SendCommandAndGetResult("Emulation.setTimezoneOverride", override_params, value);
}
