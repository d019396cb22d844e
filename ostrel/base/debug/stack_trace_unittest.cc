#include "ostrel/base/debug/stack_trace.h"

#include <thread>

#include "gtest/gtest.h"

namespace ostrel::debug {
namespace {

// The frames a frame-pointer walk sees from `depth` nested calls down.
__attribute__((noinline)) size_t FramePointerFramesBelow(int depth) {
  if (depth == 0) return StackTrace(StackTrace::FramePointers()).count();
  const size_t count = FramePointerFramesBelow(depth - 1);
  // Keeps the call from becoming a jump that leaves no frame.
  asm volatile("");
  return count;
}

TEST(StackTraceTest, FramePointerWalkSeesEveryNestedCallOnAnyThread) {
  EXPECT_EQ(FramePointerFramesBelow(8), FramePointerFramesBelow(0) + 8);
  size_t on_thread = 0;
  size_t on_thread_nested = 0;
  std::thread thread([&] {
    on_thread = FramePointerFramesBelow(0);
    on_thread_nested = FramePointerFramesBelow(5);
  });
  thread.join();
  EXPECT_GT(on_thread, 0u);
  EXPECT_EQ(on_thread_nested, on_thread + 5);
}

TEST(StackTraceTest, FramePointerTraceReadsAsText) {
  const StackTrace trace{StackTrace::FramePointers()};
  ASSERT_GT(trace.count(), 0u);
  const std::string text = trace.ToString();
  EXPECT_EQ(text.rfind("#0 ", 0), 0u);
  EXPECT_NE(text.find("\n#1 "), std::string::npos);
}

}  // namespace
}  // namespace ostrel::debug
