#ifndef VELMORADRIVER_HALVEX_ADB_H_
#define VELMORADRIVER_HALVEX_ADB_H_

#include <string>
#include <vector>

#include "velmoradriver/status.h"

// The adb requests that the Android device code makes. Every name that goes
// into a request is checked first: one outside the characters such names hold
// is refused with kInvalidArgument before anything is sent.
class Adb {
 public:
  virtual ~Adb() = default;

  // Appends the serials of the online devices; the one that "ANDROID_SERIAL"
  // names comes first.
  virtual Status GetDevices(std::vector<std::string>* devices) = 0;
  // Forwards the local TCP port `*local_port` to the abstract socket
  // `socket_name` on the device; a port of 0 lets the server choose, and
  // `*local_port` then holds the chosen one.
  virtual Status ForwardPort(const std::string& device_serial, const std::string& socket_name, int* local_port) = 0;
  virtual Status KillForwardPort(const std::string& device_serial, int port) = 0;
  // Writes "<exec_name> <args>\n" to `command_line_file` on the device.
  virtual Status SetCommandLineFile(const std::string& device_serial, const std::string& command_line_file,
                                    const std::string& exec_name, const std::string& args) = 0;
  virtual Status CheckAppInstalled(const std::string& device_serial, const std::string& package) = 0;
  virtual Status ClearAppData(const std::string& device_serial, const std::string& package) = 0;
  virtual Status SetDebugApp(const std::string& device_serial, const std::string& package) = 0;
  virtual Status Launch(const std::string& device_serial, const std::string& package, const std::string& activity) = 0;
  virtual Status ForceStop(const std::string& device_serial, const std::string& package) = 0;
  virtual Status GetPidByName(const std::string& device_serial, const std::string& process_name, int* pid) = 0;
  // The first socket path in the device's /proc/net/unix whose line matches
  // the grep pattern.
  virtual Status GetSocketByPattern(const std::string& device_serial, const std::string& grep_pattern,
                                    std::string* socket_name) = 0;
};

#endif  // VELMORADRIVER_HALVEX_ADB_H_
