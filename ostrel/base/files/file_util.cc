/*
 * File operations on POSIX calls and std::filesystem that report failure through their results.
 * Reads and writes use a descriptor held by FdCloser and loop, since one call may handle only part
 * of the data. Recursive deletion works relative to open directory descriptors, with DeleteEntryAt
 * and DeleteDirectoryContents calling each other, so paths below the top are not resolved again.
 * Deletions treat an entry that is already gone as success.
 */
#include "ostrel/base/files/file_util.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "ostrel/base/files/eintr.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

constexpr int kPermissionMask = 0777;

// Closes a descriptor when it goes out of scope.
class FdCloser {
 public:
  explicit FdCloser(int fd) : fd_(fd) {}
  FdCloser(const FdCloser&) = delete;
  FdCloser& operator=(const FdCloser&) = delete;
  ~FdCloser() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and reports whether the close succeeded: a failed close can
  // mean lost written data.
  bool Close() {
    // The field is cleared before close(), so the destructor cannot close the same number again
    // after another open has reused it.
    int fd = fd_;
    fd_ = -1;
    return close(fd) == 0;
  }

 private:
  int fd_;
};

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    // write() may take fewer bytes than asked: if 3 of 10 go out, the next pass offers the
    // remaining 7.
    ssize_t written = RetryOnEintr([&] { return write(fd, data.data(), data.size()); });
    // Zero bytes written for a non-empty request counts as failure, since repeating it could loop
    // for ever.
    if (written <= 0) return false;
    data.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

bool WriteToFile(const FilePath& path, int flags, std::string_view data) {
  FdCloser file(RetryOnEintr([&] { return open(path.value().c_str(), flags | O_WRONLY | O_CLOEXEC, 0666); }));
  if (file.get() < 0) return false;
  bool written = WriteAll(file.get(), data);
  return file.Close() && written;
}

bool DeleteDirectoryContents(int dir_fd);

// Deletes the entry `name` of the directory open as `dir_fd` without
// following it when it is a symbolic link.
bool DeleteEntryAt(int dir_fd, const char* name) {
  struct stat info;
  if (fstatat(dir_fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!S_ISDIR(info.st_mode)) return unlinkat(dir_fd, name, 0) == 0 || errno == ENOENT;
  // O_NOFOLLOW: a directory swapped for a link since fstatat is refused.
  int child = RetryOnEintr([&] { return openat(dir_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); });
  if (child < 0) return false;
  bool emptied = DeleteDirectoryContents(child);
  return emptied && (unlinkat(dir_fd, name, AT_REMOVEDIR) == 0 || errno == ENOENT);
}

// Takes ownership of `dir_fd`.
bool DeleteDirectoryContents(int dir_fd) {
  // On success the stream owns dir_fd and closedir closes it; when fdopendir fails the descriptor
  // is still ours, hence the explicit close.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(fdopendir(dir_fd), &closedir);
  if (!dir) {
    close(dir_fd);
    return false;
  }
  // Names are read in full first: removing entries while reading a directory
  // may make the reader skip some.
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir.get())) {
    std::string_view name = entry->d_name;
    if (name != FilePath::kCurrentDirectory && name != FilePath::kParentDirectory) names.emplace_back(name);
  }
  bool all_deleted = true;
  // The call stands left of && so that one failure does not keep the remaining entries from being
  // deleted. The stream must stay open through the loop, because dirfd() only lends its
  // descriptor.
  for (const std::string& name : names) all_deleted = DeleteEntryAt(dirfd(dir.get()), name.c_str()) && all_deleted;
  return all_deleted;
}

}  // namespace

bool PathExists(const FilePath& path) {
  struct stat info;
  return !path.empty() && stat(path.value().c_str(), &info) == 0;
}

