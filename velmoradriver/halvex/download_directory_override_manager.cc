/*
 * Holds a download directory and sends it to the browser once both the directory and a connection
 * are there, whichever comes first. Each later connection sends it again, and so does each new
 * directory.
 */
#include "velmoradriver/halvex/download_directory_override_manager.h"

#include "ostrel/base/json/values.h"
#include "velmoradriver/halvex/devtools_client.h"

DownloadDirectoryOverrideManager::DownloadDirectoryOverrideManager(DevToolsClient* client) : client_(client) {
  client_->AddListener(this);
}

DownloadDirectoryOverrideManager::~DownloadDirectoryOverrideManager() = default;

Status DownloadDirectoryOverrideManager::OverrideDownloadDirectoryIfNeeded(const std::string& download_directory) {
  download_directory_ = download_directory;
  return is_connected_ ? ApplyOverrideIfNeeded() : Status(kOk);
}

Status DownloadDirectoryOverrideManager::OnConnected(DevToolsClient* /*client*/) {
  // Never set back, so later overrides are sent at once.
  is_connected_ = true;
  return ApplyOverrideIfNeeded();
}

Status DownloadDirectoryOverrideManager::ApplyOverrideIfNeeded() {
  // Tests whether a directory was ever given; an empty string counts as given.
  if (!download_directory_) {
    return Status(kOk);
  }
  ostrel::DictionaryValue params;
  params.SetString("behavior", "allow");
  params.SetString("downloadPath", *download_directory_);
  return client_->SendCommand("Browser.setDownloadBehavior", params);
}
