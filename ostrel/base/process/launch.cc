#include "ostrel/base/process/launch.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <system_error>

#include "ostrel/base/files/eintr.h"
#include "ostrel/base/files/scoped_fd.h"
#include "ostrel/base/logging.h"

extern char** environ;

namespace ostrel {
namespace {

constexpr int kFirstNonStandardFd = 3;
constexpr int kExecFailedExitCode = 127;

// Everything the child does between fork and exec, worked out beforehand: a
// child of a process with threads may only make async-signal-safe calls.
struct ChildPlan {
  char* const* argv = nullptr;
  char* const* envp = nullptr;
  std::vector<std::pair<int, int>> fds_to_remap;
  // Every source goes first to a number from here on, then to its target, so
  // that one move never overwrites a source that another move still needs.
  int parking = 0;
  // Descriptors 3 up to `highest_target` that are no target are closed, and
  // every descriptor above it.
  std::vector<int> fds_to_close;
  int highest_target = STDERR_FILENO;
  bool open_null_stdin = true;
  bool new_process_group = false;
  int parent_death_signal = 0;
  pid_t parent = 0;
};

bool MakePlan(const LaunchOptions& options, ChildPlan* plan) {
  int highest = STDERR_FILENO;
  std::set<int> targets;
  for (const auto& [source, target] : options.fds_to_remap) {
    if (source < 0 || target < 0) return false;
    highest = std::max({highest, source, target});
    targets.insert(target);
  }
  plan->fds_to_remap = options.fds_to_remap;
  plan->parking = highest + 1;
  plan->open_null_stdin = !targets.contains(STDIN_FILENO);
  plan->highest_target = targets.empty() ? STDERR_FILENO : std::max(STDERR_FILENO, *targets.rbegin());
  for (int fd = kFirstNonStandardFd; fd < plan->highest_target; ++fd) {
    if (!targets.contains(fd)) plan->fds_to_close.push_back(fd);
  }
  plan->new_process_group = options.new_process_group;
  plan->parent_death_signal = options.parent_death_signal;
  plan->parent = getpid();
  return true;
}

// Reports errno through `error_fd` and ends the child.
[[noreturn]] void FailChild(int error_fd) {
  const int error = errno;
  (void)!write(error_fd, &error, sizeof(error));
  _exit(kExecFailedExitCode);
}

[[noreturn]] void RunChild(const ChildPlan& plan, int error_fd) {
  // The error pipe moves above every descriptor that the moves below use.
  const int parked = static_cast<int>(plan.fds_to_remap.size());
  error_fd = fcntl(error_fd, F_DUPFD_CLOEXEC, plan.parking + parked);
  if (error_fd < 0) _exit(kExecFailedExitCode);
  for (int i = 0; i < parked; ++i) {
    if (dup2(plan.fds_to_remap[i].first, plan.parking + i) < 0) FailChild(error_fd);
  }
  for (int i = 0; i < parked; ++i) {
    if (dup2(plan.parking + i, plan.fds_to_remap[i].second) < 0) FailChild(error_fd);
  }
  if (plan.open_null_stdin) {
    const int null_fd = open("/dev/null", O_RDONLY);
    if (null_fd < 0 || (null_fd != STDIN_FILENO && dup2(null_fd, STDIN_FILENO) < 0)) FailChild(error_fd);
  }
  for (int fd : plan.fds_to_close) close(fd);
  // Parking places, /dev/null and everything inherited by accident go; only
  // the error pipe stays until the exec closes it.
  const bool below_error_fd_closed =
      error_fd == plan.highest_target + 1 || close_range(plan.highest_target + 1, error_fd - 1, 0) == 0;
  if (!below_error_fd_closed || close_range(error_fd + 1, ~0U, 0) != 0) FailChild(error_fd);

  // Dispositions that this process ignores would survive the exec.
  struct sigaction default_action = {};
  default_action.sa_handler = SIG_DFL;
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (signal_number != SIGKILL && signal_number != SIGSTOP) sigaction(signal_number, &default_action, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  if (sigprocmask(SIG_SETMASK, &none, nullptr) != 0) FailChild(error_fd);
  if (plan.new_process_group && setpgid(0, 0) != 0) FailChild(error_fd);
  if (plan.parent_death_signal != 0) {
    if (prctl(PR_SET_PDEATHSIG, plan.parent_death_signal) != 0) FailChild(error_fd);
    // The parent may have ended before the request took hold.
    if (getppid() != plan.parent) _exit(kExecFailedExitCode);
  }
  execve(plan.argv[0], plan.argv, plan.envp);
  FailChild(error_fd);
}

}  // namespace

EnvironmentMap GetCurrentEnvironment() {
  EnvironmentMap environment;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string_view variable = *entry;
    size_t equals = variable.find('=');
    if (equals == std::string_view::npos) continue;
    environment.emplace(variable.substr(0, equals), variable.substr(equals + 1));
  }
  return environment;
}

Process LaunchProcess(const std::vector<std::string>& argv, const LaunchOptions& options) {
  if (argv.empty()) {
    LOG(ERROR) << "Cannot launch a process without a program";
    return Process();
  }
  ChildPlan plan;
  if (!MakePlan(options, &plan)) {
    LOG(ERROR) << "Cannot launch " << argv[0] << ": " << std::system_category().message(EBADF);
    return Process();
  }
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> variables;
  std::vector<char*> envp;
  if (options.environment) {
    for (const auto& [name, value] : *options.environment) variables.push_back(name + "=" + value);
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
  }
  plan.argv = args.data();
  plan.envp = options.environment ? envp.data() : environ;

  // The child writes its errno here when it cannot exec; a successful exec
  // closes the pipe without a word.
  int error_pipe[2];
  if (pipe2(error_pipe, O_CLOEXEC) != 0) {
    LOG(ERROR) << "Cannot launch " << argv[0] << ": " << std::system_category().message(errno);
    return Process();
  }
  ScopedFd error_read(error_pipe[0]);
  ScopedFd error_write(error_pipe[1]);
  const pid_t pid = fork();
  if (pid == 0) RunChild(plan, error_write.get());
  const int fork_error = errno;
  error_write.reset();
  if (pid < 0) {
    LOG(ERROR) << "Cannot launch " << argv[0] << ": " << std::system_category().message(fork_error);
    return Process();
  }
  int child_error = 0;
  const ssize_t read_bytes = RetryOnEintr([&] { return read(error_read.get(), &child_error, sizeof(child_error)); });
  if (read_bytes == 0) return Process(pid);
  RetryOnEintr([&] { return waitpid(pid, nullptr, 0); });
  LOG(ERROR) << "Cannot launch " << argv[0] << ": "
             << std::system_category().message(read_bytes == sizeof(child_error) ? child_error : EIO);
  return Process();
}

}  // namespace ostrel
