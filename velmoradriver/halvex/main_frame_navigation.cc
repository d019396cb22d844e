/*
 * Tells main-frame navigations apart by the absence of a parent frame id.
 */
#include "velmoradriver/halvex/main_frame_navigation.h"

#include "ostrel/base/json/values.h"

bool IsMainFrameNavigation(const std::string& method, const ostrel::DictionaryValue& params) {
  return method == "Page.frameNavigated" && !params.FindPath("frame.parentId");
}
