// The debug message log: nothing while it is off, texts cut to 511 characters, a message that
// finds 4096 entries dropped with the overflow mark set, and a drain that empties both.
#include <gtest/gtest.h>

#include <string>

#include "runner/platform/Platform.h"

namespace platform {
namespace {

class MessageLogTest : public ::testing::Test {
 protected:
  void SetUp() override { DebugMessageLogClear(); }
  void TearDown() override {
    DebugMessageLogSetEnabled(false);
    DebugMessageLogClear();
  }
};

TEST_F(MessageLogTest, OffByDefaultAndWhenTurnedOff) {
  EXPECT_FALSE(DebugMessageLogEnabled());
  DebugMessageLogAdd(2, "Room switch from %s to %s", "a", "b");
  EXPECT_TRUE(DebugMessageLogEntries().empty());
  DebugMessageLogSetEnabled(true);
  DebugMessageLogAdd(2, "Room switch from %s to %s", "a", "b");
  DebugMessageLogSetEnabled(false);
  DebugMessageLogAdd(2, "late");
  ASSERT_EQ(DebugMessageLogEntries().size(), 1u);
  EXPECT_EQ(DebugMessageLogEntries()[0].text, "Room switch from a to b");
  EXPECT_EQ(DebugMessageLogEntries()[0].level, 2);
}

TEST_F(MessageLogTest, LongTextsAreCutAndAFullLogDropsTheNewMessage) {
  DebugMessageLogSetEnabled(true);
  const std::string long_text(600, 'x');
  DebugMessageLogAdd(4, "%s", long_text.c_str());
  EXPECT_EQ(DebugMessageLogEntries()[0].text, std::string(kMessageLogTextMax, 'x'));
  for (size_t i = 1; i < kMessageLogCapacity; ++i) DebugMessageLogAdd(1, "%zu", i);
  EXPECT_FALSE(DebugMessageLogOverflowed());
  DebugMessageLogAdd(2, "dropped");
  DebugMessageLogAdd(2, "dropped too");
  EXPECT_TRUE(DebugMessageLogOverflowed());
  const std::vector<MessageLogEntry> entries = DebugMessageLogDrain();
  ASSERT_EQ(entries.size(), kMessageLogCapacity);
  EXPECT_EQ(entries.front().level, 4);
  EXPECT_EQ(entries.back().text, std::to_string(kMessageLogCapacity - 1));

  // The drain empties the log and its mark: it takes messages again.
  EXPECT_FALSE(DebugMessageLogOverflowed());
  EXPECT_TRUE(DebugMessageLogEntries().empty());
  DebugMessageLogAdd(2, "after");
  ASSERT_EQ(DebugMessageLogEntries().size(), 1u);
  EXPECT_EQ(DebugMessageLogEntries()[0].text, "after");
}

}  // namespace
}  // namespace platform
