/*
 * Converts single JSON values into the typed fields of a capability record. Each parser checks the
 * type first, then any range, and assigns its target as the last step before returning ok, so an
 * early return cannot leave a half-written field. The messages name only the rule that was broken;
 * ParseEntries adds the key around them.
 */
#include "velmoradriver/capability_parsers.h"

#include <utility>

#include "ostrel/base/strings/string_number_conversions.h"

Status InvalidCapability(const std::string& message) { return Status(kInvalidArgument, message); }

Status ParseBoolean(const ostrel::Value& value, bool* out) {
  if (!value.is_bool()) return InvalidCapability("must be a boolean");
  *out = value.GetBool();
  return Status(kOk);
}

Status ParseString(const ostrel::Value& value, std::string* out) {
  if (!value.is_string()) return InvalidCapability("must be a string");
  // Tested apart from the type, so the client learns that the type was right and only the content
  // was missing.
  if (value.GetString().empty()) return InvalidCapability("cannot be empty");
  *out = value.GetString();
  return Status(kOk);
}

Status ParseAnyString(const ostrel::Value& value, std::string* out) {
  if (!value.is_string()) return InvalidCapability("must be a string");
  *out = value.GetString();
  return Status(kOk);
}

// Unlike ParseString, this lets an empty string through as an empty path.
Status ParseFilePath(const ostrel::Value& value, ostrel::FilePath* out) {
  if (!value.is_string()) return InvalidCapability("must be a string");
  *out = ostrel::FilePath(value.GetString());
  return Status(kOk);
}

Status ParseDict(const ostrel::Value& value, std::unique_ptr<ostrel::DictionaryValue>* out) {
  if (!value.is_dict()) return InvalidCapability("must be a dictionary");
  *out = ostrel::DictionaryValue::From(value.Clone());
  return Status(kOk);
}

Status ParseTimeDelta(const ostrel::Value& value, ostrel::TimeDelta* out) {
  if (!value.is_int()) return InvalidCapability("must be an integer");
  // Zero passes here, while ParsePositiveInteger refuses it.
  if (value.GetInt() < 0) return InvalidCapability("must be positive or zero");
  *out = ostrel::TimeDelta::FromMilliseconds(value.GetInt());
  return Status(kOk);
}

Status ParsePositiveInteger(const ostrel::Value& value, int* out) {
  if (!value.is_int()) return InvalidCapability("must be an integer");
  if (value.GetInt() <= 0) return InvalidCapability("must be positive");
  *out = value.GetInt();
  return Status(kOk);
}

Status ParsePortNumber(const ostrel::Value& value, int* out) {
  if (!value.is_int()) return InvalidCapability("must be an integer");
  if (value.GetInt() <= 0) return InvalidCapability("must be positive");
  // The limit itself is valid: 65535 passes and 65536 is refused with the limit in the message.
  if (value.GetInt() > kMaxPortNumber) {
    return InvalidCapability("must be less than or equal to " + ostrel::NumberToString(kMaxPortNumber));
  }
  *out = value.GetInt();
  return Status(kOk);
}

// False is stored as an explicit choice too, so it overwrites whatever state the record held
// before.
Status ParseInspectorDomainStatus(const ostrel::Value& value, InspectorDomainStatus* out) {
  if (!value.is_bool()) return InvalidCapability("must be a boolean");
  *out = value.GetBool() ? kExplicitlyEnabled : kExplicitlyDisabled;
  return Status(kOk);
}
