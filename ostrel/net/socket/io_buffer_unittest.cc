/*
 * Checks that the span of a drainable and of a growable buffer follows changes of offset and
 * capacity.
 */
#include "ostrel/net/socket/io_buffer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace ostrel::net {
namespace {

TEST(IOBufferTest, DrainableBufferWalksTheUnconsumedTail) {
  auto base = std::make_shared<StringIOBuffer>("abcdef");
  // Only "abcd" is covered, so after 3 bytes are consumed what is left is 'd' and not "def".
  DrainableIOBuffer drainable(base, 4);
  EXPECT_EQ(drainable.BytesRemaining(), 4u);
  drainable.DidConsume(3);
  EXPECT_EQ(drainable.BytesConsumed(), 3u);
  EXPECT_EQ(drainable.BytesRemaining(), 1u);
  EXPECT_EQ(drainable.data()[0], 'd');
  EXPECT_EQ(drainable.size(), 1u);
  drainable.SetOffset(0);
  EXPECT_EQ(drainable.data()[0], 'a');
}

TEST(IOBufferTest, GrowableBufferKeepsItsBytesWhenItGrows) {
  GrowableIOBuffer buffer;
  buffer.SetCapacity(4);
  std::memcpy(buffer.data(), "abcd", 4);
  buffer.set_offset(4);
  EXPECT_EQ(buffer.RemainingCapacity(), 0u);
  // The offset stays at 4 while the capacity doubles, which leaves 8 - 4 = 4 bytes to fill right
  // after "abcd".
  buffer.SetCapacity(8);
  EXPECT_EQ(std::string(buffer.StartOfBuffer(), 4), "abcd");
  EXPECT_EQ(buffer.RemainingCapacity(), 4u);
  EXPECT_EQ(buffer.data(), buffer.StartOfBuffer() + 4);
  EXPECT_EQ(buffer.size(), 4u);
  buffer.SetCapacity(2);
  EXPECT_EQ(buffer.offset(), 2u);
}

}  // namespace
}  // namespace ostrel::net
