// The rollback built-ins and variables: what rollback_create_game makes of its arguments, the
// player range, the lock of the configuration, the refused online session and join, the players'
// names and types, preferences, the frame counters before, during and after a game, the player
// objects, the first frame's reference check, the frame's locks (seed and managed objects) as the
// draw and the step see them, the draw's random generator kept apart from the simulation's, a
// save checked against a state's bytes, and the process's diagnostics lent to each owner.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runner/builtins/Builtins.h"
#include "runner/host/Host.h"
#include "runner/rollback/Rollback_Owner.h"
#include "runner/script/Script_Host.h"
#include "runner/world/World_Builtins.h"
#include "tests/rollback/Rollback_Owner_Fixture.h"
#include "tests/script/Value_Test_Support.h"
#include "tests/support/Builtin_Call.h"
#include "tests/support/Temp_Folder.h"
#include "tests/world/Room_Fixture.h"

namespace rollback {
namespace {

using script::RValue;
using script::testing_support::Bool;

// The runner's frame pieces as a test sees them: the update and the draw record the locks, and
// the update runs the work a test gives it (what a Step event would do).
class RbRecordingFrame final : public RunnerFrame {
 public:
  void BeginFrameTiming() override {}
  void UpdateIO() override {}
  void GameUpdate() override {
    updates.push_back({builtins::SeedReadOnly(), script::GetRollbackChecks().read_only_depth,
                       script::GetRollbackChecks().reason});
    if (step) std::exchange(step, nullptr)();
    if (State().game_running) numbers.push_back(world::RandomNext());
  }
  void GameDraw() override {
    draws.push_back({builtins::SeedReadOnly(), script::GetRollbackChecks().read_only_depth,
                     script::GetRollbackChecks().reason});
    for (int32_t n = 0; n < draw_numbers; ++n) (void)world::RandomNext();
    if (draw) std::exchange(draw, nullptr)();
  }
  void CollectGarbageStep() override {}
  bool ProcessPendingRoomChange() override { return false; }
  double TargetFrameRate() override { return 60; }

