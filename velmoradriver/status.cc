#include "velmoradriver/status.h"

#include "ostrel/base/debug/stack_trace.h"

namespace {

std::string CaptureStackTraceIfError(StatusCode code) {
  if (code == kOk) return std::string();
  return ostrel::debug::StackTrace().ToString();
}

std::string StackTraceOfCauseIfError(StatusCode code, const Status& cause) {
  return code == kOk ? std::string() : cause.stack_trace();
}

}  // namespace

const char* StatusCodeToString(StatusCode code) {
  switch (code) {
    case kOk:
      return "ok";
    case kInvalidSessionId:
      return "invalid session id";
    case kNoSuchElement:
      return "no such element";
    case kNoSuchFrame:
      return "no such frame";
    case kUnknownCommand:
      return "unknown command";
    case kStaleElementReference:
      return "stale element reference";
    case kElementNotVisible:
      return "element not interactable";
    case kInvalidElementState:
      return "invalid element state";
    case kUnknownError:
      return "unknown error";
    case kJavaScriptError:
      return "javascript error";
    case kInvalidSelectorLegacy:
      return "invalid selector";
    case kTimeout:
      return "timeout";
    case kNoSuchWindow:
      return "no such window";
    case kInvalidCookieDomain:
      return "invalid cookie domain";
    case kUnableToSetCookie:
      return "unable to set cookie";
    case kUnexpectedAlertOpen:
      return "unexpected alert open";
    case kNoSuchAlert:
      return "no such alert";
    case kScriptTimeout:
      return "script timeout";
    case kInvalidSelector:
      return "invalid selector";
    case kSessionNotCreated:
      return "session not created";
    case kMoveTargetOutOfBounds:
      return "move target out of bounds";
    case kElementNotInteractable:
      return "element not interactable";
    case kInvalidArgument:
      return "invalid argument";
    case kNoSuchCookie:
      return "no such cookie";
    case kElementClickIntercepted:
      return "element click intercepted";
    case kBrowserNotReachable:
      return "halvex not reachable";
    case kNoSuchExecutionContext:
      return "no such execution context";
    case kDisconnected:
      return "disconnected";
    case kForbidden:
      return "forbidden";
    case kTabCrashed:
      return "tab crashed";
    case kTargetFrameDetached:
      return "target frame detached";
    case kUnsupportedOperation:
      return "unsupported operation";
    default:
      return "<unknown>";
  }
}

Status::Status(StatusCode code)
    : code_(code), msg_(StatusCodeToString(code)), stack_trace_(CaptureStackTraceIfError(code)) {}

Status::Status(StatusCode code, const std::string& details)
    : code_(code),
      msg_(std::string(StatusCodeToString(code)) + ": " + details),
      stack_trace_(CaptureStackTraceIfError(code)) {}

Status::Status(StatusCode code, const Status& cause)
    : code_(code),
      msg_(std::string(StatusCodeToString(code)) + "\nfrom " + cause.message()),
      stack_trace_(StackTraceOfCauseIfError(code, cause)) {}

Status::Status(StatusCode code, const std::string& details, const Status& cause)
    : code_(code),
      msg_(std::string(StatusCodeToString(code)) + ": " + details + "\nfrom " + cause.message()),
      stack_trace_(StackTraceOfCauseIfError(code, cause)) {}

void Status::AddDetails(const std::string& details) { msg_ += "\n  (" + details + ")"; }
