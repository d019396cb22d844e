#ifndef VELMORADRIVER_HALVEX_DEVICE_H_
#define VELMORADRIVER_HALVEX_DEVICE_H_

#include <string>

#include "ostrel/base/callback.h"
#include "velmoradriver/halvex/adb.h"
#include "velmoradriver/status.h"

// One Android device held by a session: it starts the browser package on it,
// forwards a local port to the browser's DevTools socket, and undoes both at
// tear-down. Used on its session's thread only.
class Device {
 public:
  // `release` runs when the device is destroyed; it frees the serial for
  // other sessions.
  Device(const std::string& device_serial, Adb* adb, ostrel::OnceClosure release);
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;
  ~Device();

  const std::string& serial() const { return serial_; }

  // Starts `package` (unless `use_running_app`) with `args` as its command
  // line where the package reads one, and forwards a local port to its
  // DevTools socket. `*devtools_port` is the port asked for (0: any) and
  // then the port forwarded.
  Status SetUp(const std::string& package, const std::string& activity, const std::string& process,
               const std::string& device_socket, const std::string& exec_name, const std::string& args,
               bool use_running_app, int* devtools_port);
  // Forwards `*devtools_port` to `*device_socket`; an empty socket is looked
  // up from the id of `process`, or of `package` when no process is given.
  Status ForwardDevToolsPort(const std::string& package, const std::string& process, std::string* device_socket,
                             int* devtools_port);
  // Stops the package this device started and removes the forwarding; a
  // step that fails is kept for a later try.
  Status TearDown();

 private:
  const std::string serial_;
  std::string active_package_;
  Adb* const adb_;
  int forwarded_port_ = 0;
  ostrel::OnceClosure release_;
};

#endif  // VELMORADRIVER_HALVEX_DEVICE_H_
