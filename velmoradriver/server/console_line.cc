/*
 * Prints one line and flushes it, so nothing stays buffered.
 */
#include "velmoradriver/server/console_line.h"

#include <cstdio>

void PrintConsoleLine(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}
