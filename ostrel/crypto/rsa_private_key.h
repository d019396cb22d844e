#ifndef OSTREL_CRYPTO_RSA_PRIVATE_KEY_H_
#define OSTREL_CRYPTO_RSA_PRIVATE_KEY_H_

#include <cstdint>
#include <memory>
#include <vector>

struct evp_pkey_st;

namespace ostrel::crypto {

// An RSA key pair held in memory only.
class RSAPrivateKey {
 public:
  // A fresh key pair with a modulus of `num_bits`; null when generation fails.
  static std::unique_ptr<RSAPrivateKey> Create(uint16_t num_bits);

  RSAPrivateKey(const RSAPrivateKey&) = delete;
  RSAPrivateKey& operator=(const RSAPrivateKey&) = delete;
  ~RSAPrivateKey();

  // Replaces `output` with the public key as DER SubjectPublicKeyInfo.
  bool ExportPublicKey(std::vector<uint8_t>* output) const;

 private:
  struct KeyDeleter {
    void operator()(evp_pkey_st* key) const;
  };

  explicit RSAPrivateKey(evp_pkey_st* key);

  std::unique_ptr<evp_pkey_st, KeyDeleter> key_;
};

}  // namespace ostrel::crypto

#endif  // OSTREL_CRYPTO_RSA_PRIVATE_KEY_H_
