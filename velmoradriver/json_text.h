#ifndef VELMORADRIVER_JSON_TEXT_H_
#define VELMORADRIVER_JSON_TEXT_H_

#include <string>

namespace ostrel {
class Value;
}  // namespace ostrel

// Compact JSON text; empty when the value cannot be written.
std::string SerializeValue(const ostrel::Value& value);

#endif  // VELMORADRIVER_JSON_TEXT_H_