  struct Seen {
    bool seed_locked;
    int32_t lock_depth;
    std::string reason;
  };
  std::vector<Seen> updates, draws;
  std::function<void()> step;     // run once, by the next update
  std::function<void()> draw;     // run once, by the next draw
  std::vector<uint32_t> numbers;  // a random number drawn by each update of a running game
  int32_t draw_numbers = 0;       // random numbers each draw takes
};

class RollbackBuiltinsTest : public testing_support::RollbackOwnerTest<RbRecordingFrame, false> {
 protected:
  static RValue Variable(const char* p_name) {
    RValue value;
    script::RValueInitUndefined(&value);
    EXPECT_TRUE(script::GetBuiltinVariable(nullptr, script::FindBuiltinVariable(p_name), 0, &value))
        << p_name;
    return value;
  }
  static std::string Member(const RValue& p_struct, const char* p_name) {
    const RValue* member = p_struct.pObj->FindVariableByName(p_name);
    return member ? script::StringText(*member) : "<none>";
  }
};

TEST_F(RollbackBuiltinsTest, CreateGameKindsAndPlayerRange) {
  EXPECT_EQ(Raised([&] { Call("rollback_create_game", {Num(0)}); }),
            "rollback_create_game, number of players set to 0 but must be in the range 1 to 4.");
  EXPECT_EQ(Raised([&] { Call("rollback_create_game", {Num(5)}); }),
            "rollback_create_game, number of players set to 5 but must be in the range 1 to 4.");
  EXPECT_FALSE(State().config_locked) << "a refused creation locks nothing";
  Call("rollback_create_game", {Num(1)});
  EXPECT_EQ(State().mode, SessionMode::SyncTest) << "one argument: a sync test";
  EXPECT_TRUE(FrameReplaced());
  EXPECT_TRUE(host::GetHostState().rollback.sync_test);
  EXPECT_EQ(Parts().inputs.InputSize(), 2) << "the default input definition";
}

TEST_F(RollbackBuiltinsTest, SinglePlayerWithFalse) {
  Call("rollback_create_game", {Num(1), Bool(false)});
  EXPECT_EQ(State().mode, SessionMode::SinglePlayer);
  EXPECT_FALSE(host::GetHostState().rollback.sync_test);
}

TEST_F(RollbackBuiltinsTest, OnlineSessionsAndJoiningChangeNothing) {
  const std::string refused = Raised([&] { Call("rollback_create_game", {Num(2), Bool(false)}); });
  EXPECT_NE(refused.find("online multiplayer is not available"), std::string::npos) << refused;
  const std::string join = Raised([&] { Call("rollback_join_game"); });
  EXPECT_NE(join.find("online multiplayer is not available"), std::string::npos) << join;
  EXPECT_FALSE(State().config_locked);
  EXPECT_FALSE(State().session_active);
  EXPECT_FALSE(State().session.Exists());
  EXPECT_FALSE(FrameReplaced());
  EXPECT_EQ(Raised([&] { Call("rollback_use_manual_start"); }), "") << "configuration still open";
}

TEST_F(RollbackBuiltinsTest, TheConfigurationLocksAtCreation) {
  Call("rollback_define_player", {Num(world::testing_support::kPlain)});
  Call("rollback_create_game", {Num(2)});
  EXPECT_EQ(Raised([&] { Call("rollback_use_manual_start"); }),
            "rollback_use_manual_start must be called before rollback_create_game and rollback_join_game.");
  EXPECT_EQ(Raised([&] { Call("rollback_define_player", {Num(world::testing_support::kMover)}); }),
            "rollback_define_player must be called before rollback_create_game and rollback_join_game.");
  EXPECT_EQ(Raised([&] {
              Call("rollback_define_player", {Num(world::testing_support::kPlain), Str("Top")});
            }),
            "")
      << "the same object may be defined again, with a layer";
  EXPECT_EQ(State().player_layer_name, "Top");
}

TEST_F(RollbackBuiltinsTest, PlayersOfASyncTestAndTheirInfo) {
  Call("rollback_create_game", {Num(3)});
  EXPECT_EQ(Raised([&] { Call("rollback_get_info", {Num(0)}); }),
            "Do not read player info before the game has started. Call to rollback_get_info().");
  RollbackFrame();  // the backend's poll starts the game
  ASSERT_TRUE(State().game_running);
  for (int player = 0; player < 3; ++player) {
    const RValue info = Call("rollback_get_info", {Num(player)});
    EXPECT_EQ(Member(info, "player_name"), "player " + std::to_string(player));
    EXPECT_EQ(Member(info, "player_type"), player == 0 ? "User" : "Guest");
  }
  EXPECT_EQ(Raised([&] { Call("rollback_get_info", {Num(3)}); }), "Info player_id 3 is out of range.");
  EXPECT_EQ(Raised([&] { Call("rollback_get_input", {Num(3)}); }), "Input player_id 3 is out of range.");
}

// Without an argument the player is the calling instance's player_id, truncated; an instance
// without one is told to pass it.
TEST_F(RollbackBuiltinsTest, ThePlayerOfTheCallingInstance) {
  Call("rollback_create_game", {Num(2)});
  RollbackFrame();
  ASSERT_TRUE(State().game_running);
  world::CInstance* ship = Spawn(world::testing_support::kPlain);
  EXPECT_EQ(Raised([&] { CallAs(ship, ship, "rollback_get_info"); }),
            "Could not find player_id on this instance, you need to pass it in to rollback_get_info().");
  EXPECT_EQ(Raised([&] { CallAs(ship, ship, "rollback_get_input"); }),
            "Could not find player_id on this instance, you need to pass it in to rollback_get_input().");
  const struct {
    double player_id;
    const char* error;  // "" for the player's struct
  } kCases[] = {
      {1.75, ""},
      {-0.5, ""},  // toward 0: player 0
      {2, "Info player_id 2 is out of range."},
      {1e10, "Info player_id -2147483648 is out of range."},
      {std::nan(""), "Info player_id -2147483648 is out of range."},
  };
  for (const auto& test : kCases) {
    ship->SetMemberReal("player_id", test.player_id);
    const RValue* info = nullptr;
    EXPECT_EQ(Raised([&] { info = &CallAs(ship, ship, "rollback_get_info"); }), test.error) << test.player_id;
    if (*test.error != 0) continue;
    const int32_t player = int32_t(std::trunc(test.player_id));
    EXPECT_EQ(Member(*info, "player_name"), "player " + std::to_string(player)) << test.player_id;
  }
}

TEST_F(RollbackBuiltinsTest, FrameCountersBeforeDuringAndAfterAGame) {
  EXPECT_EQ(Variable("rollback_confirmed_frame").v64, -1);
  Call("rollback_create_game", {Num(1), Bool(false)});
  for (int frame = 0; frame < 3; ++frame) RollbackFrame();
  EXPECT_EQ(Variable("rollback_current_frame").v64, 3);
  EXPECT_EQ(Variable("rollback_confirmed_frame").v64, 2);
  EXPECT_TRUE(Variable("rollback_game_running").val);
  Call("rollback_leave_game");
  RollbackFrame();  // the reset
  EXPECT_FALSE(FrameReplaced());
  EXPECT_EQ(Variable("rollback_confirmed_frame").v64, -1);
  EXPECT_EQ(Variable("rollback_current_frame").v64, 0);
  EXPECT_EQ(Raised([&] { Call("rollback_use_manual_start"); }), "") << "unlocked again";
}

// An owner lent the process's diagnostics logs through them: the owner of a relaunched game writes
// on in the log file the first one opened, without emptying it, and shows the same assertion box.
TEST_F(RollbackBuiltinsTest, OwnersLentTheProcessDiagnosticsShareItsLogFile) {
  ::testing_support::TempFolder folder;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder.Root());
  ::setenv(net::kLogSwitch, "1", 1);
  ::setenv(net::kLogFileSwitch, "1", 1);
  net::RollbackDiagnostics process;
  for (int cycle = 0; cycle < 2; ++cycle) {
    m_owner.reset();
    m_owner.emplace(process);
    RunnerFrameService().Install(m_frame);
    EXPECT_EQ(&AssertionBoxService(), &process.Box());
    Call("rollback_create_game", {Num(1)});
    for (int frame = 0; frame < 3; ++frame) RollbackFrame();
  }
  ::unsetenv(net::kLogSwitch);
  ::unsetenv(net::kLogFileSwitch);
  std::filesystem::current_path(previous);
  const std::string log = folder.Read("log-" + std::to_string(::getpid()) + ".log");
  size_t saves = 0;
  for (size_t at = log.find(" : === Saved frame info 1 (size: "); at != std::string::npos;
       at = log.find(" : === Saved frame info 1 (size: ", at + 1))
    ++saves;
  EXPECT_EQ(saves, 2u) << "one save of frame 1 by each owner:\n" << log;
}

// Leaving when no game exists ends nothing: a game created afterwards runs.
TEST_F(RollbackBuiltinsTest, LeavingWithNoGameDoesNotEndTheNextOne) {
  Call("rollback_leave_game");
  Call("rollback_create_game", {Num(1), Bool(false)});
  RollbackFrame();
  RollbackFrame();
  EXPECT_TRUE(FrameReplaced());
  EXPECT_TRUE(State().game_running);
  EXPECT_EQ(State().current_frame, 2);
}

// A game created while one runs (a restart from a Step event) replaces it: the frame that made it
// ends without going on in the replaced session, and the new session runs from the next frame.
TEST_F(RollbackBuiltinsTest, AGameCreatedDuringAStepReplacesTheRunningOne) {
  ASSERT_NE(world::CRoom::CreateLayer(world::CurrentRoom(), 0, "Instances", world::LayerKind::kRoom),
            nullptr);
  for (bool sync_test : {false, true}) {
    Call("rollback_create_game", {Num(1), Bool(sync_test)});
    RollbackFrame();
    RollbackFrame();
    ASSERT_EQ(State().current_frame, 2) << sync_test;
    m_frame.step = [&] { Call("rollback_create_game", {Num(2)}); };
    RollbackFrame();
    EXPECT_EQ(State().current_frame, 2) << "the replaced session's frame is not counted";
    EXPECT_EQ(State().mode, SessionMode::SyncTest);
    EXPECT_EQ(State().num_players, 2);
    for (int frame = 0; frame < 3; ++frame) RollbackFrame();
    EXPECT_EQ(State().current_frame, 5) << "the new session steps";
    EXPECT_EQ(Variable("rollback_confirmed_frame").v64, 2);
    Call("rollback_leave_game");
    RollbackFrame();  // the reset, before the next case
    ASSERT_FALSE(FrameReplaced());
  }
}

TEST_F(RollbackBuiltinsTest, TheStepIsSeedLockedAndTheDrawManagedLocked) {
  Call("rollback_use_manual_start");
  Call("rollback_create_game", {Num(1), Bool(false)});
  RollbackFrame();  // not started: the update runs under the lock
  ASSERT_EQ(m_frame.updates.size(), 1u);
  EXPECT_EQ(m_frame.updates[0].lock_depth, 1);
  EXPECT_EQ(m_frame.updates[0].reason, "Managed object can't be changed before the game has started");
  Call("rollback_start_game");
  RollbackFrame();
  ASSERT_EQ(m_frame.updates.size(), 2u);
  EXPECT_TRUE(m_frame.updates[1].seed_locked);
  EXPECT_EQ(m_frame.updates[1].lock_depth, 0);
  ASSERT_EQ(m_frame.draws.size(), 2u);
  EXPECT_FALSE(m_frame.draws[1].seed_locked) << "the draw may reseed its own generator";
  EXPECT_EQ(m_frame.draws[1].reason, "Managed object can't be changed during the draw event");
  EXPECT_EQ(script::GetRollbackChecks().read_only_depth, 0) << "released after the frame";
}

// The first running frame of a two-player sync test makes one player object a player on the
// layer given, "Instances" by default, with the player's members; its Pre-Create and then its
// Create event run. An unmanaged object is made and named in an error (which ends the game); no
// object, a missing one and a missing layer make none and say why. Leaving resets at the next frame, which
// says so.
TEST_F(RollbackBuiltinsTest, PlayerObjectsOfATwoPlayerSyncTest) {
  using world::testing_support::kPlain;
  world::CLayer* instances =
      world::CRoom::CreateLayer(world::CurrentRoom(), 0, "Instances", world::LayerKind::kRoom);
  ASSERT_NE(instances, nullptr);
  const struct {
    const char* label;
    int32_t object;       // given to rollback_define_player
    const char* layer;    // its layer argument, or none
    bool managed;         // the object's managed flag
    size_t made;          // player objects made
    const char* printed;  // a line of the frame's
    const char* raised;
  } kCases[] = {
      {"managed", kPlain, nullptr, true, 2, "Creating player object for player 1.\n", ""},
      {"unmanaged", kPlain, nullptr, false, 2, "Creating 2 player objects in room.\n",
       "Player objects must be managed when running multiplayer games."},
      {"none", -1, nullptr, true, 0,
       "If player objects are created manually, make sure they are managed or multiplayer may not work "
       "correctly.\n",
       ""},
      {"missing object", 99, nullptr, true, 0, "Could not find the provided player object: 99.\n", ""},
      {"none, no layer", -1, "Nowhere", true, 0,
       "If player objects are created manually, make sure they are managed or multiplayer may not work "
       "correctly.\n",
       ""},
      {"missing layer", kPlain, "Nowhere", true, 0, "Creating 2 player objects in room.\n",
       "Could not get the layer to create players. You should pass layer name to the rollback_define_player "
       "function or create Instances layer."},
  };
  world::CObjectDef* plain = world::FindObjectByIndex(kPlain);
  for (const auto& c : kCases) {
    plain->flags =
        c.managed ? (plain->flags | world::kObjectManaged) : (plain->flags & ~world::kObjectManaged);
    if (c.layer != nullptr)
      Call("rollback_define_player", {Num(c.object), Str(c.layer)});
    else
      Call("rollback_define_player", {Num(c.object)});
    Call("rollback_create_game", {Num(2)});
    (void)world::testing_support::RoomTest::TakeLog();
    testing::internal::CaptureStdout();
    const std::string raised = Raised([&] { RollbackFrame(); });
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(State().game_running) << c.label;
    EXPECT_EQ(raised, c.raised) << c.label;
    EXPECT_NE(printed.find(c.printed), std::string::npos) << c.label << ": " << printed;
    std::vector<std::string> events;
    size_t made = 0;
    for (int32_t player = 0; player < 2; ++player) {
      const int32_t id = State().player_instances.at(player);
      world::CInstance* instance = id >= 0 ? world::FindInstanceById(id) : nullptr;
      if (instance == nullptr) continue;
      ++made;
      EXPECT_EQ(instance->object_index, kPlain) << c.label;
      EXPECT_EQ(instance->layer, instances->id) << c.label;
      EXPECT_EQ(instance->FindVariableByName("player_id")->val, player) << c.label;
      const RValue* local = instance->FindVariableByName("player_local");
      ASSERT_TRUE(local && script::IsKind(*local, script::ValueKind::Bool)) << c.label;
      EXPECT_EQ(local->val, player == 0 ? 1 : 0) << c.label << " player " << player;
      EXPECT_EQ(script::StringText(*instance->FindVariableByName("player_name")),
                "player " + std::to_string(player))
          << c.label;
      EXPECT_TRUE(script::IsUndefined(*instance->FindVariableByName("player_prefs"))) << c.label;
      if (*c.raised == 0)  // a shown error ends the game: no event runs after it
        for (const char* event : {"E14.0#", "E0.0#"}) events.push_back(event + std::to_string(instance->id));
    }
    EXPECT_EQ(made, c.made) << c.label;
    std::vector<std::string> ran;
    for (const std::string& line : world::testing_support::RoomTest::TakeLog())
      if (line.rfind("E14.0#", 0) == 0 || line.rfind("E0.0#", 0) == 0) ran.push_back(line);
    EXPECT_EQ(ran, events) << c.label << ": Pre-Create, then Create, player by player";
    script::GetRunState().pending_room_change = script::kNoRoomChange;  // the test goes on
    Call("rollback_leave_game");
    testing::internal::CaptureStdout();
    RollbackFrame();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Resetting the game state\n"), std::string::npos)
        << c.label;
    ASSERT_FALSE(FrameReplaced()) << c.label;
  }
  plain->flags &= ~world::kObjectManaged;
}

// The first running frame checks the persistent managed instances' references: one to an instance
// outside the managed set is warned of; a managed instance that is not persistent is not checked.
TEST_F(RollbackBuiltinsTest, TheFirstFrameChecksPersistentInstancesReferences) {
  ASSERT_NE(world::CRoom::CreateLayer(world::CurrentRoom(), 0, "Instances", world::LayerKind::kRoom),
            nullptr);
  for (bool persistent : {true, false}) {
    world::CInstance* keeper = Spawn(world::testing_support::kPlain);
    keeper->flags |= world::kInstanceManaged | (persistent ? world::kInstancePersistent : 0u);
    world::CInstance* stranger = Spawn(world::testing_support::kPlain);  // not managed
    RValue target;
    script::RValueInitRef(&target, 0x4000001, stranger->id);
    keeper->SetMemberRValue("target", &target);
    Call("rollback_create_game", {Num(1), Bool(false)});
    testing::internal::CaptureStdout();
    RollbackFrame();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(
        printed.find("Warning! Object referenced in variable 'target' does not exist in the current room.") !=
            std::string::npos,
        persistent)
        << printed;
    Call("rollback_leave_game");
    RollbackFrame();  // the reset
    keeper->flags &= ~world::kInstanceManaged;
  }
}

// What a Step and a Draw event of a running game may do: reseeding only in the draw, creating a
// managed instance only in the step.
TEST_F(RollbackBuiltinsTest, TheStepMayNotReseedAndTheDrawMayNotCreateManagedInstances) {
  using world::testing_support::kPlain;
  builtins::RegisterMathFunctions();
  world::RegisterGameFunctions();
  ASSERT_NE(world::CRoom::CreateLayer(world::CurrentRoom(), 0, "Instances", world::LayerKind::kRoom),
            nullptr);
  world::CObjectDef* plain = world::FindObjectByIndex(kPlain);
  plain->flags |= world::kObjectManaged;
  const struct {
    bool in_draw;
    const char* call;
    const char* raised;
  } kCases[] = {
      {false, "random_set_seed", "The random number seed is set to be read-only"},
      {true, "random_set_seed", ""},
      {true, "instance_create_depth",
       "Unable to create managed object during draw or destroy event and before the rollback start event. "
       "Managed object can't be changed during the draw event"},
      {false, "instance_create_depth", ""},
  };
  Call("rollback_create_game", {Num(1), Bool(false)});
  RollbackFrame();
  ASSERT_TRUE(State().game_running);
  for (const auto& c : kCases) {
    const bool create = std::strcmp(c.call, "instance_create_depth") == 0;
    std::function<void()> work = [&] {
      if (create)
        Call(c.call, {Num(0), Num(0), Num(0), Num(kPlain)});
      else
        Call(c.call, {Num(12)});
    };
    (c.in_draw ? m_frame.draw : m_frame.step) = work;
    EXPECT_EQ(Raised([&] { RollbackFrame(); }), c.raised)
        << c.call << (c.in_draw ? " in the draw" : " in the step");
    script::GetRunState().pending_room_change = script::kNoRoomChange;  // a shown error ends the game
  }
  plain->flags &= ~world::kObjectManaged;
}

// The draw takes its random numbers from a generator of its own: the simulation's numbers, first
// runs and a sync test's re-runs alike, are the same whatever the draws took.
TEST_F(RollbackBuiltinsTest, TheDrawsRandomNumbersLeaveTheSimulationsAlone) {
  ASSERT_NE(world::CRoom::CreateLayer(world::CurrentRoom(), 0, "Instances", world::LayerKind::kRoom),
            nullptr);
  for (bool sync_test : {false, true}) {
    std::vector<uint32_t> drawn[2];
    for (int32_t draw_numbers : {0, 3}) {
      world::RandomSetSeed(77);
      m_frame.numbers.clear();
      m_frame.draw_numbers = draw_numbers;
      Call("rollback_create_game", {Num(1), Bool(sync_test)});
      for (int frame = 0; frame < 6; ++frame) RollbackFrame();
      drawn[draw_numbers != 0] = m_frame.numbers;
      Call("rollback_leave_game");
      RollbackFrame();  // the reset
      ASSERT_FALSE(FrameReplaced());
    }
    EXPECT_GE(drawn[0].size(), 6u) << sync_test;
    EXPECT_EQ(drawn[1], drawn[0]) << "sync test " << sync_test;
  }
}

TEST_F(RollbackBuiltinsTest, PreferencesArriveForEveryPlayerOfASyncTest) {
  EXPECT_EQ(Raised([&] { Call("rollback_get_player_prefs"); }),
            "rollback_use_player_prefs must be called before rollback_get_player_prefs.");
  RValue prefs;
  script::CreateStructValue(&prefs);
  prefs.pObj->SetMemberString("hat", "red");
  Call("rollback_use_player_prefs", {prefs});
  Call("rollback_create_game", {Num(2)});
  for (int player = 0; player < 2; ++player) {
    const RValue back = Call("rollback_get_player_prefs", {Num(player)});
    ASSERT_TRUE(script::IsKind(back, script::ValueKind::Object)) << player;
    EXPECT_EQ(Member(back, "hat"), "red");
  }
  EXPECT_TRUE(script::IsUndefined(Call("rollback_get_player_prefs", {Num(3)})));
  EXPECT_EQ(State().event_id, 1014);
  script::RValueFree(&prefs);
}

TEST_F(RollbackBuiltinsTest, SessionEventsOfTheListener) {
  Call("rollback_create_game", {Num(2)});
  RollbackFrame();
  TSSessionListener& listener = Parts().listener;
  net::SessionEvent sync;
  sync.code = 1001;
  sync.player = 1;
  sync.value = 2;  // count 2: no line, still the event
  const int32_t total = 4;
  std::memcpy(sync.payload, &total, sizeof total);
  testing::internal::CaptureStdout();
  EXPECT_TRUE(listener.OnEvent(sync));
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed.find("Synchronizing"), std::string::npos) << printed;
  EXPECT_EQ(State().event_id, 1001);
  EXPECT_EQ(State().event_param.pObj->FindVariableByName("count")->val, 2);
  EXPECT_EQ(State().event_param.pObj->FindVariableByName("total")->val, 4);

