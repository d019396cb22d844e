#include "ostrel/base/debug/stack_trace.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <pthread.h>

#include <algorithm>
#include <cstdint>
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

// The highest address of the calling thread's stack, looked up once per
// thread; 0 when unknown.
uintptr_t StackTop() {
  thread_local uintptr_t top = [] {
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return uintptr_t{0};
    void* low = nullptr;
    size_t size = 0;
    const bool known = pthread_attr_getstack(&attributes, &low, &size) == 0;
    pthread_attr_destroy(&attributes);
    return known ? reinterpret_cast<uintptr_t>(low) + size : uintptr_t{0};
  }();
  return top;
}

}  // namespace

// Each frame holds the caller's frame pointer and, above it, the return
// address. Only addresses between this frame and the top of the stack, rising
// from frame to frame, are read, so a register that holds something else
// ends the walk instead of leading outside the stack.
__attribute__((noinline, no_sanitize_address)) StackTrace::StackTrace(FramePointers) {
  const uintptr_t top = StackTop();
  uintptr_t frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  while (count_ < kMaxTraces && frame % sizeof(uintptr_t) == 0 && top != 0 && frame + 2 * sizeof(uintptr_t) <= top) {
    const uintptr_t* slots = reinterpret_cast<const uintptr_t*>(frame);
    if (slots[1] == 0) break;
    trace_[count_++] = reinterpret_cast<void*>(slots[1]);
    if (slots[0] <= frame) break;
    frame = slots[0];
  }
}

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