bool DirectoryExists(const FilePath& path) {
  struct stat info;
  return !path.empty() && stat(path.value().c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool ReadFileToString(const FilePath& path, std::string* contents, size_t max_size) {
  // Cleared first, so that a failed open or read leaves an empty string and not the caller's old
  // text.
  if (contents) contents->clear();
  FdCloser file(RetryOnEintr([&] { return open(path.value().c_str(), O_RDONLY | O_CLOEXEC); }));
  if (file.get() < 0) return false;
  std::string data;
  char buffer[64 * 1024];
  for (;;) {
    ssize_t got = RetryOnEintr([&] { return read(file.get(), buffer, sizeof(buffer)); });
    if (got < 0) return false;
    if (got == 0) break;
    // data never exceeds max_size, so this cannot wrap. With max_size 4 and a 10-byte file, got is
    // 10 and room is 4: four bytes are kept and the result is false. A file of exactly max_size
    // bytes succeeds, because the next read returns 0.
    size_t room = max_size - data.size();
    if (static_cast<size_t>(got) > room) {
      data.append(buffer, room);
      if (contents) *contents = std::move(data);
      return false;
    }
    data.append(buffer, static_cast<size_t>(got));
  }
  if (contents) *contents = std::move(data);
  return true;
}

bool WriteFile(const FilePath& path, std::string_view data) { return WriteToFile(path, O_CREAT | O_TRUNC, data); }

// Without O_CREAT, open fails on a missing file, so appending never creates one.
bool AppendToFile(const FilePath& path, std::string_view data) { return WriteToFile(path, O_APPEND, data); }

bool CreateDirectoryAndGetError(const FilePath& path, std::error_code* error) {
  std::error_code result;
  if (path.empty()) {
    result = std::make_error_code(std::errc::invalid_argument);
  } else {
    fs::create_directories(path.value(), result);
    // Success also requires that a directory is found at the path afterwards, so an existing file
    // there cannot pass for one.
    if (!result && !DirectoryExists(path)) result = std::make_error_code(std::errc::not_a_directory);
  }
  if (error) *error = result;
  return !result;
}

bool CreateDirectory(const FilePath& path) { return CreateDirectoryAndGetError(path, nullptr); }

bool DeleteFile(const FilePath& path) {
  const char* name = path.value().c_str();
  struct stat info;
  // lstat looks at a link itself, so a link to a directory goes to unlink and not to rmdir, which
  // would refuse it.
  if (lstat(name, &info) != 0) return errno == ENOENT;
  int result = S_ISDIR(info.st_mode) ? rmdir(name) : unlink(name);
  return result == 0 || errno == ENOENT;
}

bool DeletePathRecursively(const FilePath& path) {
  const char* name = path.value().c_str();
  struct stat info;
  if (lstat(name, &info) != 0) return errno == ENOENT;
  if (!S_ISDIR(info.st_mode)) return unlink(name) == 0 || errno == ENOENT;
  int dir = RetryOnEintr([&] { return open(name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); });
  if (dir < 0) return false;
  bool emptied = DeleteDirectoryContents(dir);
  return emptied && (rmdir(name) == 0 || errno == ENOENT);
}

bool CopyFile(const FilePath& from, const FilePath& to) {
  std::error_code error;
  return fs::copy_file(from.value(), to.value(), fs::copy_options::overwrite_existing, error);
}

bool CopyDirectory(const FilePath& from, const FilePath& to) {
  if (!DirectoryExists(from) || !CreateDirectory(to)) return false;
  std::error_code error;
  fs::copy(from.value(), to.value(),
           fs::copy_options::recursive | fs::copy_options::copy_symlinks | fs::copy_options::overwrite_existing, error);
  return !error;
}

bool Move(const FilePath& from, const FilePath& to) {
  if (rename(from.value().c_str(), to.value().c_str()) == 0) return true;
  // EXDEV means that rename cannot cross file systems; other errors are final. The source is
  // deleted only after the copy succeeded, so a failed copy leaves it in place.
  if (errno != EXDEV) return false;
  bool copied = DirectoryExists(from) ? CopyDirectory(from, to) : CopyFile(from, to);
  return copied && DeletePathRecursively(from);
}

bool GetFileSize(const FilePath& path, int64_t* size) {
  struct stat info;
  if (stat(path.value().c_str(), &info) != 0) return false;
  *size = info.st_size;
  return true;
}

FilePath MakeAbsoluteFilePath(const FilePath& path) {
  // Given a null buffer, realpath allocates its result with malloc, so it is released with free.
  // Null, for a path that cannot be resolved, becomes the empty path.
  std::unique_ptr<char, decltype(&free)> resolved(realpath(path.value().c_str(), nullptr), &free);
  return resolved ? FilePath(resolved.get()) : FilePath();
}

bool GetPosixFilePermissions(const FilePath& path, int* mode) {
  struct stat info;
  if (stat(path.value().c_str(), &info) != 0) return false;
  *mode = static_cast<int>(info.st_mode) & kPermissionMask;
  return true;
}

bool SetPosixFilePermissions(const FilePath& path, int mode) {
  // Bits outside 0777 are dropped: 04755 is applied as 0755.
  return chmod(path.value().c_str(), static_cast<mode_t>(mode & kPermissionMask)) == 0;
}

}  // namespace ostrel
