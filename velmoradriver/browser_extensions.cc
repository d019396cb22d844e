/*
 * Turns base64 extension packages into unpacked directories that the browser can load through a
 * switch. Each package is decoded, written to a temporary file, given a public key and id,
 * unzipped and then checked for a manifest. The key comes from the signed header or a fresh key
 * pair, but a key in the manifest takes over the id from then on. The final id forms the
 * background page URL, so that step has to come last. ProcessExtensions collects the results of
 * all packages and publishes them only when each one has succeeded.
 */
#include "velmoradriver/browser_extensions.h"

#include <memory>

#include "ostrel/base/files/file_util.h"
#include "ostrel/base/files/owned_temp_dir.h"
#include "ostrel/base/json/json_reader.h"
#include "ostrel/base/json/json_writer.h"
#include "ostrel/base/json/values.h"
#include "ostrel/base/logging.h"
#include "ostrel/base/strings/base64.h"
#include "ostrel/base/strings/string_printf.h"
#include "ostrel/base/strings/string_util.h"
#include "ostrel/crypto/digest.h"
#include "ostrel/crypto/extension_package_verifier.h"
#include "ostrel/crypto/package_id.h"
#include "ostrel/crypto/rsa_private_key.h"
#include "ostrel/url/url.h"
#include "ostrel/zip/zip.h"

namespace {

// The first four bytes decide the route: with this prefix the package is verified as signed, and
// anything else is treated as a plain archive.
constexpr char kSignedPackageMagic[] = "Hx24";
constexpr size_t kMagicSize = 4;
constexpr uint16_t kGeneratedKeyBits = 2048;
constexpr char kGeneratedBackgroundPage[] = "_generated_background_page.html";

// The public key (base64) and id of a signed package, or of a fresh key pair
// for a plain archive.
Status GetPackageKey(const ostrel::FilePath& package, bool is_signed, std::string* public_key_base64, std::string* id) {
  if (is_signed) {
    // On success the verifier has filled in both the key and the id, so nothing is generated for a
    // signed package.
    const ostrel::crypto::VerifierResult result =
        ostrel::crypto::VerifyExtensionPackage(package, {}, {}, public_key_base64, id);
    // Singled out from the other failures to give a message about the package format; the rest
    // report just the numeric result.
    if (result == ostrel::crypto::VerifierResult::kErrorHeaderInvalid)
      return Status(kUnknownError,
                    "HXX verification failed to parse extension header. Halvex supports only HXX3 format. Does the "
                    "extension need to be updated?");
    if (result != ostrel::crypto::VerifierResult::kOk)
      return Status(kUnknownError, ostrel::StringPrintf("HXX verification failed: %d", static_cast<int>(result)));
    return Status(kOk);
  }
  // The private key is not needed: the key only fixes the extension's id.
  std::unique_ptr<ostrel::crypto::RSAPrivateKey> key = ostrel::crypto::RSAPrivateKey::Create(kGeneratedKeyBits);
  if (!key) return Status(kUnknownError, "cannot generate RSA key pair");
  std::vector<uint8_t> public_key;
  if (!key->ExportPublicKey(&public_key)) return Status(kUnknownError, "cannot extract public key");
  *id = GenerateExtensionId(public_key);
  *public_key_base64 = ostrel::Base64Encode(public_key);
  return Status(kOk);
}

}  // namespace

std::string GenerateExtensionId(std::span<const uint8_t> public_key) {
  return ostrel::crypto::PackageIdFromPublicKey(public_key);
}

Status GetExtensionBackgroundPage(const ostrel::DictionaryValue& manifest, const std::string& id,
                                  std::string* bg_page) {
  // Stays true when the manifest has no such flag or holds something other than a boolean, such as
  // "no".
  bool persistent = true;
  manifest.GetBoolean("background.persistent", &persistent);
  std::string page;
  // The presence of "scripts" is enough, even as an empty list. The explicit page is read
  // afterwards and so wins: with scripts "a.js" and page "p.html" the result is "p.html".
  if (manifest.FindPath("background.scripts")) page = kGeneratedBackgroundPage;
  manifest.GetString("background.page", &page);
  // Without a persistent page `bg_page` is left untouched, so callers pass in an empty string.
  if (!page.empty() && persistent) {
    const ostrel::Url base("halvex-extension://" + id + "/");
    *bg_page = base.Resolve(page).spec();
  }
  return Status(kOk);
}

