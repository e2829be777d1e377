// The step's keyboard and mouse phases: which events they raise, in which order, and for which
// instances.

#include "runner/input/Input_Events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "runner/input/Input_Main.h"
#include "runner/input/Input_State.h"
#include "runner/world/World.h"
#include "tests/support/Input_Runner.h"
#include "tests/support/Link_Record.h"
#include "tests/world/Collision_Fixture.h"

namespace input {
namespace {

using world::CInstance;
using world::EventKind;

// Runs the keyboard and mouse phases on small worlds and compares the exact list of events raised.
// A test sends messages, calls InputUpdate to turn them into the step's state, then calls the
// phase; the event code appends one entry per event to this log. TakeLog empties it, so each
// comparison covers one step. Input state carries over from step to step inside a test, which the
// "still held" and "released" cases need, and the fixture resets it between tests.
std::vector<std::string> g_log;
// Lets the event code, a free function, reach the fixture's room. It is set in SetUp and points
// into the fixture, so it is valid only while a test runs.
world::CRoom* g_room = nullptr;
// Object to create from inside the next recorded event, or -1 for none.
int32_t g_spawn_object = -1;

// "<type letter><subtype>@<instance>" for the running event.
void Record(script::VVObjectBase* p_self, script::VVObjectBase*) {
  const auto type = EventKind(world::EventType());
  // An event of any other kind is logged as '?', so it shows up as a mismatch instead of being
  // lost.
  const char letter = type == EventKind::Keyboard     ? 'K'
                      : type == EventKind::Mouse      ? 'M'
                      : type == EventKind::KeyPress   ? 'P'
                      : type == EventKind::KeyRelease ? 'R'
                                                      : '?';
  // Instance ids are shortened by 100000: the first spawned instance logs as "@1", and the one
  // made below, 100050, as "@50".
  g_log.push_back(letter + std::to_string(world::EventNumber()) + "@" +
                  std::to_string(static_cast<CInstance*>(p_self)->id - 100000));
  if (g_spawn_object >= 0) {
    auto* made = new CInstance(0, 0, 100050, g_spawn_object, true);
    made->flags |= world::kInstanceCreateStarted;
    g_room->AddInstance(made);
    script::AddGCRoot(made->m_generation, made);
    // Cleared at once, otherwise every later event would add another instance with the same id.
    g_spawn_object = -1;
  }
}

class InputEventsTest : public world::testing_support::CollisionTest {
 protected:
  void SetUp() override {
    CollisionTest::SetUp();
    IOInit();
    g_log.clear();
    g_room = &m_room;
    m_room.width = 200;
    m_room.height = 200;
    m_sites[0] = {"record", nullptr, Record, nullptr};
    m_link.Install(m_sites);
    wad::ObjectDesc keys = Named("o_keys");
    // Subtypes 0 and 1 stand for no key and any key. 5 is listened for on purpose: if the phase
    // did raise events for a code below 8, they would appear in the log.
    for (uint32_t key : {0u, 1u, 5u, 65u, 66u})
      for (EventKind kind : {EventKind::Keyboard, EventKind::KeyPress, EventKind::KeyRelease})
        keys.events.push_back({kind, key, 0});
    // As the tests show: 3 is no button, 4 pressed, 0 held, 7 released, 10 enter and 11 leave, all
    // tied to the instance under the mouse; 53, 50 and 56 are pressed, held and released for every
    // listener, and 61 is the wheel. 1 and 60 are in no expected log, so either would break an
    // exact comparison.
    wad::ObjectDesc mouse = Named("o_mouse");
    for (uint32_t subtype : {0u, 1u, 3u, 4u, 7u, 10u, 11u, 50u, 53u, 56u, 60u, 61u})
      mouse.events.push_back({EventKind::Mouse, subtype, 0});
    ASSERT_TRUE(LoadObjects({keys, mouse}));
    world::ObjectListsBuild();
    m_square = AddSprite({});
  }
  void TearDown() override {
    world::ObjectListsFree();
    IOInit();
    CollisionTest::TearDown();
  }

  // Mouse events need a shape to hit, so the instance gets the square sprite; a bare Spawn is
  // enough for keyboard events.
  CInstance* SpawnSquare(int32_t p_object, float p_x, float p_y) {
    CInstance* instance = Spawn(p_object, p_x, p_y);
    instance->SetSpriteIndex(m_square);
    return instance;
  }

