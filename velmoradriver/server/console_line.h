#ifndef VELMORADRIVER_SERVER_CONSOLE_LINE_H_
#define VELMORADRIVER_SERVER_CONSOLE_LINE_H_

#include <string>

// Writes `line` and a newline to standard output at once, so that a client
// that waits for the program's start-up lines sees each as it comes.
void PrintConsoleLine(const std::string& line);

#endif  // VELMORADRIVER_SERVER_CONSOLE_LINE_H_
