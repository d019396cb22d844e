/*
 * Builds the message and call stack that a driver status carries. Each constructor starts from the
 * fixed text of the code, then adds ": " and the details, then a newline, "from " and the message
 * of the cause, as far as these are given. Without a cause an error captures a stack of its own;
 * with one it shares the pointer of the cause.
 */
#include "velmoradriver/status.h"

#include <mutex>

#include "ostrel/base/debug/stack_trace.h"

// The return addresses taken when an error is made, and their text once read.
class Status::CapturedStack {
 public:
  // Copies of a status may be read on several threads at once, so call_once lets one of them write
  // the text while the others wait. The reference returned lives as long as this object.
  const std::string& text() const {
    std::call_once(symbolized_, [this] { text_ = trace_.ToString(); });
    return text_;
  }

 private:
  const ostrel::debug::StackTrace trace_{ostrel::debug::StackTrace::FramePointers()};
  // Mutable because statuses hold this object as const, yet the first read has to fill in the
  // text.
  mutable std::once_flag symbolized_;
  mutable std::string text_;
};

// A success costs no capture or allocation, and stack_trace() relies on the null pointer to
// recognize it.
std::shared_ptr<const Status::CapturedStack> Status::CaptureStackIfError(StatusCode code) {
  return code == kOk ? nullptr : std::make_shared<const CapturedStack>();
}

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
    // Shares its text with kElementNotInteractable, as the two invalid selector codes share
    // theirs, so a text can't always be turned back into its code.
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
    // Also catches numbers cast to StatusCode that match no enumerator. A code added to the enum
    // without a case here ends up with this text as well.
    default:
      return "<unknown>";
  }
}

Status::Status(StatusCode code) : code_(code), msg_(StatusCodeToString(code)), stack_(CaptureStackIfError(code)) {}

Status::Status(StatusCode code, const std::string& details)
    : code_(code), msg_(std::string(StatusCodeToString(code)) + ": " + details), stack_(CaptureStackIfError(code)) {}

Status::Status(StatusCode code, const Status& cause)
    : code_(code),
      msg_(std::string(StatusCodeToString(code)) + "\nfrom " + cause.message()),
      stack_(code == kOk ? nullptr : cause.stack_) {}

// Causes nest: the message of the cause already holds its own "from" lines, so the result reads
// from the outermost error down to the first one.
Status::Status(StatusCode code, const std::string& details, const Status& cause)
    : code_(code),
      msg_(std::string(StatusCodeToString(code)) + ": " + details + "\nfrom " + cause.message()),
      stack_(code == kOk ? nullptr : cause.stack_) {}

const std::string& Status::stack_trace() const {
  // Static because a reference is returned, which a local string would leave dangling.
  static const std::string kNoStack;
  return stack_ ? stack_->text() : kNoStack;
}

// The line goes after the whole message, below any "from" lines. Statuses made earlier from this
// one keep their text, since they copied it.
void Status::AddDetails(const std::string& details) { msg_ += "\n  (" + details + ")"; }
