/*
 * Checks the JSON value classes through their public interface: access by kind, dotted paths
 * against literal keys, ordering, copying, merging, equality and ownership. Trees come either from
 * the setters or from JSON text through ParseDict, and whole trees are compared with operator==,
 * so many expectations lean on the parser and on deep equality as well as on the method under
 * test. The tests share no state; each builds its own values. Cases where the process must end are
 * death tests, which run the statement in a child process.
 */
#include "ostrel/base/json/values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ostrel/base/json/json_reader.h"

namespace ostrel {
namespace {

// From gives null for anything but a dictionary. EXPECT_TRUE records that failure but does not
// stop the test, and callers dereference the result at once, so |json| has to be the text of a
// valid object.
std::unique_ptr<DictionaryValue> ParseDict(std::string_view json) {
  std::unique_ptr<DictionaryValue> dict = DictionaryValue::From(JsonReader::Read(json));
  EXPECT_TRUE(dict) << json;
  return dict;
}

TEST(ValuesTest, CheckedAccessorsRefuseOtherKinds) {
  Value number(7);
  EXPECT_EQ(number.GetIfInt(), 7);
  EXPECT_EQ(number.GetIfDouble(), 7.0);  // An integer reads as a double.
  // An optional tests true when it holds a value, even the value false, so this checks that
  // nothing was returned.
  EXPECT_FALSE(number.GetIfBool());
  EXPECT_EQ(number.GetIfString(), nullptr);
  EXPECT_EQ(number.GetIfDict(), nullptr);
  std::string text = "unchanged";
  EXPECT_FALSE(number.GetAsString(&text));
  // A refused read leaves the caller's variable alone, so a default put there beforehand survives.
  EXPECT_EQ(text, "unchanged");

  Value fraction(1.5);
  // The conversion goes one way: 1.5 is refused as an integer, not cut down to 1.
  EXPECT_FALSE(fraction.GetIfInt());
  EXPECT_EQ(fraction.GetDouble(), 1.5);
}

TEST(ValuesDeathTest, UncheckedAccessorOnOtherKindEndsTheProcess) {
  Value text("seven");
  EXPECT_DEATH(text.GetInt(), "");
  EXPECT_DEATH(Value(true).GetString(), "");
}

TEST(ValuesDeathTest, MovingAContainerIntoAPlainValueEndsTheProcess) {
  DictionaryValue dict;
  // Moving |dict| directly would select the deleted constructor and not compile. The base-class
  // reference hides the real class, so the ordinary move constructor is chosen and the check at
  // run time is reached.
  Value& as_value = dict;
  EXPECT_DEATH(Value sliced(std::move(as_value)), "");
}

TEST(ValuesTest, DottedPathsGetAndSet) {
  DictionaryValue dict;
  dict.SetString("a.b.c", "deep");
  dict.SetInteger("a.n", 3);
  const DictionaryValue* a;
  ASSERT_TRUE(dict.GetDictionary("a", &a));
  // The first setter created "a" and "a.b"; the second reused "a". It therefore holds "b" and "n".
  EXPECT_EQ(a->size(), 2u);
  std::string text;
  EXPECT_TRUE(dict.GetString("a.b.c", &text));
  EXPECT_EQ(text, "deep");
  int n;
  EXPECT_TRUE(dict.GetInteger("a.n", &n));
  EXPECT_EQ(n, 3);
  double d;
  EXPECT_TRUE(dict.GetDouble("a.n", &d));
  EXPECT_EQ(d, 3.0);
  EXPECT_FALSE(dict.GetString("a.n", &text));
  // The lookup stops at the first missing step and creates nothing, unlike a setter.
  EXPECT_FALSE(dict.GetString("a.missing.c", &text));
  EXPECT_FALSE(dict.GetString("a.n.c", &text));  // Through a value that is not a dictionary.
  EXPECT_TRUE(dict.GetString("a.b.c", nullptr));

  // A value of another kind on the way is replaced by a dictionary.
  dict.SetBoolean("a.n.flag", true);
  // Starts as false so that the check below cannot pass on a leftover value.
  bool flag = false;
  EXPECT_TRUE(dict.GetBoolean("a.n.flag", &flag));
  EXPECT_TRUE(flag);
}

TEST(ValuesTest, KeysWithDotsNeedTheLiteralForms) {
  DictionaryValue dict;
  // SetKey stores one entry whose key contains the dot. SetString splits at the dot and stores
  // "default_directory" in a new dictionary under "download". Neither overwrites the other, hence
  // two entries at the top level.
  dict.SetKey("download.default_directory", Value("/tmp"));
  dict.SetString("download.default_directory", "/nested");
  std::string text;
  EXPECT_TRUE(dict.GetStringWithoutPathExpansion("download.default_directory", &text));
  EXPECT_EQ(text, "/tmp");
  EXPECT_TRUE(dict.GetString("download.default_directory", &text));
  EXPECT_EQ(text, "/nested");
  EXPECT_EQ(dict.size(), 2u);
  EXPECT_TRUE(dict.HasKey("download.default_directory"));
  EXPECT_NE(dict.FindKey("download"), nullptr);
  EXPECT_NE(dict.FindKeyOfType("download", Value::Type::DICTIONARY), nullptr);
  EXPECT_EQ(dict.FindKeyOfType("download", Value::Type::STRING), nullptr);
}

TEST(ValuesTest, SetReplacesAndReturnsTheStoredValue) {
  DictionaryValue dict;
  dict.SetInteger("k", 1);
  // The integer gives way to a list under the same key. Items appended through the returned
  // pointer must show up when the list is read back through |dict|, which proves that the pointer
  // refers to the stored object and not to a copy.
  Value* stored = dict.Set("k", std::make_unique<ListValue>());
  ASSERT_TRUE(stored->is_list());
  stored->GetList().AppendString("x");
  EXPECT_EQ(dict.size(), 1u);
  const ListValue* list;
  ASSERT_TRUE(dict.GetList("k", &list));
  EXPECT_EQ(list->GetSize(), 1u);
  // A container set by value keeps its class.
  DictionaryValue inner;
  inner.SetInteger("x", 1);
  // The argument binds to Value&& as a base reference, so the deleted constructor is not involved.
  dict.Set("inner", std::move(inner));
  const DictionaryValue* found;
  EXPECT_TRUE(dict.GetDictionary("inner", &found));
}

TEST(ValuesTest, RemoveByKeyAndPath) {
  auto dict = ParseDict(R"({"a": {"b": 1, "c": 2}, "a.b": 3})");
  std::unique_ptr<Value> removed;
  // The path reaches the nested 1, not the literal key "a.b" that holds 3. The second attempt
  // fails although the literal key is still there: paths do not fall back to literal keys.
  EXPECT_TRUE(dict->RemovePath("a.b", &removed));
  EXPECT_EQ(*removed, Value(1));
  EXPECT_FALSE(dict->RemovePath("a.b"));
  EXPECT_TRUE(dict->FindPath("a.c"));
  EXPECT_TRUE(dict->RemoveKey("a.b"));
  EXPECT_FALSE(dict->RemoveKey("missing"));
  EXPECT_EQ(*dict, *ParseDict(R"({"a": {"c": 2}})"));
}

TEST(ValuesTest, IterationIsInAscendingByteOrderOfKeys) {
  auto dict = ParseDict(R"({"b": 1, "a": 2, "B": 3, "aa": 4, "": 5, "\u00e9": 6})");
  std::vector<std::string> keys;
  for (const auto& [key, value] : *dict) keys.push_back(key);
  // The empty key comes first, "B" (0x42) precedes "a" (0x61), and a prefix precedes the longer
  // key. The last key is UTF-8 C3 A9, which follows ASCII only if bytes compare as unsigned.
  EXPECT_EQ(keys, (std::vector<std::string>{"", "B", "a", "aa", "b", "\xC3\xA9"}));
  std::vector<std::string> classic;
  for (DictionaryValue::Iterator it(*dict); !it.IsAtEnd(); it.Advance()) classic.push_back(it.key());
  EXPECT_EQ(classic, keys);
}

TEST(ValuesTest, EntriesInAnyOrderAreSortedAndTheLastDuplicateWins) {
  // Keys that agree on their first eight bytes, or differ only by a trailing NUL, are ordered by
  // their full text.
  const std::string nul_key("prefix__", 8);
  // The explicit length keeps the trailing NUL in the key; without it the text would end at the
  // NUL and both keys would be equal.
  const std::string nul_key_longer("prefix__\0", 9);
  Value::DictStorage entries;
  for (const auto& [key, number] : std::vector<std::pair<std::string, int>>{{"prefix__b", 1},
                                                                            {nul_key_longer, 2},
                                                                            {"prefix__a", 3},
                                                                            {"prefix__b", 4},
                                                                            {nul_key, 5},
                                                                            {"a", 6},
                                                                            {"prefix__b", 7}}) {
    // Entries own their values through unique_ptr, which cannot be copied out of an initializer
    // list, so they are built one by one from plain pairs.
    entries.emplace_back(key, std::make_unique<Value>(number));
  }
  DictionaryValue dict(std::move(entries));
  std::vector<std::pair<std::string, int>> seen;
  for (const auto& [key, value] : dict) seen.emplace_back(key, value.GetInt());
  // Seven entries become five: "prefix__b" came with 1, 4 and 7, and the last one stays. The input
  // order of equal keys must therefore survive the sorting.
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{
                      {"a", 6}, {nul_key, 5}, {nul_key_longer, 2}, {"prefix__a", 3}, {"prefix__b", 7}}));
  EXPECT_EQ(dict.FindKey(nul_key_longer)->GetInt(), 2);
}

