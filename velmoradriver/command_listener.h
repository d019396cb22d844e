#ifndef VELMORADRIVER_COMMAND_LISTENER_H_
#define VELMORADRIVER_COMMAND_LISTENER_H_

#include <string>

#include "velmoradriver/status.h"

// Runs before each command of the session that owns it; an error ends the
// session.
class CommandListener {
 public:
  virtual ~CommandListener() = default;

  virtual Status BeforeCommand(const std::string& command_name) = 0;
};

#endif  // VELMORADRIVER_COMMAND_LISTENER_H_
