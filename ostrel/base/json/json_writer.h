#ifndef OSTREL_BASE_JSON_JSON_WRITER_H_
#define OSTREL_BASE_JSON_JSON_WRITER_H_

#include <string>

#include "ostrel/base/json/values.h"

namespace ostrel {

// Writes a Value as JSON text (RFC 8259).
//
// Strings: '"' and '\\' are escaped, control characters as \b \f \n \r \t or \u00XX, U+2028 and
// U+2029 as \u2028 and \u2029 (so that the text is also a valid JavaScript literal, as when it is
// embedded in an injected script); invalid UTF-8 is written as U+FFFD. Everything else is written
// as it is. Doubles take their shortest form that reads back to the same double, with ".0" added to
// integral ones so that they read back as doubles.
//
// Writing fails (returns false and leaves |json| empty) for BINARY values, doubles that are not
// finite (JSON has no spelling for them) and nesting deeper than kJsonMaxNestingDepth.
class JsonWriter {
 public:
  enum Options {
    // Integral doubles within the 64-bit integer range are written as integers: 3.0 as "3".
    OPTIONS_OMIT_DOUBLE_TYPE_PRESERVATION = 1 << 1,
    // Dictionaries one entry per line indented by 3 spaces per level, lists on one line
    // ("[ 1, 2 ]"), "\n" line breaks and a final line break.
    OPTIONS_PRETTY_PRINT = 1 << 2,
  };

  // Compact output.
  static bool Write(const Value& node, std::string* json);
  // |options| is a combination of Options.
  static bool WriteWithOptions(const Value& node, int options, std::string* json);
};

// Spelling used by older callers.
using JSONWriter = JsonWriter;

}  // namespace ostrel

#endif  // OSTREL_BASE_JSON_JSON_WRITER_H_