TEST(ValuesTest, DeepCopyIsIndependentAndEqual) {
  auto original = ParseDict(R"({"a": {"b": [1, 2.5, "x", null, true, {"c": []}]}})");
  std::unique_ptr<DictionaryValue> copy = original->DeepCopy();
  EXPECT_EQ(*copy, *original);
  // Replaces the whole list in the copy with 0; the original must still have its list.
  copy->SetInteger("a.b", 0);
  EXPECT_NE(*copy, *original);
  const ListValue* list;
  EXPECT_TRUE(original->GetList("a.b", &list));
  std::unique_ptr<Value> cloned = original->Clone();
  // The clone arrives as a plain Value pointer; a null out-parameter tests its kind without
  // fetching it.
  EXPECT_TRUE(cloned->GetAsDictionary(static_cast<DictionaryValue**>(nullptr)));
  EXPECT_EQ(*cloned, *original);
}

TEST(ValuesTest, MergeDictionaryMergesNestedDictionariesAndReplacesTheRest) {
  auto base = ParseDict(R"({"keep": 1, "replace": {"x": 1}, "merge": {"a": 1, "b": {"c": 1}}})");
  auto update = ParseDict(R"({"replace": [2], "merge": {"b": {"d": 2}, "e": 3}, "new": "n"})");
  // "merge" is a dictionary on both sides and so is its "b", so both levels combine. "replace" is
  // a dictionary on one side and a list on the other, so the list takes over whole.
  base->MergeDictionary(update.get());
  EXPECT_EQ(*base, *ParseDict(R"({"keep": 1, "replace": [2], "new": "n",
                                   "merge": {"a": 1, "b": {"c": 1, "d": 2}, "e": 3}})"));
  // The merged entries are copies.
  update->SetInteger("merge.e", 4);
  int e;
  EXPECT_TRUE(base->GetInteger("merge.e", &e));
  EXPECT_EQ(e, 3);
}

