// Timelines: the table and its built-ins, the chunk reader against malformed records, and the
// step's advance running moments on an instance forwards, backwards and looping.
#include "runner/world/Timeline.h"

#include <string>
#include <vector>

#include "runner/world/World.h"
#include "tests/support/Asset_Lookup.h"
#include "tests/support/Builtin_Call.h"
#include "tests/support/Link_Record.h"
#include "tests/world/World_Fixture.h"

namespace world {
namespace {

using script::RValue;

// The steps of the moments that ran, in order, and whether the context named the timeline.
std::vector<int32_t> g_ran;
bool g_context_named_timeline = true;

void RecordMoment(script::VVObjectBase*, script::VVObjectBase*) {
  g_ran.push_back(EventNumber());
  g_context_named_timeline =
      g_context_named_timeline && EventType() == kTimelineEventType && EventObject() == 0;
}
void JumpTo10(script::VVObjectBase* p_self, script::VVObjectBase* p_other) {
  RecordMoment(p_self, p_other);
  static_cast<CInstance*>(p_self)->SetTimelinePosition(10);
}

class TimelineTest : public ::testing_support::BuiltinCallTestOn<testing_support::WorldTest> {
 protected:
  void SetUp() override {
    BuiltinCallTestOn::SetUp();
    RegisterTimelineBuiltins();
    g_ran.clear();
    g_context_named_timeline = true;
    m_sites[0] = script::CallSite{"tsl_Timeline_record", nullptr, RecordMoment, nullptr};
    m_sites[1] = script::CallSite{"tsl_Timeline_jump", nullptr, JumpTo10, nullptr};
    m_link.Install(m_sites);
  }
  void TearDown() override {
    TimeLineFree();
    BuiltinCallTestOn::TearDown();
  }

  // Writes the timelines as the data file carries them and reads the chunk back.
  bool Load(const std::vector<std::optional<wad::TimelineDesc>>& p_timelines) {
    wad::WadWriter writer(17);
    wad::AddTimelines(writer, p_timelines);
    m_file = writer.Finish();
    EXPECT_TRUE(m_file.Ok()) << m_file.error;
    return LoadBytes(m_file.bytes);
  }
  bool LoadBytes(const std::vector<uint8_t>& p_bytes) {
    const wad::ChunkPlace& chunk = m_file.chunks.front();
    platform::ByteReader file(p_bytes.data(), p_bytes.size());
    platform::ByteReader payload(p_bytes.data() + chunk.offset + 8,
                                 std::min<size_t>(chunk.size, p_bytes.size()));
    return TimeLineLoad(payload, file);
  }
  static wad::TimelineDesc Steps(const char* p_name, std::vector<int32_t> p_steps, int32_t p_jump_at = -1) {
    wad::TimelineDesc timeline{p_name, {}};
    for (int32_t step : p_steps) timeline.moments.push_back({step, step == p_jump_at ? 1 : 0});
    return timeline;
  }
  CInstance* Runner(float p_position, float p_speed, bool p_loop) {
    CInstance* instance = Spawn(-1);
    instance->SetTimelineIndex(0);
    instance->SetTimelinePosition(p_position);
    instance->SetTimelinePreviousPosition(p_position);
    instance->SetTimelineSpeed(p_speed);
    instance->flags |= kInstanceTimelineRunning | (p_loop ? kInstanceTimelineLoops : 0);
    return instance;
  }
  // The moments each step ran.
  std::vector<std::vector<int32_t>> Steps(int p_count) {
    std::vector<std::vector<int32_t>> ran;
    for (int i = 0; i < p_count; ++i) {
      g_ran.clear();
      TimelineStep();
      ran.push_back(g_ran);
    }
    return ran;
  }

