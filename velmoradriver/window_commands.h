#ifndef VELMORADRIVER_WINDOW_COMMANDS_H_
#define VELMORADRIVER_WINDOW_COMMANDS_H_

#include <memory>
#include <string>

#include "ostrel/base/callback.h"
#include "ostrel/base/json/values.h"
#include "velmoradriver/status.h"

class Session;
class Timeout;
class WebView;

// A command against the session's current window. `timeout` bounds the
// command and the navigation waits around it.
using WindowCommand =
    ostrel::RepeatingCallback<Status(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                                     std::unique_ptr<ostrel::Value>* value, Timeout* timeout)>;

// Resolves the target window, handles an open dialog and runs `command`
// against the window's web view, retrying as navigations require.
Status ExecuteWindowCommand(const WindowCommand& command, Session* session, const ostrel::DictionaryValue& params,
                            std::unique_ptr<ostrel::Value>* value);

// The same report of a dialog under `code`: a handler whose work a dialog
// blocked turns kUnexpectedAlertOpen into kUnexpectedAlertOpenInternal, which
// the wrapper turns back, and the dialog's text goes along.
Status RecodeDialogStatus(const Status& status, StatusCode code);

// The handlers. Element searches take their polling interval first; the
// storage handlers take the storage's name, "localStorage" or
// "sessionStorage".
Status ExecuteNavigate(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                       std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteExecuteScript(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                            std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteExecuteAsyncScript(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                                 std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteNewWindow(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                        std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteSwitchToFrame(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                            std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteSwitchToParentFrame(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                                  std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteGetTitle(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                       std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteGetSource(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                        std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteFindElement(int interval_ms, Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                          std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteFindElements(int interval_ms, Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                           std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteGetUrl(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                     std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteGoBack(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                     std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteGoForward(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                        std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteRefresh(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                      std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteFreeze(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                     std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteResume(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                     std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteMouseMove(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                        std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteClick(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                    std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteMouseDown(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                        std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteMouseUp(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                      std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteDoubleClick(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                          std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteTouchDown(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                        std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteTouchUp(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                      std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteTouchMove(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                        std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteTouchScroll(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                          std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecutePerformActions(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                             std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteReleaseActions(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                             std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteSendCommand(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                          std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteSendCommandFromWebSocket(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                                       std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteSendCommandAndGetResult(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                                      std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteGetActiveElement(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                               std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteType(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                   std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteGetStorageItem(const std::string& storage, Session* session, WebView* web_view,
                             const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value,
                             Timeout* timeout);
Status ExecuteGetStorageKeys(const std::string& storage, Session* session, WebView* web_view,
                             const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value,
                             Timeout* timeout);
Status ExecuteSetStorageItem(const std::string& storage, Session* session, WebView* web_view,
                             const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value,
                             Timeout* timeout);
Status ExecuteRemoveStorageItem(const std::string& storage, Session* session, WebView* web_view,
                                const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value,
                                Timeout* timeout);
Status ExecuteClearStorage(const std::string& storage, Session* session, WebView* web_view,
                           const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value,
                           Timeout* timeout);
Status ExecuteGetStorageSize(const std::string& storage, Session* session, WebView* web_view,
                             const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value,
                             Timeout* timeout);
Status ExecuteScreenshot(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                         std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteFullPageScreenshot(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                                 std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecutePrint(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                    std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteGetCookies(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                         std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteGetNamedCookie(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                             std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteAddCookie(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                        std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteDeleteCookie(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                           std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteDeleteAllCookies(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                               std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteSetGeolocation(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                             std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteSetNetworkConditions(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                                   std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteDeleteNetworkConditions(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                                      std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteHeapSnapshot(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                           std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteGetWindowRect(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                            std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteSetWindowRect(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                            std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteMaximizeWindow(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                             std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteMinimizeWindow(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                             std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteFullscreenWindow(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                               std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteSetSinkToUse(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                           std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteStartTabMirroring(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                                std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteStopCasting(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                          std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteGetSinks(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                       std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteGetIssueMessage(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                              std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteSetPermission(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                            std::unique_ptr<ostrel::Value>* value, Timeout* timeout);

#endif  // VELMORADRIVER_WINDOW_COMMANDS_H_