  net::SessionEvent time_sync;
  time_sync.code = 1005;
  time_sync.player = 30;  // frames to wait at 60 a second: half a second
  const int64_t before = host::GetTimeMicroseconds();
  EXPECT_TRUE(listener.OnEvent(time_sync));
  EXPECT_EQ(State().event_id, 1001) << "no script event";
  EXPECT_GE(State().wait_until, before + 500000);
  EXPECT_LE(State().wait_until, host::GetTimeMicroseconds() + 500000);
  State().wait_until = 0;

  world::CInstance* ship = Spawn(world::testing_support::kPlain);
  State().player_instances[1] = ship->id;
  net::SessionEvent gone;
  gone.code = 1004;
  gone.player = 1;
  EXPECT_TRUE(listener.OnEvent(gone));
  EXPECT_TRUE(ship->flags & world::kInstanceDeleted) << "an unmanaged player object goes at once";
  EXPECT_EQ(State().player_instances.count(1), 0u);
  EXPECT_EQ(State().player_info[1].status, "DISCONNECTED");

  net::SessionEvent full;
  full.code = 1008;
  EXPECT_TRUE(listener.OnEvent(full));
  EXPECT_TRUE(State().game_ended);
  EXPECT_FALSE(State().game_running);
  RollbackFrame();
  EXPECT_FALSE(FrameReplaced()) << "the next frame resets";
}

