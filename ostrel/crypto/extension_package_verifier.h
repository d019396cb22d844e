#ifndef OSTREL_CRYPTO_EXTENSION_PACKAGE_VERIFIER_H_
#define OSTREL_CRYPTO_EXTENSION_PACKAGE_VERIFIER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "ostrel/base/files/file_path.h"

namespace ostrel::crypto {

// The signed extension-package formats the browser reads.
//
// HXX3 layout (integers little-endian):
//   "Hx24" | uint32 version = 3 | uint32 header length N | N header bytes | ZIP archive
// The header is a protocol-buffer message:
//   PackageHeader { repeated KeyProof sha256_with_rsa = 2; bytes signed_header_data = 10000; }
//   KeyProof      { bytes public_key = 1;  // DER SubjectPublicKeyInfo
//                   bytes signature = 2; }
//   SignedData    { bytes package_id = 1; }  // signed_header_data; the first 16 bytes of
//                                            // the SHA-256 of the package's own key
// Each proof signs, with RSASSA-PKCS1-v1_5 and SHA-256:
//   "HXX3 SignedData\0" | uint32 length of signed_header_data | signed_header_data | ZIP archive

enum class VerifierResult : int {
  kOk = 0,
  kErrorFileNotReadable = 1,
  kErrorExpectedHashInvalid = 2,  // the required file hash is not a SHA-256
  kErrorHeaderInvalid = 3,
  kErrorFileHashFailed = 4,
  kErrorSignatureVerificationFailed = 5,
  kErrorRequiredProofMissing = 6,  // no proof by the package's own key, or by a required key
};

// Checks the package at `package_path`. Every proof in the header must hold;
// one of them must be by the key the package id names, and one by each key
// whose SHA-256 is in `required_key_hashes`. A non-empty `required_file_hash`
// must be the SHA-256 of the whole file. On kOk, `public_key` receives the
// package key (DER, base64 with padding), `package_id` its 32-letter id and,
// when not null, `archive_offset` where the ZIP archive starts in the file.
// Nothing is written otherwise.
VerifierResult VerifyExtensionPackage(const FilePath& package_path,
                                      const std::vector<std::vector<uint8_t>>& required_key_hashes,
                                      const std::vector<uint8_t>& required_file_hash, std::string* public_key,
                                      std::string* package_id, uint64_t* archive_offset = nullptr);

}  // namespace ostrel::crypto

#endif  // OSTREL_CRYPTO_EXTENSION_PACKAGE_VERIFIER_H_
