// The game's cycles in the real runner (a runner carrying the cycle test game,
// cycle/Cycle_Game_Main.cpp): a loaded saved game whose pending room change asks for the saved
// game loads the file the last save named, a restart drops the persistent instances, keeps the
// instances of the interface layers and tells the new game of the connected pads, and a second
// run after -exit starts from the defaults.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/input/Input.h"
#include "tests/app/Input_Script.h"
#include "tests/app/Runner_Process.h"
#include "tests/support/Temp_Folder.h"
#include "tests/support/Test_Paths.h"
#include "tools/wad/Wad_Assets.h"
#include "tools/wad/Wad_File.h"
#include "tools/wad/Wad_Header.h"
#include "tools/wad/Wad_Ui_Layers.h"

namespace app {
namespace {

using testing_support::ExpectInOrder;
using testing_support::Occurrences;
using testing_support::RunnerRun;

// The objects in the test game's order; their events' code indices are the game's.
enum Object : int32_t { kReload, kNameless, kKeeper, kPanel, kCycle, kPadWatch };

constexpr int32_t kAsyncSystemEvent = 75;

// o_padwatch: its Async System event only.
wad::ObjectDesc PadWatch() {
  wad::ObjectDesc desc;
  desc.name = "o_padwatch";
  desc.events.push_back({world::EventKind::Other, kAsyncSystemEvent, 8});
  return desc;
}

// The game's nine code entries and six objects; the room holds one instance of each of
// p_in_room, and with p_panel_layer a UI layer holds one o_panel.

wad::WadFile CycleGame(const std::vector<Object>& p_in_room, bool p_panel_layer = false) {
  wad::WadWriter writer;
  wad::Gen8Desc general;
  general.project_name = "Cycle";
  general.display_name = "Cycle";
  general.room_order = {0};
  wad::AddGeneralSettings(writer, general);
  wad::AddOptions(writer, wad::OptionsDesc{});
  std::vector<wad::CodeDesc> code;
  for (const char* name :
       {"o_reload_Create", "o_reload_Step", "o_nameless_Step", "o_keeper_Create", "o_keeper_Step",
        "o_panel_Step", "o_cycle_Create", "o_cycle_Step", "o_padwatch_Async"})
    code.push_back({"tsl_Object_" + std::string(name) + "_0", {}, std::nullopt});
  wad::AddCode(writer, code);
  const auto object = [](const char* p_name, int32_t p_create, int32_t p_step) {
    wad::ObjectDesc desc;
    desc.name = p_name;
    if (p_create >= 0) desc.events.push_back({world::EventKind::Create, 0, p_create});
    desc.events.push_back({world::EventKind::Step, 0, p_step});
    return desc;
  };
  wad::ObjectDesc keeper = object("o_keeper", 3, 4);
  keeper.persistent = true;
  wad::AddObjects(writer, {object("o_reload", 0, 1), object("o_nameless", -1, 2), keeper,
                           object("o_panel", -1, 5), object("o_cycle", 6, 7), PadWatch()});
  wad::RoomDesc room;
  room.name = "rm_cycle";
  int32_t id = 100001;
  for (Object placed : p_in_room) {
    wad::RoomInstanceDesc instance;
    instance.object = placed;
    instance.id = id++;
    room.instances.push_back(instance);
    room.creation_order.push_back(instance.id);
  }
  wad::AddRooms(writer, {room});
  if (p_panel_layer) {
    wad::UiNodeDesc instance;
    instance.type = wad::kUiInstance;
    instance.asset = kPanel;
    instance.instance_id = 100010;
    wad::UiNodeDesc panel;
    panel.children = {instance};
    wad::UiLayerDesc layer;
    layer.name = "ui_cycle";
    layer.children = {panel};
    wad::AddUiLayers(writer, {layer});
  }
  writer.AddStringTable();
  return writer.Finish();
}

class GameCycleTest : public ::testing::Test {
 protected:
  std::string WriteGame(const wad::WadFile& p_file, const std::string& p_name = "data.win") {
    EXPECT_TRUE(p_file.Ok()) << p_file.error;
    const std::string path = m_folder + "/" + p_name;
    EXPECT_TRUE(wad::WriteFileBytes(path, p_file.bytes));
    return path;
  }
  RunnerRun Run(const std::vector<std::string>& p_arguments) {
    std::vector<std::string> arguments = p_arguments;
    for (const char* option : {"-headless", "-virtualclock", "-debugoutput"}) arguments.push_back(option);
    arguments.push_back(m_folder + "/debug.txt");
    return testing_support::RunProgram(test_paths::kCycleGame, arguments, m_folder + "/output.txt",
                                       {"XDG_DATA_HOME=" + m_folder});
  }

