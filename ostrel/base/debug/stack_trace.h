#ifndef OSTREL_BASE_DEBUG_STACK_TRACE_H_
#define OSTREL_BASE_DEBUG_STACK_TRACE_H_

#include <cstddef>
#include <string>

namespace ostrel::debug {

// The call stack of the calling thread, captured at construction.
class StackTrace {
 public:
  static constexpr size_t kMaxTraces = 250;
  // Unwinds with the unwind tables: complete, at some hundreds of
  // nanoseconds a frame.
  explicit StackTrace(size_t count = kMaxTraces);

  // Follows the chain of saved frame pointers instead: some nanoseconds a
  // frame, for code built with frame pointers (this project is). A function
  // built without them is left out or ends the chain early; the walk never
  // leaves the calling thread's stack.
  struct FramePointers {};
  explicit StackTrace(FramePointers);

  size_t count() const { return count_; }
  // One frame per line, innermost first.
  std::string ToString() const;

 private:
  void* trace_[kMaxTraces];
  size_t count_ = 0;
};

}  // namespace ostrel::debug

#endif  // OSTREL_BASE_DEBUG_STACK_TRACE_H_
