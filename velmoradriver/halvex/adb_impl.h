#ifndef VELMORADRIVER_HALVEX_ADB_IMPL_H_
#define VELMORADRIVER_HALVEX_ADB_IMPL_H_

#include <memory>
#include <string>
#include <vector>

#include "ostrel/base/system/environment.h"
#include "ostrel/base/threading/task_runner.h"
#include "ostrel/base/threading/waitable_event.h"
#include "ostrel/base/time.h"
#include "velmoradriver/halvex/adb.h"
#include "velmoradriver/net/adb_client_socket.h"

// The client of the local adb server on `port`. Its requests run on the IO
// thread while the calling thread waits for the answer, at most 30 s. It keeps
// no state between requests, so sessions share it without a lock.
class AdbImpl : public Adb {
 public:
  // What one request's IO-thread callback hands to the waiting thread. Both
  // hold a reference, so an answer that comes after the waiter gave up lands
  // here and is dropped with it.
  struct ResponseBuffer {
    int result = 0;
    std::string response;
    ostrel::WaitableEvent ready;
  };

  static constexpr ostrel::TimeDelta kCommandTimeout = ostrel::TimeDelta::FromSeconds(30);

  // `environment` is where "ANDROID_SERIAL" is read.
  AdbImpl(std::shared_ptr<ostrel::SingleThreadTaskRunner> io_task_runner, int port,
          std::unique_ptr<ostrel::Environment> environment = ostrel::Environment::Create());
  AdbImpl(const AdbImpl&) = delete;
  AdbImpl& operator=(const AdbImpl&) = delete;
  ~AdbImpl() override;

  int port() const { return port_; }

  Status GetDevices(std::vector<std::string>* devices) override;
  Status ForwardPort(const std::string& device_serial, const std::string& socket_name, int* local_port) override;
  Status KillForwardPort(const std::string& device_serial, int port) override;
  Status SetCommandLineFile(const std::string& device_serial, const std::string& command_line_file,
                            const std::string& exec_name, const std::string& args) override;
  Status CheckAppInstalled(const std::string& device_serial, const std::string& package) override;
  Status ClearAppData(const std::string& device_serial, const std::string& package) override;
  Status SetDebugApp(const std::string& device_serial, const std::string& package) override;
  Status Launch(const std::string& device_serial, const std::string& package, const std::string& activity) override;
  Status ForceStop(const std::string& device_serial, const std::string& package) override;
  Status GetPidByName(const std::string& device_serial, const std::string& process_name, int* pid) override;
  Status GetSocketByPattern(const std::string& device_serial, const std::string& grep_pattern,
                            std::string* socket_name) override;

  // Waits up to `timeout` for `buffer` to be filled, then maps its result:
  // a negative net error or a refusal by the server becomes kUnknownError.
  static Status WaitForQueryResult(const std::shared_ptr<ResponseBuffer>& buffer, std::string* response,
                                   ostrel::TimeDelta timeout);

 private:
  Status ExecuteCommand(const std::string& command, std::string* response);
  // "host-serial:<serial>:<command>".
  Status ExecuteHostCommand(const std::string& device_serial, const std::string& command, std::string* response);
  // "host:transport:<serial>|shell:<command>".
  Status ExecuteHostShellCommand(const std::string& device_serial, const std::string& command, std::string* response);
  // Runs `start` on the IO thread with a callback that fills a fresh buffer,
  // and waits for it.
  Status RunOnIOThreadAndWait(ostrel::OnceCallback<void(AdbCommandCallback)> start, std::string* response);
  // A shell command whose reply must hold `required`; otherwise `message`
  // (followed by the reply when `with_reply`) is the failure.
  Status ExecuteShellCommandExpecting(const std::string& device_serial, const std::string& command,
                                      const std::string& required, const std::string& message, bool with_reply);

  const std::shared_ptr<ostrel::SingleThreadTaskRunner> io_task_runner_;
  const int port_;
  const std::unique_ptr<ostrel::Environment> environment_;
};

#endif  // VELMORADRIVER_HALVEX_ADB_IMPL_H_
