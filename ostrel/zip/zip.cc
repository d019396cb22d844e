#include "ostrel/zip/zip.h"

#include <unzip.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ostrel/base/files/file_util.h"
#include "ostrel/base/strings/string_number_conversions.h"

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
  uint64_t size = 0;  // as declared; the data may hold more
  bool is_symbolic_link = false;
};

bool ReadCurrentEntry(unzFile zip, Entry* entry) {
  unz_file_info64 info;
  if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
  entry->name.assign(info.size_filename, '\0');
  if (unzGetCurrentFileInfo64(zip, &info, entry->name.data(), entry->name.size(), nullptr, 0, nullptr, 0) != UNZ_OK) {
    return false;
  }
  entry->size = info.uncompressed_size;
  uLong host = info.version >> 8;
  // Only Unix-made archives keep a file type in the high half of the attributes.
  entry->is_symbolic_link =
      (host == kHostUnix || host == kHostMacOS) && ((info.external_fa >> 16) & kFileTypeMask) == kSymbolicLinkType;
  return true;
}

bool StaysInside(const Entry& entry) {
  FilePath name(entry.name);
  return !entry.name.empty() && entry.name.find('\0') == std::string::npos && !name.IsAbsolute() &&
         !name.ReferencesParent() && !entry.is_symbolic_link;
}

// One archive's extraction into one directory. Everything it creates is
// remembered, so that a failed extraction leaves nothing behind.
class Extraction {
 public:
  Extraction(unzFile zip, const FilePath& dest_dir) : zip_(zip), dest_dir_(dest_dir) {}

  // Every name and size is vetted before anything is written, so that a
  // refused archive leaves no trace.
  bool Run() {
    uint64_t total = 0;
    bool acceptable = ForEachEntry([this, &total](const Entry& entry) {
      if (!StaysInside(entry)) return Fail("entry '" + entry.name + "' would be written outside the directory");
      total += entry.size;
      if (entry.size > kMaxUnzippedBytes || total > kMaxUnzippedBytes) {
        return Fail("the archive unpacks to more than " + NumberToString(kMaxUnzippedBytes) + " bytes");
      }
      return true;
    });
    if (!acceptable) return false;
    auto extract = [this](const Entry& entry) {
      FilePath target = dest_dir_.Append(entry.name);
      return entry.name.back() == FilePath::kSeparator ? CreateDirectories(target) : ExtractCurrentEntry(entry, target);
    };
    bool extracted = CreateDirectories(dest_dir_) && ForEachEntry(extract);
    if (!extracted) DeleteCreated();
    return extracted;
  }

  const std::string& error() const { return error_; }

 private:
  // Calls `visit(entry)`, with the entry current, for each entry in archive
  // order; stops at the first false.
  template <typename Visit>
  bool ForEachEntry(Visit visit) {
    int result = unzGoToFirstFile(zip_);
    while (result == UNZ_OK) {
      Entry entry;
      if (!ReadCurrentEntry(zip_, &entry)) return Fail("the list of entries cannot be read");
      if (!visit(entry)) return false;
      result = unzGoToNextFile(zip_);
    }
    return result == UNZ_END_OF_LIST_OF_FILE || Fail("the list of entries cannot be read");
  }

  bool ExtractCurrentEntry(const Entry& entry, const FilePath& target) {
    if (!CreateDirectories(target.DirName())) return false;
    if (unzOpenCurrentFile(zip_) != UNZ_OK) return Fail("entry '" + entry.name + "' cannot be read");
    created_.push_back(target);
    std::ofstream out(target.value(), std::ios::binary | std::ios::trunc);
    std::vector<char> buffer(64 * 1024);
    uint64_t written = 0;
    int read = 0;
    while (out && (read = unzReadCurrentFile(zip_, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0) {
      written += static_cast<uint64_t>(read);
      // minizip itself reads no further than the declared size; the bound
      // must not rest on that alone.
      if (written > entry.size) break;
      out.write(buffer.data(), read);
    }
    // Closing reports a CRC mismatch once all data has been read.
    bool data_valid = unzCloseCurrentFile(zip_) == UNZ_OK && read == 0;
    out.close();
    if (written > entry.size) {
      return Fail("entry '" + entry.name + "' holds more than the " + NumberToString(entry.size) +
                  " bytes it declares");
    }
    if (!out.good()) return Fail("entry '" + entry.name + "' cannot be written");
    return data_valid || Fail("the data of entry '" + entry.name + "' is damaged");
  }

  // Creates `dir` with its missing parents, remembering the ones it makes.
  bool CreateDirectories(const FilePath& dir) {
    std::vector<FilePath> missing;
    for (FilePath path = dir; !PathExists(path) && path.DirName() != path; path = path.DirName()) {
      missing.push_back(path);
    }
    created_.insert(created_.end(), missing.rbegin(), missing.rend());
    return CreateDirectory(dir) || Fail("directory '" + dir.value() + "' cannot be created");
  }

  void DeleteCreated() {
    for (auto path = created_.rbegin(); path != created_.rend(); ++path) DeletePathRecursively(*path);
  }

  bool Fail(const std::string& error) {
    error_ = error;
    return false;
  }

  unzFile zip_;
  const FilePath dest_dir_;
  std::vector<FilePath> created_;  // outermost first
  std::string error_;
};

}  // namespace

bool UnzipArchive(const FilePath& zip_file, const FilePath& dest_dir, std::string* error) {
  ScopedUnzFile zip(unzOpen64(zip_file.value().c_str()));
  if (!zip) {
    if (error) *error = "not a readable ZIP archive";
    return false;
  }
  Extraction extraction(zip.get(), dest_dir);
  if (extraction.Run()) return true;
  if (error) *error = extraction.error();
  return false;
}

}  // namespace ostrel
