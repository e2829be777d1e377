// Gestures from touches and the mouse, step by step on a clock the test moves: taps with their
// counts, double taps, drags with flicks, pinches, and the quiet case of no listening object.

#include "runner/input/Input_Gestures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "runner/data/Data.h"
#include "runner/data/Ds_Containers.h"
#include "runner/input/Gesture_Types.h"
#include "runner/input/Input.h"
#include "runner/input/Input_Main.h"
#include "runner/world/World.h"
#include "tests/support/Builtin_Call.h"
#include "tests/support/Input_Runner.h"
#include "tests/support/Link_Record.h"
#include "tests/world/Collision_Fixture.h"

namespace input {
namespace {

using world::EventKind;

// Plays touches against a clock held in a global and compares the gesture events raised in each
// step. A test puts a pointer down, moves or lifts it, then calls Step, which advances the time
// and runs the input and gesture updates in that order. The event code writes one entry per event,
// with a suffix drawn from the event's map for some kinds. Gesture trackers, settings and input
// state belong to the module, so the fixture resets them.
std::vector<std::string> g_gesture_log;
// In microseconds. It is a global because the runner's clock is a lambda without captures.
int64_t g_now = 0;

// A number of the running event's map, -1 when absent.
double MapNumber(const char* p_key) {
  // A missing map and a missing key both give -1, a value no tap count, flick flag or scale
  // checked here expects. The key can be freed before the entry is read because the entry belongs
  // to the map.
  data::CDS_Map* map = data::FindDsMapByIndex(CurrentEventData());
  if (!map) return -1;
  script::RValue key;
  script::RValueInitStringCopy(&key, p_key);
  data::DsMapEntry* entry = map->Find(key);
  script::RValueFree(&key);
  return entry ? script::RValueAsReal(entry->value) : -1;
}

void RecordGesture(script::VVObjectBase*, script::VVObjectBase*) {
  std::string entry = "g" + std::to_string(world::EventNumber());
  // Global gestures are numbered as the local ones plus an offset; the remainder gives the kind
  // for either, while the entry keeps the full number.
  const int32_t kind = world::EventNumber() % kGestureGlobalOffset;
  if (kind == int32_t(GestureKind::Tap)) entry += "x" + std::to_string(int(MapNumber("tapcount")));
  if (kind == int32_t(GestureKind::DragEnd)) entry += MapNumber("isflick") == 1 ? "flick" : "";
  if (kind == int32_t(GestureKind::PinchOut)) entry += MapNumber("relativescale") > 1 ? ">1" : "";
  if (kind == int32_t(GestureKind::PinchEnd)) entry += MapNumber("absolutescale") == 1 ? "=1" : "";
  g_gesture_log.push_back(entry);
}

class GestureTest : public world::testing_support::CollisionTest {
 protected:
  void SetUp() override {
    CollisionTest::SetUp();
    IOInit();
    GestureFreeAll();
    // Tests change settings such as tap_count, and a changed value would otherwise reach the next
    // test.
    GetGestureSettings() = GestureSettings{};
    // Held in an optional so that it is made after the base set-up and taken away in TearDown
    // before the base is torn down.
    m_runner.emplace();
    m_runner->now = [] { return g_now; };
    g_now = 1000000;
    g_gesture_log.clear();
    m_sites[0] = {"record", nullptr, RecordGesture, nullptr};
    m_link.Install(m_sites);
  }
  void TearDown() override {
    GestureFreeAll();
    world::ObjectListsFree();
    m_runner.reset();
    IOInit();
    CollisionTest::TearDown();
  }
  // An object listening to every local gesture, with one big instance at the origin.
  void Listen() {
    wad::ObjectDesc object = Named("o_touch");
    // Only the local kinds are listened for, so a gesture does not also log a global entry.
    for (uint32_t kind = 0; kind < uint32_t(kGestureKindCount); ++kind)
      object.events.push_back({EventKind::Gesture, kind, 0});
    ASSERT_TRUE(LoadObjects({object}));
    world::ObjectListsBuild();
    // Large enough that every touch in these tests, wherever it moves, stays on this one instance.
    Spawn(0)->SetSpriteIndex(AddSprite({.width = 2000, .height = 2000}));
  }
  // One step p_ms milliseconds after the last.
  static void Step(int64_t p_ms) {
    // The clock moves first, so both updates see the new time, and the gestures then read the
    // touches that InputUpdate has just taken in.
    g_now += p_ms * 1000;
    InputUpdate();
    GestureUpdate();
  }
  static std::vector<std::string> TakeLog() {
    std::vector<std::string> log;
    log.swap(g_gesture_log);
    return log;
  }
  using Log = std::vector<std::string>;

  script::CallSite m_sites[1];
  ::testing_support::TestLinkRecord m_link;