  script::CallSite m_sites[2];
  ::testing_support::TestLinkRecord m_link;
};

using Ran = std::vector<std::vector<int32_t>>;

TEST_F(TimelineTest, ForwardRunsEachMomentInTheStepThatReachesIt) {
  ASSERT_TRUE(Load({Steps("tl_walk", {0, 1, 3})}));
  CInstance* instance = Runner(0, 1, true);
  EXPECT_EQ(Steps(5), (Ran{{0}, {1}, {}, {3}, {0}})) << "the loop returns to 0 after the last moment";
  EXPECT_TRUE(g_context_named_timeline);
  EXPECT_EQ(instance->path_state->timeline_position, 1);

  // Half speed runs each moment once; speed 0 runs what a script skipped over.
  instance->SetTimelinePosition(0);
  instance->SetTimelinePreviousPosition(0);
  instance->SetTimelineSpeed(0.5f);
  EXPECT_EQ(Steps(4), (Ran{{0}, {}, {1}, {}}));
  instance->SetTimelineSpeed(0);
  instance->SetTimelinePosition(4);
  EXPECT_EQ(Steps(2), (Ran{{3}, {}}));
}

TEST_F(TimelineTest, BackwardRunsTheMomentsPassedLatestFirst) {
  ASSERT_TRUE(Load({Steps("tl_back", {0, 1, 3})}));
  CInstance* slow = Runner(4, -1, false);
  EXPECT_EQ(Steps(5), (Ran{{}, {3}, {}, {1}, {0}}));
  slow->flags &= ~kInstanceTimelineRunning;
  // Two steps at a time, looping to the last moment once below 0.
  CInstance* fast = Runner(3, -2, true);
  EXPECT_EQ(Steps(3), (Ran{{3}, {1, 0}, {3}}));
  EXPECT_EQ(fast->path_state->timeline_position, 1);
}

TEST_F(TimelineTest, AMomentThatMovesThePositionKeepsIt) {
  ASSERT_TRUE(Load({Steps("tl_jump", {0, 2, 10, 12}, 2)}));
  CInstance* instance = Runner(0, 1, false);
  EXPECT_EQ(Steps(4), (Ran{{0}, {}, {2}, {10}}));
  EXPECT_EQ(instance->path_state->timeline_position, 11);
}

TEST_F(TimelineTest, TableAndBuiltins) {
  ASSERT_TRUE(Load({Steps("tl_a", {1}), std::nullopt, Steps("tl_b", {}), Steps("tl_c", {4})}));
  EXPECT_EQ(TimeLineCount(), 4);
  EXPECT_EQ(TimeLineCountExisting(), 3);
  EXPECT_EQ(TimeLineFind("tl_b"), 2);

  const RValue& added = Call("timeline_add");
  EXPECT_EQ(int32_t(added.v64), 4);
  EXPECT_EQ(Text(Call("timeline_get_name", {added})), "__newtimeline4");
  EXPECT_EQ(Real(Call("timeline_max_moment", {added})), 0) << "an empty timeline";
  EXPECT_EQ(Real(Call("timeline_size", {Num(1)})), -1) << "an empty slot";

  // Added moments go in step order; a step that has one gets its action replaced.
  for (int32_t step : {5, 2, 9, 2})
    Call("timeline_moment_add_script", {added, Num(step), Num(100000 + step)});
  CTimeLine* timeline = TimeLineGet(4);
  ASSERT_NE(timeline, nullptr);
  EXPECT_EQ(timeline->GetMomentCount(), 3);
  EXPECT_EQ((std::vector<int32_t>{timeline->GetMomentTime(0), timeline->GetMomentTime(1),
                                  timeline->GetMomentTime(2)}),
            (std::vector<int32_t>{2, 5, 9}));
  Call("timeline_moment_clear", {added, Num(3)});
  EXPECT_EQ(timeline->GetMomentCount(), 3) << "no moment at step 3";
  Call("timeline_moment_clear", {added, Num(5)});
  EXPECT_EQ(Real(Call("timeline_size", {added})), 2);
  EXPECT_EQ(Real(Call("timeline_max_moment", {added})), 9);

  // Deleting slot 0 moves the later slots down and empties the last; names follow.
  Call("timeline_delete", {Num(0)});
  EXPECT_EQ(Text(Call("timeline_get_name", {Num(1)})), "tl_b");
  EXPECT_EQ(Text(Call("timeline_get_name", {Num(3)})), "__newtimeline4");
  EXPECT_FALSE(Call("timeline_exists", {Num(4)}).val);
  EXPECT_EQ(TimeLineFind("tl_a"), -1);
  EXPECT_NE(
      LastError([&] { Call("timeline_delete", {Num(0)}); }).find("Trying to delete non-existing timeline."),
      std::string::npos);
}

// Timelines are assets that scripts find by name (asset_get_index and the tag built-ins) and
// name by index; an empty slot has no name.
TEST_F(TimelineTest, TimelinesAreFoundByNameAmongTheAssets) {
  ASSERT_TRUE(Load({Steps("tl_a", {1}), std::nullopt, Steps("tl_b", {})}));
  ::testing_support::ExpectAssetsFoundByName(script::AssetKind::Timeline,
                                             {{"tl_a", 0}, {"tl_b", 2}, {"tl_c", -1}, {"TL_A", -1}});
  const int32_t kind = int32_t(script::AssetKind::Timeline);
  EXPECT_STREQ(script::AssetGetName(2, kind), "tl_b");
  EXPECT_EQ(script::AssetGetName(1, kind), nullptr);
  EXPECT_EQ(script::AssetGetName(3, kind), nullptr);
}

TEST_F(TimelineTest, ExistenceAndDeletionAnswerNumbersAndMethodsNameTheirScript) {
  const RValue& added = Call("timeline_add");
  const RValue& exists = Call("timeline_exists", {added});
  EXPECT_TRUE(script::IsKind(exists, script::ValueKind::Real)) << "a number, not a bool";
  EXPECT_EQ(Real(exists), 1);
  EXPECT_EQ(Real(Call("timeline_exists", {Undefined()})), 0);
  // A method of the first built-in: the moment names the function behind it.
  RValue method;
  script::RValueInitEmptyMethod(&method);
  static_cast<script::CScriptRef*>(method.pObj)->m_native = script::BuiltinFunctionAt(0)->function;
  Call("timeline_moment_add_script", {added, Num(3), method});
  script::RValueFree(&method);
  ASSERT_EQ(TimeLineGet(int32_t(added.v64))->GetMomentCount(), 1) << "the method named its function";
  EXPECT_TRUE(TimeLineGet(int32_t(added.v64))->HasMomentAction(0));
  EXPECT_EQ(Real(Call("timeline_delete", {added})), 1);
  EXPECT_EQ(Raised([&] { EXPECT_EQ(Real(Call("timeline_delete", {Num(0)})), 0); }),
            "Trying to delete non-existing timeline.");
  EXPECT_NE(Raised([&] { Call("timeline_size", {Num(7)}); }).find("invalid reference to (timeline)"),
            std::string::npos);
}

TEST_F(TimelineTest, MalformedChunksChangeNothing) {
  ASSERT_TRUE(Load({Steps("tl_kept", {1, 2})}));
  const std::vector<uint8_t> good = m_file.bytes;
  const wad::ChunkPlace chunk = m_file.chunks.front();
  const size_t payload = chunk.offset + 8;
  const uint32_t record = uint32_t(good[payload + 4]) | uint32_t(good[payload + 5]) << 8 |
                          uint32_t(good[payload + 6]) << 16 | uint32_t(good[payload + 7]) << 24;
  auto patched = [&](size_t p_at, uint32_t p_value) {
    std::vector<uint8_t> bytes = good;
    for (int i = 0; i < 4; ++i) bytes[p_at + size_t(i)] = uint8_t(p_value >> (8 * i));
    return bytes;
  };
  const std::vector<std::vector<uint8_t>> cases = {
      patched(payload, 0x40000000),                 // more slots than the chunk holds
      patched(payload + 4, 0xFFFFFF00),             // a record outside the file
      patched(record + 4, 0x10000000),              // more moments than the file holds
      patched(record + 16, 0),                      // steps out of order (1 then 0)
      patched(record + 12, uint32_t(good.size())),  // an event record outside the file
      std::vector<uint8_t>(good.begin(), good.begin() + long(record) + 10),  // cut inside the record
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_FALSE(LoadBytes(cases[i])) << "case " << i;
    EXPECT_EQ(TimeLineFind("tl_kept"), 0) << "case " << i;
    ASSERT_NE(TimeLineGet(0), nullptr);
    EXPECT_EQ(TimeLineGet(0)->GetMomentCount(), 2) << "case " << i;
  }
}

}  // namespace
}  // namespace world
