/*
 * Exports a generated key, parses it back with OpenSSL and checks its type and size, then checks
 * that a modulus of zero bits is refused.
 */
#include "ostrel/crypto/rsa_private_key.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <vector>

#include "gtest/gtest.h"

namespace ostrel::crypto {
namespace {

TEST(RSAPrivateKeyTest, ExportsPublicKeyAsSubjectPublicKeyInfo) {
  std::unique_ptr<RSAPrivateKey> key = RSAPrivateKey::Create(2048);
  ASSERT_TRUE(key);
  // The old contents show that the export replaces the vector rather than appending to it.
  std::vector<uint8_t> der = {1, 2, 3};
  ASSERT_TRUE(key->ExportPublicKey(&der));

  const unsigned char* cursor = der.data();
  // The parser moves the cursor past what it consumed, so trailing bytes would show.
  EVP_PKEY* parsed = d2i_PUBKEY(nullptr, &cursor, static_cast<long>(der.size()));
  ASSERT_NE(parsed, nullptr);
  EXPECT_EQ(cursor, der.data() + der.size()) << "the output holds exactly one key";
  EXPECT_TRUE(EVP_PKEY_is_a(parsed, "RSA"));
  EXPECT_EQ(EVP_PKEY_get_bits(parsed), 2048);
  EVP_PKEY_free(parsed);

  std::vector<uint8_t> again;
  ASSERT_TRUE(key->ExportPublicKey(&again));
  EXPECT_EQ(again, der);
}

TEST(RSAPrivateKeyTest, RefusesAModulusTooSmallToGenerate) { EXPECT_FALSE(RSAPrivateKey::Create(0)); }

}  // namespace
}  // namespace ostrel::crypto
