#ifndef VELMORADRIVER_HALVEX_TEST_JSON_H_
#define VELMORADRIVER_HALVEX_TEST_JSON_H_

#include <memory>
#include <string>
#include <utility>

#include "gtest/gtest.h"
#include "ostrel/base/json/json_reader.h"
#include "ostrel/base/json/json_writer.h"
#include "ostrel/base/json/values.h"
#include "tests/fakes/fake_devtools_client.h"
#include "velmoradriver/status.h"

// The dictionary a test writes as JSON; a typo fails the test.
inline ostrel::DictionaryValue ParseDict(const std::string& json) {
  std::unique_ptr<ostrel::DictionaryValue> dict = ostrel::DictionaryValue::From(ostrel::JsonReader::Read(json));
  EXPECT_TRUE(dict) << json;
  return dict ? std::move(*dict) : ostrel::DictionaryValue();
}

// The list a test writes as JSON, such as a call's arguments; a typo fails the
// test.
inline ostrel::ListValue ParseList(const std::string& json) {
  std::unique_ptr<ostrel::ListValue> list = ostrel::ListValue::From(ostrel::JsonReader::Read(json));
  EXPECT_TRUE(list) << json;
  return list ? std::move(*list) : ostrel::ListValue();
}

// A command's answer whose result the test writes as JSON.
inline FakeDevToolsResponse Result(const std::string& json) {
  FakeDevToolsResponse response;
  response.result = ParseDict(json);
  return response;
}

inline std::string ToJson(const ostrel::Value* value) {
  if (!value) return "<absent>";
  std::string json;
  ostrel::JsonWriter::Write(*value, &json);
  return json;
}

// What a call gave: its value as JSON, or its error message.
inline std::string Outcome(const Status& status, const std::unique_ptr<ostrel::Value>& value) {
  return status.IsOk() ? ToJson(value.get()) : status.message();
}

#endif  // VELMORADRIVER_HALVEX_TEST_JSON_H_
