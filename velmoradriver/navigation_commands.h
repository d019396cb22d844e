#ifndef VELMORADRIVER_NAVIGATION_COMMANDS_H_
#define VELMORADRIVER_NAVIGATION_COMMANDS_H_

#include <string>

#include "velmoradriver/status.h"

class WebView;

// The URL of the document of `frame_id` ("" for the top-level document), as
// the page's script reads it.
Status GetFrameUrl(WebView* web_view, const std::string& frame_id, std::string* url);

#endif  // VELMORADRIVER_NAVIGATION_COMMANDS_H_