// A managed instance holding a value no state can hold (here inside a struct) makes the save
// fail with the writer's message as a runtime error; the state is left empty.
TEST_F(RollbackBuiltinsTest, AValueTheStateCannotHoldIsARuntimeError) {
  Call("rollback_create_game", {Num(1)});
  RollbackFrame();
  world::CInstance* ship = Spawn(world::testing_support::kPlain);
  ship->flags |= world::kInstanceManaged;
  RValue holder;
  script::CreateStructValue(&holder);
  const RValue vec3{{0}, 0, uint32_t(script::ValueKind::Vec3)};
  holder.pObj->SetMemberRValue("aim", &vec3);
  ship->SetMemberRValue("holder", &holder);
  script::RValueFree(&holder);
  std::vector<uint8_t> state, aux;
  bool saved = true;
  EXPECT_EQ(Raised([&] { saved = Parts().listener.SaveState(state, aux); }),
            "Can't serialize RValue with kind=4 (vec3).");
  EXPECT_FALSE(saved);
  EXPECT_TRUE(state.empty());
  script::GetRunState().pending_room_change = script::kNoRoomChange;  // the shown error ends the game
}

TEST_F(RollbackBuiltinsTest, AStateNamingAnInstanceThatIsGoneSaysSoAndStillLoads) {
  Call("rollback_create_game", {Num(1)});
  RollbackFrame();
  world::CInstance* ship = Spawn(world::testing_support::kPlain);
  ship->flags |= world::kInstanceManaged;
  world::CInstance* rock = Spawn(world::testing_support::kPlain);  // not managed: not in the state
  RValue holder;
  script::CreateStructValue(&holder);
  RValue target;
  script::RValueInitObject(&target, rock);
  holder.pObj->SetMemberRValue("target", &target);
  ship->SetMemberRValue("holder", &holder);
  script::RValueFree(&holder);
  TSSessionListener& listener = Parts().listener;
  std::vector<uint8_t> state, aux;
  ASSERT_TRUE(listener.SaveState(state, aux));
  const std::string rock_id = std::to_string(rock->id);
  world::UnregisterInstanceId(rock);  // gone by the time the state is loaded
  testing::internal::CaptureStdout();
  const bool loaded = listener.LoadState(state, aux, nullptr);
  const std::string printed = testing::internal::GetCapturedStdout();
  world::RegisterInstanceId(rock);
  EXPECT_TRUE(loaded);
  EXPECT_NE(printed.find("Couldn't find instance " + rock_id + " of object 0 ("), std::string::npos)
      << printed;
  const RValue* read = ship->FindVariableByName("holder");
  ASSERT_TRUE(read && script::IsKind(*read, script::ValueKind::Object));
  EXPECT_FALSE(script::IsKind(*read->pObj->FindVariableByName("target"), script::ValueKind::Object))
      << "the reference is left empty";
}

