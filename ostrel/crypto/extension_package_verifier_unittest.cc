/*
 * Builds packages byte by byte, signs them with one RSA key shared by the suite, and compares the
 * verifier's result and outputs with what each package deserves. The small encoders at the top
 * produce the wire format independently of the reader under test. A test usually starts from a
 * validly signed package, changes one part, serializes it and passes it to Verify, which writes it
 * to a temporary file first.
 */
#include "ostrel/crypto/extension_package_verifier.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ostrel/base/files/file_util.h"
#include "ostrel/base/files/owned_temp_dir.h"
#include "ostrel/base/strings/base64.h"
#include "ostrel/crypto/package_id.h"
#include "ostrel/crypto/sha2.h"

namespace ostrel::crypto {
namespace {

std::vector<uint8_t> ToBytes(const std::string& str) { return std::vector<uint8_t>(str.begin(), str.end()); }

// The braces list four chars, so zero bytes are kept: 3 becomes 03 00 00 00.
std::string Uint32LE(uint32_t value) {
  return {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
          static_cast<char>(value >> 24)};
}

// Seven bits go out at a time, lowest first, with the top bit set while more follow. 300 becomes
// AC 02 in hex.
std::string Varint(uint64_t value) {
  std::string out;
  while (value >= 0x80) {
    out.push_back(static_cast<char>((value & 0x7f) | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
  return out;
}

std::string BytesField(uint32_t number, const std::string& bytes) {
  // The key is the field number above a three-bit wire type, here 2 for length-delimited. Field
  // 10000 gives 80002, written as 82 F1 04 in hex.
  return Varint(uint64_t{number} << 3 | 2) + Varint(bytes.size()) + bytes;
}

// Serialize takes the length from the current header, so a test can edit the header and the prefix
// still agrees. A wrong length has to be spliced into the serialized bytes instead.
struct Package {
  std::string magic = "Hx24";
  uint32_t version = 3;
  std::string header;
  std::string archive = "PK\x05\x06 pretend archive";

  std::string Serialize() const { return magic + Uint32LE(version) + Uint32LE(header.size()) + header + archive; }
};

class ExtensionPackageVerifierTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Generating an RSA key is slow next to signing, so one key serves the whole suite.
    key_ = EVP_RSA_gen(1024);
    ASSERT_NE(key_, nullptr);
    unsigned char* der = nullptr;
    // Given a null pointer, i2d_PUBKEY allocates the buffer itself, and the caller has to release
    // it with OPENSSL_free.
    int length = i2d_PUBKEY(key_, &der);
    ASSERT_GT(length, 0);
    public_key_.assign(reinterpret_cast<char*>(der), static_cast<size_t>(length));
    OPENSSL_free(der);
  }
  // EVP_PKEY_free accepts null, so this also works when key generation failed.
  static void TearDownTestSuite() { EVP_PKEY_free(key_); }

  void SetUp() override { ASSERT_TRUE(dir_.CreateUnique()); }

  static std::string PublicKey() { return public_key_; }
  static std::string OwnPackageId() { return SHA256HashString(PublicKey()).substr(0, kPackageIdHashBytes); }
  static std::string SignedData(const std::string& package_id) { return BytesField(1, package_id); }

  static std::string Sign(const std::string& signed_data, const std::string& archive) {
    // This must repeat the verifier's order of context, length, signed data and archive. The count
    // of 16 keeps the NUL that ends the context.
    std::string message = std::string("HXX3 SignedData\0", 16) + Uint32LE(signed_data.size()) + signed_data + archive;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    size_t length = 0;
    EXPECT_EQ(EVP_DigestSignInit_ex(context, nullptr, "SHA256", nullptr, nullptr, key_, nullptr), 1);
    // The call without a buffer only reports the largest size a signature may have. The second
    // call signs and sets the real length, to which the string is then cut.
    EXPECT_EQ(EVP_DigestSign(context, nullptr, &length, nullptr, 0), 1);
    std::string signature(length, '\0');
    EXPECT_EQ(EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                             reinterpret_cast<const unsigned char*>(message.data()), message.size()),
              1);
    EVP_MD_CTX_free(context);
    signature.resize(length);
    return signature;
  }

  static std::string Proof(const std::string& signed_data, const std::string& archive) {
    return BytesField(2, BytesField(1, PublicKey()) + BytesField(2, Sign(signed_data, archive)));
  }

  // A package signed by the suite's key for its own id.
  static Package SignedPackage() {
    Package package;
    // The same bytes go into the proof and into field 10000; if they differed, the signature would
    // not hold.
    std::string signed_data = SignedData(OwnPackageId());
    package.header = Proof(signed_data, package.archive) + BytesField(10000, signed_data);
    return package;
  }

  // The path is the same for each call, so a test has one package file at a time.
  FilePath Write(const std::string& contents) {
    FilePath path = dir_.GetPath().Append("temp.hxx");
    EXPECT_TRUE(WriteFile(path, contents));
    return path;
  }

  // The outputs land in members that start as "untouched", which lets a test see that a refused
  // package wrote nothing. They are not reset between calls within one test.
  VerifierResult Verify(const std::string& contents, const std::vector<std::vector<uint8_t>>& required_key_hashes = {},
                        const std::vector<uint8_t>& required_file_hash = {}) {
    return VerifyExtensionPackage(Write(contents), required_key_hashes, required_file_hash, &public_key_out_, &id_out_,
                                  &archive_offset_out_);
  }

  static inline EVP_PKEY* key_ = nullptr;
  static inline std::string public_key_;
  OwnedTempDir dir_;
  std::string public_key_out_ = "untouched";
  std::string id_out_ = "untouched";
  uint64_t archive_offset_out_ = 0;
};

TEST_F(ExtensionPackageVerifierTest, AcceptsSignedPackageAndReportsItsKeyAndArchive) {
  Package package = SignedPackage();
  std::string file = package.Serialize();
  ASSERT_EQ(Verify(file), VerifierResult::kOk);

  EXPECT_EQ(public_key_out_, Base64Encode(PublicKey()));
  EXPECT_EQ(id_out_, PackageIdFromPublicKey(ToBytes(PublicKey())));
  // Comparing everything from the offset to the end of the file shows that the offset is exact.
  EXPECT_EQ(file.substr(archive_offset_out_), package.archive);

  // Fields the verifier does not know are skipped, whatever their kind.
  package.header += Varint(7 << 3) + Varint(300) + BytesField(8, "future");
  // The old signature still holds, because proofs cover the signed header data and the archive but
  // not the other header fields.
  EXPECT_EQ(Verify(package.Serialize()), VerifierResult::kOk);
}

TEST_F(ExtensionPackageVerifierTest, ChecksRequiredKeysAndFileHash) {
  std::string file = SignedPackage().Serialize();
  std::vector<uint8_t> key_hash = ToBytes(SHA256HashString(PublicKey()));
  std::vector<uint8_t> file_hash = ToBytes(SHA256HashString(file));
  // It has the length of a SHA-256, so it passes the length check and is refused for its value.
  std::vector<uint8_t> other_hash(kSHA256Length, 7);

  EXPECT_EQ(Verify(file, {key_hash}, file_hash), VerifierResult::kOk);
  // Each required hash needs its own proof; the one that matches does not make up for the other.
  EXPECT_EQ(Verify(file, {key_hash, other_hash}), VerifierResult::kErrorRequiredProofMissing);
  EXPECT_EQ(Verify(file, {}, other_hash), VerifierResult::kErrorFileHashFailed);
  // Five bytes cannot be a SHA-256, and the verifier says so before it opens the file.
  EXPECT_EQ(Verify(file, {}, std::vector<uint8_t>(5)), VerifierResult::kErrorExpectedHashInvalid);
}

TEST_F(ExtensionPackageVerifierTest, RefusesUnreadableHeaders) {
  Package valid = SignedPackage();
  std::string file = valid.Serialize();
  Package other_magic = valid;
  other_magic.magic = "PK\x03\x04";
  Package old_version = valid;
  old_version.version = 2;
  Package cut_varint = valid;
  // 0x12 is the key of field 2, length-delimited. 0xff announces another length byte, but the
  // header ends there.
  cut_varint.header = "\x12\xff";
  Package group_field = valid;
  // 0x0b is field 1 with wire type 3, the start of a group, which the reader treats as malformed.
  group_field.header += "\x0b";
  Package no_signed_data = valid;
  // The proof itself is sound, but without field 10000 there is no package id, so parsing fails
  // before any proof is checked.
  no_signed_data.header = Proof(SignedData(OwnPackageId()), valid.archive);
  Package short_id = valid;
  short_id.header = BytesField(10000, SignedData("short"));

  // Each case breaks one thing. The cut prefix has 11 of its 12 bytes, and the overlong header
  // claims the size of the whole file, 12 more than follow the prefix.
  const struct {
    const char* name;
    std::string contents;
  } kCases[] = {
      {"empty", ""},
      {"prefix cut", file.substr(0, 11)},
      {"other magic", other_magic.Serialize()},
      {"old version", old_version.Serialize()},
      {"header longer than file", file.substr(0, 8) + Uint32LE(file.size()) + file.substr(12)},
      {"truncated varint", cut_varint.Serialize()},
      {"group wire type", group_field.Serialize()},
      {"no signed data", no_signed_data.Serialize()},
      {"id not 16 bytes", short_id.Serialize()},
  };
  for (const auto& test_case : kCases) {
    SCOPED_TRACE(test_case.name);
    EXPECT_EQ(Verify(test_case.contents), VerifierResult::kErrorHeaderInvalid);
    EXPECT_EQ(id_out_, "untouched");
  }
}

TEST_F(ExtensionPackageVerifierTest, RefusesBrokenOrMissingProofs) {
  Package tampered = SignedPackage();
  // Flipping one bit after signing leaves the header readable, so only the signature can reveal
  // the change.
  tampered.archive.back() ^= 1;
  EXPECT_EQ(Verify(tampered.Serialize()), VerifierResult::kErrorSignatureVerificationFailed);

  Package no_proof = SignedPackage();
  // The header parses and there is no proof to fail, so the refusal comes from the missing package
  // key.
  no_proof.header = BytesField(10000, SignedData(OwnPackageId()));
  EXPECT_EQ(Verify(no_proof.Serialize()), VerifierResult::kErrorRequiredProofMissing);

  // Validly signed, but the id names some other key.
  Package foreign_id;
  // Sixteen bytes satisfy the header's length check, so the refusal must come from comparing the
  // id with the key hash.
  std::string signed_data = SignedData(std::string(kPackageIdHashBytes, 'x'));
  foreign_id.header = Proof(signed_data, foreign_id.archive) + BytesField(10000, signed_data);
  EXPECT_EQ(Verify(foreign_id.Serialize()), VerifierResult::kErrorRequiredProofMissing);

  Package garbage_key = SignedPackage();
  // The fields are well formed, so the header parses and the failure arises while the proof is
  // checked.
  garbage_key.header =
      BytesField(2, BytesField(1, "not a key") + BytesField(2, "sig")) + BytesField(10000, SignedData(OwnPackageId()));
  EXPECT_EQ(Verify(garbage_key.Serialize()), VerifierResult::kErrorSignatureVerificationFailed);
  EXPECT_EQ(id_out_, "untouched");
}

TEST_F(ExtensionPackageVerifierTest, ReportsMissingFile) {
  // Leaving out the last argument also exercises the default null archive offset.
  EXPECT_EQ(VerifyExtensionPackage(dir_.GetPath().Append("absent.hxx"), {}, {}, &public_key_out_, &id_out_),
            VerifierResult::kErrorFileNotReadable);
}

// The first hash byte, e3, shows the mapping: 14 becomes "o" and 3 becomes "d".
TEST(PackageIdTest, ShiftsHexDigitsOfTheHashPrefixToLetters) {
  // SHA-256 of nothing begins e3b0c442 98fc1c14 9afbf4c8 996fb924.
  EXPECT_EQ(PackageIdFromPublicKey({}), "odlameecjipmbmbejkplpemijjgpljce");
}

}  // namespace
}  // namespace ostrel::crypto
