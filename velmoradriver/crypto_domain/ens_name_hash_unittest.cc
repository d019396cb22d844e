#include "velmoradriver/crypto_domain/ens_name_hash.h"

#include <gtest/gtest.h>

#include "ostrel/base/strings/string_number_conversions.h"

namespace {

std::string HashHex(std::string_view name) {
  NameHash hash = EnsNameHash(name);
  return ostrel::HexEncode(hash.data(), hash.size());
}

TEST(EnsNameHashTest, PublishedValues) {
  EXPECT_EQ(HashHex("eth"), "93CDEB708B7545DC668EB9280176169D1C33CFD8ED6F04690A0BCC88A93FC4AE");
  EXPECT_EQ(HashHex("foo.eth"), "DE9B09FD7C5F901E23A3F19FECC54828E9C848539801E86591BD9801B019F84F");
}

TEST(EnsNameHashTest, EmptyLabelsAndCaseCount) {
  EXPECT_NE(HashHex("a.eth"), HashHex("a..eth"));
  EXPECT_NE(HashHex("eth"), HashHex(".eth"));
  EXPECT_NE(HashHex("eth"), HashHex("ETH"));
  // An empty name is one empty label, not the zero node.
  EXPECT_NE(HashHex(""), std::string(64, '0'));
}

}  // namespace
