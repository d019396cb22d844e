#ifndef OSTREL_BASE_JSON_JSON_READER_H_
#define OSTREL_BASE_JSON_JSON_READER_H_

#include <memory>
#include <string>
#include <string_view>

#include "ostrel/base/json/values.h"

namespace ostrel {

// Containers nested deeper than this are refused by the reader and the writer.
inline constexpr int kJsonMaxNestingDepth = 200;

enum JsonParserOptions {
  // Strict RFC 8259.
  JSON_PARSE_RFC = 0,
  // Accepts one comma after the last item of a list or dictionary.
  JSON_ALLOW_TRAILING_COMMAS = 1 << 0,
  // Invalid UTF-8 in strings and escaped lone surrogates become U+FFFD instead of failing.
  JSON_REPLACE_INVALID_CHARACTERS = 1 << 1,
};

// Reads JSON text (RFC 8259) into a Value. A leading byte-order mark is skipped. Integers that fit
// in 32 bits become INTEGER values; other numbers become DOUBLE values. Duplicate keys: the last
// one wins.
class JsonReader {
 public:
  enum JsonParseError {
    JSON_NO_ERROR = 0,
    JSON_SYNTAX_ERROR,
    JSON_INVALID_ESCAPE,
    JSON_UNEXPECTED_TOKEN,
    JSON_TRAILING_COMMA,
    JSON_TOO_MUCH_NESTING,
    JSON_UNEXPECTED_DATA_AFTER_ROOT,
    JSON_UNSUPPORTED_ENCODING,
    JSON_UNQUOTED_DICTIONARY_KEY,
    JSON_UNTERMINATED_STRING,
    JSON_CONTROL_CHARACTER,
    JSON_INVALID_NUMBER,
  };

  struct ValueWithError {
    ValueWithError();
    ValueWithError(ValueWithError&&);
    ValueWithError& operator=(ValueWithError&&);
    ~ValueWithError();

    std::unique_ptr<Value> value;  // Null on error.
    JsonParseError error_code = JSON_NO_ERROR;
    // "Line: %i, column: %i, %s"; empty on success.
    std::string error_message;
    int error_line = 0;    // 1-based; 0 on success.
    int error_column = 0;  // 1-based byte column; 0 on success.
  };

  // |options| is a combination of JsonParserOptions.
  static ValueWithError ReadAndReturnValueWithError(std::string_view json, int options = JSON_PARSE_RFC);
  // Null on error.
  static std::unique_ptr<Value> Read(std::string_view json, int options = JSON_PARSE_RFC);
  // Null on error, with the formatted error message in |error_message| (when given).
  static std::unique_ptr<Value> ReadWithError(std::string_view json, int options, std::string* error_message);

  // The description of |error| without position, e.g. "Syntax error.".
  static const char* ErrorCodeToString(JsonParseError error);
};

// Spelling used by older callers.
using JSONReader = JsonReader;

}  // namespace ostrel

#endif  // OSTREL_BASE_JSON_JSON_READER_H_
