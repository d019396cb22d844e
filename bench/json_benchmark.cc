// Our JSON reader and writer side by side with Boost.JSON on the same two inputs: a DevTools
// screenshot response (one 10 MB base64 string) and a 1 MB nested document.

#include <benchmark/benchmark.h>

#include <boost/json.hpp>
#include <random>
#include <string>

#include "ostrel/base/json/json_reader.h"
#include "ostrel/base/json/json_writer.h"

namespace {

// Built on the first call and then kept. The benchmarks fetch their input before the timed loop,
// so building it is not measured.
const std::string& ScreenshotResponse() {
  static const std::string json = [] {
    static constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // The fixed seed gives the same text in every run, which keeps results comparable.
    std::mt19937 random(5);
    std::string data(10 * 1024 * 1024, '=');
    // Stops two characters short of the end, leaving the final "==" from the fill as base64
    // padding.
    for (size_t i = 0; i + 2 < data.size(); ++i) data[i] = kBase64Alphabet[random() % 64];
    return R"({"id":5,"result":{"data":")" + data + "\"}}";
  }();
  return json;
}

// Nodes in the manner of a DevTools DOM tree: objects, lists, integers, doubles, short strings and
// a few escapes, nested four levels below the root list.
void AppendNode(int depth, int* next_id, std::string* json) {
  // A node takes its number before its children do, so ids run in document order. Node 1 gets
  // backendNodeId 10, x 1.5 and y -1.25e1, which is -12.5.
  int id = (*next_id)++;
  *json += R"({"nodeId":)" + std::to_string(id) + R"(,"backendNodeId":)" + std::to_string(id * 7 + 3) +
           R"(,"nodeType":1,"nodeName":"DIV","localName":"div","nodeValue":"",)" +
           R"("attributes":["class","row item-)" + std::to_string(id % 13) + R"(","title","say \"hi\"\n"],)" +
           R"("frameId":"9F1C3A7E2B5D4C6A8E0F1B2C3D4E5F60","visible":)" + (id % 3 ? "true" : "false") +
           R"(,"rect":{"x":)" + std::to_string(id % 800) + R"(.5,"y":-)" + std::to_string(id % 97) +
           R"(.25e1,"width":1280,"height":20.125},"shadowRoot":null,"children":[)";
  // Depths 0 to 3 each add four children per node, so one call at depth 0 writes 1 + 4 + 16 + 64 +
  // 256 = 341 nodes.
  if (depth < 4) {
    for (int i = 0; i < 4; ++i) {
      if (i) json->push_back(',');
      AppendNode(depth + 1, next_id, json);
    }
  }
  *json += "]}";
}

const std::string& NestedDocument() {
  static const std::string json = [] {
    std::string text = R"({"id":7,"result":{"nodes":[)";
    int next_id = 1;
    // Only whole trees are appended, so the text passes 1 MiB by less than one tree plus the
    // closing brackets. The ids continue from one tree to the next.
    for (bool first = true; text.size() < 1024 * 1024; first = false) {
      if (!first) text.push_back(',');
      AppendNode(0, &next_id, &text);
    }
    return text + "]}}";
  }();
  return json;
}

const std::string& Input(int which) { return which == 0 ? ScreenshotResponse() : NestedDocument(); }

// Called after the timed loop, when the iteration count is final; the byte total lets the library
// report throughput.
void SetLabel(benchmark::State& state, int which) {
  state.SetLabel(which == 0 ? "screenshot 10 MB" : "nested 1 MB");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Input(which).size()));
}

// The parsed value is destroyed at the end of each iteration, so the time includes freeing the
// tree, as it does in BM_BoostParse.
void BM_OstrelRead(benchmark::State& state) {
  const std::string& json = Input(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::unique_ptr<ostrel::Value> value = ostrel::JsonReader::Read(json);
    if (!value) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(value);
  }
  SetLabel(state, static_cast<int>(state.range(0)));
}

// No result check is needed here: this form of parse throws on bad input.
void BM_BoostParse(benchmark::State& state) {
  const std::string& json = Input(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    boost::json::value value = boost::json::parse(json);
    benchmark::DoNotOptimize(value);
  }
  SetLabel(state, static_cast<int>(state.range(0)));
}

// Parsing happens once, before the loop, so only writing is timed. The output string lives across
// iterations, whereas BM_BoostSerialize gets a new one each time.
void BM_OstrelWrite(benchmark::State& state) {
  std::unique_ptr<ostrel::Value> value = ostrel::JsonReader::Read(Input(static_cast<int>(state.range(0))));
  std::string json;
  for (auto _ : state) {
    if (!ostrel::JsonWriter::Write(*value, &json)) state.SkipWithError("write failed");
    benchmark::DoNotOptimize(json);
  }
  SetLabel(state, static_cast<int>(state.range(0)));
}

void BM_BoostSerialize(benchmark::State& state) {
  boost::json::value value = boost::json::parse(Input(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    std::string json = boost::json::serialize(value);
    benchmark::DoNotOptimize(json);
  }
  SetLabel(state, static_cast<int>(state.range(0)));
}

// The argument picks the input: 0 is the screenshot response, 1 the nested document.
BENCHMARK(BM_OstrelRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoostParse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OstrelWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoostSerialize)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
