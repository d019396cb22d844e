/*
 * Tests the two DomCode lookups against each other and against fixed USB usages. The first test
 * expands the .inc list again, so a newly listed key is covered without editing it.
 */
#include "ostrel/keyboard/dom_code.h"

#include <set>
#include <string>

#include "gtest/gtest.h"

namespace ostrel {
namespace {

TEST(DomCodeTest, EveryCodeStringRoundTrips) {
  const DomCode kAll[] = {
#define DOM_CODE(usage, name, code_string) DomCode::name,
#include "ostrel/keyboard/dom_code_data.inc"
#undef DOM_CODE
  };
  std::set<std::string_view> seen;
  for (DomCode dom_code : kAll) {
    std::string_view code_string = DomCodeToCodeString(dom_code);
    SCOPED_TRACE(code_string);
    EXPECT_FALSE(code_string.empty());
    // A shared string would make the reverse search stop at the first of the two keys.
    EXPECT_TRUE(seen.insert(code_string).second) << "duplicate";
    EXPECT_EQ(CodeStringToDomCode(code_string), dom_code);
  }
}

TEST(DomCodeTest, UsesUsbUsagesAndKnowsNoOtherNames) {
  // Page 0x07 shifted left by 16, or'ed with usage 0x04, gives 0x070004.
  EXPECT_EQ(static_cast<uint32_t>(CodeStringToDomCode("KeyA")), 0x070004u);
  EXPECT_EQ(static_cast<uint32_t>(CodeStringToDomCode("Enter")), 0x070028u);
  EXPECT_EQ(static_cast<uint32_t>(CodeStringToDomCode("Numpad0")), 0x070062u);
  EXPECT_EQ(static_cast<uint32_t>(CodeStringToDomCode("ShiftLeft")), 0x0700e1u);
  // Near misses, including a wrong case and a trailing space: only an exact match counts.
  for (std::string_view unknown : {"", "keya", "Key", "Shift", "KeyA "}) {
    EXPECT_EQ(CodeStringToDomCode(unknown), DomCode::NONE) << unknown;
  }
  EXPECT_EQ(DomCodeToCodeString(DomCode::NONE), "");
}

}  // namespace
}  // namespace ostrel
