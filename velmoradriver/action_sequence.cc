/*
 * Turns the JSON of one input source's action sequence into flat records with checked values and
 * filled-in defaults. ParseActionSequence() checks the source's own fields, registers the source
 * in the session and then passes each action to ParseAction(), which picks the helpers for the
 * source type and action type. Each helper reads its fields from the action, writes them to the
 * record, and returns a Status; the first error ends the sequence. The session keeps two
 * structures in step here: the list of active sources and the table of input states keyed by
 * source id.
 */
#include "velmoradriver/action_sequence.h"

#include <initializer_list>
#include <limits>
#include <memory>
#include <utility>

#include "ostrel/base/strings/utf8.h"
#include "velmoradriver/element_util.h"
#include "velmoradriver/parameter_readers.h"
#include "velmoradriver/session.h"

namespace {

Status InvalidArgument(const std::string& message) { return Status(kInvalidArgument, message); }

// Source ids come from clients: they are always used as literal keys, never
// as dotted paths, so that "a.b" cannot reach into the state of source "a".
const ostrel::Value* FindLiteral(const ostrel::DictionaryValue& dict, std::string_view key) {
  const ostrel::Value* value = nullptr;
  return dict.GetWithoutPathExpansion(key, &value) ? value : nullptr;
}

// Gives null both for an absent key and for a value that isn't a string, so callers refuse the two
// cases with one check.
const std::string* FindString(const ostrel::DictionaryValue& dict, std::string_view key) {
  const ostrel::Value* value = FindLiteral(dict, key);
  return value ? value->GetIfString() : nullptr;
}

// Null counts as not accepted, so a caller may dereference the string once this has returned true.
bool IsOneOf(const std::string* value, std::initializer_list<std::string_view> accepted) {
  if (!value) return false;
  for (std::string_view name : accepted) {
    if (*value == name) return true;
  }
  return false;
}

// True when `text` is exactly one Unicode scalar value in UTF-8.
bool IsSingleCodePoint(const std::string& text) {
  // Only the first sequence is decoded, and its length must cover the whole text. "ab" fails
  // because the first sequence is 1 byte of 2, while a single four-byte emoji passes. The empty
  // text is turned away before there is anything to decode.
  if (text.empty()) return false;
  const ostrel::Utf8Sequence sequence = ostrel::DecodeUtf8(text.data(), text.data() + text.size());
  return sequence.valid && static_cast<size_t>(sequence.length) == text.size();
}

// The shape depends on the source type: "pressed" is a dictionary for a key source but an integer
// for a pointer, and "none" and "wheel" sources get nothing beyond the id. Code that reads a state
// must know the source's type first.
std::unique_ptr<ostrel::DictionaryValue> NewInputState(const std::string& id, const std::string& type,
                                                       const std::string& pointer_type) {
  auto state = std::make_unique<ostrel::DictionaryValue>();
  state->SetString("id", id);
  if (type == "key") {
    state->Set("pressed", std::make_unique<ostrel::DictionaryValue>());
    state->SetInteger("modifiers", 0);
  } else if (type == "pointer") {
    state->SetInteger("pressed", 0);
    state->SetString("subtype", pointer_type);
    state->SetInteger("x", 0);
    state->SetInteger("y", 0);
  }
  return state;
}

// Finds the registered source of the sequence, or registers it with a new
// input state.
Status RegisterInputSource(Session* session, const std::string& id, const std::string& type,
                           const std::string& pointer_type) {
  // A source counts as known only when both id and type match; entries lacking either string are
  // passed over.
  for (const ostrel::Value& source_value : session->active_input_sources) {
    const ostrel::DictionaryValue* source = source_value.GetIfDict();
    if (!source) continue;
    const std::string* source_id = FindString(*source, "id");
    const std::string* source_type = FindString(*source, "type");
    if (!source_id || *source_id != id || !source_type || *source_type != type) continue;
    // A known pointer keeps the pointer type it was registered with. If "p" came first as a mouse,
    // a later sequence for "p" with "pen" is refused rather than changing the source.
    if (type == "pointer") {
      const std::string* source_pointer_type = FindString(*source, "pointerType");
      if (!source_pointer_type || *source_pointer_type != pointer_type)
        return InvalidArgument("'pointerType' must be a string that matches sources pointer type");
    }
    return Status(kOk);
  }
  auto source = std::make_unique<ostrel::DictionaryValue>();
  source->SetString("id", id);
  source->SetString("type", type);
  if (type == "pointer") source->SetString("pointerType", pointer_type);
  session->active_input_sources.Append(std::move(source));
  // The state is stored together with the list entry, and only on first registration, so a source
  // that is seen again keeps the state it has built up.
  session->input_state_table.SetWithoutPathExpansion(id, NewInputState(id, type, pointer_type));
  return Status(kOk);
}

// The default "mouse" holds when "parameters" is absent or isn't a dictionary. Once it is a
// dictionary, "pointerType" becomes mandatory: an empty "parameters" object is refused.
Status ParsePointerType(const ostrel::DictionaryValue& action_sequence, std::string* pointer_type) {
  *pointer_type = "mouse";
  const ostrel::Value* parameters = FindLiteral(action_sequence, "parameters");
  if (!parameters || !parameters->is_dict()) return Status(kOk);
  const std::string* type = FindString(parameters->GetDict(), "pointerType");
  if (!IsOneOf(type, {"mouse", "pen", "touch"}))
    return InvalidArgument("'pointerType' must be a string and one of mouse, pen or touch");
  *pointer_type = *type;
  return Status(kOk);
}

Status ParseKeyValue(const ostrel::DictionaryValue& action, ostrel::DictionaryValue* record) {
  const std::string* value = FindString(action, "value");
  if (!value || !IsSingleCodePoint(*value)) return InvalidArgument("'value' must be a single Unicode code point");
  record->SetString("value", *value);
  return Status(kOk);
}

Status ParseButton(const ostrel::DictionaryValue& action, ostrel::DictionaryValue* record) {
  const ostrel::Value* button = FindLiteral(action, "button");
  if (!button || !button->is_int() || button->GetInt() < 0 || button->GetInt() > 4)
    return InvalidArgument("'button' must be a non-negative int and between 0 and 4");
  // The range check above keeps the number within 0 to 4, so the name is never empty.
  record->SetString("button", ButtonNumberToName(button->GetInt()));
  return Status(kOk);
}

// For mandatory integers: an absent key is refused just like a value of the wrong type, whereas
// FindOptionalInt() reads absence as 0. The caller supplies the message since its wording doesn't
// always follow the key, as with 'delta x' for "deltaX".
Status ParseInteger(const ostrel::DictionaryValue& action, std::string_view key, const char* message,
                    ostrel::DictionaryValue* record) {
  const ostrel::Value* value = FindLiteral(action, key);
  if (!value || !value->is_int()) return InvalidArgument(message);
  record->SetInteger(key, value->GetInt());
  return Status(kOk);
}

// Accepts three forms: no origin, recorded as "viewport"; the strings "viewport" and "pointer"; or
// a dictionary that refers to an element. The record therefore holds either a string or a
// dictionary under "origin", and its readers must tell them apart.
Status ParseOrigin(const ostrel::DictionaryValue& action, ostrel::DictionaryValue* record) {
  const ostrel::Value* origin = FindLiteral(action, "origin");
  if (!origin) {
    record->SetString("origin", "viewport");
    return Status(kOk);
  }
  if (const std::string* name = origin->GetIfString()) {
    if (*name != "viewport" && *name != "pointer")
      return InvalidArgument("if 'origin' is a string, it must be either 'viewport' or 'pointer'");
    record->SetString("origin", *name);
    return Status(kOk);
  }
  if (const ostrel::DictionaryValue* element = origin->GetIfDict()) {
    // The key's name differs between W3C and legacy sessions, so it is asked for here rather than
    // written out.
    const std::string key = GetElementKey();
    const std::string* element_id = FindString(*element, key);
    // Only a missing or non-string id is refused; an empty id gets through this check.
    if (!element_id) return InvalidArgument("'element' is missing");
    // The origin is rebuilt with the element id alone, so other members the client sent don't
    // reach the record.
    auto recorded = std::make_unique<ostrel::DictionaryValue>();
    recorded->SetWithoutPathExpansion(key, std::make_unique<ostrel::Value>(*element_id));
    record->Set("origin", std::move(recorded));
    return Status(kOk);
  }
  return InvalidArgument("'origin' must be either a string or a dictionary");
}

// The fields shared by "pointerMove" and "scroll". The order decides which error is reported when
// several fields are bad: x, y, origin, then duration.
Status ParseTarget(const ostrel::DictionaryValue& action, ostrel::DictionaryValue* record) {
  Status status = ParseInteger(action, "x", "'x' must be an int", record);
  if (status.IsOk()) status = ParseInteger(action, "y", "'y' must be an int", record);
  if (status.IsOk()) status = ParseOrigin(action, record);
  if (status.IsOk()) status = ParsePauseDuration(action, record);
  return status;
}

// A property that may have a fraction. Both bounds are inclusive, and the default takes the place
// of an absent key, so it must itself lie within the bounds.
struct NumberProperty {
  const char* key;
  double min;
  double max;
  double default_value;
  const char* message;
};

// Infinity as the maximum leaves width and height without an upper limit.
constexpr NumberProperty kNumberProperties[] = {
    {"width", 0, std::numeric_limits<double>::infinity(), 1, "'width' must be a non-negative number"},
    {"height", 0, std::numeric_limits<double>::infinity(), 1, "'height' must be a non-negative number"},
    {"pressure", 0, 1, 0.5, "'pressure' must be a non-negative number in the range of [0,1]"},
    {"tangentialPressure", -1, 1, 0, "'tangentialPressure' must be a number in the range of [-1,1]"},
};

// An integer property with inclusive bounds. It has no default member because FindOptionalInt()
// gives 0 for an absent key; a new entry therefore needs a range that includes 0, or leaving the
// property out would be an error.
struct IntegerProperty {
  const char* key;
  int min;
  int max;
  const char* message;
};

constexpr IntegerProperty kIntegerProperties[] = {
    {"tiltX", -90, 90, "'tiltX' must be an integer in the range of [-90,90]"},
    {"tiltY", -90, 90, "'tiltY' must be an integer in the range of [-90,90]"},
    {"twist", 0, 359, "'twist' must be an integer in the range of [0,359]"},
};

Status ParsePointerProperties(const ostrel::DictionaryValue& action, ostrel::DictionaryValue* record) {
  for (const NumberProperty& property : kNumberProperties) {
    const std::optional<double> value = FindOptionalDouble(action, property.key, property.default_value);
    // An empty optional means a value of the wrong type and must be tested before the dereference.
    // It shares the message with values out of range.
    if (!value || *value < property.min || *value > property.max) return InvalidArgument(property.message);
    record->SetDouble(property.key, *value);
  }
  for (const IntegerProperty& property : kIntegerProperties) {
    const std::optional<int> value = FindOptionalInt(action, property.key);
    if (!value || *value < property.min || *value > property.max) return InvalidArgument(property.message);
    record->SetInteger(property.key, *value);
  }
  return Status(kOk);
}

// Wheel sources come through here as well, so their records carry an empty "pointerType" and the
// pointer properties too. "pointerCancel" matches no branch, since it has no fields of its own.
Status ParsePointerOrWheelAction(const ostrel::DictionaryValue& action, const std::string& subtype,
                                 const std::string& pointer_type, ostrel::DictionaryValue* record) {
  record->SetString("pointerType", pointer_type);
  Status status(kOk);
  if (subtype == "pointerDown" || subtype == "pointerUp") {
    // Touch has no buttons: a "button" sent with it is neither checked nor recorded, so even 9
    // passes.
    if (pointer_type == "mouse" || pointer_type == "pen") status = ParseButton(action, record);
  } else if (subtype == "pointerMove") {
    status = ParseTarget(action, record);
  } else if (subtype == "scroll") {
    status = ParseTarget(action, record);
    if (status.IsOk()) status = ParseInteger(action, "deltaX", "'delta x' must be an int", record);
    if (status.IsOk()) status = ParseInteger(action, "deltaY", "'delta y' must be an int", record);
  } else if (subtype == "pause") {
    status = ParsePauseDuration(action, record);
  }
  if (status.IsError()) return status;
  // Reached for each accepted subtype, so a pause with a tiltX of 91 is refused as well.
  return ParsePointerProperties(action, record);
}

// The source type decides which action types are allowed. The allowed set is checked before the
// subtype is dereferenced, as it may be null.
Status ParseAction(const ostrel::DictionaryValue& action, const std::string& type, const std::string& pointer_type,
                   ostrel::DictionaryValue* record) {
  const std::string* subtype = FindString(action, "type");
  if (type == "none") {
    if (!IsOneOf(subtype, {"pause"})) return InvalidArgument("type of action must be the  string 'pause'");
    record->SetString("subtype", *subtype);
    return ParsePauseDuration(action, record);
  }
  if (type == "key") {
    if (!IsOneOf(subtype, {"keyUp", "keyDown", "pause"}))
      return InvalidArgument("type of action must be the string 'keyUp', 'keyDown' or 'pause'");
    record->SetString("subtype", *subtype);
    if (*subtype == "pause") return ParsePauseDuration(action, record);
    return ParseKeyValue(action, record);
  }
  // Whatever isn't "none", "key" or "pointer" is taken for a wheel, which relies on
  // ParseActionSequence() having let only the four types in.
  if (type == "pointer") {
    if (!IsOneOf(subtype, {"pointerUp", "pointerDown", "pointerMove", "pointerCancel", "pause"})) {
      return InvalidArgument(
          "type of pointer action must be the string 'pointerUp', 'pointerDown', 'pointerMove' or 'pause'");
    }
  } else if (!IsOneOf(subtype, {"scroll", "pause"})) {
    return InvalidArgument("type of action must be the string 'scroll' or 'pause'");
  }
  record->SetString("subtype", *subtype);
  return ParsePointerOrWheelAction(action, *subtype, pointer_type, record);
}

}  // namespace

