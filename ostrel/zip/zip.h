#ifndef OSTREL_ZIP_ZIP_H_
#define OSTREL_ZIP_ZIP_H_

#include <cstdint>
#include <string>

#include "ostrel/base/files/file_path.h"

namespace ostrel {

// The most one extraction writes. Archives reach us through request bodies of
// at most 100 MB, and real extensions and uploaded files unpack to a few times
// their archive at the most; an archive that claims more is a ZIP bomb.
inline constexpr uint64_t kMaxUnzippedBytes = uint64_t{512} << 20;

// Extracts every entry of the ZIP archive `zip_file` into `dest_dir`, which is
// created when missing, making the directories the entry names hold. Data
// before the archive (a package header) is allowed. Archives come from
// clients: when any entry has an absolute name, a ".." component, or is a
// symbolic link, or when the entries declare more than kMaxUnzippedBytes in
// all, nothing at all is written and the result is false. Also false when the
// archive is unreadable, or an entry's data fails its CRC or is longer than
// the entry declares; what was written until then is deleted again. On
// failure `*error`, when given, says why.
bool UnzipArchive(const FilePath& zip_file, const FilePath& dest_dir, std::string* error = nullptr);

}  // namespace ostrel

#endif  // OSTREL_ZIP_ZIP_H_
