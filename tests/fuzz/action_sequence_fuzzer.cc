// A JSON body read as one input-source sequence of an "actions" request: an
// error or records, never a crash, in a session that keeps its sources.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "ostrel/base/json/json_reader.h"
#include "ostrel/base/json/values.h"
#include "velmoradriver/action_sequence.h"
#include "velmoradriver/session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<ostrel::DictionaryValue> sequence = ostrel::DictionaryValue::From(
      ostrel::JsonReader::Read(std::string_view(reinterpret_cast<const char*>(data), size)));
  if (!sequence) return 0;
  Session session("id", "host");
  session.w3c = true;
  SetCurrentSession(&session);
  ostrel::ListValue records;
  // Twice, so that a source registered by the first pass meets its own type.
  ParseActionSequence(&session, *sequence, &records);
  ParseActionSequence(&session, *sequence, &records);
  SetCurrentSession(nullptr);
  return 0;
}