Status ParseActionSequence(Session* session, const ostrel::DictionaryValue& action_sequence,
                           ostrel::ListValue* action_list) {
  const std::string* type = FindString(action_sequence, "type");
  if (!IsOneOf(type, {"key", "pointer", "wheel", "none"}))
    return InvalidArgument("'type' must be one of the strings 'key', 'pointer', 'wheel' or 'none'");
  const std::string* id = FindString(action_sequence, "id");
  if (!id) return InvalidArgument("'id' must be a string");

  // Stays empty for sources other than pointers.
  std::string pointer_type;
  if (*type == "pointer") {
    Status status = ParsePointerType(action_sequence, &pointer_type);
    if (status.IsError()) return status;
  }
  // Comes before the look at "actions", so a sequence that fails later leaves its source
  // registered.
  Status status = RegisterInputSource(session, *id, *type, pointer_type);
  if (status.IsError()) return status;

  const ostrel::Value* actions = FindLiteral(action_sequence, "actions");
  if (!actions || !actions->is_list()) return InvalidArgument("'actions' must be an array");
  for (const ostrel::Value& action : actions->GetList()) {
    if (!action.is_dict()) return InvalidArgument("each argument in the action sequence must be a dictionary");
    // A record joins the list only once its action has passed in full, so the list never holds a
    // half-filled one.
    auto record = std::make_unique<ostrel::DictionaryValue>();
    record->SetString("id", *id);
    record->SetString("type", *type);
    status = ParseAction(action.GetDict(), *type, pointer_type, record.get());
    if (status.IsError()) return status;
    action_list->Append(std::move(record));
  }
  return Status(kOk);
}

