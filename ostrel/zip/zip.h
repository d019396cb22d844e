#ifndef OSTREL_ZIP_ZIP_H_
#define OSTREL_ZIP_ZIP_H_

#include "ostrel/base/files/file_path.h"

namespace ostrel {

// Extracts every entry of the ZIP archive `zip_file` into `dest_dir`, which is
// created when missing, making the directories the entry names hold. Data
// before the archive (a package header) is allowed. Archives come from
// clients: when any entry has an absolute name, a ".." component, or is a
// symbolic link, nothing at all is written and the result is false. Also
// false when the archive is unreadable or an entry's data fails its CRC;
// entries extracted before such an error stay in `dest_dir`.
bool UnzipArchive(const FilePath& zip_file, const FilePath& dest_dir);

}  // namespace ostrel

#endif  // OSTREL_ZIP_ZIP_H_
