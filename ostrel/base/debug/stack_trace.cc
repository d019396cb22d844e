#include "ostrel/base/debug/stack_trace.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace ostrel::debug {

namespace {
// "binary(mangled+0x12) [0x...]" becomes "binary(demangled+0x12) [0x...]".
std::string Demangle(const std::string& symbol) {
  size_t open = symbol.find('(');
  size_t plus = symbol.find('+', open == std::string::npos ? 0 : open);
  if (open == std::string::npos || plus == std::string::npos || plus == open + 1) return symbol;
  std::string mangled = symbol.substr(open + 1, plus - open - 1);
  int status = 0;
  std::unique_ptr<char, decltype(&free)> demangled(abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status),
                                                   &free);
  if (status != 0 || !demangled) return symbol;
  return symbol.substr(0, open + 1) + demangled.get() + symbol.substr(plus);
}
}  // namespace

StackTrace::StackTrace(size_t count) {
  count = std::min(count, kMaxTraces);
  count_ = count ? static_cast<size_t>(backtrace(trace_, static_cast<int>(count))) : 0;
}

std::string StackTrace::ToString() const {
  std::string out;
  if (count_ == 0) return out;
  std::unique_ptr<char*, decltype(&free)> symbols(backtrace_symbols(trace_, static_cast<int>(count_)), &free);
  for (size_t i = 0; i < count_; ++i) {
    out += '#';
    out += std::to_string(i);
    out += ' ';
    out += symbols ? Demangle(symbols.get()[i]) : "<unknown>";
    out += "\n";
  }
  return out;
}

}  // namespace ostrel::debug
