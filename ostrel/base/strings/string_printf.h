#ifndef OSTREL_BASE_STRINGS_STRING_PRINTF_H_
#define OSTREL_BASE_STRINGS_STRING_PRINTF_H_

#include <cstdarg>
#include <string>

namespace ostrel {

// printf-style formatting into a std::string. The compiler checks the
// arguments against the format.
[[nodiscard]] std::string StringPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Appends the formatted text to `dst`.
void StringAppendF(std::string* dst, const char* format, ...) __attribute__((format(printf, 2, 3)));
void StringAppendV(std::string* dst, const char* format, va_list ap) __attribute__((format(printf, 2, 0)));

}  // namespace ostrel

#endif  // OSTREL_BASE_STRINGS_STRING_PRINTF_H_
