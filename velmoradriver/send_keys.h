#ifndef VELMORADRIVER_SEND_KEYS_H_
#define VELMORADRIVER_SEND_KEYS_H_

#include <string>
#include <vector>

#include "velmoradriver/status.h"
#include "velmoradriver/ui_events.h"

namespace ostrel {
class ListValue;
}  // namespace ostrel

class WebView;

// The key converter's entry point: turns WebDriver keys (UTF-16) into key
// events, carrying the sticky modifiers in `modifiers`.
using KeysToKeyEventsConverter = Status (*)(const std::u16string& keys, bool release_modifiers,
                                            KeyModifierMask* modifiers, std::vector<KeyEvent>* key_events);

// Types the strings of `key_list`, joined, into `web_view`. `sticky_modifiers`
// is updated only when the events were dispatched.
Status SendKeysOnWindow(WebView* web_view, const ostrel::ListValue& key_list, bool release_modifiers,
                        KeyModifierMask* sticky_modifiers, KeysToKeyEventsConverter convert_keys);

#endif  // VELMORADRIVER_SEND_KEYS_H_
