#include "ostrel/base/process/launch.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <system_error>

#include "ostrel/base/logging.h"

extern char** environ;

namespace ostrel {
namespace {

constexpr int kFirstNonStandardFd = 3;

// The posix_spawn helpers report failure by returning an error number.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  ~SpawnSetup() {
    posix_spawnattr_destroy(&attributes_);
    posix_spawn_file_actions_destroy(&actions_);
  }

  // Shuffles the descriptors in the child: every source goes first to a
  // number above all sources and targets, then to its target, so that one
  // move never overwrites a source that another move still needs.
  bool Remap(const std::vector<std::pair<int, int>>& fds_to_remap) {
    int highest = STDERR_FILENO;
    std::set<int> targets;
    for (const auto& [source, target] : fds_to_remap) {
      if (source < 0 || target < 0) return Fail(EBADF);
      highest = std::max({highest, source, target});
      targets.insert(target);
    }
    const int parking = highest + 1;
    for (size_t i = 0; i < fds_to_remap.size(); ++i) {
      if (!Ok(posix_spawn_file_actions_adddup2(&actions_, fds_to_remap[i].first, parking + static_cast<int>(i)))) {
        return false;
      }
    }
    for (size_t i = 0; i < fds_to_remap.size(); ++i) {
      if (!Ok(posix_spawn_file_actions_adddup2(&actions_, parking + static_cast<int>(i), fds_to_remap[i].second))) {
        return false;
      }
    }
    if (!targets.contains(STDIN_FILENO) &&
        !Ok(posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0))) {
      return false;
    }
    int highest_target = targets.empty() ? STDERR_FILENO : std::max(STDERR_FILENO, *targets.rbegin());
    for (int fd = kFirstNonStandardFd; fd < highest_target; ++fd) {
      if (!targets.contains(fd) && !Ok(posix_spawn_file_actions_addclose(&actions_, fd))) return false;
    }
    return Ok(posix_spawn_file_actions_addclosefrom_np(&actions_, highest_target + 1));
  }

  bool ResetSignalsAndGroup(bool new_process_group) {
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // Dispositions that this process ignores would survive the exec.
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (new_process_group) flags |= POSIX_SPAWN_SETPGROUP;
    return Ok(posix_spawnattr_setsigmask(&attributes_, &none)) &&
           Ok(posix_spawnattr_setsigdefault(&attributes_, &all)) && Ok(posix_spawnattr_setpgroup(&attributes_, 0)) &&
           Ok(posix_spawnattr_setflags(&attributes_, flags));
  }

  bool Spawn(const std::vector<std::string>& argv, char* const* envp, ProcessId* pid) {
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    return Ok(posix_spawn(pid, args[0], &actions_, &attributes_, args.data(), envp));
  }

  int error() const { return error_; }

 private:
  bool Ok(int result) { return result == 0 || Fail(result); }
  bool Fail(int error) {
    error_ = error;
    return false;
  }

  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
  int error_ = 0;
};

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
  std::vector<std::string> variables;
  std::vector<char*> envp;
  if (options.environment) {
    for (const auto& [name, value] : *options.environment) variables.push_back(name + "=" + value);
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
  }
  SpawnSetup setup;
  ProcessId pid = -1;
  if (!setup.Remap(options.fds_to_remap) || !setup.ResetSignalsAndGroup(options.new_process_group) ||
      !setup.Spawn(argv, options.environment ? envp.data() : environ, &pid)) {
    LOG(ERROR) << "Cannot launch " << argv[0] << ": " << std::system_category().message(setup.error());
    return Process();
  }
  return Process(pid);
}

}  // namespace ostrel