  std::optional<::testing_support::InputRunnerStandIn> m_runner;
};

TEST_F(GestureTest, TapsCountAndASecondQuickTapIsADoubleTap) {
  Listen();
  ASSERT_TRUE(TouchPointerDown(1, 100, 100));
  Step(16);
  Step(16);
  EXPECT_TRUE(TakeLog().empty());
  ASSERT_TRUE(TouchPointerUp(1, 100, 100));
  Step(16);
  EXPECT_EQ(TakeLog(), (Log{"g0x1"})) << "a short press raises its tap on release";
  // A different pointer one pixel to the side still continues the tap series; neither the pointer
  // id nor the exact position has to match.
  ASSERT_TRUE(TouchPointerDown(2, 101, 100));
  Step(16);
  ASSERT_TRUE(TouchPointerUp(2, 101, 100));
  Step(16);
  EXPECT_EQ(TakeLog(), (Log{"g0x2", "g1"}));
  ASSERT_TRUE(TouchPointerDown(3, 101, 100));
  Step(16);
  ASSERT_TRUE(TouchPointerUp(3, 101, 100));
  Step(16);
  EXPECT_EQ(TakeLog(), (Log{"g0x3"})) << "a third tap counts on without another double tap";
}

TEST_F(GestureTest, WithoutTapCountsASingleTapWaitsAndAQuickSecondIsOnlyADoubleTap) {
  Listen();
  GetGestureSettings().tap_count = false;
  ASSERT_TRUE(TouchPointerDown(1, 50, 50));
  Step(16);
  ASSERT_TRUE(TouchPointerUp(1, 50, 50));
  Step(16);
  EXPECT_TRUE(TakeLog().empty());
  // The release has already been seen, but the single tap is held back because a second one could
  // still turn it into a double tap.
  Step(120);
  EXPECT_EQ(TakeLog(), (Log{"g0x1"})) << "raised once the double tap time has passed";
  ASSERT_TRUE(TouchPointerDown(2, 50, 50));
  Step(16);
  ASSERT_TRUE(TouchPointerUp(2, 50, 50));
  Step(16);
  ASSERT_TRUE(TouchPointerDown(3, 50, 50));
  Step(16);
  ASSERT_TRUE(TouchPointerUp(3, 50, 50));
  Step(16);
  // A long wait with nothing happening, to show that no delayed single tap follows the double tap.
  Step(200);
  EXPECT_EQ(TakeLog(), (Log{"g1"}));
}

TEST_F(GestureTest, HoldingStartsADragAndAFastReleaseFlicks) {
  Listen();
  ASSERT_TRUE(TouchPointerDown(1, 10, 10));
  Step(16);
  // Eleven more steps of 16 ms, 176 ms after the step that saw the touch, pass the default drag
  // time. The drag start is logged once although the hold goes on.
  for (int i = 0; i < 11; ++i) Step(16);
  EXPECT_EQ(TakeLog(), (Log{"g2"})) << "held past the drag time without moving";
  ASSERT_TRUE(TouchPointerMove(1, 30, 10));
  Step(16);
  ASSERT_TRUE(TouchPointerMove(1, 90, 10));
  Step(16);
  ASSERT_TRUE(TouchPointerUp(1, 90, 10));
  Step(16);
  // Each move gives one drag event. The last covers 60 pixels in 16 ms, 3750 pixels a second, and
  // the release right after it counts as a flick.
  EXPECT_EQ(TakeLog(), (Log{"g3", "g3", "g4flick", "g5"}));
}

TEST_F(GestureTest, TwoTouchesMovingApartPinchOutAndLiftingOneEndsThePinch) {
  Listen();
  ASSERT_TRUE(TouchPointerDown(1, 100, 100));
  ASSERT_TRUE(TouchPointerDown(2, 200, 100));
  Step(16);
  ASSERT_TRUE(TouchPointerMove(1, 80, 100));
  ASSERT_TRUE(TouchPointerMove(2, 220, 100));
  Step(16);
  // Drops what the first two steps raised, so that the pinch start is checked alone.
  TakeLog();
  Step(16);
  EXPECT_EQ(TakeLog(), (Log{"g6"}));
  ASSERT_TRUE(TouchPointerMove(1, 60, 100));
  ASSERT_TRUE(TouchPointerMove(2, 240, 100));
  // The distance between the fingers grows from 140 to 180 pixels, which is why the relative scale
  // is above 1.
  Step(16);
  EXPECT_EQ(TakeLog(), (Log{"g3", "g3", "g8>1"})) << "each finger also drags";
  ASSERT_TRUE(TouchPointerUp(2, 240, 100));
  Step(16);
  Log log = TakeLog();
  // Searched for instead of compared with the whole log, since only the end of the pinch matters
  // here.
  EXPECT_NE(std::find(log.begin(), log.end(), "g9=1"), log.end());
}

TEST_F(GestureTest, WithoutListenersNoTrackerIsEverMade) {
  // This object has no gesture events. A touch held for two steps must then leave both collections
  // empty, not merely raise nothing.
  ASSERT_TRUE(LoadObjects({Named("o_deaf")}));
  world::ObjectListsBuild();
  ASSERT_TRUE(TouchPointerDown(1, 10, 10));
  Step(16);
  Step(16);
  EXPECT_TRUE(gesture::Gestures().trackers.empty());
  EXPECT_TRUE(gesture::Gestures().recognisers.empty());
}

// The gesture built-ins called by name, on the gesture fixture's world.
class GestureBuiltinTest : public ::testing_support::BuiltinCallTestOn<GestureTest> {
 protected:
  void SetUp() override {
    BuiltinCallTestOn::SetUp();
    RegisterGestureFunctions();
  }
};

// Times set in seconds: past what 64 bits of microseconds hold, or NaN, they truncate as any real
// does instead of reaching a cast that has no result.
TEST_F(GestureBuiltinTest, TimesPastSixtyFourBitsOfMicrosecondsTruncateAsRealsDo) {
  // The built-in takes seconds and the setting holds microseconds. 1e300 is far beyond 64 bits and
  // gives the smallest int64 value, NaN gives 0, and the ordinary 0.25 gives 250000.
  Call("gesture_drag_time", {Num(1e300)});
  EXPECT_EQ(GetGestureSettings().drag_time_us, std::numeric_limits<int64_t>::min());
  Call("gesture_double_tap_time", {Num(std::nan(""))});
  EXPECT_EQ(GetGestureSettings().double_tap_time_us, 0);
  Call("gesture_drag_time", {Num(0.25)});
  EXPECT_EQ(GetGestureSettings().drag_time_us, 250000);
}

}  // namespace
}  // namespace input
