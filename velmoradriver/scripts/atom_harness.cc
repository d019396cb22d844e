/*
 * Starts a browser for each test, opens one page in it and turns the result of every script call
 * into a string that a test can compare. Arguments arrive as JSON text, and Element returns a
 * reference in the same form, so a test can paste it into the argument list of a later call.
 */
#include "velmoradriver/scripts/atom_harness.h"

#include <utility>

#include "ostrel/base/json/values.h"
#include "ostrel/base/time.h"
#include "velmoradriver/halvex/test_json.h"
#include "velmoradriver/net/timeout.h"
#include "velmoradriver/scripts/atoms.h"

namespace {

// Open makes a new Timeout from this each time, so every navigation gets the full 30 seconds.
const ostrel::TimeDelta kLoadTimeout = ostrel::TimeDelta::FromSeconds(30);

// For "host >>> inner", the first turn finds host and makes its shadow root the scope for inner. A
// host that is missing or has no shadow root leaves the scope null, and the next turn returns
// null.
constexpr char kFindBySelectorPath[] =
    "function(path) {"
    "  let scope = document, found = null;"
    "  for (const part of path.split('>>>')) {"
    "    if (!scope) return null;"
    "    found = scope.querySelector(part.trim());"
    "    scope = found && found.shadowRoot;"
    "  }"
    "  return found;"
    "}";

}  // namespace

AtomHarness::AtomHarness(std::map<std::string, TestPage> pages) : pages_(std::move(pages)) {}

AtomHarness::~AtomHarness() = default;

void AtomHarness::SetUp() {
  ASSERT_TRUE(browser_.Start());
  view_ = browser_.OpenPage();
  ASSERT_TRUE(view_);
  // A page without the window's focus moves the focus without its events.
  ostrel::DictionaryValue params;
  params.SetBoolean("enabled", true);
  const Status status = view_->SendCommand("Emulation.setFocusEmulationEnabled", params);
  ASSERT_TRUE(status.IsOk()) << status.message();
}

void AtomHarness::Open(const std::string& path) {
  const Status status = BrowserPage::Navigate(view_.get(), pages_.Url(path), Timeout(kLoadTimeout));
  ASSERT_TRUE(status.IsOk()) << path << ": " << status.message();
}

std::string AtomHarness::Element(const std::string& selector) {
  ostrel::ListValue args;
  args.AppendString(selector);
  std::unique_ptr<ostrel::Value> value;
  const Status status = view_->CallFunction("", kFindBySelectorPath, args, &value);
  // A null match is not a dictionary and fails here. The check is an EXPECT because ASSERT cannot
  // be used in a function that returns a value.
  EXPECT_TRUE(status.IsOk() && value && value->is_dict()) << selector << ": " << Outcome(status, value);
  return Outcome(status, value);
}

std::string AtomHarness::Run(const char* const* atom, const std::string& args, const std::string& frame) {
  return Call(JoinAtom(atom), args, frame);
}

std::string AtomHarness::Call(const std::string& function, const std::string& args, const std::string& frame) {
  std::unique_ptr<ostrel::Value> value;
  // Outcome takes the pointer by reference, as a unique_ptr cannot be copied, so it sees what the
  // call stored.
  return Outcome(view_->CallFunction(frame, function, ParseList(args), &value), value);
}

std::string AtomHarness::Evaluate(const std::string& expression) {
  std::unique_ptr<ostrel::Value> value;
  return Outcome(view_->EvaluateScript("", expression, /*await_promise=*/false, &value), value);
}
