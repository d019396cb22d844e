/*
 * Returns whatever the writer leaves in a string that starts out empty.
 */
#include "velmoradriver/json_text.h"

#include "ostrel/base/json/json_writer.h"
#include "ostrel/base/json/values.h"

std::string SerializeValue(const ostrel::Value& value) {
  std::string json;
  ostrel::JsonWriter::Write(value, &json);
  return json;
}
