#ifndef VELMORADRIVER_KEY_CONVERTER_H_
#define VELMORADRIVER_KEY_CONVERTER_H_

#include <string>
#include <vector>

#include "ostrel/base/json/values.h"
#include "velmoradriver/status.h"
#include "velmoradriver/ui_events.h"

// Turns a WebDriver key string (characters of the Basic Multilingual Plane and
// the special keys U+E000 to U+E05D) into key events. `modifiers` carries the
// sticky modifiers in and out; `release_modifiers` releases them at the end.
// On failure neither `modifiers` nor `key_events` is touched.
Status ConvertKeysToKeyEvents(const std::u16string& keys, bool release_modifiers, KeyModifierMask* modifiers,
                              std::vector<KeyEvent>* key_events);

// Turns one W3C key action ({"value": <one character>}) into at most one key
// event appended to `key_events`, updating the key source's `input_state`
// ({"pressed": {<key name>: true, ...}, "modifiers": <mask>}).
Status ConvertKeyActionToKeyEvent(const ostrel::DictionaryValue& action, ostrel::DictionaryValue* input_state,
                                  bool is_key_down, std::vector<KeyEvent>* key_events);

// The name under which a key action's key is held in its source's state: the
// W3C name of a special key, else the action's value itself.
std::string GetKeyActionKeyName(const std::string& value);

// The key code of the control characters that type as keys: backspace, tab,
// line feed (as Enter) and space. A carriage return sets `skip`: it is dropped.
bool KeyCodeFromControlChar(char16_t key, int* key_code, bool* skip);

// Shift, Control, Alt and Meta, in either hand's form.
bool IsModifierKey(char16_t key);

#endif  // VELMORADRIVER_KEY_CONVERTER_H_
