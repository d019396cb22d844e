#ifndef VELMORADRIVER_CAPABILITY_PARSERS_H_
#define VELMORADRIVER_CAPABILITY_PARSERS_H_

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "ostrel/base/files/file_path.h"
#include "ostrel/base/json/values.h"
#include "ostrel/base/time.h"
#include "velmoradriver/capabilities.h"
#include "velmoradriver/status.h"

// The value parsers that the capability and vendor-option tables bind to their
// keys. Every failure has code 61; a failing parser leaves its target as it was.

inline constexpr int kMaxPortNumber = 65535;

// A refusal of a capability value: code 61 with `message`.
Status InvalidCapability(const std::string& message);

// Reads one value into `record`.
template <typename Record>
using ValueParser = std::function<Status(const ostrel::Value& value, Record* record)>;

// Parsers by key, walked in key order.
template <typename Record>
using ParserTable = std::map<std::string, ValueParser<Record>>;

// Binds a parser of one kind of value to a field of the record.
template <typename Record, typename T>
ValueParser<Record> Into(T Record::*field, Status (*parse)(const ostrel::Value&, T*)) {
  return [field, parse](const ostrel::Value& value, Record* record) { return parse(value, &(record->*field)); };
}

Status ParseBoolean(const ostrel::Value& value, bool* out);
// A non-empty string.
Status ParseString(const ostrel::Value& value, std::string* out);
// Any string, the empty one too.
Status ParseAnyString(const ostrel::Value& value, std::string* out);
Status ParseFilePath(const ostrel::Value& value, ostrel::FilePath* out);
// A deep copy of a dictionary, replacing the previous one.
Status ParseDict(const ostrel::Value& value, std::unique_ptr<ostrel::DictionaryValue>* out);
// An integer of milliseconds, 0 or more.
Status ParseTimeDelta(const ostrel::Value& value, ostrel::TimeDelta* out);
Status ParsePositiveInteger(const ostrel::Value& value, int* out);
// An integer from 1 to 65535.
Status ParsePortNumber(const ostrel::Value& value, int* out);
// A boolean, as explicitly enabled or disabled.
Status ParseInspectorDomainStatus(const ostrel::Value& value, InspectorDomainStatus* out);

// Validates a boolean and stores nothing.
template <typename Record>
ValueParser<Record> ValidateBoolean() {
  return [](const ostrel::Value& value, Record*) {
    bool ignored = false;
    return ParseBoolean(value, &ignored);
  };
}

// Accepts any value and stores nothing.
template <typename Record>
ValueParser<Record> IgnoreCapability() {
  return [](const ostrel::Value&, Record*) { return Status(kOk); };
}

// How a walk treats a key that has no parser: an ok status skips it.
using UnknownKeyHandler = std::function<Status(const std::string& key)>;

// Runs the parser of every entry of `dict` in key order. A parser's failure
// becomes the cause of `failure_prefix` + the key. Null values are skipped only
// with `skip_nulls`. The first failure ends the walk; entries before it stay
// parsed.
template <typename Record>
Status ParseEntries(const ostrel::DictionaryValue& dict, const ParserTable<Record>& table, bool skip_nulls,
                    const std::string& failure_prefix, const UnknownKeyHandler& on_unknown_key, Record* record) {
  for (const auto& [key, value] : dict) {
    if (skip_nulls && value.is_none()) continue;
    auto parser = table.find(key);
    if (parser == table.end()) {
      Status status = on_unknown_key(key);
      if (status.IsError()) return status;
      continue;
    }
    Status status = parser->second(value, record);
    if (status.IsError()) return Status(kInvalidArgument, failure_prefix + key, status);
  }
  return Status(kOk);
}

#endif  // VELMORADRIVER_CAPABILITY_PARSERS_H_
