#ifndef OSTREL_BASE_DEBUG_STACK_TRACE_H_
#define OSTREL_BASE_DEBUG_STACK_TRACE_H_

#include <cstddef>
#include <string>

namespace ostrel::debug {

// The call stack of the calling thread, captured at construction.
class StackTrace {
 public:
  static constexpr size_t kMaxTraces = 250;
  explicit StackTrace(size_t count = kMaxTraces);
  size_t count() const { return count_; }
  // One frame per line, innermost first.
  std::string ToString() const;

 private:
  void* trace_[kMaxTraces];
  size_t count_ = 0;
};

}  // namespace ostrel::debug

#endif  // OSTREL_BASE_DEBUG_STACK_TRACE_H_
