#ifndef VELMORADRIVER_HALVEX_TEST_JSON_H_
#define VELMORADRIVER_HALVEX_TEST_JSON_H_

#include <memory>
#include <string>
#include <utility>

#include "gtest/gtest.h"
#include "ostrel/base/json/json_reader.h"
#include "ostrel/base/json/values.h"

// The dictionary a test writes as JSON; a typo fails the test.
inline ostrel::DictionaryValue ParseDict(const std::string& json) {
  std::unique_ptr<ostrel::DictionaryValue> dict = ostrel::DictionaryValue::From(ostrel::JsonReader::Read(json));
  EXPECT_TRUE(dict) << json;
  return dict ? std::move(*dict) : ostrel::DictionaryValue();
}

#endif  // VELMORADRIVER_HALVEX_TEST_JSON_H_
