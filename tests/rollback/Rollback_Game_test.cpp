// Rollback games in the real runner, headless on the virtual clock: the test game in sync tests of
// 1, 2 and 4 players with random input for 600 frames without a report, a planted nondeterminism
// reported on the first frame checked with both state logs and a comparison that names the
// instance and the variable (the wall clock's time kept in a managed instance), the same recorded
// input giving the same state in single player and
// in a sync test, and the refusal of online sessions.
#include <gtest/gtest.h>
#include <json-c/json.h>

#include <string>
#include <vector>

#include "tests/app/Input_Script.h"
#include "tests/app/Runner_Process.h"
#include "tests/app/State_Dump_Reader.h"
#include "tests/support/Temp_Folder.h"
#include "tests/support/Test_Paths.h"
#include "tools/wad/Wad_Assets.h"
#include "tools/wad/Wad_File.h"
#include "tools/wad/Wad_Header.h"

namespace rollback {
namespace {

using app::testing_support::RunnerRun;

// The test game's data: its five code entries, the three objects and one room with o_control.
wad::WadFile RollbackGame() {
  wad::WadWriter writer;
  wad::Gen8Desc general;
  general.project_name = "RollbackGame";
  general.display_name = "RollbackGame";
  general.room_order = {0};
  general.last_instance_id = 100001;
  wad::AddGeneralSettings(writer, general);
  wad::AddOptions(writer, wad::OptionsDesc{});
  wad::AddCode(writer, {{"tsl_Object_o_control_Create_0", {}, std::nullopt},
                        {"tsl_Object_o_ship_Create_0", {}, std::nullopt},
                        {"tsl_Object_o_ship_Step_0", {}, std::nullopt},
                        {"tsl_Object_o_bullet_Create_0", {}, std::nullopt},
                        {"tsl_Object_o_bullet_Step_0", {}, std::nullopt}});
  wad::ObjectDesc control;
  control.name = "o_control";
  control.events = {{world::EventKind::Create, 0, 0}};
  wad::ObjectDesc ship;
  ship.name = "o_ship";
  ship.managed = true;
  ship.events = {{world::EventKind::Create, 0, 1}, {world::EventKind::Step, 0, 2}};
  wad::ObjectDesc bullet;
  bullet.name = "o_bullet";
  bullet.managed = true;
  bullet.events = {{world::EventKind::Create, 0, 3}, {world::EventKind::Step, 0, 4}};
  wad::AddObjects(writer, {control, ship, bullet});
  wad::RoomDesc room;
  room.name = "rm_rollback";
  wad::RoomInstanceDesc instance;
  instance.object = 0;
  instance.id = 100001;
  room.instances = {instance};
  room.creation_order = {instance.id};
  wad::AddRooms(writer, {room});
  writer.AddStringTable();
  return writer.Finish();
}

class RollbackGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wad::WadFile file = RollbackGame();
    ASSERT_TRUE(file.Ok()) << file.error;
    ASSERT_TRUE(wad::WriteFileBytes(m_game, file.bytes));
  }
  // p_frames frames of the game with the environment p_environment; the run's standard output
  // and its standard error apart.
  RunnerRun Run(int p_frames, const std::vector<std::string>& p_environment,
                std::vector<std::string> p_extra = {}, bool p_virtual_clock = true) {
    std::vector<std::string> arguments = {"-game", m_game, "-headless", "-frames", std::to_string(p_frames)};
    if (p_virtual_clock) arguments.push_back("-virtualclock");
    arguments.insert(arguments.end(), p_extra.begin(), p_extra.end());
    return app::testing_support::RunProgram(test_paths::kRollbackGame, arguments, m_temp.Path("output.txt"),
                                            p_environment, m_temp.Path("errors.txt"));
  }

  testing_support::TempFolder m_temp;
  std::string m_game = m_temp.Path("data.win");
};

