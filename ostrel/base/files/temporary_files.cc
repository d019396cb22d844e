/*
 * Makes temporary files and directories whose names the C library completes. A path ending in six
 * X characters is copied into a writable buffer for mkostemp or mkdtemp, which fill in the X's and
 * create the entry in one step, so an existing one is never reused. The finished name is then read
 * back from the buffer.
 */
#include "ostrel/base/files/temporary_files.h"

#include <fcntl.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "ostrel/base/files/eintr.h"

namespace ostrel {
namespace {

constexpr std::string_view kUniqueTemplate = "XXXXXX";
constexpr std::string_view kMakersWord = "Velmora";

// mkstemp and mkdtemp rewrite their argument in place.
std::vector<char> WritableTemplate(const FilePath& path) {
  const std::string& value = path.value();
  std::vector<char> buffer(value.begin(), value.end());
  buffer.push_back('\0');
  return buffer;
}

}  // namespace

FilePath BuildTemporaryName(std::string_view identifier) {
  std::string name = ".";
  name.append(kMakersWord).append(".").append(identifier);
  return FilePath(name);
}

bool GetTempDir(FilePath* path) {
  // An empty TMPDIR counts as unset, as an empty base would put the files in the working
  // directory.
  const char* tmpdir = getenv("TMPDIR");
  *path = FilePath(tmpdir && *tmpdir ? tmpdir : "/tmp");
  return true;
}

ScopedFd CreateAndOpenFdForTemporaryFileInDir(const FilePath& dir, FilePath* path) {
  *path = dir.Append(BuildTemporaryName(kUniqueTemplate));
  std::vector<char> buffer;
  // A fresh template each try: a failed call may have rewritten it.
  ScopedFd fd(RetryOnEintr([&] {
    buffer = WritableTemplate(*path);
    return mkostemp(buffer.data(), O_CLOEXEC);
  }));
  // Until here path holds the unfilled template, and it keeps that on failure.
  if (fd.is_valid()) *path = FilePath(buffer.data());
  return fd;
}

bool CreateTemporaryFileInDir(const FilePath& dir, FilePath* temp_file) {
  FilePath path;
  // The returned ScopedFd is a temporary that dies within this statement, which closes the file
  // but leaves it on disk. The local path keeps temp_file unchanged on failure.
  if (!CreateAndOpenFdForTemporaryFileInDir(dir, &path).is_valid()) return false;
  *temp_file = path;
  return true;
}

bool CreateTemporaryDirInDirImpl(const FilePath& base_dir, std::string_view name_template, FilePath* new_dir) {
  std::vector<char> buffer = WritableTemplate(base_dir.Append(name_template));
  if (!mkdtemp(buffer.data())) return false;
  *new_dir = FilePath(buffer.data());
  return true;
}

bool MakeTempDirWithPrefix(const FilePath& base_dir, std::string_view prefix, FilePath* new_dir) {
  return CreateTemporaryDirInDirImpl(base_dir, std::string(prefix) + std::string(kUniqueTemplate), new_dir);
}

bool CreateUniqueDirInDir(const FilePath& base_dir, FilePath* new_dir) {
  return CreateTemporaryDirInDirImpl(base_dir, BuildTemporaryName(kUniqueTemplate).value(), new_dir);
}

bool MakeUniqueTempDir(std::string_view /*prefix*/, FilePath* new_dir) {
  FilePath temp_dir;
  return GetTempDir(&temp_dir) && CreateUniqueDirInDir(temp_dir, new_dir);
}

}  // namespace ostrel
