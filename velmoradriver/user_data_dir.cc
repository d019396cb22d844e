/*
 * Fills a browser profile directory: first the Default directory, then two JSON files, then an
 * empty First Run marker, stopping at the first failure. Each JSON file starts from its present
 * text or from a template, is parsed, gets the caller's values laid over it and is swapped in
 * through a temporary file. The two files are handled in turn, so an error at Local State leaves
 * Preferences already rewritten and First Run not yet written.
 */
#include "velmoradriver/user_data_dir.h"

#include <stdio.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "ostrel/base/files/eintr.h"
#include "ostrel/base/files/file_util.h"
#include "ostrel/base/files/temporary_files.h"
#include "ostrel/base/json/json_reader.h"
#include "ostrel/base/json/json_writer.h"
#include "ostrel/base/json/values.h"
#include "ostrel/base/logging.h"
#include "velmoradriver/logging.h"
#include "velmoradriver/profile_templates.h"

namespace {

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = ostrel::RetryOnEintr([&] { return write(fd, data.data(), data.size()); });
    // Zero counts as failure too; otherwise the loop could repeat without ever shortening the
    // data.
    if (written <= 0) return false;
    data.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

// Writes a new file beside `path` and renames it over `path`, so that a
// profile whose file is being rewritten keeps its old file whole if the
// driver dies or the disk fills up mid-write.
bool ReplaceFile(const ostrel::FilePath& path, std::string_view data) {
  ostrel::FilePath temp_path;
  // The temporary file has to be in the same directory, since rename does not work across file
  // systems.
  ostrel::ScopedFd fd = ostrel::CreateAndOpenFdForTemporaryFileInDir(path.DirName(), &temp_path);
  if (!fd.is_valid()) return false;
  // Without the sync, the rename could reach the disk before the data, and a crash could leave an
  // incomplete file under the final name.
  const bool written = WriteAll(fd.get(), data) && fsync(fd.get()) == 0;
  // The close runs even when the write failed, and release() gives up ownership so that `fd` does
  // not close the descriptor a second time.
  const bool closed = close(fd.release()) == 0;
  if (written && closed && rename(temp_path.value().c_str(), path.value().c_str()) == 0) return true;
  ostrel::DeleteFile(temp_path);
  return false;
}

// The file's content when it exists, else `fallback`. An unreadable file
// gives "", which the JSON reader then refuses with its message.
std::string ReadOrDefault(const ostrel::FilePath& path, const char* fallback) {
  if (!ostrel::PathExists(path)) return fallback;
  std::string text;
  ostrel::ReadFileToString(path, &text);
  return text;
}

}  // namespace

Status WritePrefsFile(std::string_view template_string, const ostrel::DictionaryValue* custom_prefs,
                      const ostrel::FilePath& path) {
  ostrel::JsonReader::ValueWithError parsed = ostrel::JsonReader::ReadAndReturnValueWithError(template_string);
  std::unique_ptr<ostrel::DictionaryValue> prefs = ostrel::DictionaryValue::From(std::move(parsed.value));
  // Valid JSON that is not an object, such as [1, 2], ends here as well. The file at `path` has
  // not been touched yet.
  if (!prefs) return Status(kUnknownError, "cannot parse internal JSON template: " + parsed.error_message);

  if (custom_prefs) {
    // Each key is a dotted path: own.b set to 3 changes b inside own and leaves own.a as it was.
    // The values are cloned because the dictionary belongs to the caller.
    for (const auto& [key, value] : *custom_prefs) prefs->Set(key, value.Clone());
  }

  std::string prefs_str;
  ostrel::JsonWriter::Write(*prefs, &prefs_str);
  LOG(INFO) << "Populating " << path.BaseName().value() << " file: " << PrettyPrintValue(*prefs);
  if (!ReplaceFile(path, prefs_str)) return Status(kUnknownError, "failed to write prefs file");
  return Status(kOk);
}

Status PrepareUserDataDir(const ostrel::FilePath& user_data_dir, const ostrel::DictionaryValue* custom_prefs,
                          const ostrel::DictionaryValue* custom_local_state) {
  const ostrel::FilePath default_dir = user_data_dir.Append("Default");
  if (!ostrel::CreateDirectoryAndGetError(default_dir, nullptr))
    return Status(kUnknownError, "cannot create default profile directory");

  const struct {
    ostrel::FilePath path;
    const char* fallback;
    const ostrel::DictionaryValue* custom;
  } files[] = {
      {default_dir.Append("Preferences"), kPreferencesTemplate, custom_prefs},
      {user_data_dir.Append("Local State"), kLocalStateTemplate, custom_local_state},
  };
  for (const auto& file : files) {
    // The same path is the source and the destination, so running this again on a prepared profile
    // merges over the earlier result.
    Status status = WritePrefsFile(ReadOrDefault(file.path, file.fallback), file.custom, file.path);
    if (status.IsError()) return status;
  }

  if (!ostrel::WriteFile(user_data_dir.Append("First Run"), ""))
    return Status(kUnknownError, "failed to write first run file");
  return Status(kOk);
}
