/*
 * Generates RSA key pairs with OpenSSL and exports their public half. The key object is owned by a
 * unique_ptr whose deleter is defined here, where the OpenSSL headers are included.
 */
#include "ostrel/crypto/rsa_private_key.h"

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

namespace ostrel::crypto {

namespace {

struct ContextDeleter {
  void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};

}  // namespace

void RSAPrivateKey::KeyDeleter::operator()(evp_pkey_st* key) const { EVP_PKEY_free(key); }

RSAPrivateKey::RSAPrivateKey(evp_pkey_st* key) : key_(key) {}

RSAPrivateKey::~RSAPrivateKey() = default;

std::unique_ptr<RSAPrivateKey> RSAPrivateKey::Create(uint16_t num_bits) {
  std::unique_ptr<EVP_PKEY_CTX, ContextDeleter> context(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  if (!context || EVP_PKEY_keygen_init(context.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_keygen_bits(context.get(), num_bits) != 1) {
    return nullptr;
  }
  // From here the raw pointer is handed straight to the new object, which frees it. The
  // constructor is private, so make_unique could not reach it.
  EVP_PKEY* key = nullptr;
  if (EVP_PKEY_generate(context.get(), &key) != 1) return nullptr;
  return std::unique_ptr<RSAPrivateKey>(new RSAPrivateKey(key));
}

bool RSAPrivateKey::ExportPublicKey(std::vector<uint8_t>* output) const {
  // The first call only measures. The second advances the pointer it is given, hence the separate
  // cursor, and the output is replaced only on success.
  int length = i2d_PUBKEY(key_.get(), nullptr);
  if (length <= 0) return false;
  std::vector<uint8_t> der(static_cast<size_t>(length));
  unsigned char* cursor = der.data();
  if (i2d_PUBKEY(key_.get(), &cursor) != length) return false;
  *output = std::move(der);
  return true;
}

}  // namespace ostrel::crypto
