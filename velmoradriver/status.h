#ifndef VELMORADRIVER_STATUS_H_
#define VELMORADRIVER_STATUS_H_

#include <memory>
#include <string>

// The numbered outcomes of driver operations. The numbers go out in the legacy
// wire format and come back from the injected scripts, so they are fixed.
enum StatusCode : int {
  kOk = 0,
  kInvalidSessionId = 6,
  kNoSuchElement = 7,
  kNoSuchFrame = 8,
  kUnknownCommand = 9,
  kStaleElementReference = 10,
  kElementNotVisible = 11,
  kInvalidElementState = 12,
  kUnknownError = 13,
  kJavaScriptError = 17,
  kInvalidSelectorLegacy = 19,
  kTimeout = 21,
  kNoSuchWindow = 23,
  kInvalidCookieDomain = 24,
  kUnableToSetCookie = 25,
  kUnexpectedAlertOpen = 26,
  kNoSuchAlert = 27,
  kScriptTimeout = 28,
  kInvalidSelector = 32,
  kSessionNotCreated = 33,
  kMoveTargetOutOfBounds = 34,
  kElementNotInteractable = 60,
  kInvalidArgument = 61,
  kNoSuchCookie = 62,
  kElementClickIntercepted = 64,
  kBrowserNotReachable = 100,
  kNoSuchExecutionContext = 101,
  kDisconnected = 102,
  kForbidden = 103,
  kTabCrashed = 104,
  kTargetFrameDetached = 105,
  // Raised when a handler meets an open dialog; turned into
  // kUnexpectedAlertOpen before any reply, so it has no text of its own.
  kUnexpectedAlertOpenInternal = 106,
  kUnsupportedOperation = 405,
};

// The fixed text of a code; "<unknown>" for a value without one.
const char* StatusCodeToString(StatusCode code);

// The result of a driver operation. An error remembers the call stack where it
// was first made; an error made from a cause keeps the cause's stack instead.
// Only the return addresses are taken when the error is made: errors are made
// far more often than their trace is read, so symbols are looked up on the
// first read. Copies share the captured stack and read the same text.
class Status {
 public:
  explicit Status(StatusCode code);
  Status(StatusCode code, const std::string& details);
  Status(StatusCode code, const Status& cause);
  Status(StatusCode code, const std::string& details, const Status& cause);

  bool IsOk() const { return code_ == kOk; }
  bool IsError() const { return code_ != kOk; }

  StatusCode code() const { return code_; }
  const std::string& message() const { return msg_; }
  // One frame per line, innermost first; empty for a success.
  const std::string& stack_trace() const;

  // Appends one "\n  (details)" line to the message.
  void AddDetails(const std::string& details);

 private:
  class CapturedStack;

  static std::shared_ptr<const CapturedStack> CaptureStackIfError(StatusCode code);

  StatusCode code_;
  std::string msg_;
  // Null for a success. Shared, as the stack of a cause passes to the
  // statuses made from it.
  std::shared_ptr<const CapturedStack> stack_;
};

#endif  // VELMORADRIVER_STATUS_H_
