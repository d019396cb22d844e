/*
 * Pins the exact text of a nested value: no spaces between tokens, and "a" written first although
 * "b" was set before it.
 */
#include "velmoradriver/json_text.h"

#include <memory>
#include <utility>

#include "gtest/gtest.h"
#include "ostrel/base/json/values.h"

namespace {

TEST(SerializeValueTest, CompactJson) {
  ostrel::DictionaryValue dict;
  dict.SetString("b", "x y");
  ostrel::ListValue list;
  list.AppendInteger(1);
  list.AppendDouble(2.5);
  dict.Set("a", std::make_unique<ostrel::ListValue>(std::move(list)));
  EXPECT_EQ(SerializeValue(dict), "{\"a\":[1,2.5],\"b\":\"x y\"}");
}

}  // namespace
