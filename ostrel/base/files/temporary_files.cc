#include "ostrel/base/files/temporary_files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <mutex>
#include <utility>
#include <vector>

#include "ostrel/base/files/eintr.h"

namespace ostrel {
namespace {

constexpr std::string_view kUniqueTemplate = "XXXXXX";

struct NameBuilderSlot {
  std::mutex lock;
  TemporaryNameBuilder builder;
};

// Never destroyed, so threads that outlive main can still make files.
NameBuilderSlot& GetNameBuilderSlot() {
  static NameBuilderSlot* slot = new NameBuilderSlot;
  return *slot;
}

// mkstemp and mkdtemp rewrite their argument in place.
std::vector<char> WritableTemplate(const FilePath& path) {
  const std::string& value = path.value();
  std::vector<char> buffer(value.begin(), value.end());
  buffer.push_back('\0');
  return buffer;
}

bool MakeDirectoryFromTemplate(const FilePath& base_dir, std::string_view name_template, FilePath* new_dir) {
  std::vector<char> buffer = WritableTemplate(base_dir.Append(name_template));
  if (!mkdtemp(buffer.data())) return false;
  *new_dir = FilePath(buffer.data());
  return true;
}

}  // namespace

void SetTemporaryNameBuilder(TemporaryNameBuilder builder) {
  NameBuilderSlot& slot = GetNameBuilderSlot();
  std::lock_guard<std::mutex> hold(slot.lock);
  slot.builder = std::move(builder);
}

FilePath BuildTemporaryName(std::string_view identifier) {
  TemporaryNameBuilder builder;
  {
    NameBuilderSlot& slot = GetNameBuilderSlot();
    std::lock_guard<std::mutex> hold(slot.lock);
    builder = slot.builder;
  }
  return builder ? builder.Run(identifier) : FilePath(identifier);
}

bool GetTempDir(FilePath* path) {
  const char* tmpdir = getenv("TMPDIR");
  *path = FilePath(tmpdir && *tmpdir ? tmpdir : "/tmp");
  return true;
}

bool CreateNewTempDirectory(std::string_view /*prefix*/, FilePath* new_dir) {
  FilePath temp_dir;
  return GetTempDir(&temp_dir) && CreateUniqueDirInDir(temp_dir, new_dir);
}

bool CreateTemporaryDirInDir(const FilePath& base_dir, std::string_view prefix, FilePath* new_dir) {
  return MakeDirectoryFromTemplate(base_dir, std::string(prefix) + std::string(kUniqueTemplate), new_dir);
}

bool CreateUniqueDirInDir(const FilePath& base_dir, FilePath* new_dir) {
  return MakeDirectoryFromTemplate(base_dir, BuildTemporaryName(kUniqueTemplate).value(), new_dir);
}

bool CreateTemporaryFileInDir(const FilePath& dir, FilePath* temp_file) {
  const FilePath name_template = dir.Append(BuildTemporaryName(kUniqueTemplate));
  std::vector<char> buffer;
  // A fresh template each try: a failed call may have rewritten it.
  int fd = RetryOnEintr([&] {
    buffer = WritableTemplate(name_template);
    return mkostemp(buffer.data(), O_CLOEXEC);
  });
  if (fd < 0) return false;
  close(fd);
  *temp_file = FilePath(buffer.data());
  return true;
}

}  // namespace ostrel
