#ifndef VELMORADRIVER_IDS_H_
#define VELMORADRIVER_IDS_H_

#include <string>

// 32 lower-case hexadecimal digits from 128 random bits.
std::string GenerateId();

// Clients see window handles; the browser knows web view ids.
std::string WebViewIdToWindowHandle(const std::string& web_view_id);
bool WindowHandleToWebViewId(const std::string& window_handle, std::string* web_view_id);

#endif  // VELMORADRIVER_IDS_H_