  ::testing_support::TempFolder m_temp;
  std::string m_folder = m_temp.Root();
};

// Step 1 saves "first.sav" (mark 5); step 2 sets mark 9 and loads the game as it is with its
// pending change asking for the saved game: that load, served a frame later, makes the frame end
// load "first.sav", whose state (step 1 done, mark 5) the following step sees.
TEST_F(GameCycleTest, ALoadAskingForTheSavedGame_LoadsTheFileTheLastSaveNamed) {
  RunnerRun run = Run({"-game", WriteGame(CycleGame({kReload})), "-frames", "5"});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  ExpectInOrder(run.output, {"steps=1 mark=0", "steps=2 mark=5", "steps=2 mark=5"});
  EXPECT_EQ(run.output.find("mark=9"), std::string::npos) << "the saved file, not the game as it was";
  EXPECT_EQ(run.output.find("Game load failed"), std::string::npos) << run.output;
}

// With no saved game named, the load has no file: it is refused with its warning and the game
// goes on in the state the loaded buffer gave it.
TEST_F(GameCycleTest, ALoadAskingForTheSavedGame_WithNoneNamedIsRefusedAndTheGameGoesOn) {
  RunnerRun run = Run({"-game", WriteGame(CycleGame({kNameless})), "-frames", "4"});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  ExpectInOrder(run.output, {"nameless call 1", "WARNING: Game load failed, null filename passed",
                             "nameless call 2", "nameless call 3"});
  EXPECT_EQ(Occurrences(run.output, "null filename passed"), 1u) << run.output;
}

// The keeper (persistent) restarts the game in its second step: it is dropped and made again by
// the first room, while the UI layer's instance goes on with its count. The step stops at the
// restart's request, so the panel's second step comes after the restart.
TEST_F(GameCycleTest, ARestart_DropsThePersistentInstancesAndKeepsTheInterfaceLayersOnes) {
  RunnerRun run = Run({"-game", WriteGame(CycleGame({kKeeper}, true)), "-frames", "4"});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  ExpectInOrder(run.output, {"keeper create", "panel first step", "panel step 1", "keeper step 2",
                             "Doing Persistent Instances", "Done Persistent Instances", "keeper create",
                             "keeper step 1", "panel step 2", "keeper step 2", "Doing Persistent Instances"});
  EXPECT_EQ(Occurrences(run.output, "keeper create"), 3u) << "two restarts: the first room makes it again";
  EXPECT_EQ(Occurrences(run.output, "panel first step"), 1u) << "the same panel instance throughout";
  EXPECT_EQ(Occurrences(run.output, "Doing Persistent Instances"), 2u) << run.output;
}

// Every start of the game, the first and each restart, logs the memory figures once its first
// room has started.
TEST_F(GameCycleTest, EveryStartOfTheGame_LogsTheMemoryInUseAfterItsFirstRoom) {
  RunnerRun run = Run({"-game", WriteGame(CycleGame({kKeeper})), "-frames", "3"});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  ExpectInOrder(run.output, {"About to startroom", "keeper create", "Peak memory used = ", "keeper step 2",
                             "About to startroom", "keeper create", "Peak memory used = "});
  EXPECT_EQ(Occurrences(run.output, "Peak memory used = "), 2u) << run.output;
}

// A pad connected throughout (the playback's): its discovery is told to the game as it starts,
// and told again after the restart, whose game has not seen it.
TEST_F(GameCycleTest, ARestart_TellsTheNewGameOfThePadsAlreadyConnected) {
  const std::string playback = m_folder + "/pad.rec";
  testing_support::WritePlayerActions(playback, 4, {testing_support::PadPress(1, input::kPadFaceA)});
  RunnerRun run =
      Run({"-game", WriteGame(CycleGame({kKeeper, kPadWatch})), "-frames", "3", "-playback", playback});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  const std::string discovered = "system event gamepad discovered pad 0";
  ExpectInOrder(run.output, {discovered, "keeper step 2", "Done Persistent Instances", discovered});
  EXPECT_EQ(Occurrences(run.output, discovered), 2u) << run.output;
}

// -exit naming the game runs it again in a second cycle: the score, its caption, the frames drawn
// and the objects freed outside the collector are back at their defaults there.
TEST_F(GameCycleTest, ASecondCycle_StartsFromTheDefaultsTheFirstChanged) {
  const std::string path = WriteGame(CycleGame({kCycle}));
  RunnerRun run = Run({"-game", path, "-frames", "3", "-exit", path});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  const std::string fresh = "cycle create score=0 caption=Score: ' drawn=0 recycled=0";
  ExpectInOrder(run.output, {fresh, "cycle step recycled=20", "Frame limit reached after 3 frames", fresh,
                             "Frame limit reached after 3 frames"});
  EXPECT_EQ(Occurrences(run.output, fresh), 2u) << run.output;
}

}  // namespace
}  // namespace app
