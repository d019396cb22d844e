#include "ostrel/zip/zip.h"

#include <unzip.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ostrel/base/files/file_util.h"

namespace ostrel {

namespace {

constexpr uLong kHostUnix = 3;
constexpr uLong kHostMacOS = 19;
constexpr uLong kFileTypeMask = 0170000;
constexpr uLong kSymbolicLinkType = 0120000;

struct ZipCloser {
  void operator()(void* zip) const { unzClose(zip); }
};
using ScopedUnzFile = std::unique_ptr<void, ZipCloser>;

struct Entry {
  std::string name;
  bool is_symbolic_link = false;
};

bool ReadCurrentEntry(unzFile zip, Entry* entry) {
  unz_file_info64 info;
  if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
  entry->name.assign(info.size_filename, '\0');
  if (unzGetCurrentFileInfo64(zip, &info, entry->name.data(), entry->name.size(), nullptr, 0, nullptr, 0) != UNZ_OK) {
    return false;
  }
  uLong host = info.version >> 8;
  // Only Unix-made archives keep a file type in the high half of the attributes.
  entry->is_symbolic_link =
      (host == kHostUnix || host == kHostMacOS) && ((info.external_fa >> 16) & kFileTypeMask) == kSymbolicLinkType;
  return true;
}

// Calls `visit(entry)`, with the entry current, for each entry in archive order; stops at the first false.
template <typename Visit>
bool ForEachEntry(unzFile zip, Visit visit) {
  int result = unzGoToFirstFile(zip);
  while (result == UNZ_OK) {
    Entry entry;
    if (!ReadCurrentEntry(zip, &entry) || !visit(entry)) return false;
    result = unzGoToNextFile(zip);
  }
  return result == UNZ_END_OF_LIST_OF_FILE;
}

bool StaysInside(const Entry& entry) {
  FilePath name(entry.name);
  return !entry.name.empty() && entry.name.find('\0') == std::string::npos && !name.IsAbsolute() &&
         !name.ReferencesParent() && !entry.is_symbolic_link;
}

bool ExtractCurrentEntry(unzFile zip, const FilePath& target) {
  if (!CreateDirectory(target.DirName()) || unzOpenCurrentFile(zip) != UNZ_OK) return false;
  std::ofstream out(target.value(), std::ios::binary | std::ios::trunc);
  std::vector<char> buffer(64 * 1024);
  int read = 0;
  while (out && (read = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0) {
    out.write(buffer.data(), read);
  }
  // Closing reports a CRC mismatch once all data has been read.
  bool data_valid = unzCloseCurrentFile(zip) == UNZ_OK && read == 0;
  out.close();
  return data_valid && out.good();
}

}  // namespace

bool UnzipArchive(const FilePath& zip_file, const FilePath& dest_dir) {
  ScopedUnzFile zip(unzOpen64(zip_file.value().c_str()));
  if (!zip) return false;
  // Every name is vetted before anything is written, so a refused archive leaves no trace.
  if (!ForEachEntry(zip.get(), StaysInside)) return false;
  if (!CreateDirectory(dest_dir)) return false;
  return ForEachEntry(zip.get(), [&dest_dir, &zip](const Entry& entry) {
    FilePath target = dest_dir.Append(entry.name);
    return entry.name.back() == FilePath::kSeparator ? CreateDirectory(target) : ExtractCurrentEntry(zip.get(), target);
  });
}

}  // namespace ostrel
