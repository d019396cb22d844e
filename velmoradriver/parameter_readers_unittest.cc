/*
 * Tests the optional readers and SetSafeInt on dictionaries built in memory. A table drives the
 * two integer readers over the same values, at a top-level path and at a nested one, since they
 * differ only in range. The other readers are checked against one shared dictionary with an
 * accepted and a refused kind for each. The last test writes integers around the int limits and
 * reads a large one back.
 */
#include "velmoradriver/parameter_readers.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "gtest/gtest.h"
#include "ostrel/base/json/values.h"

namespace {

// The value under "v" (or "outer.v"), or none when `value` is null.
ostrel::DictionaryValue ParamsWith(std::unique_ptr<ostrel::Value> value, const char* path = "v") {
  ostrel::DictionaryValue params;
  // With no value the dictionary stays empty, so at "outer.v" even the outer dictionary is
  // missing.
  if (value) params.Set(path, std::move(value));
  return params;
}

std::unique_ptr<ostrel::Value> Double(double number) { return std::make_unique<ostrel::Value>(number); }

TEST(GetOptionalIntTest, IntegersAndIntegralDoublesWithinRange) {
  // This is 2^53 - 1. Adding 1 gives 2^53, which a double still holds exactly, so the cases just
  // outside the range are not blurred by rounding.
  constexpr double kMaxSafe = 9007199254740991.0;
  // An absent value expects 0 rather than nullopt: the reader succeeds and leaves the initial 0 in
  // place. The rows for 2^31 and -2^31 show the uneven int range, where only the negative one
  // fits.
  const struct {
    const char* name;
    std::function<std::unique_ptr<ostrel::Value>()> make_value;  // null value: absent
    std::optional<int> as_int;                                   // nullopt: refused
    std::optional<int64_t> as_safe_int;
  } cases[] = {
      {"missing", [] { return nullptr; }, 0, 0},
      {"integer", [] { return std::make_unique<ostrel::Value>(-5); }, -5, -5},
      {"2.0", [] { return Double(2.0); }, 2, 2},
      {"2.5", [] { return Double(2.5); }, std::nullopt, std::nullopt},
      {"NaN", [] { return Double(std::nan("")); }, std::nullopt, std::nullopt},
      {"infinity", [] { return Double(INFINITY); }, std::nullopt, std::nullopt},
      {"2^31", [] { return Double(2147483648.0); }, std::nullopt, 2147483648},
      {"-2^31", [] { return Double(-2147483648.0); }, std::numeric_limits<int>::min(), -2147483648},
      {"2^53-1", [] { return Double(kMaxSafe); }, std::nullopt, 9007199254740991},
      {"-(2^53-1)", [] { return Double(-kMaxSafe); }, std::nullopt, -9007199254740991},
      {"2^53", [] { return Double(kMaxSafe + 1); }, std::nullopt, std::nullopt},
      {"-2^53", [] { return Double(-kMaxSafe - 1); }, std::nullopt, std::nullopt},
      {"string", [] { return std::make_unique<ostrel::Value>("2"); }, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    for (const char* path : {"v", "outer.v"}) {
      SCOPED_TRACE(std::string(c.name) + " at " + path);
      const ostrel::DictionaryValue params = ParamsWith(c.make_value(), path);
      const bool present = params.FindPath(path) != nullptr;

      int as_int = 0;
      // The flag starts as the opposite of the expected result, so a reader that forgets to write
      // it fails the check below.
      bool has_int = !present;
      EXPECT_EQ(GetOptionalInt(params, path, &as_int, &has_int), c.as_int.has_value());
      // After a refusal only the return value is checked; the outputs are not part of what is
      // promised then.
      if (c.as_int) {
        EXPECT_EQ(has_int, present);
        EXPECT_EQ(as_int, *c.as_int);
      }

      int64_t as_safe_int = 0;
      bool has_safe_int = !present;
      EXPECT_EQ(GetOptionalSafeInt(params, path, &as_safe_int, &has_safe_int), c.as_safe_int.has_value());
      if (c.as_safe_int) {
        EXPECT_EQ(has_safe_int, present);
        EXPECT_EQ(as_safe_int, *c.as_safe_int);
      }
    }
  }
}

TEST(GetOptionalTest, OtherReadersAcceptOnlyTheirKind) {
  ostrel::DictionaryValue params;
  params.SetBoolean("flag", true);
  params.SetInteger("count", 3);
  params.SetString("outer.text", "x");
  params.Set("list", std::make_unique<ostrel::ListValue>());

  bool flag = false;
  bool has_value = false;
  EXPECT_TRUE(GetOptionalBool(params, "flag", &flag, &has_value));
  EXPECT_TRUE(flag && has_value);
  // Leaving out the flag also covers the default null `has_value`.
  EXPECT_FALSE(GetOptionalBool(params, "count", &flag));

  double number = 0;
  // The integer 3 is accepted here and converted, while the boolean below is not taken as a
  // number.
  EXPECT_TRUE(GetOptionalDouble(params, "count", &number, &has_value));
  EXPECT_EQ(number, 3.0);
  EXPECT_FALSE(GetOptionalDouble(params, "flag", &number));

  std::string text;
  EXPECT_TRUE(GetOptionalString(params, "outer.text", &text, &has_value));
  EXPECT_EQ(text, "x");
  EXPECT_FALSE(GetOptionalString(params, "count", &text));
  // The flag is still true from the read before, so this shows that an absent value resets it,
  // even where the outer dictionary exists.
  EXPECT_TRUE(GetOptionalString(params, "outer.missing", &text, &has_value));
  EXPECT_FALSE(has_value);

  const ostrel::DictionaryValue* dict = nullptr;
  EXPECT_TRUE(GetOptionalDictionary(params, "outer", &dict, &has_value));
  EXPECT_EQ(dict, params.FindPath("outer"));  // a view, not a copy
  EXPECT_FALSE(GetOptionalDictionary(params, "list", &dict));

  const ostrel::ListValue* list = nullptr;
  EXPECT_TRUE(GetOptionalList(params, "list", &list, &has_value));
  // Equal addresses show that the list, too, is handed out in place.
  EXPECT_EQ(list, params.FindPath("list"));
  EXPECT_FALSE(GetOptionalList(params, "outer", &list));
}

TEST(SetSafeIntTest, IntegerWhenItFitsElseDouble) {
  ostrel::DictionaryValue params;
  // The three values are the largest int, one above it, and one below the smallest int,
  // -2147483648.
  ASSERT_TRUE(SetSafeInt(&params, "a.max", 2147483647));
  ASSERT_TRUE(SetSafeInt(&params, "a.above", 2147483648));
  ASSERT_TRUE(SetSafeInt(&params, "below", -2147483649));
  EXPECT_TRUE(params.FindPath("a.max")->is_int());
  EXPECT_EQ(*params.FindPath("a.above"), ostrel::Value(2147483648.0));
  EXPECT_EQ(*params.FindPath("below"), ostrel::Value(-2147483649.0));

  // The lowest value of the safe range goes out as a double and must come back as the same
  // integer.
  int64_t round_trip = 0;
  ASSERT_TRUE(SetSafeInt(&params, "safe", -9007199254740991));
  ASSERT_TRUE(GetOptionalSafeInt(params, "safe", &round_trip));
  EXPECT_EQ(round_trip, -9007199254740991);
}

}  // namespace