  // Hands over the entries and leaves the global log empty for the next step.
  static std::vector<std::string> TakeLog() {
    std::vector<std::string> log;
    log.swap(g_log);
    return log;
  }
  using Log = std::vector<std::string>;

  script::CallSite m_sites[1];
  ::testing_support::TestLinkRecord m_link;
  int32_t m_square = -1;
};

TEST_F(InputEventsTest, KeyboardPhaseRaisesPerKeyThenAnyKeyEvents) {
  Spawn(0);
  struct Row {
    const char* name;
    void (*messages)();
    Log expected;
  };
  // The rows share one state and must stay in this order. Per-key events come first, then for each
  // of held, pressed and released either the any-key event (1) or the no-key event (0), never
  // both. A key that goes down and up between two steps still counts as held, pressed and released
  // in that one step. Code 5 is down in the last row and still counts as no key.
  const Row rows[] = {
      {"no key activity", [] {}, {"K0@1", "P0@1", "R0@1"}},
      {"tap between steps",
       [] {
         KeyDownMessage(65, 0, false);
         KeyUpMessage(65, 0);
       },
       {"K65@1", "P65@1", "R65@1", "K1@1", "P1@1", "R1@1"}},
      {"held, not pressed", [] { KeyDownMessage(66, 0, false); }, {"K66@1", "P66@1", "K1@1", "P1@1", "R0@1"}},
      {"still held", [] {}, {"K66@1", "K1@1", "P0@1", "R0@1"}},
      {"released", [] { KeyUpMessage(66, 0); }, {"R66@1", "K0@1", "P0@1", "R1@1"}},
      {"a code below 8 raises nothing", [] { KeyDownMessage(5, 0, false); }, {"K0@1", "P0@1", "R0@1"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    row.messages();
    InputUpdate();
    KeyboardEventsPhase();
    EXPECT_EQ(TakeLog(), row.expected);
  }
}

TEST_F(InputEventsTest, AnInstanceMadeByAKeyboardEventWaitsForTheNextStep) {
  Spawn(0);
  KeyDownMessage(65, 0, false);
  InputUpdate();
  // Armed just before the phase, so the first event, K65, creates the instance while four more
  // events are still to be raised in that same phase.
  g_spawn_object = 0;
  KeyboardEventsPhase();
  EXPECT_EQ(TakeLog(), (Log{"K65@1", "P65@1", "K1@1", "P1@1", "R0@1"}));
  InputUpdate();
  KeyboardEventsPhase();
  // The key is still held but no longer newly pressed, hence K65 and K1 but P0. Within each event
  // the older instance comes first.
  EXPECT_EQ(TakeLog(), (Log{"K65@1", "K65@50", "K1@1", "K1@50", "P0@1", "P0@50", "R0@1", "R0@50"}));
}

TEST_F(InputEventsTest, MousePhaseOrdersPressedHeldReleasedAndGlobalEvents) {
  SpawnSquare(1, 0, 0);      // 1: under the mouse at (5, 5)
  SpawnSquare(1, 100, 100);  // 2: elsewhere
  MouseMoveMessage(5, 5);
  InputUpdate();
  MouseEventsPhase();
  EXPECT_EQ(TakeLog(), (Log{"M3@1", "M10@1"}))
      << "no button: only under the mouse; a new instance starts outside";

  MouseButtonDownMessage(1, 5, 5);
  InputUpdate();
  MouseEventsPhase();
  // Only instance 1 is under the mouse and gets the local press and hold, while the global ones
  // reach both. With a button down the no-button event, 3, is gone.
  EXPECT_EQ(TakeLog(), (Log{"M4@1", "M53@1", "M53@2", "M0@1", "M50@1", "M50@2"}));

  MouseButtonUpMessage(1, 5, 5);
  MouseMoveMessage(105, 105);
  // Three messages in one step: the button goes up at (5, 5), the pointer moves to the other
  // square and the wheel turns. The negative turn raises 61 for both instances, wherever the
  // pointer is.
  MouseWheelMessage(-120);
  InputUpdate();
  MouseEventsPhase();
  EXPECT_EQ(TakeLog(), (Log{"M3@2", "M7@2", "M56@1", "M56@2", "M10@2", "M11@1", "M61@1", "M61@2"}))
      << "the release is raised where the mouse is now; enter and leave follow the mouse";

  MouseButtonDownMessage(4, 105, 105);
  InputUpdate();
  MouseEventsPhase();
  // Button 4 does not even end the "no button" state. There is no second enter event because the
  // pointer was already over instance 2.
  EXPECT_EQ(TakeLog(), (Log{"M3@2"})) << "the extra buttons raise no events";
}

TEST_F(InputEventsTest, GuiAndWindowSpaceInstancesAreTestedAtTheirOwnPoint) {
  ::testing_support::InputRunnerStandIn runner;
  runner.to_room = [](int32_t, float p_x, float p_y, float* out_x, float* out_y) {
    *out_x = p_x + 1000;  // the room is scrolled far from the window
    *out_y = p_y + 1000;
  };
  runner.to_gui = [](float p_x, float p_y, float* out_x, float* out_y) {
    *out_x = p_x / 2;
    *out_y = p_y / 2;
  };
  CInstance* in_room = SpawnSquare(1, 1000, 1000);
  CInstance* gui = SpawnSquare(1, 60, 60);
  gui->flags |= world::kInstanceOnGuiLayer;
  CInstance* window = SpawnSquare(1, 40, 40);
  window->flags |= world::kInstanceOnNonRoomLayer;
  (void)in_room;
  // Each pointer hits one instance in that instance's own space. (5, 5) becomes room point 1005
  // and lies on the square at 1000; (130, 130) is 65 in GUI space, on the square at 60; (45, 45)
  // is used unchanged for the window instance at 40.
  for (auto [x, y, expected] :
       {std::tuple{5, 5, "M3@1"}, std::tuple{130, 130, "M3@2"}, std::tuple{45, 45, "M3@3"}}) {
    SCOPED_TRACE(expected);
    MouseMoveMessage(x, y);
    InputUpdate();
    MouseEventsPhase();
    Log log = TakeLog();
    // Only the no-button entries are counted, as the pointer jumping between instances also raises
    // enter and leave events.
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& p_entry) { return p_entry.rfind("M3@", 0) == 0; }),
              1);
    EXPECT_NE(std::find(log.begin(), log.end(), expected), log.end());
  }
  EventWorldService().Remove();
}

// A pointer at either end of the 32-bit range (a played-back file may put it there), through a
// room transform that carries it further or answers no number, gives the nearest room point.
TEST_F(InputEventsTest, APointerAtTheEndsOfTheRangeGivesTheNearestRoomPoint) {
  ::testing_support::InputRunnerStandIn runner;
  SpawnSquare(1, 0, 0);
  struct Row {
    const char* name;
    void (*transform)(int32_t, float, float, float*, float*);
    int32_t x, y;
    int32_t room_x, room_y;
  };
  // In the doubled row, INT32_MIN becomes -4294967296 and INT32_MAX about 4294967296, so both are
  // held at the nearest end of the range. NaN has no nearest point and gives 0, while negative
  // infinity gives INT32_MIN.
  const Row rows[] = {
      {"as the window", nullptr, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN},
      {"doubled",
       [](int32_t, float p_x, float p_y, float* out_x, float* out_y) {
         *out_x = p_x * 2;
         *out_y = p_y * 2;
       },
       INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX},
      {"no number",
       [](int32_t, float, float, float* out_x, float* out_y) {
         *out_x = std::numeric_limits<float>::quiet_NaN();
         *out_y = -std::numeric_limits<float>::infinity();
       },
       5, 5, 0, INT32_MIN},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    runner.to_room = row.transform;
    // The update has to come before the position is written, so that the phase works on the
    // written values and not on what the update leaves there.
    InputUpdate();
    // As a played-back frame sets it: the file's position, not a 16-bit message's.
    detail::Module().state.devices[0].x = row.x;
    detail::Module().state.devices[0].y = row.y;
    MouseEventsPhase();
    EXPECT_EQ(detail::Module().phase_point.room_x, row.room_x);
    EXPECT_EQ(detail::Module().phase_point.room_y, row.room_y);
    TakeLog();
  }
}

}  // namespace
}  // namespace input
