#ifndef VELMORADRIVER_HALVEX_DOWNLOAD_DIRECTORY_OVERRIDE_MANAGER_H_
#define VELMORADRIVER_HALVEX_DOWNLOAD_DIRECTORY_OVERRIDE_MANAGER_H_

#include <optional>
#include <string>

#include "velmoradriver/halvex/devtools_event_listener.h"
#include "velmoradriver/status.h"

class DevToolsClient;

// Makes a headless browser download into a given directory. Nothing is sent
// before the page's client first connects.
class DownloadDirectoryOverrideManager : public DevToolsEventListener {
 public:
  // Registers itself with `client`, which must outlive it.
  explicit DownloadDirectoryOverrideManager(DevToolsClient* client);
  DownloadDirectoryOverrideManager(const DownloadDirectoryOverrideManager&) = delete;
  DownloadDirectoryOverrideManager& operator=(const DownloadDirectoryOverrideManager&) = delete;
  ~DownloadDirectoryOverrideManager() override;

  // Keeps the directory; applies it at once when connected, else on
  // connection.
  Status OverrideDownloadDirectoryIfNeeded(const std::string& download_directory);

  Status OnConnected(DevToolsClient* client) override;

 private:
  Status ApplyOverrideIfNeeded();

  DevToolsClient* client_;
  bool is_connected_ = false;
  std::optional<std::string> download_directory_;
};

#endif  // VELMORADRIVER_HALVEX_DOWNLOAD_DIRECTORY_OVERRIDE_MANAGER_H_