// An absent duration leaves the key out of the record, which keeps it distinct from an explicit 0.
// A whole number written as 100.0 is taken as 100, while 1.5, "1" and -1 are refused.
Status ParsePauseDuration(const ostrel::DictionaryValue& action, ostrel::DictionaryValue* record) {
  int duration = 0;
  bool has_value = false;
  if (!GetOptionalInt(action, "duration", &duration, &has_value) || duration < 0)
    return InvalidArgument("'duration' must be a non-negative int");
  if (has_value) record->SetInteger("duration", duration);
  return Status(kOk);
}

std::string ButtonNumberToName(int button) {
  switch (button) {
    case 0:
      return "left";
    case 1:
      return "middle";
    case 2:
      return "right";
    case 3:
      return "back";
    case 4:
      return "forward";
    // Any other number gives an empty string rather than an error, so callers check the range
    // themselves.
    default:
      return std::string();
  }
}

std::optional<double> FindOptionalDouble(const ostrel::DictionaryValue& dict, std::string_view key,
                                         double default_value) {
  const ostrel::Value* value = FindLiteral(dict, key);
  if (!value) return default_value;
  // Integers count as numbers here: a "pressure" of 1 is read as 1.0.
  return value->GetIfDouble();
}

std::optional<int> FindOptionalInt(const ostrel::DictionaryValue& dict, std::string_view key) {
  const ostrel::Value* value = FindLiteral(dict, key);
  if (!value) return 0;
  // Stricter than the reading of a duration: 5.0 gives nothing, although its value is whole.
  return value->GetIfInt();
}
