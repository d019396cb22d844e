/*
 * Parses program arguments into switches and positional arguments, and rebuilds an argument list
 * from them. Switches are recorded twice: `switches_` gives the latest value for a name, while
 * `switch_texts_` keeps the text of each switch for output, so adding and removing must update
 * both. Init creates the one process-wide instance and has to run before ForCurrentProcess.
 */
#include "ostrel/base/system/command_line.h"

#include <algorithm>
#include <memory>

#include "ostrel/base/logging.h"
#include "ostrel/base/strings/string_util.h"

namespace ostrel {
namespace {

constexpr std::string_view kSwitchPrefix = "--";
constexpr std::string_view kSwitchTerminator = "--";
constexpr char kSwitchValueSeparator = '=';

// Returns a reference to the pointer itself, so that Init can set it through the same accessor
// that the readers use.
CommandLine*& CurrentProcessCommandLine() {
  static CommandLine* command_line = nullptr;
  return command_line;
}

}  // namespace

CommandLine::CommandLine(const FilePath& program) : program_(program) {}

CommandLine::CommandLine(const StringVector& argv) {
  // Without even a program name, the object keeps its default-constructed members.
  if (argv.empty()) return;
  program_ = FilePath(argv[0]);
  ParseArguments(StringVector(argv.begin() + 1, argv.end()));
}

CommandLine::CommandLine(int argc, const char* const* argv)
    : CommandLine(argc > 0 ? StringVector(argv, argv + argc) : StringVector()) {}

CommandLine::~CommandLine() = default;

bool CommandLine::Init(int argc, const char* const* argv) {
  CommandLine*& current = CurrentProcessCommandLine();
  if (current) return false;
  // Lives until the process ends: any thread may read it at any time.
  current = new CommandLine(argc, argv);
  return true;
}

CommandLine* CommandLine::ForCurrentProcess() {
  CommandLine* current = CurrentProcessCommandLine();
  CHECK(current) << "CommandLine::Init was not called";
  return current;
}

bool CommandLine::InitializedForCurrentProcess() { return CurrentProcessCommandLine() != nullptr; }

void CommandLine::ParseArguments(const StringVector& arguments) {
  bool parse_switches = true;
  for (const std::string& arg : arguments) {
    // This test must precede the prefix test, which "--" would pass as a switch with an empty
    // name. Only the first "--" is dropped; later ones become arguments.
    if (parse_switches && arg == kSwitchTerminator) {
      parse_switches = false;
      continue;
    }
    if (parse_switches && arg.starts_with(kSwitchPrefix)) {
      const std::string_view body = std::string_view(arg).substr(kSwitchPrefix.size());
      // The first "=" separates, so "--a=b=c" gives the name "a" and the value "b=c". Without one,
      // npos makes the whole body the name.
      const size_t separator = body.find(kSwitchValueSeparator);
      const std::string_view name = body.substr(0, separator);
      const std::string_view value = separator == std::string_view::npos ? "" : body.substr(separator + 1);
      AddSwitch(std::string(name), std::string(value), arg);
    } else {
      args_.push_back(arg);
    }
  }
}

void CommandLine::AddSwitch(std::string name, std::string value, std::string text) {
  // The name is copied here because the next statement moves it. A repeated switch keeps all its
  // texts, but only its last value.
  switch_texts_.push_back({name, std::move(text)});
  switches_.insert_or_assign(std::move(name), std::move(value));
}

bool CommandLine::HasSwitch(std::string_view name) const { return switches_.find(name) != switches_.end(); }

std::string CommandLine::GetSwitchValueASCII(std::string_view name) const {
  std::string value = GetSwitchValueNative(name);
  // A non-ASCII value is reported as empty, which callers cannot tell from an absent switch or one
  // without a value; HasSwitch answers whether it is there.
  if (!IsStringASCII(value)) {
    LOG(WARNING) << "Value of switch (" << name << ") must be ASCII.";
    return std::string();
  }
  return value;
}

std::string CommandLine::GetSwitchValueNative(std::string_view name) const {
  const auto it = switches_.find(name);
  return it == switches_.end() ? std::string() : it->second;
}

CommandLine::StringVector CommandLine::GetArgv() const {
  StringVector argv;
  argv.reserve(1 + switch_texts_.size() + 1 + args_.size());
  argv.push_back(program_.value());
  for (const SwitchText& switch_text : switch_texts_) argv.push_back(switch_text.text);
  // An argument such as "--x" that came after a terminator would turn into a switch if the result
  // were parsed again, so the terminator is put back. A single leading hyphen is enough to trigger
  // this.
  const bool needs_terminator =
      std::any_of(args_.begin(), args_.end(), [](const std::string& arg) { return arg.starts_with('-'); });
  if (needs_terminator) argv.emplace_back(kSwitchTerminator);
  argv.insert(argv.end(), args_.begin(), args_.end());
  return argv;
}

std::string CommandLine::GetCommandLineString() const { return JoinString(GetArgv(), " "); }

void CommandLine::AppendSwitch(std::string_view name) { AppendSwitchASCII(name, ""); }

void CommandLine::AppendSwitchASCII(std::string_view name, std::string_view value) {
  // A name that already starts with a hyphen goes into the text without a further prefix, and it
  // is stored with its hyphens, so lookups must use the same spelling.
  std::string text = name.starts_with('-') ? std::string(name) : std::string(kSwitchPrefix) + std::string(name);
  if (!value.empty()) {
    text += kSwitchValueSeparator;
    text += value;
  }
  AddSwitch(std::string(name), std::string(value), std::move(text));
}

void CommandLine::AppendArg(std::string_view arg) { args_.emplace_back(arg); }

void CommandLine::RemoveSwitch(std::string_view name) {
  switches_.erase(std::string(name));
  // Drops every repetition of the switch; otherwise GetArgv would still list what HasSwitch
  // denies.
  std::erase_if(switch_texts_, [name](const SwitchText& switch_text) { return switch_text.name == name; });
}

}  // namespace ostrel
