/*
 * Makes random ids and turns web view ids into window handles and back by adding or cutting a
 * fixed prefix.
 */
#include "velmoradriver/ids.h"

#include <cinttypes>
#include <cstdint>

#include "ostrel/base/strings/string_printf.h"
#include "ostrel/base/strings/string_util.h"
#include "ostrel/base/system/rand_util.h"

namespace {

constexpr char kWindowHandlePrefix[] = "VQwindow-";

}  // namespace

std::string GenerateId() {
  const uint64_t high = ostrel::RandUint64();
  const uint64_t low = ostrel::RandUint64();
  // Zero padding keeps 32 digits even when a half is small.
  return ostrel::StringPrintf("%016" PRIx64 "%016" PRIx64, high, low);
}

std::string WebViewIdToWindowHandle(const std::string& web_view_id) { return kWindowHandlePrefix + web_view_id; }

// On a missing prefix the output is left alone. sizeof counts the closing zero, hence the minus 1:
// nine characters go, and "VQwindow-ABC" gives "ABC".
bool WindowHandleToWebViewId(const std::string& window_handle, std::string* web_view_id) {
  if (!ostrel::StartsWith(window_handle, kWindowHandlePrefix)) return false;
  *web_view_id = window_handle.substr(sizeof(kWindowHandlePrefix) - 1);
  return true;
}
