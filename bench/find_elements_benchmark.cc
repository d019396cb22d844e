// FindElementsByLocator returning 10,000 elements of a real headless browser's
// page: the first search on a freshly loaded page beside a search repeated on
// a page whose element cache already holds those 10,000 nodes. The repeated
// search should cost no more than the first.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "ostrel/base/json/values.h"
#include "ostrel/base/time.h"
#include "tests/support/browser_page.h"
#include "tests/support/test_page_server.h"
#include "velmoradriver/element_util.h"
#include "velmoradriver/halvex/web_view_impl.h"
#include "velmoradriver/net/timeout.h"
#include "velmoradriver/session.h"

namespace {

constexpr int kElementCount = 10000;

const std::map<std::string, TestPage> kPages = {
    {"/many", "<script>for (let i = 0; i < " + std::to_string(kElementCount) +
                  "; i++) document.documentElement.appendChild(document.createElement('span'));</script>"},
};

TestPageServer* g_pages = nullptr;
WebViewImpl* g_view = nullptr;

void Load() {
  const Status status =
      BrowserPage::Navigate(g_view, g_pages->Url("/many"), Timeout(ostrel::TimeDelta::FromSeconds(30)));
  if (status.IsError()) std::fprintf(stderr, "cannot load the page: %s\n", status.message().c_str());
}

// One search for every span, in a W3C session.
void FindAll(benchmark::State& state) {
  Session session("id", "host");
  session.w3c = true;
  SetCurrentSession(&session);
  ostrel::DictionaryValue params;
  params.SetString("using", "tag name");
  params.SetString("value", "span");
  std::unique_ptr<ostrel::Value> found;
  const Status status = FindElementsByLocator(50, false, nullptr, &session, g_view, params, &found);
  SetCurrentSession(nullptr);
  if (status.IsError() || found->GetList().size() != kElementCount) state.SkipWithError("the search failed");
}

void BM_FindElementsOnAFreshPage(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Load();
    state.ResumeTiming();
    FindAll(state);
  }
}
BENCHMARK(BM_FindElementsOnAFreshPage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FindElementsAgain(benchmark::State& state) {
  Load();
  FindAll(state);
  for (auto _ : state) FindAll(state);
}
BENCHMARK(BM_FindElementsAgain)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TestPageServer pages(kPages);
  BrowserPage browser;
  const testing::AssertionResult started = browser.Start();
  if (!started) {
    std::fprintf(stderr, "cannot start the browser: %s\n", started.message());
    return 1;
  }
  std::unique_ptr<WebViewImpl> view = browser.OpenPage();
  if (!view) return 1;
  g_pages = &pages;
  g_view = view.get();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
