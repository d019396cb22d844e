/*
 * Tests the unpacking of extension packages with ZIP archives built in memory and real files in a
 * temporary directory. Single packages go through ProcessExtension, and its effects are read back
 * from the directory name, the manifest on disk and the page URL. Id generation and the choice of
 * background page are also tested alone, without any archive. The last tests cover whole lists,
 * where the switch and the page list may change only if each package succeeds.
 */
#include "velmoradriver/browser_extensions.h"

#include <map>
#include <memory>
#include <string>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/files/file_util.h"
#include "ostrel/base/files/owned_temp_dir.h"
#include "ostrel/base/json/json_reader.h"
#include "ostrel/base/json/values.h"
#include "ostrel/base/strings/base64.h"
#include "ostrel/base/strings/string_split.h"
#include "ostrel/crypto/digest.h"
#include "ostrel/crypto/rsa_private_key.h"
#include "ostrel/crypto/sha2.h"
#include "tests/support/test_zip_archive.h"

namespace {

using ostrel::FilePath;
using testing::HasSubstr;
using testing::MatchesRegex;

// Generated ids differ from run to run, so tests match their form: 32 letters, each standing for
// one half of a byte.
constexpr char kId[] = "[a-p]{32}";

// Gives each test an empty directory of its own to unpack into, so entries left by one can't
// affect another.
class BrowserExtensionsTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(extensions_.CreateUnique()); }

  // Maps entry names to contents and returns the base64 text that ProcessExtension takes as input.
  static std::string Archive(const std::map<std::string, std::string>& files) {
    return ostrel::Base64Encode(MakeZipArchive(files));
  }

  std::unique_ptr<ostrel::DictionaryValue> ReadManifest(const FilePath& dir) {
    std::string text;
    EXPECT_TRUE(ostrel::ReadFileToString(dir.Append("manifest.json"), &text));
    return ostrel::DictionaryValue::From(ostrel::JsonReader::Read(text));
  }

  // The key is only hashed into an id here, so 1024 bits do, and a short key is quicker to
  // generate.
  static std::string NewPublicKey() {
    std::vector<uint8_t> key;
    EXPECT_TRUE(ostrel::crypto::RSAPrivateKey::Create(1024)->ExportPublicKey(&key));
    return std::string(key.begin(), key.end());
  }

  ostrel::OwnedTempDir extensions_;
};

// Computes the id independently from the first 16 bytes of the SHA-256 digest, high half first. A
// byte 0x3f gives "dp": 3 is the fourth letter and 15 the sixteenth.
TEST_F(BrowserExtensionsTest, IdIsTheKeysHashInTheLettersAToP) {
  const std::string key = "any public key bytes";
  const auto digest = ostrel::crypto::SHA256Hash(ostrel::crypto::AsBytes(key));
  std::string expected;
  for (size_t i = 0; i < 16; ++i) {
    expected += static_cast<char>('a' + (digest[i] >> 4));
    expected += static_cast<char>('a' + (digest[i] & 0xf));
  }
  EXPECT_EQ(GenerateExtensionId(ostrel::crypto::AsBytes(key)), expected);
}

// The same package is processed twice and must land in two directories, because each run makes a
// new key pair and with it a new id.
TEST_F(BrowserExtensionsTest, PlainArchiveWithoutKeyGetsAFreshOne) {
  const std::string package = Archive({{"manifest.json", R"({"name":"x","background":{"scripts":["b.js"]}})"}});
  // Line breaks inside the text are dropped before decoding.
  const std::string wrapped = package.substr(0, 10) + "\n" + package.substr(10);
  FilePath first, second;
  std::string first_page, second_page;
  ASSERT_TRUE(ProcessExtension(wrapped, extensions_.GetPath(), &first, &first_page).IsOk());
  ASSERT_TRUE(ProcessExtension(package, extensions_.GetPath(), &second, &second_page).IsOk());
  EXPECT_NE(first, second);

  EXPECT_EQ(first.DirName(), extensions_.GetPath());
  EXPECT_THAT(first.BaseName().value(), MatchesRegex(std::string("extension_") + kId));
  const std::string id = first.BaseName().value().substr(strlen("extension_"));
  // The id has to agree in three places: the directory name, the key written into the manifest and
  // the page URL.
  std::unique_ptr<ostrel::DictionaryValue> manifest = ReadManifest(first);
  ASSERT_TRUE(manifest);
  std::string key_text, key;
  ASSERT_TRUE(manifest->GetString("key", &key_text));
  ASSERT_TRUE(ostrel::Base64Decode(key_text, &key));
  EXPECT_EQ(GenerateExtensionId(ostrel::crypto::AsBytes(key)), id);
  EXPECT_EQ(first_page, "halvex-extension://" + id + "/_generated_background_page.html");
}

