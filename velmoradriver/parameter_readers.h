#ifndef VELMORADRIVER_PARAMETER_READERS_H_
#define VELMORADRIVER_PARAMETER_READERS_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel {
class DictionaryValue;
class ListValue;
class Value;
}  // namespace ostrel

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

#endif  // VELMORADRIVER_PARAMETER_READERS_H_
