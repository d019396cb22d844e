/*
 * Reads optional parameters out of a JSON dictionary and writes integers back in a form that can
 * be read again. The GetOptional functions hand a kind-specific check to one shared template,
 * which does the path lookup and sets the presence flag. Both integer readers rest on a single
 * range check that also takes whole-number doubles. SetSafeInt is the writing side: it picks int
 * or double by size, and GetOptionalSafeInt accepts either within its range.
 */
#include "velmoradriver/parameter_readers.h"

#include <cmath>
#include <limits>

#include "ostrel/base/json/values.h"

namespace {

// The shared part of the optional parameter readers: `read` stores a present
// value and tells whether its kind was accepted.
template <typename T, typename Reader>
bool GetOptionalValue(const ostrel::DictionaryValue& dict, std::string_view path, T* out_value, bool* has_value,
                      Reader read) {
  const ostrel::Value* value = dict.FindPath(path);
  // Absence is success, so callers that need to tell a missing value from a stored one must pass
  // `has_value`.
  if (!value) {
    if (has_value) *has_value = false;
    return true;
  }
  // On a refused value `has_value` keeps whatever the caller had in it, so it means something only
  // after a true result.
  if (!read(*value, out_value)) return false;
  if (has_value) *has_value = true;
  return true;
}

// An integer, or a double with an integral value, within [min, max].
bool ReadIntegralNumber(const ostrel::Value& value, int64_t min, int64_t max, int64_t* out) {
  // Both ranges used in this file contain every int, so for them this branch accepts whatever int
  // it finds.
  if (value.is_int()) {
    *out = value.GetInt();
    return *out >= min && *out <= max;
  }
  if (!value.is_double()) return false;
  const double number = value.GetDouble();
  // Written so that NaN fails the range test.
  if (!(number >= static_cast<double>(min) && number <= static_cast<double>(max))) return false;
  // Infinity has already failed the range test, so only finite numbers get here: 2.0 passes, 2.5
  // truncates to 2 and is refused.
  if (std::trunc(number) != number) return false;
  *out = static_cast<int64_t>(number);
  return true;
}

}  // namespace

bool GetOptionalBool(const ostrel::DictionaryValue& dict, std::string_view path, bool* out_value, bool* has_value) {
  return GetOptionalValue(dict, path, out_value, has_value,
                          [](const ostrel::Value& value, bool* out) { return value.GetAsBoolean(out); });
}

bool GetOptionalInt(const ostrel::DictionaryValue& dict, std::string_view path, int* out_value, bool* has_value) {
  return GetOptionalValue(dict, path, out_value, has_value, [](const ostrel::Value& value, int* out) {
    // The wider local keeps the caller's int untouched when the number is refused.
    int64_t number = 0;
    if (!ReadIntegralNumber(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), &number)) {
      return false;
    }
    *out = static_cast<int>(number);
    return true;
  });
}

bool GetOptionalDouble(const ostrel::DictionaryValue& dict, std::string_view path, double* out_value, bool* has_value) {
  return GetOptionalValue(dict, path, out_value, has_value,
                          [](const ostrel::Value& value, double* out) { return value.GetAsDouble(out); });
}

bool GetOptionalString(const ostrel::DictionaryValue& dict, std::string_view path, std::string* out_value,
                       bool* has_value) {
  return GetOptionalValue(dict, path, out_value, has_value,
                          [](const ostrel::Value& value, std::string* out) { return value.GetAsString(out); });
}

bool GetOptionalDictionary(const ostrel::DictionaryValue& dict, std::string_view path,
                           const ostrel::DictionaryValue** out_value, bool* has_value) {
  return GetOptionalValue(
      dict, path, out_value, has_value,
      [](const ostrel::Value& value, const ostrel::DictionaryValue** out) { return value.GetAsDictionary(out); });
}

bool GetOptionalList(const ostrel::DictionaryValue& dict, std::string_view path, const ostrel::ListValue** out_value,
                     bool* has_value) {
  return GetOptionalValue(
      dict, path, out_value, has_value,
      [](const ostrel::Value& value, const ostrel::ListValue** out) { return value.GetAsList(out); });
}

bool GetOptionalSafeInt(const ostrel::DictionaryValue& dict, std::string_view path, int64_t* out_value,
                        bool* has_value) {
  return GetOptionalValue(dict, path, out_value, has_value, GetSafeInt);
}

bool GetSafeInt(const ostrel::Value& value, int64_t* out_value) {
  // The range is symmetric and stops below 2^53, because from there on neighbouring integers share
  // a double: 2^53 + 1 rounds to 2^53.
  return ReadIntegralNumber(value, -kMaxSafeInteger, kMaxSafeInteger, out_value);
}

bool SetSafeInt(ostrel::DictionaryValue* dict, std::string_view path, int64_t value) {
  // 2147483647 is stored as an integer, 2147483648 as the double 2147483648.0.
  if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max()) {
    return dict->SetInteger(path, static_cast<int>(value)) != nullptr;
  }
  return dict->SetDouble(path, static_cast<double>(value)) != nullptr;
}
