#ifndef VELMORADRIVER_HALVEX_PAGE_LOAD_STRATEGY_H_
#define VELMORADRIVER_HALVEX_PAGE_LOAD_STRATEGY_H_

#include <memory>
#include <string>

#include "velmoradriver/status.h"

class DevToolsClient;
class JavaScriptDialogManager;
class Timeout;
class WebView;

// Decides whether a navigation is still pending in a page's current frame.
class PageLoadStrategy {
 public:
  static constexpr char kNormal[] = "normal";
  static constexpr char kEager[] = "eager";
  static constexpr char kNone[] = "none";

  virtual ~PageLoadStrategy();

  // Null for a strategy name other than "normal", "eager" and "none".
  static std::unique_ptr<PageLoadStrategy> Create(const std::string& strategy, DevToolsClient* client,
                                                  WebView* web_view, JavaScriptDialogManager* dialog_manager);

  virtual Status IsPendingNavigation(const Timeout* timeout, bool* is_pending) = 0;
  // Set while a load that took too long is being stopped; nothing is pending
  // meanwhile.
  virtual void SetTimedOut(bool timed_out) = 0;
  // The frame the session now targets; empty for the page's main frame.
  virtual void SetFrame(const std::string& new_frame_id) = 0;
  virtual bool IsNonBlocking() const = 0;
};

#endif  // VELMORADRIVER_HALVEX_PAGE_LOAD_STRATEGY_H_
