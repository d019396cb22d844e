#ifndef VELMORADRIVER_COMMAND_H_
#define VELMORADRIVER_COMMAND_H_

#include <memory>
#include <string>

#include "ostrel/base/callback.h"
#include "ostrel/base/json/values.h"
#include "velmoradriver/status.h"

// Receives the one answer of a command. `w3c` picks the reply dialect.
using CommandCallback = ostrel::RepeatingCallback<void(const Status& status, std::unique_ptr<ostrel::Value> value,
                                                       const std::string& session_id, bool w3c)>;

// A command of the command table. It answers exactly once through the
// callback, on the command thread, possibly after it has returned.
using Command = ostrel::RepeatingCallback<void(const ostrel::DictionaryValue& params, const std::string& session_id,
                                               const CommandCallback& callback)>;

enum HttpMethod {
  kGet = 0,
  kPost = 1,
  kDelete = 2,
};

// One row of the command table. The pattern is a "/"-separated list of
// segments without leading or trailing "/"; a segment ":name" takes the path
// segment as the parameter "name" (":sessionId" as the session id).
struct CommandMapping {
  HttpMethod method;
  std::string path_pattern;
  Command command;
};

#endif  // VELMORADRIVER_COMMAND_H_
