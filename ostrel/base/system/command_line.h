#ifndef OSTREL_BASE_SYSTEM_COMMAND_LINE_H_
#define OSTREL_BASE_SYSTEM_COMMAND_LINE_H_

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ostrel/base/files/file_path.h"

namespace ostrel {

// A program's command line: the program, switches and plain arguments.
//
// A switch is written "--name" or "--name=value": the name is everything up
// to the first "=" (case-sensitive), the value everything after it. A lone
// "--" ends the switches; every later argument is plain. Arguments with a
// single dash ("-v", "-") are plain arguments.
class CommandLine {
 public:
  using StringVector = std::vector<std::string>;
  using SwitchMap = std::map<std::string, std::string, std::less<>>;

  // A command line with only the program.
  explicit CommandLine(const FilePath& program);
  // Parses `argv`; argv[0] is the program. An empty vector gives an empty
  // program.
  explicit CommandLine(const StringVector& argv);
  CommandLine(int argc, const char* const* argv);

  CommandLine(const CommandLine&) = default;
  CommandLine& operator=(const CommandLine&) = default;
  CommandLine(CommandLine&&) = default;
  CommandLine& operator=(CommandLine&&) = default;
  ~CommandLine();

  // Sets up the process-wide command line from main's arguments. Only the
  // first call has an effect; later calls return false.
  static bool Init(int argc, const char* const* argv);
  // The process-wide command line; Init must have run.
  static CommandLine* ForCurrentProcess();
  // Whether Init has run, for code that a process without one (a unit test)
  // may also reach.
  static bool InitializedForCurrentProcess();

  FilePath GetProgram() const { return program_; }

  bool HasSwitch(std::string_view name) const;
  // The value, or "" when the switch is absent or has no value. The ASCII form
  // also gives "" (and logs a warning) for a value that is not ASCII.
  std::string GetSwitchValueASCII(std::string_view name) const;
  std::string GetSwitchValueNative(std::string_view name) const;
  // Every switch by name; a switch given twice holds its last value.
  const SwitchMap& GetSwitches() const { return switches_; }

  // The plain arguments, in order.
  const StringVector& GetArgs() const { return args_; }

  // The program, the switches in the order they were given or appended, then
  // the plain arguments. When a plain argument begins with "-", a "--" goes
  // before the plain arguments so that it is not read as a switch.
  StringVector GetArgv() const;
  // GetArgv joined by blanks, for display (nothing is quoted).
  std::string GetCommandLineString() const;

  // Writes "--" + name, then "=" + value when the value is not empty. A name
  // that begins with "-" is written with its own dash(es) instead of "--",
  // and is stored under that whole name. Switches always precede the plain
  // arguments, whenever they are appended.
  void AppendSwitch(std::string_view name);
  void AppendSwitchASCII(std::string_view name, std::string_view value);
  void AppendArg(std::string_view arg);

  // Removes every occurrence of the switch.
  void RemoveSwitch(std::string_view name);

 private:
  struct SwitchText {
    std::string name;
    std::string text;  // the argument as written
  };

  void ParseArguments(const StringVector& arguments);
  void AddSwitch(std::string name, std::string value, std::string text);

  FilePath program_;
  SwitchMap switches_;
  std::vector<SwitchText> switch_texts_;
  StringVector args_;
};

}  // namespace ostrel

#endif  // OSTREL_BASE_SYSTEM_COMMAND_LINE_H_
