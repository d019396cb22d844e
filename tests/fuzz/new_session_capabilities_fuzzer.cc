// A new-session body as a client sends it: matched and merged, then each
// merged entry parsed into the session's capabilities. An error or a result,
// never a crash.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "ostrel/base/json/json_reader.h"
#include "ostrel/base/json/values.h"
#include "velmoradriver/capabilities.h"
#include "velmoradriver/capability_negotiation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<ostrel::DictionaryValue> body = ostrel::DictionaryValue::From(
      ostrel::JsonReader::Read(std::string_view(reinterpret_cast<const char*>(data), size)));
  if (!body) return 0;
  ostrel::DictionaryValue merged;
  if (NegotiateW3CCapabilities(*body, &merged).IsOk()) {
    Capabilities capabilities;
    capabilities.Parse(merged, /*w3c=*/true);
  }
  // The legacy dialect's desired capabilities go straight to the parser.
  const ostrel::DictionaryValue* desired = nullptr;
  if (body->GetDictionary("desiredCapabilities", &desired)) {
    Capabilities capabilities;
    capabilities.Parse(*desired, /*w3c=*/false);
  }
  return 0;
}
