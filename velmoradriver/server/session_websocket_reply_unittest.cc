/*
 * Compares whole replies as text, so the key order and the number format count as well as the
 * values. Each case pairs a message with the exact JSON expected for it.
 */
#include "velmoradriver/server/session_websocket_reply.h"

#include <gtest/gtest.h>

namespace {

struct ReplyCase {
  const char* message;
  const char* reply;
};

TEST(SessionWebSocketReplyTest, AnswersEveryMessageAsAnUnknownCommand) {
  // The cases cover an int id, an id beyond 32 bits that must come back without ".0", a string id
  // that becomes null, text that is not JSON, and JSON that is not an object; the last two have no
  // method to name.
  const ReplyCase cases[] = {
      {R"({"id": 1, "method": "session.subscribe", "params": {"events": ["log.entryAdded"]}})",
       R"({"error":"unknown command","id":1,"message":"\"session.subscribe\" is not served over this WebSocket; )"
       R"(send commands over HTTP","type":"error"})"},
      {R"({"id": 4294967296, "method": "x"})",
       R"({"error":"unknown command","id":4294967296,"message":"\"x\" is not served over this WebSocket; )"
       R"(send commands over HTTP","type":"error"})"},
      {R"({"id": "7", "method": "x"})",
       R"({"error":"unknown command","id":null,"message":"\"x\" is not served over this WebSocket; )"
       R"(send commands over HTTP","type":"error"})"},
      {"not json", R"({"error":"unknown command","id":null,"message":"commands are not served over this WebSocket; )"
                   R"(send commands over HTTP","type":"error"})"},
      {"[1, 2]", R"({"error":"unknown command","id":null,"message":"commands are not served over this WebSocket; )"
                 R"(send commands over HTTP","type":"error"})"},
  };
  for (const ReplyCase& c : cases) EXPECT_EQ(c.reply, MakeSessionWebSocketReply(c.message)) << c.message;
}

}  // namespace
