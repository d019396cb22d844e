#ifndef VELMORADRIVER_NET_MESSAGE_ID_H_
#define VELMORADRIVER_NET_MESSAGE_ID_H_

#include <string_view>

// The top-level "id" of a JSON message, as far as it can be told without
// parsing the whole message.
struct MessageId {
  enum class Kind {
    // The text does not start as a JSON object, or it is malformed before an
    // "id" key is found.
    kNotAnObject,
    // A well-formed object with no "id" key at its top level.
    kAbsent,
    // An "id" holding a JSON integer within the range of int; see `value`.
    kInteger,
    // An "id" holding anything else.
    kOther,
  };
  Kind kind = Kind::kNotAnObject;
  int value = 0;
};

// Scans `json` only up to the top-level "id" (keys nested in other values do
// not count) and reads its value, skipping the values before it without
// building them. The first "id" key counts.
MessageId ReadMessageId(std::string_view json);

#endif  // VELMORADRIVER_NET_MESSAGE_ID_H_
