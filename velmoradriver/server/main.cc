#include <malloc.h>

#include <cstdio>
#include <string>

#include "ostrel/base/strings/string_printf.h"
#include "ostrel/base/system/command_line.h"
#include "ostrel/base/threading/exit_manager.h"
#include "ostrel/base/threading/thread_pool.h"
#include "velmoradriver/logging.h"
#include "velmoradriver/server/console_line.h"
#include "velmoradriver/server/server_loop.h"
#include "velmoradriver/server/server_options.h"
#include "velmoradriver/server/termination_signals.h"
#include "velmoradriver/version.h"

namespace {

void PrintStartupLines(const ServerOptions& options) {
  PrintConsoleLine(ostrel::StringPrintf("Starting %s %s on port %u", kVelmoraDriverName, kVelmoraDriverVersion,
                                        static_cast<unsigned>(options.port)));
  if (!options.allow_remote)
    PrintConsoleLine("Only local connections are allowed.");
  else if (options.allow_list.empty())
    PrintConsoleLine("All remote connections are allowed. Use an allowlist instead!");
  else
    PrintConsoleLine(
        ostrel::StringPrintf("Remote connections are allowed by an allowlist (%s).", options.allowed_ips_text.c_str()));
  PrintConsoleLine(GetSecurityNotice());
}

}  // namespace

int main(int argc, char** argv) {
  // Screenshots and page sources are messages of tens of MB. A fixed threshold
  // maps each buffer of 1 MiB or more on its own, so that it goes back to the
  // system when freed; glibc would otherwise raise its threshold after the
  // first such free and keep the later ones in its heaps.
  mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
  BlockTerminationSignals();
  ostrel::CommandLine::Init(argc, argv);
  ostrel::ExitManager exit_manager;
  const ostrel::CommandLine& command_line = *ostrel::CommandLine::ForCurrentProcess();

  if (command_line.HasSwitch("h") || command_line.HasSwitch("help")) {
    std::printf("Usage: %s [OPTIONS]\n\nOptions\n%s", argv[0], GetOptionsHelpText().c_str());
    return 0;
  }
  if (command_line.HasSwitch("v") || command_line.HasSwitch("version")) {
    std::printf("%s %s\n", kVelmoraDriverName, kVelmoraDriverVersion);
    return 0;
  }

  ServerOptions options;
  std::string error;
  if (!ParseServerOptions(command_line, &options, &error)) {
    PrintConsoleLine(error);
    return 1;
  }
  if (!command_line.HasSwitch("silent") && command_line.GetSwitchValueASCII("log-level") != "OFF")
    PrintStartupLines(options);

  if (!InitLogging(options.port)) {
    PrintConsoleLine("Unable to initialize logging. Exiting...");
    return 1;
  }

  ostrel::ThreadPool::Start(kVelmoraDriverName);
  RunServer(options);
  ostrel::ThreadPool::Shutdown();
  return 0;
}
