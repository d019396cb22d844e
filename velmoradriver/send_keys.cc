/*
 * Joins the strings of a key list into one UTF-16 string, has the converter turn it into key
 * events and dispatches those to the web view. The whole list is checked before anything is
 * converted, so one bad item means that nothing is typed.
 */
#include "velmoradriver/send_keys.h"

#include <string_view>

#include "ostrel/base/json/values.h"
#include "ostrel/base/strings/string_printf.h"
#include "ostrel/base/strings/utf_string_conversions.h"
#include "velmoradriver/halvex/web_view.h"
#include "velmoradriver/version.h"

namespace {

// UTF-16 writes a character above U+FFFF as two surrogate units, so finding one unit is enough.
bool HasSurrogate(std::u16string_view text) {
  for (char16_t unit : text) {
    if (unit >= 0xD800 && unit <= 0xDFFF) return true;
  }
  return false;
}

}  // namespace

Status SendKeysOnWindow(WebView* web_view, const ostrel::ListValue& key_list, bool release_modifiers,
                        KeyModifierMask* sticky_modifiers, KeysToKeyEventsConverter convert_keys) {
  std::u16string keys;
  for (const ostrel::Value& item : key_list) {
    const std::string* key = item.GetIfString();
    if (!key) return Status(kUnknownError, "keys should be a string");
    std::u16string key_utf16 = ostrel::UTF8ToUTF16(*key);
    if (HasSurrogate(key_utf16)) {
      return Status(kUnknownError, ostrel::StringPrintf("%s only supports characters in the BMP", kVelmoraDriverName));
    }
    keys += key_utf16;
  }

  // The converter gets a copy, since it may change the mask before a later dispatch fails.
  KeyModifierMask modifiers = *sticky_modifiers;
  std::vector<KeyEvent> events;
  Status status = convert_keys(keys, release_modifiers, &modifiers, &events);
  if (status.IsError()) return status;
  status = web_view->DispatchKeyEvents(events, false);
  if (status.IsOk()) *sticky_modifiers = modifiers;
  return status;
}