// A save checked against a state's bytes is alike only to those bytes: a field or a variable of
// the first or the last instance changed since, or the expected bytes changed or cut at their end
// (the random state), make it differ.
TEST_F(RollbackBuiltinsTest, ACheckedSaveIsAlikeOnlyToTheBytesItWrites) {
  Call("rollback_create_game", {Num(1)});
  RollbackFrame();
  std::vector<world::CInstance*> ships;
  for (int i = 0; i < 40; ++i) {  // records past more than one compare stretch
    world::CInstance* ship = Spawn(world::testing_support::kPlain);
    ship->flags |= world::kInstanceManaged;
    ship->SetMemberReal("speed", i);
    ship->SetMemberString("name", "ship");
    ships.push_back(ship);
  }
  TSSessionListener& listener = Parts().listener;
  std::vector<uint8_t> first, aux;
  ASSERT_TRUE(listener.SaveState(first, aux));
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> change;  // the world, or the expected bytes
    std::function<void()> undo;
    bool same;
  };
  const Case cases[] = {
      {"nothing changed", [](std::vector<uint8_t>&) {}, [] {}, true},
      {"the first instance's x", [&](std::vector<uint8_t>&) { ships.front()->x += 1; },
       [&] { ships.front()->x -= 1; }, false},
      {"the last instance's variable",
       [&](std::vector<uint8_t>&) { ships.back()->SetMemberReal("speed", -1); },
       [&] { ships.back()->SetMemberReal("speed", 39); }, false},
      {"a middle instance's text", [&](std::vector<uint8_t>&) { ships[20]->SetMemberString("name", "shop"); },
       [&] { ships[20]->SetMemberString("name", "ship"); }, false},
      {"the expected bytes' last byte", [](std::vector<uint8_t>& r_expected) { r_expected.back() ^= 1; },
       [] {}, false},
      {"the expected bytes one short", [](std::vector<uint8_t>& r_expected) { r_expected.pop_back(); }, [] {},
       false},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> expected = first;
    c.change(expected);
    std::vector<uint8_t> state, list;
    net::SaveCheck check{expected};
    ASSERT_TRUE(listener.SaveStateChecked(state, list, check)) << c.name;
    EXPECT_EQ(check.same, c.same) << c.name;
    EXPECT_EQ(state == expected, c.same) << c.name << ": the answer is the bytes'";
    c.undo();
  }
}

}  // namespace
}  // namespace rollback
