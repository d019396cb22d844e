// Any bytes, read with every option: a value or an error, never a crash; a
// value read once is written and read back to the same value.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ostrel/base/json/json_reader.h"
#include "ostrel/base/json/json_writer.h"
#include "ostrel/base/json/values.h"
#include "ostrel/base/logging.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the reader options.
  const int options = data[0] & (ostrel::JSON_ALLOW_TRAILING_COMMAS | ostrel::JSON_REPLACE_INVALID_CHARACTERS);
  const std::string_view json(reinterpret_cast<const char*>(data) + 1, size - 1);
  ostrel::JsonReader::ValueWithError result = ostrel::JsonReader::ReadAndReturnValueWithError(json, options);
  if (!result.value) {
    CHECK(!result.error_message.empty());
    return 0;
  }
  std::string written;
  CHECK(ostrel::JsonWriter::Write(*result.value, &written));
  std::unique_ptr<ostrel::Value> again = ostrel::JsonReader::Read(written, options);
  CHECK(again && *again == *result.value);
  return 0;
}
