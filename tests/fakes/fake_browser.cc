/*
 * Answers browser calls from a configuration copied at construction. A configured listing failure
 * leaves the caller's list untouched, and Quit counts itself before handing over to QuitImpl.
 */
#include "tests/fakes/fake_browser.h"

FakeBrowser::FakeBrowser(const FakeBrowserConfig& config) : config_(config) {
  browser_info_.browser_name = config.browser_name;
  browser_info_.browser_version = config.browser_version;
}

Status FakeBrowser::GetWebViewIds(std::vector<std::string>* web_view_ids, bool /*w3c*/) {
  if (config_.web_view_ids_failure) return *config_.web_view_ids_failure;
  *web_view_ids = config_.web_view_ids;
  return Status(kOk);
}

Status FakeBrowser::Quit() {
  if (config_.quit_calls) ++*config_.quit_calls;
  return QuitImpl();
}
