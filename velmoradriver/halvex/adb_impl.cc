/*
 * Turns each device operation into one text request to the local adb server and judges the reply.
 * A public method that takes names checks them, builds the request and passes it down to
 * ExecuteCommand, or for a file push straight to RunOnIOThreadAndWait. That posts the work to the
 * IO thread and blocks the caller in WaitForQueryResult until the callback signals a shared buffer
 * or the deadline passes. Since the IO thread must stay free to run the posted work, calls have to
 * come from another thread.
 */
#include "velmoradriver/halvex/adb_impl.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "ostrel/base/logging.h"
#include "ostrel/base/strings/string_number_conversions.h"
#include "ostrel/base/strings/string_printf.h"
#include "ostrel/base/strings/string_split.h"
#include "ostrel/net/base/net_errors.h"

namespace {

constexpr std::string_view kWhitespace = " \t\v\f\n\r";

// Where a name in a request comes from, and the characters it may hold
// beside ASCII letters and digits. None of the sets holds a character that
// the device shell gives a meaning, nor "|", which splits adb requests.
struct NameKind {
  std::string_view source;
  std::string_view extra_chars;
};

constexpr NameKind kSerial{"androidDeviceSerial", "._-:"};
constexpr NameKind kPackage{"androidPackage", "._-"};
constexpr NameKind kActivity{"androidActivity", "._-"};
constexpr NameKind kProcess{"androidProcess", "._-:"};
constexpr NameKind kSocket{"androidDeviceSocket", "._-"};
constexpr NameKind kCommandLineFile{"command line file", "._-/"};
// The asterisk reaches grep unexpanded because GetSocketByPattern puts the pattern in single
// quotes; the quote is not in the set, so no pattern can end the quoting early.
constexpr NameKind kSocketPattern{"socket pattern", "._-@*"};

bool IsAsciiAlphaNumeric(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// An empty value has to be refused explicitly, since all_of accepts an empty range. The check
// covers the string's full length, so an embedded NUL is found and refused too.
Status CheckName(const std::string& value, const NameKind& kind) {
  bool valid = !value.empty() && std::all_of(value.begin(), value.end(), [&kind](char c) {
    return IsAsciiAlphaNumeric(c) || kind.extra_chars.find(c) != std::string_view::npos;
  });
  if (valid) return Status(kOk);
  return Status(kInvalidArgument,
                ostrel::StringPrintf("'%s' must be a name of ASCII letters, digits and \"%s\"",
                                     std::string(kind.source).c_str(), std::string(kind.extra_chars).c_str()));
}

// The first failing check, or ok.
Status CheckNames(std::initializer_list<std::pair<const std::string*, const NameKind*>> names) {
  // When several names are bad, the order of the list decides which one is reported.
  for (const auto& [value, kind] : names) {
    Status status = CheckName(*value, *kind);
    if (status.IsError()) return status;
  }
  return Status(kOk);
}

// The non-empty lines of `text`, trimmed, each cut at whitespace runs.
std::vector<std::vector<std::string>> SplitIntoFields(const std::string& text) {
  std::vector<std::vector<std::string>> lines;
  // Trimming drops a trailing carriage return, and skipping empty pieces folds runs of blanks: "
  // usb:1-1   device \r" becomes "usb:1-1" and "device".
  for (const std::string& line :
       ostrel::SplitString(text, "\n", ostrel::TRIM_WHITESPACE, ostrel::SPLIT_WANT_NONEMPTY)) {
    lines.push_back(ostrel::SplitString(line, kWhitespace, ostrel::KEEP_WHITESPACE, ostrel::SPLIT_WANT_NONEMPTY));
  }
  return lines;
}

}  // namespace

AdbImpl::AdbImpl(std::shared_ptr<ostrel::SingleThreadTaskRunner> io_task_runner, int port,
                 std::unique_ptr<ostrel::Environment> environment)
    : io_task_runner_(std::move(io_task_runner)), port_(port), environment_(std::move(environment)) {
  CHECK(io_task_runner_);
  CHECK(environment_);
}

AdbImpl::~AdbImpl() = default;

Status AdbImpl::GetDevices(std::vector<std::string>* devices) {
  std::string preferred_serial;
  environment_->GetVar("ANDROID_SERIAL", &preferred_serial);
  std::string response;
  Status status = ExecuteCommand("host:devices", &response);
  if (status.IsError()) return status;
  for (const std::vector<std::string>& fields : SplitIntoFields(response)) {
    // A usable line has exactly two columns, serial and state: "emulator-5554 device" passes,
    // while "R58M offline" is skipped.
    if (fields.size() != 2 || fields[1] != "device") continue;
    if (!preferred_serial.empty() && fields[0] == preferred_serial) {
      // Goes before whatever the vector holds, including entries the caller put there. With "b"
      // preferred, the online devices a and b come out as b, a.
      devices->insert(devices->begin(), fields[0]);
    } else {
      devices->push_back(fields[0]);
    }
  }
  return Status(kOk);
}

// `*local_port` is read for the request and written only on success, so after a failure the caller
// still has the port it asked for.
Status AdbImpl::ForwardPort(const std::string& device_serial, const std::string& socket_name, int* local_port) {
  Status names = CheckNames({{&device_serial, &kSerial}, {&socket_name, &kSocket}});
  if (names.IsError()) return names;
  std::string response;
  Status status = ExecuteHostCommand(
      device_serial, ostrel::StringPrintf("forward:tcp:%d;localabstract:%s", *local_port, socket_name.c_str()),
      &response);
  if (status.IsError()) {
    return Status(kUnknownError,
                  "Failed to forward ports to device " + device_serial + ": " + response + ". " + status.message());
  }
  // Whatever follows the leading number is ignored; no number reads as 0.
  int chosen_port = 0;
  ostrel::StringToInt(response, &chosen_port);
  if (chosen_port == 0) {
    return Status(kUnknownError,
                  ostrel::StringPrintf("Failed to forward ports to device %s. No port chosen: %s. Perhaps your adb "
                                       "version is out of date. %s 2.39 and newer require adb version 1.0.38 or newer. "
                                       "Run 'adb version' in your terminal of the host device to find your version of "
                                       "adb.",
                                       device_serial.c_str(), response.c_str(), "VelmoraDriver"));
  }
  // A request for port 0 accepts the number chosen, such as 41234, but a request for 9222 that is
  // answered with 9223 fails.
  if (*local_port != 0 && *local_port != chosen_port) {
    return Status(kUnknownError,
                  ostrel::StringPrintf("Failed to forward ports to device %s with thespecified port: %d.",
                                       device_serial.c_str(), *local_port));
  }
  *local_port = chosen_port;
  return Status(kOk);
}

Status AdbImpl::KillForwardPort(const std::string& device_serial, int port) {
  Status names = CheckName(device_serial, kSerial);
  if (names.IsError()) return names;
  std::string response;
  Status status = ExecuteHostCommand(device_serial, "killforward:tcp:" + ostrel::NumberToString(port), &response);
  if (status.IsError()) {
    return Status(kUnknownError, "Failed to kill forward port of device " + device_serial + ": " +
                                     ostrel::NumberToString(port) + ": " + response + ". " + status.message());
  }
  return Status(kOk);
}

Status AdbImpl::SetCommandLineFile(const std::string& device_serial, const std::string& command_line_file,
                                   const std::string& exec_name, const std::string& args) {
  Status names = CheckNames({{&device_serial, &kSerial}, {&command_line_file, &kCommandLineFile}});
  if (names.IsError()) return names;
  VLOG(1) << "Sending command line file: " << command_line_file;
  std::string content = exec_name + " " + args + "\n";
  std::string response;
  // The lambda captures copies, not references: after a timeout this method has returned, yet the
  // posted work may still run and read them.
  return RunOnIOThreadAndWait(
      [port = port_, device_serial, command_line_file, content = std::move(content)](AdbCommandCallback callback) {
        AdbClientSocket::SendFile(port, device_serial, command_line_file, content, std::move(callback));
      },
      &response);
}

Status AdbImpl::CheckAppInstalled(const std::string& device_serial, const std::string& package) {
  Status names = CheckNames({{&device_serial, &kSerial}, {&package, &kPackage}});
  if (names.IsError()) return names;
  // For an installed package "pm path" prints a line such as "package:/data/app/com.x/base.apk",
  // so the word "package" is the test.
  return ExecuteShellCommandExpecting(device_serial, "pm path " + package, "package",
                                      package + " is not installed on device " + device_serial, false);
}

Status AdbImpl::ClearAppData(const std::string& device_serial, const std::string& package) {
  Status names = CheckNames({{&device_serial, &kSerial}, {&package, &kPackage}});
  if (names.IsError()) return names;
  // The request yields only the shell's text, no exit code, so the printed word decides: a reply
  // of "Failed" gives an error that ends with that reply.
  return ExecuteShellCommandExpecting(device_serial, "pm clear " + package, "Success",
                                      "Failed to clear data for " + package + " on device " + device_serial + ": ",
                                      true);
}

Status AdbImpl::SetDebugApp(const std::string& device_serial, const std::string& package) {
  Status names = CheckNames({{&device_serial, &kSerial}, {&package, &kPackage}});
  if (names.IsError()) return names;
  std::string response;
  // The reply is not examined, so an error that "am" prints still counts as ok; only a failed adb
  // request is reported.
  return ExecuteHostShellCommand(device_serial, "am set-debug-app --persistent " + package, &response);
}

Status AdbImpl::Launch(const std::string& device_serial, const std::string& package, const std::string& activity) {
  Status names = CheckNames({{&device_serial, &kSerial}, {&package, &kPackage}, {&activity, &kActivity}});
  if (names.IsError()) return names;
  // -W makes "am" wait until the launch is done, after which it prints "Complete". Package "com.x"
  // and activity ".Main" form the component "com.x/.Main".
  return ExecuteShellCommandExpecting(device_serial, "am start -W -n " + package + "/" + activity + " -d data:,",
                                      "Complete", "Failed to start " + package + " on device " + device_serial + ": ",
                                      true);
}

Status AdbImpl::ForceStop(const std::string& device_serial, const std::string& package) {
  Status names = CheckNames({{&device_serial, &kSerial}, {&package, &kPackage}});
  if (names.IsError()) return names;
  std::string response;
  return ExecuteHostShellCommand(device_serial, "am force-stop " + package, &response);
}

Status AdbImpl::GetPidByName(const std::string& device_serial, const std::string& process_name, int* pid) {
  Status names = CheckNames({{&device_serial, &kSerial}, {&process_name, &kProcess}});
  if (names.IsError()) return names;
  std::string response;
  // Both listings arrive in one reply, because on some Android releases plain "ps" leaves out
  // other users' processes. The first matching row wins, so a process listed twice does no harm.
  Status status = ExecuteHostShellCommand(device_serial, "ps && ps -A", &response);
  if (status.IsError()) return status;
  const Status not_found(kUnknownError, "Failed to get PID for the following process: " + process_name);
  // The pid is the second column and the name the last. "u0_a1 77 1 2 3 4 S com.x" has eight
  // fields, so the row passes and gives 77.
  for (const std::vector<std::string>& fields : SplitIntoFields(response)) {
    // The column counts of the "ps" variants of the Android releases.
    if (fields.size() < 8 || fields.size() > 10 || fields.back() != process_name) continue;
    int found_pid = 0;
    // A matching row without a number in the second column ends the search; later rows are not
    // tried.
    if (!ostrel::StringToInt(fields[1], &found_pid)) return not_found;
    *pid = found_pid;
    return Status(kOk);
  }
  return not_found;
}

Status AdbImpl::GetSocketByPattern(const std::string& device_serial, const std::string& grep_pattern,
                                   std::string* socket_name) {
  Status names = CheckNames({{&device_serial, &kSerial}, {&grep_pattern, &kSocketPattern}});
  if (names.IsError()) return names;
  std::string response;
  // With -a grep prints the matching lines even if it takes the file for binary, instead of a mere
  // notice that it matches.
  Status status = ExecuteHostShellCommand(device_serial, "grep -a '" + grep_pattern + "' /proc/net/unix", &response);
  if (status.IsError()) return status;
  // Only sockets with a path have the eighth column.
  for (const std::vector<std::string>& fields : SplitIntoFields(response)) {
    if (fields.size() != 8) continue;
    *socket_name = fields[7];
    return Status(kOk);
  }
  return Status(kUnknownError, "Failed to get sockets matching: " + grep_pattern);
}

// static
Status AdbImpl::WaitForQueryResult(const std::shared_ptr<ResponseBuffer>& buffer, std::string* response,
                                   ostrel::TimeDelta timeout) {
  // After a timeout the buffer's fields are left unread, since the IO thread may still be writing
  // them.
  if (!buffer->ready.TimedWait(timeout)) {
    return Status(kTimeout, ostrel::StringPrintf("Adb command timed out after %d seconds",
                                                 static_cast<int>(timeout.InSeconds())));
  }
  // The signal comes after both fields are written, so from here on they can be read without a
  // lock. `*response` is set only for a result of 0; on a failure the server's words travel in the
  // status message.
  if (buffer->result < 0) {
    return Status(kUnknownError,
                  "Failed to run adb command with networking error: " + ostrel::net::ErrorToString(buffer->result) +
                      ". Is the adb server running? Extra response: <" + buffer->response + ">.");
  }
  if (buffer->result > 0) {
    return Status(kUnknownError, "The adb command failed. Extra response: <" + buffer->response + ">.");
  }
  *response = buffer->response;
  return Status(kOk);
}

Status AdbImpl::ExecuteCommand(const std::string& command, std::string* response) {
  VLOG(1) << "Sending adb command: " << command;
  Status status = RunOnIOThreadAndWait(
      [port = port_, command](AdbCommandCallback callback) {
        AdbClientSocket::AdbQuery(port, command, std::move(callback));
      },
      response);
  if (status.IsOk()) VLOG(1) << "Received adb response: " << *response;
  return status;
}

Status AdbImpl::ExecuteHostCommand(const std::string& device_serial, const std::string& command,
                                   std::string* response) {
  return ExecuteCommand("host-serial:" + device_serial + ":" + command, response);
}

Status AdbImpl::ExecuteHostShellCommand(const std::string& device_serial, const std::string& command,
                                        std::string* response) {
  // The part before "|" switches the connection to the device and the part after it is the shell
  // command. A further "|" from a name would start another request, which is why CheckName must
  // keep it out.
  return ExecuteCommand("host:transport:" + device_serial + "|shell:" + command, response);
}

Status AdbImpl::RunOnIOThreadAndWait(ostrel::OnceCallback<void(AdbCommandCallback)> start, std::string* response) {
  // With a fresh buffer for each request, a late answer to an earlier one cannot be taken for the
  // answer to this one.
  auto buffer = std::make_shared<ResponseBuffer>();
  io_task_runner_->PostTask(FROM_HERE, [buffer, start = std::move(start)]() mutable {
    std::move(start).Run([buffer](int result, const std::string& reply) {
      buffer->result = result;
      buffer->response = reply;
      // Signalling must come last, because the waiter reads both fields as soon as it wakes.
      buffer->ready.Signal();
    });
  });
  return WaitForQueryResult(buffer, response, kCommandTimeout);
}

Status AdbImpl::ExecuteShellCommandExpecting(const std::string& device_serial, const std::string& command,
                                             const std::string& required, const std::string& message, bool with_reply) {
  std::string response;
  Status status = ExecuteHostShellCommand(device_serial, command, &response);
  if (status.IsError()) return status;
  // The marker may stand anywhere in the reply, so warnings printed before it do not turn a
  // success into a failure.
  if (response.find(required) != std::string::npos) return Status(kOk);
  return Status(kUnknownError, with_reply ? message + response : message);
}
