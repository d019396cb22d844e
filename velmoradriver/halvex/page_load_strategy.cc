/*
 * Turns a strategy name into the tracker that answers pending-navigation queries. The name "none"
 * needs neither client, view nor dialog manager, while "normal" and "eager" share
 * NavigationTracker and differ only in its is_eager flag.
 */
#include "velmoradriver/halvex/page_load_strategy.h"

#include "velmoradriver/halvex/navigation_tracker.h"
#include "velmoradriver/halvex/non_blocking_navigation_tracker.h"

PageLoadStrategy::~PageLoadStrategy() = default;

std::unique_ptr<PageLoadStrategy> PageLoadStrategy::Create(const std::string& strategy, DevToolsClient* client,
                                                           WebView* web_view, JavaScriptDialogManager* dialog_manager) {
  if (strategy == kNone) {
    return std::make_unique<NonBlockingNavigationTracker>();
  }
  if (strategy == kNormal || strategy == kEager) {
    return std::make_unique<NavigationTracker>(client, web_view, dialog_manager,
                                               /*is_eager=*/strategy == kEager);
  }
  return nullptr;
}
