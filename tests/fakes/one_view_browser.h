#ifndef TESTS_FAKES_ONE_VIEW_BROWSER_H_
#define TESTS_FAKES_ONE_VIEW_BROWSER_H_

#include <string>

#include "tests/fakes/stub_browser.h"
#include "velmoradriver/halvex/web_view.h"

// A browser that knows one web view, which it does not own; other ids are not
// found.
class OneViewBrowser : public StubBrowser {
 public:
  explicit OneViewBrowser(WebView* web_view) : web_view_(web_view) {}

  Status GetWebViewById(const std::string& id, WebView** web_view) override {
    if (id != web_view_->GetId()) return Status(kUnknownError, "web view not found");
    *web_view = web_view_;
    return Status(kOk);
  }

 private:
  WebView* const web_view_;
};

#endif  // TESTS_FAKES_ONE_VIEW_BROWSER_H_
