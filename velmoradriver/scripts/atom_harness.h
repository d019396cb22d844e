#ifndef VELMORADRIVER_SCRIPTS_ATOM_HARNESS_H_
#define VELMORADRIVER_SCRIPTS_ATOM_HARNESS_H_

#include <map>
#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "tests/support/browser_page.h"
#include "tests/support/test_page_server.h"
#include "velmoradriver/halvex/web_view_impl.h"

// Runs the atoms and element scripts in the real headless browser, through
// WebView::CallFunction, on small pages served for the test.
class AtomHarness : public testing::Test {
 protected:
  explicit AtomHarness(std::map<std::string, TestPage> pages);
  ~AtomHarness() override;

  void SetUp() override;

  // Loads the page served at `path` in the test's view.
  void Open(const std::string& path);

  // The element reference, as JSON, of the first element that `selector`
  // matches; "host >>> inner" looks inside host's shadow root. Fails the test
  // when nothing matches.
  std::string Element(const std::string& selector);

  // What the atom gave for `args` (a JSON list) in `frame`: its value as
  // JSON, or its error message.
  std::string Run(const char* const* atom, const std::string& args, const std::string& frame = "");

  // The same for a function's text.
  std::string Call(const std::string& function, const std::string& args = "[]", const std::string& frame = "");

  // The value of `expression` in the page, as JSON.
  std::string Evaluate(const std::string& expression);

  WebViewImpl* view() { return view_.get(); }

 private:
  TestPageServer pages_;
  BrowserPage browser_;
  std::unique_ptr<WebViewImpl> view_;
};

#endif  // VELMORADRIVER_SCRIPTS_ATOM_HARNESS_H_
