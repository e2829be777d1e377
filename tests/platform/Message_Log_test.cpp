// The debug message log: nothing while it is off, texts cut to 511 characters, and only the
// newest 4096 entries kept.
#include "runner/platform/Message_Log.h"

#include <gtest/gtest.h>

#include <string>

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

TEST_F(MessageLogTest, LongTextsAreCutAndTheOldestEntriesGo) {
  DebugMessageLogSetEnabled(true);
  const std::string long_text(600, 'x');
  DebugMessageLogAdd(4, "%s", long_text.c_str());
  EXPECT_EQ(DebugMessageLogEntries()[0].text, std::string(kMessageLogTextMax, 'x'));
  for (size_t i = 0; i < kMessageLogCapacity; ++i) DebugMessageLogAdd(1, "%zu", i);
  const auto entries = DebugMessageLogEntries();
  ASSERT_EQ(entries.size(), kMessageLogCapacity);
  EXPECT_EQ(entries.front().text, "0");
  EXPECT_EQ(entries.back().text, std::to_string(kMessageLogCapacity - 1));
}

}  // namespace
}  // namespace platform
