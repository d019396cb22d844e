/*
 * Checks a signed extension package held in one in-memory copy of the file, and hands back the
 * package key, its id and where the archive begins. Control runs from the fixed prefix to the
 * header parse, the optional whole-file hash, the proofs and last the required keys, and the first
 * failure decides the result. The parsed header holds spans into that copy rather than bytes of
 * its own, so the copy must outlive it. The outputs are written only after the last check has
 * passed.
 */
#include "ostrel/crypto/extension_package_verifier.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "ostrel/base/files/file_util.h"
#include "ostrel/base/strings/base64.h"
#include "ostrel/crypto/digest.h"
#include "ostrel/crypto/package_id.h"
#include "ostrel/crypto/protobuf_reader.h"
#include "ostrel/crypto/sha2.h"
#include "ostrel/crypto/signature_verifier.h"

namespace ostrel::crypto {

namespace {

using Bytes = std::span<const uint8_t>;

constexpr std::string_view kMagic = "Hx24";
constexpr uint32_t kFormatVersion = 3;
constexpr size_t kPrefixLength = 12;  // magic, version, header length
// The length is explicit because the final NUL is one of the 16 signed bytes; built from the bare
// literal, the view would stop before it and no signature would match.
constexpr std::string_view kSignatureContext{"HXX3 SignedData\0", 16};

constexpr uint32_t kHeaderRsaProofField = 2;
constexpr uint32_t kHeaderSignedDataField = 10000;
constexpr uint32_t kProofPublicKeyField = 1;
constexpr uint32_t kProofSignatureField = 2;
constexpr uint32_t kSignedDataPackageIdField = 1;

// Both spans point into the file contents. A field absent from the message leaves its span empty.
struct KeyProof {
  Bytes public_key;
  Bytes signature;
};

struct PackageHeader {
  std::vector<KeyProof> rsa_proofs;
  Bytes signed_header_data;
  Bytes package_id;
};

uint32_t ReadUint32LE(Bytes bytes) {
  // Each byte is widened before the shift, since a byte of 0x80 or more shifted by 24 as an int
  // would reach the sign bit.
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Calls `on_field(number, bytes)` for each length-delimited field, the only
// kind the header uses (others are skipped, as protocol buffers skip unknown
// fields); false when the message is malformed or `on_field` refuses.
template <typename OnField>
bool ForEachBytesField(Bytes message, OnField on_field) {
  ProtobufReader reader(message);
  ProtobufReader::Field field;
  while (reader.Next(&field)) {
    if (field.length_delimited && !on_field(field.number, field.bytes)) return false;
  }
  return !reader.failed();
}

bool ParseKeyProof(Bytes message, KeyProof* proof) {
  return ForEachBytesField(message, [proof](uint32_t number, Bytes bytes) {
    // When a field is repeated the last one wins. Only malformed wire data makes the parse fail
    // here.
    if (number == kProofPublicKeyField) proof->public_key = bytes;
    if (number == kProofSignatureField) proof->signature = bytes;
    return true;
  });
}

bool ParseHeader(Bytes header_bytes, PackageHeader* header) {
  bool header_valid = ForEachBytesField(header_bytes, [header](uint32_t number, Bytes bytes) {
    if (number == kHeaderSignedDataField) header->signed_header_data = bytes;
    if (number != kHeaderRsaProofField) return true;
    KeyProof proof;
    if (!ParseKeyProof(bytes, &proof)) return false;
    header->rsa_proofs.push_back(proof);
    return true;
  });
  // This walk waits until the first one has ended, because the signed data may stand before or
  // after the proofs in the header.
  bool signed_data_valid = ForEachBytesField(header->signed_header_data, [header](uint32_t number, Bytes bytes) {
    if (number == kSignedDataPackageIdField) header->package_id = bytes;
    return true;
  });
  // Absent signed data is an empty span, which parses as a valid empty message; the size test is
  // what refuses it, as 0 is not 16.
  return header_valid && signed_data_valid && header->package_id.size() == kPackageIdHashBytes;
}

bool ProofHolds(const KeyProof& proof, Bytes signed_header_data, Bytes archive) {
  SignatureVerifier verifier;
  if (!verifier.VerifyInit(proof.signature, proof.public_key)) return false;
  uint32_t length = static_cast<uint32_t>(signed_header_data.size());
  std::array<uint8_t, 4> length_bytes = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                                         static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 24)};
  // The order must match what the signer hashed. With the length in front, bytes cannot move
  // between the signed data and the archive under the same signature. For a 16-byte id the signed
  // data is 18 bytes long, so the length goes in as 12 00 00 00 in hex.
  verifier.VerifyUpdate(AsBytes(kSignatureContext));
  verifier.VerifyUpdate(length_bytes);
  verifier.VerifyUpdate(signed_header_data);
  verifier.VerifyUpdate(archive);
  return verifier.VerifyFinal();
}

// The four-iterator form also compares lengths, so spans of different sizes are unequal and
// neither is read past its end.
bool SameBytes(Bytes a, Bytes b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

}  // namespace

VerifierResult VerifyExtensionPackage(const FilePath& package_path,
                                      const std::vector<std::vector<uint8_t>>& required_key_hashes,
                                      const std::vector<uint8_t>& required_file_hash, std::string* public_key,
                                      std::string* package_id, uint64_t* archive_offset) {
  if (!required_file_hash.empty() && required_file_hash.size() != kSHA256Length) {
    return VerifierResult::kErrorExpectedHashInvalid;
  }
  std::string contents;
  if (!ReadFileToString(package_path, &contents)) return VerifierResult::kErrorFileNotReadable;
  Bytes file = AsBytes(contents);

  // The size test comes first, so the reads at offsets 0, 4 and 8 stay inside the file.
  if (file.size() < kPrefixLength || !SameBytes(file.first(kMagic.size()), AsBytes(kMagic)) ||
      ReadUint32LE(file.subspan(4)) != kFormatVersion) {
    return VerifierResult::kErrorHeaderInvalid;
  }
  uint64_t header_length = ReadUint32LE(file.subspan(8));
  // The subtraction cannot wrap, as the file has at least 12 bytes by now. A 100-byte file allows
  // a header of up to 88.
  if (header_length > file.size() - kPrefixLength) return VerifierResult::kErrorHeaderInvalid;
  PackageHeader header;
  if (!ParseHeader(file.subspan(kPrefixLength, header_length), &header)) return VerifierResult::kErrorHeaderInvalid;
  size_t archive_start = kPrefixLength + header_length;
  Bytes archive = file.subspan(archive_start);

  if (!required_file_hash.empty() && !SameBytes(SHA256Hash(file), required_file_hash)) {
    return VerifierResult::kErrorFileHashFailed;
  }

  std::vector<std::array<uint8_t, kSHA256Length>> verified_key_hashes;
  std::optional<KeyProof> package_key_proof;
  // One proof that does not hold refuses the whole package, even if the others would have been
  // enough.
  for (const KeyProof& proof : header.rsa_proofs) {
    if (!ProofHolds(proof, header.signed_header_data, archive))
      return VerifierResult::kErrorSignatureVerificationFailed;
    std::array<uint8_t, kSHA256Length> key_hash = SHA256Hash(proof.public_key);
    // The id is compared with only the first 16 bytes of the key hash, while required keys are
    // matched on all 32.
    if (SameBytes(std::span(key_hash).first(kPackageIdHashBytes), header.package_id)) package_key_proof = proof;
    verified_key_hashes.push_back(key_hash);
  }
  bool required_keys_present =
      std::all_of(required_key_hashes.begin(), required_key_hashes.end(), [&](const std::vector<uint8_t>& required) {
        return std::any_of(verified_key_hashes.begin(), verified_key_hashes.end(),
                           [&](const auto& verified) { return SameBytes(verified, required); });
      });
  // With no required hashes all_of is true, but the package's own key must still have signed. A
  // header without proofs ends here.
  if (!package_key_proof || !required_keys_present) return VerifierResult::kErrorRequiredProofMissing;

  *public_key = Base64Encode(package_key_proof->public_key);
  *package_id = PackageIdFromPublicKey(package_key_proof->public_key);
  if (archive_offset) *archive_offset = archive_start;
  return VerifierResult::kOk;
}

}  // namespace ostrel::crypto