// A key in the manifest decides the page URL, and the file must stay byte for byte as it was in
// the archive.
TEST_F(BrowserExtensionsTest, PlainArchiveKeepsTheKeyOfItsManifest) {
  const std::string key = NewPublicKey();
  const std::string id = GenerateExtensionId(ostrel::crypto::AsBytes(key));
  const std::string manifest_text =
      R"({"key":")" + ostrel::Base64Encode(key) + R"(","background":{"page":"bg/page.html"}})";
  FilePath dir;
  std::string page;
  ASSERT_TRUE(ProcessExtension(Archive({{"manifest.json", manifest_text}}), extensions_.GetPath(), &dir, &page).IsOk());
  // The directory is named after the generated id; the page after the key's.
  EXPECT_NE(dir.BaseName().value(), "extension_" + id);
  EXPECT_EQ(page, "halvex-extension://" + id + "/bg/page.html");
  std::string written;
  ASSERT_TRUE(ostrel::ReadFileToString(dir.Append("manifest.json"), &written));
  EXPECT_EQ(written, manifest_text);
}

TEST_F(BrowserExtensionsTest, BadPackagesAreRefused) {
  // "PK\x03" has three bytes, one short of the prefix. The size 513 << 20 is 537919488, which is
  // 1048576 above the limit of 536870912 in the message. The signed row gives its length, 12,
  // because a string built without it would end at the first zero byte.
  const struct {
    const char* name;
    std::string package;
    const char* message;
  } cases[] = {
      {"bad base64", "not base64!", "cannot base64 decode"},
      {"shorter than a magic", ostrel::Base64Encode("PK\x03"), "cannot extract magic number"},
      {"not a package", ostrel::Base64Encode("plain text, not an archive"), "cannot unzip: not a readable ZIP archive"},
      {"escaping entry", Archive({{"manifest.json", "{}"}, {"../escaped.txt", "x"}}),
       "cannot unzip: entry '../escaped.txt' would be written outside the directory"},
      {"absolute entry", Archive({{"/tmp/absolute.txt", "x"}}),
       "cannot unzip: entry '/tmp/absolute.txt' would be written outside the directory"},
      {"zip bomb", ostrel::Base64Encode(MakeZipBomb(1, 513, 513 << 20)),
       "cannot unzip: the archive unpacks to more than 536870912 bytes"},
      {"no manifest", Archive({{"b.js", ""}}), "cannot read manifest"},
      {"manifest not a dictionary", Archive({{"manifest.json", "[1]"}}), "invalid manifest"},
      {"key not base64", Archive({{"manifest.json", R"({"key":"#"})"}}), "'key' in manifest is not base64 encoded"},
      {"signed package with a bad header", ostrel::Base64Encode(std::string("Hx24\x03\0\0\0\xff\0\0\0", 12)),
       "HXX verification failed to parse extension header. Halvex supports only HXX3 format. Does the extension "
       "need to be updated?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FilePath dir;
    std::string page;
    // The rows fail at different stages, from decoding to the manifest key, yet share one status
    // code, so the message is what tells them apart.
    Status status = ProcessExtension(c.package, extensions_.GetPath(), &dir, &page);
    EXPECT_EQ(status.code(), kUnknownError);
    EXPECT_EQ(status.message(), std::string("unknown error: ") + c.message);
  }
  // From inside an "extension_<id>" directory, "../escaped.txt" would end up exactly here.
  EXPECT_FALSE(ostrel::PathExists(extensions_.GetPath().Append("escaped.txt")));
}

// An empty "scripts" list still gives the generated page, and so would a string, but an explicit
// page overrides it. The string "no" isn't a boolean, so that background counts as persistent.
TEST_F(BrowserExtensionsTest, BackgroundPages) {
  const struct {
    const char* manifest;
    const char* page;  // after "halvex-extension://<id>/"; null for none
  } cases[] = {
      {R"({})", nullptr},
      {R"({"background":{"scripts":[]}})", "_generated_background_page.html"},
      {R"({"background":{"scripts":"a.js","page":"p.html"}})", "p.html"},
      {R"({"background":{"page":"p.html","persistent":false}})", nullptr},
      {R"({"background":{"page":"p.html","persistent":"no"}})", "p.html"},
  };
  const std::string id(32, 'a');
  for (const auto& c : cases) {
    SCOPED_TRACE(c.manifest);
    std::unique_ptr<ostrel::DictionaryValue> manifest =
        ostrel::DictionaryValue::From(ostrel::JsonReader::Read(c.manifest));
    ASSERT_TRUE(manifest);
    // Has to start empty, since a manifest without a persistent page leaves the output as it was.
    std::string page;
    EXPECT_TRUE(GetExtensionBackgroundPage(*manifest, id, &page).IsOk());
    EXPECT_EQ(page, c.page ? "halvex-extension://" + id + "/" + c.page : "");
  }
}

// The user's own entry must survive and stay first, followed by the unpacked directories in list
// order.
TEST_F(BrowserExtensionsTest, ProcessExtensionsAppendsToTheUsersLoadExtension) {
  Switches switches;
  switches.SetSwitch("load-extension", "/users/own");
  std::vector<std::string> pages;
  ASSERT_TRUE(ProcessExtensions({Archive({{"manifest.json", R"({"background":{"page":"a.html"}})"}}),
                                 Archive({{"manifest.json", "{}"}})},
                                extensions_.GetPath(), &switches, &pages)
                  .IsOk());
  const std::vector<std::string> dirs = ostrel::SplitString(switches.GetSwitchValue("load-extension"), ",",
                                                            ostrel::KEEP_WHITESPACE, ostrel::SPLIT_WANT_ALL);
  ASSERT_EQ(dirs.size(), 3u);
  EXPECT_EQ(dirs[0], "/users/own");
  // Starts at 1 because entry 0 is the user's path, which is just a name in this test and isn't
  // unpacked by the code.
  for (size_t i = 1; i < dirs.size(); ++i) EXPECT_TRUE(ostrel::PathExists(FilePath(dirs[i]).Append("manifest.json")));
  ASSERT_EQ(pages.size(), 1u);  // the second has no background page
  EXPECT_THAT(pages[0], MatchesRegex(std::string("halvex-extension://") + kId + "/a\\.html"));
}

// The first package is fine and is unpacked before "%%%" fails to decode. The error counts from
// one, hence "#2", and carries the cause as a second line. The switch must not name the directory
// that did succeed.
TEST_F(BrowserExtensionsTest, ProcessExtensionsNamesTheFailingPackage) {
  Switches switches;
  std::vector<std::string> pages;
  Status status =
      ProcessExtensions({Archive({{"manifest.json", "{}"}}), "%%%"}, extensions_.GetPath(), &switches, &pages);
  EXPECT_EQ(status.code(), kSessionNotCreated);
  EXPECT_EQ(status.message(),
            "session not created: cannot process extension #2\nfrom unknown error: cannot base64 decode");
  EXPECT_FALSE(switches.HasSwitch("load-extension"));

  // An empty list is a success, not an error, and must not leave an empty switch behind.
  ASSERT_TRUE(ProcessExtensions({}, extensions_.GetPath(), &switches, &pages).IsOk());
  EXPECT_FALSE(switches.HasSwitch("load-extension"));
  EXPECT_TRUE(pages.empty());
}

}  // namespace
