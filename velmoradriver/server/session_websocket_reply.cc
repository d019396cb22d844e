/*
 * Parses a message as JSON, takes the method and id from it where it is an object, and writes both
 * into a fixed "unknown command" error.
 */
#include "velmoradriver/server/session_websocket_reply.h"

#include <memory>

#include "ostrel/base/json/json_reader.h"
#include "ostrel/base/json/json_writer.h"
#include "ostrel/base/json/values.h"

namespace {

// A command's id is a number; anything else cannot be echoed as one.
std::unique_ptr<ostrel::Value> CommandId(const ostrel::DictionaryValue* command) {
  // An id too big for an int, such as 4294967296, is held as a double, so both kinds count as
  // numbers.
  const ostrel::Value* id = command ? command->FindKey("id") : nullptr;
  return id && (id->is_int() || id->is_double()) ? id->Clone() : std::make_unique<ostrel::Value>();
}

}  // namespace

std::string MakeSessionWebSocketReply(const std::string& message) {
  const std::unique_ptr<ostrel::DictionaryValue> command =
      ostrel::DictionaryValue::From(ostrel::JsonReader::Read(message));
  std::string method;
  // Without a string method this stays empty, which selects the "commands are" wording below.
  if (command) command->GetStringWithoutPathExpansion("method", &method);

  ostrel::DictionaryValue reply;
  reply.SetString("type", "error");
  reply.Set("id", CommandId(command.get()));
  reply.SetString("error", "unknown command");
  reply.SetString("message", (method.empty() ? std::string("commands are") : "\"" + method + "\" is") +
                                 " not served over this WebSocket; send commands over HTTP");
  std::string json;
  // The option keeps a whole number held as a double from being written with ".0".
  ostrel::JsonWriter::WriteWithOptions(reply, ostrel::JsonWriter::OPTIONS_OMIT_DOUBLE_TYPE_PRESERVATION, &json);
  return json;
}
