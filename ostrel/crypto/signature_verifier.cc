/*
 * Streams data through OpenSSL's EVP digest-verify calls. VerifyInit parses the key and builds a
 * context, VerifyUpdate hashes chunks into it, and VerifyFinal gives the verdict and drops it. A
 * null context_ is the one failure state: a failed init or update leaves it null, later updates
 * then do nothing, and VerifyFinal returns false.
 */
#include "ostrel/crypto/signature_verifier.h"

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

namespace ostrel::crypto {

namespace {

struct KeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};

}  // namespace

void SignatureVerifier::ContextDeleter::operator()(evp_md_ctx_st* context) const { EVP_MD_CTX_free(context); }

SignatureVerifier::SignatureVerifier() = default;

SignatureVerifier::~SignatureVerifier() = default;

bool SignatureVerifier::VerifyInit(std::span<const uint8_t> signature, std::span<const uint8_t> public_key_info) {
  context_.reset();
  const unsigned char* cursor = public_key_info.data();
  // d2i_PUBKEY moves cursor past the bytes it parsed, so the check below can compare it with the
  // end of the input.
  std::unique_ptr<EVP_PKEY, KeyDeleter> key(d2i_PUBKEY(nullptr, &cursor, static_cast<long>(public_key_info.size())));
  // Trailing bytes after the key structure mean it is not the DER the signer sent.
  if (!key || cursor != public_key_info.data() + public_key_info.size() || !EVP_PKEY_is_a(key.get(), "RSA")) {
    return false;
  }
  std::unique_ptr<EVP_MD_CTX, ContextDeleter> context(EVP_MD_CTX_new());
  EVP_PKEY_CTX* key_context = nullptr;
  // key_context belongs to context and must not be freed separately. The context holds its own
  // reference to the key.
  if (!context ||
      EVP_DigestVerifyInit_ex(context.get(), &key_context, "SHA256", nullptr, nullptr, key.get(), nullptr) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(key_context, RSA_PKCS1_PADDING) != 1) {
    return false;
  }
  context_ = std::move(context);
  signature_.assign(signature.begin(), signature.end());
  return true;
}

void SignatureVerifier::VerifyUpdate(std::span<const uint8_t> data) {
  if (context_ && EVP_DigestVerifyUpdate(context_.get(), data.data(), data.size()) != 1) context_.reset();
}

bool SignatureVerifier::VerifyFinal() {
  if (!context_) return false;
  // Only 1 is a match; 0 and negative results both give false.
  bool valid = EVP_DigestVerifyFinal(context_.get(), signature_.data(), signature_.size()) == 1;
  context_.reset();
  return valid;
}

}  // namespace ostrel::crypto
