#ifndef OSTREL_CRYPTO_SIGNATURE_VERIFIER_H_
#define OSTREL_CRYPTO_SIGNATURE_VERIFIER_H_

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct evp_md_ctx_st;

namespace ostrel::crypto {

// Checks an RSASSA-PKCS1-v1_5 signature with SHA-256 over data fed in chunks.
class SignatureVerifier {
 public:
  SignatureVerifier();
  SignatureVerifier(const SignatureVerifier&) = delete;
  SignatureVerifier& operator=(const SignatureVerifier&) = delete;
  ~SignatureVerifier();

  // `public_key_info` is a DER SubjectPublicKeyInfo of an RSA key. False when
  // it is not one; the verifier is then unusable until the next VerifyInit.
  bool VerifyInit(std::span<const uint8_t> signature, std::span<const uint8_t> public_key_info);
  void VerifyUpdate(std::span<const uint8_t> data);
  // True when the signature matches all data fed since VerifyInit.
  bool VerifyFinal();

 private:
  struct ContextDeleter {
    void operator()(evp_md_ctx_st* context) const;
  };

  std::unique_ptr<evp_md_ctx_st, ContextDeleter> context_;
  std::vector<uint8_t> signature_;
};

}  // namespace ostrel::crypto

#endif  // OSTREL_CRYPTO_SIGNATURE_VERIFIER_H_
