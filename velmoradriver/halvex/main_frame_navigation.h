#ifndef VELMORADRIVER_HALVEX_MAIN_FRAME_NAVIGATION_H_
#define VELMORADRIVER_HALVEX_MAIN_FRAME_NAVIGATION_H_

#include <string>

namespace ostrel {
class DictionaryValue;
}  // namespace ostrel

// Whether a DevTools event tells that the page's main frame navigated; a
// child frame's navigation names its parent.
bool IsMainFrameNavigation(const std::string& method, const ostrel::DictionaryValue& params);

#endif  // VELMORADRIVER_HALVEX_MAIN_FRAME_NAVIGATION_H_
