// The profiler on the virtual clock (time passes only by sleeps): the call tree and its reuse
// across frames, the merged text report, periodic and exit dumps, the save area for a bare
// name, and the debugger's status section.
#include "runner/vm/Profiler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runner/data/Data.h"
#include "runner/host/Host.h"
#include "runner/script/Script.h"
#include "tests/support/Temp_Folder.h"

namespace vm {
namespace {

void Wait(int64_t p_microseconds) {
  host::SleepMicroseconds(p_microseconds, false);
}

void NoBuiltin(script::RValue&, script::VVObjectBase*, script::VVObjectBase*, int, script::RValue*) {}

class ProfilerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::ClockStart(true);
    script::RegisterBuiltinFunction("profiled_builtin", NoBuiltin, 0);
    ASSERT_TRUE(script::FindFunctionIndexByName("profiled_builtin", &m_builtin));
    const std::string root = m_folder.Root() + "/";
    data::SetSandboxRoots(root.c_str(), root.c_str());
  }
  void TearDown() override {
    data::SetSandboxRoots("", "");
    script::ClearBuiltinFunctions();
  }
  void Init(const std::string& p_file, int32_t p_seconds) {
    Profiling().Init({p_file, p_seconds, "game.win"});
  }
  // One frame: a step of 10 us holding the built-in (100 us) and an alarm phase that calls the
  // built-in again (50 us).
  void Frame() {
    Profiling().StartFrame();
    const bool active = Profiling().Active();  // callers test it, as the frame does
    if (active) Profiling().BeginStep();
    Wait(10);
    {
      const ProfileScope builtin(ProfileKind::kBuiltin, uint32_t(m_builtin));
      Wait(100);
    }
    {
      const ProfileScope alarm(InternalBlock::kHandleAlarm);
      const ProfileScope builtin(ProfileKind::kBuiltin, uint32_t(m_builtin));
      Wait(50);
    }
    if (active) Profiling().EndStep();
    Profiling().EndFrame();
  }
  std::string Read(const std::string& p_path) const {
    std::ifstream file(p_path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  host::HostSystem m_host;  // the clock
  data::DataSystem m_data;  // the save area
  ProfilerSystem m_profiler;
  ::testing_support::TempFolder m_folder;
  int32_t m_builtin = -1;
};

TEST_F(ProfilerTest, OneKeyUnderTwoParentsIsTwoEntriesThatFramesReuse) {
  Init(m_folder.Root() + "/profile.txt", 0);
  Frame();
  Frame();
  const std::vector<ProfileEntry>& entries = Profiling().Entries();
  ASSERT_EQ(entries.size(), 5u);  // root, step, built-in, alarm, built-in under the alarm
  const uint32_t builtin = ProfileKey(ProfileKind::kBuiltin, uint32_t(m_builtin));
  const ProfileEntry& step = entries[size_t(entries[0].first_child)];
  EXPECT_EQ(step.key, ProfileKey(ProfileKind::kInternal, uint32_t(InternalBlock::kDoAStep)));
  EXPECT_EQ(step.calls, 2u);
  EXPECT_EQ(step.total, 2u * 160);
  const ProfileEntry& direct = entries[size_t(step.first_child)];
  EXPECT_EQ(direct.key, builtin);
  EXPECT_EQ(direct.total, 200u);
  const ProfileEntry& alarm = entries[size_t(direct.next_sibling)];
  EXPECT_EQ(alarm.key, ProfileKey(ProfileKind::kInternal, uint32_t(InternalBlock::kHandleAlarm)));
  EXPECT_EQ(alarm.next_sibling, -1);
  const ProfileEntry& nested = entries[size_t(alarm.first_child)];
  EXPECT_EQ(nested.key, builtin);
  EXPECT_EQ(nested.calls, 2u);
  EXPECT_EQ(nested.total, 100u);
  EXPECT_EQ(Profiling().FrameCount(), 2);
}

TEST_F(ProfilerTest, TheReportMergesKeysAndSortsByTime) {
  const std::string path = m_folder.Root() + "/profile.txt";
  Init(path, 0);
  Frame();
  Frame();
  ASSERT_TRUE(Profiling().Dump());
  const std::string report = Read(path);
  EXPECT_EQ(report.rfind("game.win (Win32)\n\n", 0), 0u) << report;
  EXPECT_NE(report.find("Frame Count:                   2\n"), std::string::npos) << report;
  EXPECT_NE(report.find("Average step time(ms):         0.16\n"), std::string::npos) << report;
  // The step (320 us), the built-in merged from both parents (4 calls, 300 us), the alarm.
  const size_t step = report.find("[DoAStep]");
  const size_t builtin = report.find("profiled_builtin");
  const size_t alarm = report.find("[HandleAlarm]");
  ASSERT_NE(builtin, std::string::npos) << report;
  EXPECT_LT(step, builtin);
  EXPECT_LT(builtin, alarm);
  EXPECT_EQ(report.find("profiled_builtin", builtin + 1), std::string::npos) << "one merged line";
  const std::string line = report.substr(builtin, report.find('\n', builtin) - builtin);
  EXPECT_EQ(line,
            std::string("profiled_builtin") + std::string(34, ' ') + " 0.150        0.075        2.000");
}

TEST_F(ProfilerTest, PeriodicDumpsFollowTheIntervalAndTheExitDumpAlwaysComes) {
  struct Case {
    int32_t seconds;
    bool periodic;
  };
  for (const Case& c : {Case{0, false}, Case{1, true}}) {
    const std::string path = m_folder.Root() + "/every" + std::to_string(c.seconds) + ".txt";
    Init(path, c.seconds);
    for (int i = 0; i < 3; ++i) {
      Frame();
      Wait(600000);
    }
    EXPECT_EQ(std::ifstream(path).good(), c.periodic) << c.seconds;
    Profiling().DumpAtExit();
    EXPECT_TRUE(std::ifstream(path).good()) << c.seconds;
  }
}

TEST_F(ProfilerTest, ABareNameIsWrittenIntoTheSaveArea) {
  Init("bare.txt", 0);
  Frame();
  Profiling().DumpAtExit();
  EXPECT_NE(Read(m_folder.Root() + "/bare.txt").find("Frame Count:"), std::string::npos);
}

TEST_F(ProfilerTest, TheStatusSectionCountsOnlyTheFramesSinceTheLastReply) {
  Init(m_folder.Root() + "/profile.txt", 0);
  std::vector<uint8_t> reply;
  Profiling().WriteDebugData(reply);
  EXPECT_EQ(reply, std::vector<uint8_t>(4, 0)) << "before any frame";
  Profiling().StartFrame();
  reply.clear();
  Profiling().WriteDebugData(reply);
  EXPECT_EQ(reply, std::vector<uint8_t>(4, 0)) << "inside a frame";
  Profiling().EndFrame();
  Frame();
  auto word = [&](size_t p_at) {
    int32_t value = 0;
    std::memcpy(&value, reply.data() + p_at, 4);
    return value;
  };
  reply.clear();
  Profiling().WriteDebugData(reply);
  EXPECT_EQ(word(0), 2);   // frames
  EXPECT_EQ(word(16), 5);  // entries, each of 20 bytes, then a 0
  ASSERT_EQ(reply.size(), 20u + 5 * 20 + 4);
  EXPECT_EQ(word(20 + 20), 600021);  // the step: index + kind x 100000
  EXPECT_EQ(word(20 + 20 + 4), 1);   // its calls
  Frame();
  reply.clear();
  Profiling().WriteDebugData(reply);
  EXPECT_EQ(word(0), 1);
}

TEST_F(ProfilerTest, WithoutADumpFileNothingIsMeasuredUntilEnabled) {
  Init("", 0);
  Profiling().StartFrame();
  EXPECT_FALSE(Profiling().Active());
  Profiling().EndFrame();
  Profiling().SetEnabled(true);
  Frame();
  EXPECT_EQ(Profiling().FrameCount(), 1);
  Profiling().SetPaused(true);
  Frame();
  EXPECT_EQ(Profiling().FrameCount(), 1);
}

}  // namespace
}  // namespace vm