TEST(ValuesTest, EqualityIsDeepAndKindSensitive) {
  EXPECT_EQ(Value(1), Value(1));
  // C++ itself holds 1 == 1.0 and true == 1; here the differing kinds make the values unequal.
  EXPECT_NE(Value(1), Value(1.0));
  EXPECT_NE(Value(true), Value(1));
  EXPECT_EQ(Value(), Value());
  EXPECT_EQ(Value("a"), Value(std::string("a")));
  EXPECT_EQ(Value(Value::BlobStorage{1, 2}), Value(Value::BlobStorage{1, 2}));
  // The two trees own separate objects, so equality has to compare contents and not the owning
  // pointers.
  EXPECT_EQ(*ParseDict(R"({"a": [1, {"b": null}]})"), *ParseDict(R"({"a": [1, {"b": null}]})"));
  EXPECT_NE(*ParseDict(R"({"a": [1, {"b": null}]})"), *ParseDict(R"({"a": [1, {"b": 0}]})"));
  EXPECT_NE(*ParseDict(R"({"a": [1]})"), *ParseDict(R"({"a": [1, 1]})"));
  EXPECT_NE(*ParseDict(R"({"a": 1})"), *ParseDict(R"({"b": 1})"));
}

TEST(ValuesTest, ListOperations) {
  ListValue list;
  list.AppendInteger(1);
  list.AppendString("two");
  // Append returns the stored object, so it can still be filled after the list has taken
  // ownership.
  list.Append(std::make_unique<DictionaryValue>())->GetDict().SetBoolean("three", true);
  // Inserting at 0 shifts the rest up, giving 0.5, 1, "two" and the dictionary at indexes 0 to 3.
  ASSERT_NE(list.Insert(0, std::make_unique<Value>(0.5)), nullptr);
  EXPECT_EQ(list.Insert(9, std::make_unique<Value>()), nullptr);
  ASSERT_EQ(list.GetSize(), 4u);

  double d;
  EXPECT_TRUE(list.GetDouble(0, &d));
  EXPECT_EQ(d, 0.5);
  EXPECT_TRUE(list.GetDouble(1, &d));  // An integer reads as a double.
  EXPECT_EQ(d, 1.0);
  std::string text;
  EXPECT_TRUE(list.GetString(2, &text));
  EXPECT_EQ(text, "two");
  EXPECT_FALSE(list.GetString(1, &text));
  EXPECT_FALSE(list.GetString(4, &text));
  const DictionaryValue* dict;
  EXPECT_TRUE(list.GetDictionary(3, &dict));

  std::unique_ptr<Value> removed;
  EXPECT_TRUE(list.Remove(0, &removed));
  EXPECT_EQ(*removed, Value(0.5));
  // Three items are left after the removal, so 2 is now the last valid index.
  EXPECT_FALSE(list.Remove(3));
  std::vector<Value::Type> types;
  for (const Value& item : list) types.push_back(item.type());
  EXPECT_EQ(types, (std::vector<Value::Type>{Value::Type::INTEGER, Value::Type::STRING, Value::Type::DICTIONARY}));
}

TEST(ValuesTest, FromTakesOnlyItsOwnKind) {
  EXPECT_TRUE(DictionaryValue::From(JsonReader::Read("{}")));
  EXPECT_FALSE(DictionaryValue::From(JsonReader::Read("[]")));
  // Null is accepted and passed on, so a parse can be chained straight into From.
  EXPECT_FALSE(DictionaryValue::From(nullptr));
  EXPECT_TRUE(ListValue::From(JsonReader::Read("[]")));
  EXPECT_FALSE(ListValue::From(JsonReader::Read("1")));
}

}  // namespace
}  // namespace ostrel
