#ifndef VELMORADRIVER_BROWSER_EXTENSIONS_H_
#define VELMORADRIVER_BROWSER_EXTENSIONS_H_

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ostrel/base/files/file_path.h"
#include "velmoradriver/capabilities.h"
#include "velmoradriver/status.h"

namespace ostrel {
class DictionaryValue;
}  // namespace ostrel

// Unpacks each base64 extension package into `extension_dir`, adds the
// unpacked directories to the "load-extension" switch and hands out the URLs
// of the persistent background pages, in list order.
Status ProcessExtensions(const std::vector<std::string>& extensions, const ostrel::FilePath& extension_dir,
                         Switches* switches, std::vector<std::string>* bg_pages);

// Unpacks one base64 package (a signed HXX3 package or a plain ZIP archive)
// into "extension_<id>" in `extension_dir`, making sure its manifest carries
// a public key. `bg_page` is empty when the extension has no persistent
// background page.
Status ProcessExtension(const std::string& extension, const ostrel::FilePath& extension_dir, ostrel::FilePath* path,
                        std::string* bg_page);

// The 32-letter id ("a" to "p") that a DER SubjectPublicKeyInfo gives.
std::string GenerateExtensionId(std::span<const uint8_t> public_key);

// The URL of the manifest's persistent background page, or "".
Status GetExtensionBackgroundPage(const ostrel::DictionaryValue& manifest, const std::string& id, std::string* bg_page);

// Appends `value` to the switch's comma-separated list.
void AppendSwitchListValue(Switches* switches, const std::string& name, const std::string& value);

#endif  // VELMORADRIVER_BROWSER_EXTENSIONS_H_
