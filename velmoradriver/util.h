#ifndef VELMORADRIVER_UTIL_H_
#define VELMORADRIVER_UTIL_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ostrel/base/files/file_path.h"
#include "ostrel/base/files/owned_temp_dir.h"
#include "velmoradriver/status.h"
#include "velmoradriver/ui_events.h"

namespace ostrel {
class DictionaryValue;
class ListValue;
class Value;
}  // namespace ostrel

class Session;
class WebView;

// 32 lower-case hexadecimal digits from 128 random bits.
std::string GenerateId();

// Compact JSON text; empty when the value cannot be written.
std::string SerializeValue(const ostrel::Value& value);

// A temporary directory whose deletion is retried for about a second, since a
// browser that has just exited may still hold files in it.
class TempDirWithRetry : public ostrel::OwnedTempDir {
 public:
  TempDirWithRetry() = default;
  TempDirWithRetry(TempDirWithRetry&&) = default;
  TempDirWithRetry& operator=(TempDirWithRetry&&) = default;
  ~TempDirWithRetry();
};

// The key converter's entry point: turns WebDriver keys (UTF-16) into key
// events, carrying the sticky modifiers in `modifiers`.
using KeysToKeyEventsConverter = Status (*)(const std::u16string& keys, bool release_modifiers,
                                            KeyModifierMask* modifiers, std::vector<KeyEvent>* key_events);

// Types the strings of `key_list`, joined, into `web_view`. `sticky_modifiers`
// is updated only when the events were dispatched.
Status SendKeysOnWindow(WebView* web_view, const ostrel::ListValue& key_list, bool release_modifiers,
                        KeyModifierMask* sticky_modifiers, KeysToKeyEventsConverter convert_keys);

// Standard base64 in which line feeds are ignored.
bool Base64DecodeIgnoringNewlines(const std::string& base64, std::string* bytes);

// Extracts a whole ZIP archive into `target_dir`. Entries that would land
// outside it are refused.
Status UnzipArchiveToTempDir(const ostrel::FilePath& target_dir, const std::string& data);

// Extracts a ZIP archive, or a bare local file record, that holds exactly one
// entry into `target_dir`, which should be a directory of its own.
Status UnzipSingleFile(const ostrel::FilePath& target_dir, const std::string& data, ostrel::FilePath* file);

// Runs the session's command listeners in order. The first failure ends the
// session (and quits its browser unless it is detached).
Status NotifyCommandListenersBeforeCommand(Session* session, const std::string& command_name);

// Readers of optional parameters under a dotted `path`. An absent value is no
// error: true, nothing stored, `has_value` false. A present value of an
// accepted kind is stored and sets `has_value`. Any other value gives false.
bool GetOptionalBool(const ostrel::DictionaryValue& dict, std::string_view path, bool* out_value,
                     bool* has_value = nullptr);
// Also an integral double that an int holds exactly.
bool GetOptionalInt(const ostrel::DictionaryValue& dict, std::string_view path, int* out_value,
                    bool* has_value = nullptr);
// Integers are converted.
bool GetOptionalDouble(const ostrel::DictionaryValue& dict, std::string_view path, double* out_value,
                       bool* has_value = nullptr);
bool GetOptionalString(const ostrel::DictionaryValue& dict, std::string_view path, std::string* out_value,
                       bool* has_value = nullptr);
// A view into `dict`, not a copy.
bool GetOptionalDictionary(const ostrel::DictionaryValue& dict, std::string_view path,
                           const ostrel::DictionaryValue** out_value, bool* has_value = nullptr);
bool GetOptionalList(const ostrel::DictionaryValue& dict, std::string_view path, const ostrel::ListValue** out_value,
                     bool* has_value = nullptr);
// Also an integral double within the range a page script reads exactly.
bool GetOptionalSafeInt(const ostrel::DictionaryValue& dict, std::string_view path, int64_t* out_value,
                        bool* has_value = nullptr);

// The reading of GetOptionalSafeInt for a value at hand.
bool GetSafeInt(const ostrel::Value& value, int64_t* out_value);

// The largest integer that a page script reads exactly: 2^53 - 1.
inline constexpr int64_t kMaxSafeInteger = (int64_t{1} << 53) - 1;

// Stores an integer value when it fits in an int, otherwise a double.
bool SetSafeInt(ostrel::DictionaryValue* dict, std::string_view path, int64_t value);

// Clients see window handles; the browser knows web view ids.
std::string WebViewIdToWindowHandle(const std::string& web_view_id);
bool WindowHandleToWebViewId(const std::string& window_handle, std::string* web_view_id);

double ConvertCentimetersToInches(double centimeters);

#endif  // VELMORADRIVER_UTIL_H_