TEST_F(RollbackGameTest, SyncTestsOfOneTwoAndFourPlayersRunWithoutAReport) {
  for (int players : {1, 2, 4}) {
    const RunnerRun run = Run(600, {"RB_PLAYERS=" + std::to_string(players)});
    EXPECT_EQ(run.exit_code, 0) << run.output << run.errors;
    EXPECT_NE(run.output.find("Starting in local synctest mode, all events will fire twice."),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("Creating " + std::to_string(players) + " player objects in room."),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.errors.find("does not match"), std::string::npos) << players << " players:\n" << run.errors;
    EXPECT_EQ(run.output.find("============= Diff"), std::string::npos) << players << " players";
  }
}

TEST_F(RollbackGameTest, APlantedNondeterminismIsReportedAndNamed) {
  const RunnerRun run = Run(4, {"RB_PLAYERS=2", "RB_PLANT=1"}, {}, false);  // the wall clock
  EXPECT_EQ(run.exit_code, 0) << run.output << run.errors;
  EXPECT_NE(run.errors.find("Checksum for frame 2 does not match saved ("), std::string::npos) << run.errors;
  EXPECT_EQ(run.errors.find("Checksum for frame 1 "), std::string::npos) << "frame 1 is not checked";
  // Both state logs, then the comparison naming the ship and its variable.
  const size_t first_log = run.output.find("** state summary **");
  ASSERT_NE(first_log, std::string::npos) << run.output;
  EXPECT_NE(run.output.find("** state summary **", first_log + 1), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("- o_ship, x: "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("(o_ship) diff in varMap.noise: "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("=========== End Diff ==========="), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("no debugger is attached, the game goes on"), std::string::npos) << run.output;
}

TEST_F(RollbackGameTest, SinglePlayerAndSyncTestGiveTheSameStateFromOneRecording) {
  using namespace app::testing_support;
  const std::string recording = m_temp.Path("input.bin");
  WritePlayerActions(
      recording, 120,
      {Hold(5, platform::kKeyRight, 30), Hold(20, platform::kKeyDown, 10), Tap(40, platform::kKeySpace),
       Hold(50, platform::kKeyLeft, 15), Tap(70, platform::kKeySpace)});
  std::vector<std::string> dumps;
  for (const char* sync : {"RB_SYNC=0", "RB_SYNC=1"}) {
    const std::string dump = m_temp.Path(std::string("state-") + sync + ".json");
    const RunnerRun run = Run(100, {"RB_PLAYERS=1", sync}, {"-playback", recording, "-statedump", dump});
    ASSERT_EQ(run.exit_code, 0) << run.output << run.errors;
    json_object* parsed = app::state_dump::Parse(app::testing_support::ReadWholeFile(dump));
    ASSERT_NE(parsed, nullptr) << dump;
    // The bullets of a sync test are made again in each re-run, with new ids: the ids are left out.
    // So is o_control, which is not managed: the sync test runs its events twice, as it says.
    json_object* objects = nullptr;
    ASSERT_TRUE(json_object_object_get_ex(parsed, "objects", &objects));
    json_object_object_del(objects, "o_control");
    json_object_object_foreach(objects, name, entry) {
      (void)name;
      // An object's live instances, each an object of its fields.
      ASSERT_TRUE(json_object_is_type(entry, json_type_array)) << name;
      for (size_t i = 0; i < json_object_array_length(entry); ++i)
        json_object_object_del(json_object_array_get_idx(entry, i), "id");
    }
    dumps.push_back(json_object_to_json_string_ext(parsed, JSON_C_TO_STRING_PLAIN));
    json_object_put(parsed);
  }
  EXPECT_NE(dumps[0].find("\"o_ship\""), std::string::npos) << dumps[0];
  EXPECT_EQ(dumps[0], dumps[1]);
}

TEST_F(RollbackGameTest, OnlineSessionsAreRefusedAndNothingIsLocked) {
  const RunnerRun run = Run(3, {"RB_PLAYERS=2", "RB_SYNC=0"});
  EXPECT_NE(run.output.find("online multiplayer is not available"), std::string::npos)
      << run.output << run.errors;
  EXPECT_EQ(run.output.find("Starting in"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace rollback
