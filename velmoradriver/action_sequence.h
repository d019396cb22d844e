#ifndef VELMORADRIVER_ACTION_SEQUENCE_H_
#define VELMORADRIVER_ACTION_SEQUENCE_H_

#include <optional>
#include <string>
#include <string_view>

#include "ostrel/base/json/values.h"
#include "velmoradriver/status.h"

class Session;

// Checks one input-source sequence of a W3C "actions" request, registers its
// source in the session the first time the source is seen, and appends one
// normalised action record (a dictionary) per action to `action_list`. Every
// failure is code 61; the records made before it may stay in the list.
Status ParseActionSequence(Session* session, const ostrel::DictionaryValue& action_sequence,
                           ostrel::ListValue* action_list);

// Copies the action's optional "duration", a non-negative integer, into the record.
Status ParsePauseDuration(const ostrel::DictionaryValue& action, ostrel::DictionaryValue* record);

// "left", "middle", "right", "back", "forward" for 0 to 4.
std::string ButtonNumberToName(int button);

// The number under `key`, `default_value` when absent, nothing when the value
// is not a number.
std::optional<double> FindOptionalDouble(const ostrel::DictionaryValue& dict, std::string_view key,
                                         double default_value);
// The JSON integer under `key`, 0 when absent, nothing for any other value.
std::optional<int> FindOptionalInt(const ostrel::DictionaryValue& dict, std::string_view key);

#endif  // VELMORADRIVER_ACTION_SEQUENCE_H_