namespace vm {
namespace {

// Many keys under many parents, more than the first entry array and index hold: every key opened
// again under the same parent finds its entry (none is made twice, each counts its own calls), and
// each parent's list keeps the order its children were first opened in.
TEST(ProfilerIndexTest, EveryKeyOpenedAgainUnderItsParentFindsItsEntry) {
  host::HostSystem host;
  ProfilerSystem profiler;
  host::ClockStart(true);
  Profiling().Init({});
  Profiling().SetEnabled(true);
  struct Shape {
    uint32_t parents;
    uint32_t keys;  // under each parent
  };
  for (const Shape shape : {Shape{1, 3}, Shape{2, 40}, Shape{12, 32}, Shape{40, 25}}) {
    SCOPED_TRACE(std::to_string(shape.parents) + " x " + std::to_string(shape.keys));
    std::vector<uint8_t> reply;
    Profiling().StartFrame();
    Profiling().EndFrame();
    Profiling().WriteDebugData(reply);  // starts the statistics again
    constexpr int kFrames = 3;
    for (int frame = 0; frame < kFrames; ++frame) {
      Profiling().StartFrame();
      for (uint32_t parent = 0; parent < shape.parents; ++parent) {
        const ProfileScope outer(ProfileKind::kCode, parent);
        // The keys in a different order each frame, and the same key twice in a row.
        for (uint32_t i = 0; i < shape.keys; ++i) {
          const uint32_t key = (i * 7 + uint32_t(frame) * 3) % shape.keys;
          for (int twice = 0; twice < 2; ++twice) {
            const ProfileScope inner(ProfileKind::kBuiltin, key);
          }
        }
      }
      Profiling().EndFrame();
    }
    const std::vector<ProfileEntry>& entries = Profiling().Entries();
    ASSERT_EQ(entries.size(), 1 + shape.parents * (1 + shape.keys));
    uint32_t parent_index = 0;
    for (int32_t parent = entries[0].first_child; parent != -1;
         parent = entries[size_t(parent)].next_sibling) {
      EXPECT_EQ(entries[size_t(parent)].key, ProfileKey(ProfileKind::kCode, parent_index));
      EXPECT_EQ(entries[size_t(parent)].calls, uint64_t(kFrames));
      std::vector<uint32_t> order;
      for (int32_t child = entries[size_t(parent)].first_child; child != -1;
           child = entries[size_t(child)].next_sibling) {
        order.push_back(entries[size_t(child)].key);
        EXPECT_EQ(entries[size_t(child)].calls, uint64_t(2 * kFrames));
      }
      std::vector<uint32_t> first_frame;
      for (uint32_t i = 0; i < shape.keys; ++i)
        first_frame.push_back(ProfileKey(ProfileKind::kBuiltin, (i * 7) % shape.keys));
      EXPECT_EQ(order, first_frame);
      ++parent_index;
    }
    EXPECT_EQ(parent_index, shape.parents);
  }
}

}  // namespace
}  // namespace vm
