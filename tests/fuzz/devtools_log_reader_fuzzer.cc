// Any bytes as a driver log: the reader gives entries of either protocol until
// the log ends, never a crash, and always ends.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "ostrel/base/files/file_path.h"
#include "ostrel/base/files/file_util.h"
#include "ostrel/base/files/owned_temp_dir.h"
#include "ostrel/base/logging.h"
#include "velmoradriver/log_replay/devtools_log_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One directory for the whole run, removed as the fuzzer exits.
  static ostrel::OwnedTempDir dir;
  if (!dir.IsValid()) CHECK(dir.CreateUnique());
  const ostrel::FilePath log = dir.GetPath().Append("log");
  CHECK(ostrel::WriteFile(log, std::string_view(reinterpret_cast<const char*>(data), size)));
  DevToolsLogReader reader(log);
  // Every line yields at most one entry; a malformed one ends a call, which
  // the next call goes past.
  for (size_t call = 0; call <= size + 1; ++call) {
    const auto protocol = call % 2 ? LogEntry::Protocol::kHttp : LogEntry::Protocol::kWebSocket;
    std::unique_ptr<LogEntry> entry = reader.GetNext(protocol);
    if (entry && call % 3 == 0) reader.UndoGetNext(std::move(entry));
  }
  return 0;
}