Status ProcessExtension(const std::string& extension, const ostrel::FilePath& extension_dir, ostrel::FilePath* path,
                        std::string* bg_page) {
  std::string without_breaks;
  ostrel::RemoveChars(extension, "\n", &without_breaks);
  std::string decoded;
  if (!ostrel::Base64Decode(without_breaks, &decoded)) return Status(kUnknownError, "cannot base64 decode");

  ostrel::OwnedTempDir package_dir;
  if (!package_dir.CreateUnique()) return Status(kUnknownError, "cannot create temp dir");
  const ostrel::FilePath package = package_dir.GetPath().Append("temp.hxx");
  if (!ostrel::WriteFile(package, decoded)) return Status(kUnknownError, "cannot write file");
  // A package of three bytes or fewer can't match the prefix and would otherwise go on as a plain
  // archive.
  if (decoded.size() < kMagicSize) return Status(kUnknownError, "cannot extract magic number");
  const bool is_signed = decoded.compare(0, kMagicSize, kSignedPackageMagic) == 0;

  std::string public_key_base64;
  std::string id;
  // Must run before unpacking, because the id names the target directory.
  Status status = GetPackageKey(package, is_signed, &public_key_base64, &id);
  if (status.IsError()) return status;

  // The archive of a signed package follows its header; the unzipper skips it.
  const ostrel::FilePath unpacked = extension_dir.Append("extension_" + id);
  std::string unzip_error;
  if (!ostrel::UnzipArchive(package, unpacked, &unzip_error))
    return Status(kUnknownError, "cannot unzip: " + unzip_error);

  // The directory keeps the id from the header or fresh key, even if the manifest's key changes
  // `id` below.
  const ostrel::FilePath manifest_path = unpacked.Append("manifest.json");
  std::string manifest_text;
  if (!ostrel::ReadFileToString(manifest_path, &manifest_text)) return Status(kUnknownError, "cannot read manifest");
  std::unique_ptr<ostrel::DictionaryValue> manifest =
      ostrel::DictionaryValue::From(ostrel::JsonReader::Read(manifest_text, ostrel::JSON_PARSE_RFC));
  if (!manifest) return Status(kUnknownError, "invalid manifest");

  std::string manifest_key_base64;
  if (manifest->GetString("key", &manifest_key_base64)) {
    std::string manifest_key;
    if (!ostrel::Base64Decode(manifest_key_base64, &manifest_key))
      return Status(kUnknownError, "'key' in manifest is not base64 encoded");
    const std::string manifest_id = GenerateExtensionId(ostrel::crypto::AsBytes(manifest_key));
    // Only a signed package can disagree in a way worth a warning. For a plain archive the id
    // comes from a random key, so a difference is normal.
    if (manifest_id != id && is_signed) {
      LOG(WARNING) << "Public key in hxx header is different from key in manifest\n"
                   << "key from header:   " << public_key_base64 << "\n"
                   << "key from manifest: " << manifest_key_base64 << "\n"
                   << "generated extension id from header key:   " << id << "\n"
                   << "generated extension id from manifest key: " << manifest_id;
    }
    id = manifest_id;
  } else {
    // Storing the key ties the manifest to the id already used for the directory and the page URL.
    // Only this branch rewrites the manifest; one that has a key stays as it was unpacked.
    manifest->SetString("key", public_key_base64);
    std::string rewritten;
    if (!ostrel::JsonWriter::Write(*manifest, &rewritten) || !ostrel::WriteFile(manifest_path, rewritten))
      return Status(kUnknownError, "cannot add 'key' to manifest");
  }

  // Uses the id as settled above, which may be the manifest's and not the one in the directory
  // name.
  GetExtensionBackgroundPage(*manifest, id, bg_page);
  *path = unpacked;
  return Status(kOk);
}

// An unset or empty switch starts the list without a comma. With "/users/own" present, adding "/a"
// gives "/users/own,/a".
void AppendSwitchListValue(Switches* switches, const std::string& name, const std::string& value) {
  std::string list = switches->GetSwitchValue(name);
  if (!list.empty()) list += ",";
  switches->SetSwitch(name, list + value);
}

Status ProcessExtensions(const std::vector<std::string>& extensions, const ostrel::FilePath& extension_dir,
                         Switches* switches, std::vector<std::string>* bg_pages) {
  // Results gather in locals, so a failing package leaves `switches` and `bg_pages` unchanged.
  // Directories unpacked before the failure stay on disk.
  std::vector<std::string> unpacked_dirs;
  std::vector<std::string> pages;
  for (size_t i = 0; i < extensions.size(); ++i) {
    ostrel::FilePath path;
    std::string bg_page;
    Status status = ProcessExtension(extensions[i], extension_dir, &path, &bg_page);
    // Packages are counted from one in the message: index 1 is reported as "#2".
    if (status.IsError())
      return Status(kSessionNotCreated, ostrel::StringPrintf("cannot process extension #%zu", i + 1), status);
    unpacked_dirs.push_back(path.value());
    if (!bg_page.empty()) pages.push_back(std::move(bg_page));
  }
  // An empty extension list must not create the switch.
  if (!unpacked_dirs.empty()) AppendSwitchListValue(switches, "load-extension", ostrel::JoinString(unpacked_dirs, ","));
  *bg_pages = std::move(pages);
  return Status(kOk);
}
