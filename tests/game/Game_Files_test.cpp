// The game's files in the save area: Game.json and Settings.json written on a first start and
// read back on the next, the completion of the asynchronous packages, and files that hold no
// usable data.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/game/Game_Fixture.h"
#include "tests/host/Log_Capture.h"
#include "tests/support/File_Size_Limit.h"

namespace {

using namespace game::testing_support;
using tsl::Value;

// The text of a file up to its first zero byte.
std::string TextOf(const std::string& p_file) {
  return p_file.substr(0, p_file.find('\0'));
}

// A file of the game's form: the text, then nothing but zero bytes (the runner saves the bytes
// the buffer holds).
void ExpectTextThenZeros(const std::string& p_file) {
  ASSERT_FALSE(p_file.empty());
  const std::string text = TextOf(p_file);
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(p_file.find_first_not_of('\0', text.size()), std::string::npos);
}

// The hexadecimal list text of Game.json as the progress JSON it holds.
std::string ProgressOf(const std::string& p_file) {
  const std::string text = TextOf(p_file);
  std::string json;
  for (size_t at = 32; at + 1 < text.size(); at += 2)
    json += char(std::stoi(text.substr(at, 2), nullptr, 16));
  return json;
}

// Game.json holding the progress text, as the game writes it.
std::string GameFile(const std::string& p_progress) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text = "2F0100000100000001000000";
  const uint32_t length = uint32_t(p_progress.size());
  for (int i = 0; i < 4; ++i) {
    const uint8_t byte = uint8_t(length >> (8 * i));
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  for (unsigned char c : p_progress) {
    text += kDigits[c >> 4];
    text += kDigits[c & 15];
  }
  return text;
}

class GameFilesTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    LoadGame();
  }
};

TEST_F(GameFilesTest, AFirstStart_WritesTheDefaultsAndTheNextStartReadsThemBack) {
  StartGame();
  EXPECT_EQ(Global(v_async_type).Real(), 0.0) << "the defaults are being saved";
  Frame();
  EXPECT_EQ(Global(v_async_type).Real(), -1.0);
  EXPECT_EQ(Global(v_async_packages).Length(), 0);

  const std::string game = SavedFile("Game.json");
  EXPECT_EQ(game.substr(0, 24), "2F0100000100000001000000");
  ExpectTextThenZeros(game);
  const Value progress = Parse(ProgressOf(game).c_str());
  EXPECT_EQ(Canonical(f_variable_struct_get(progress, "hammock_colors")), Canonical(Parse("[1,2]")));
  EXPECT_EQ(f_variable_struct_get(progress, "last_biome_visited").Real(), -2.0);
  EXPECT_EQ(Canonical(f_variable_struct_get(progress, "skills_saved")), "{}");

  const std::string settings = SavedFile("Settings.json");
  ExpectTextThenZeros(settings);
  const Value saved = Parse(TextOf(settings).c_str());
  EXPECT_EQ(Canonical(saved), Canonical(Global(v_settings_base_struct)));
  EXPECT_EQ(script::KindOf(f_variable_struct_get(saved, "reduced_flashing_effects")),
            script::ValueKind::Real);
  EXPECT_EQ(f_variable_struct_get(saved, "language").Text(), f_os_get_language().Text());
}

// The test stands in for the options menu and the remapping panel: a setting changed and an
// action rebound, each saved; after a restart both are back, and the rebound key drives the
// action while the old one does not.
TEST_F(GameFilesTest, AChangedSettingAndARebindingSurviveARestart) {
  StartGame();
  Frame();
  tsl::global[v_volume_music] = 0.25;
  Run(tsl_Script_save_settings);
  const Value keyboard_map = Input(v_keyboard_and_mouse_map);
  f_variable_struct_set(keyboard_map, "jump", Run(tsl_Script_input_get_input, "keyboard", "J"));
  Run(tsl_Script_save_inputs, 0, keyboard_map, Input(v_gamepad_map));
  Frame();
  const Value bindings = Parse(TextOf(SavedFile("Inputs.json")).c_str());
  EXPECT_EQ(Canonical(f_struct_get_names(bindings)), R"(["player_01"])");
  EXPECT_EQ(Canonical(f_variable_struct_get(
                f_variable_struct_get(f_variable_struct_get(bindings, "player_01"), "keyboard_and_mouse_map"),
                "jump")),
            R"(["keyboard","J"])");

  RestartRuntime();
  StartGame();
  EXPECT_EQ(Global(v_volume_music).Real(), 0.5) << "the defaults until the files are read";
  Frame();
  EXPECT_EQ(Global(v_volume_music).Real(), 0.25);
  const Value map = Input(v_keyboard_and_mouse_map);
  EXPECT_EQ(f_variable_struct_get(map, "jump")[v_name].Get().Text(), "J");
  EXPECT_EQ(f_variable_struct_get(map, "up")[v_name].Get().Text(), "W") << "the other actions keep theirs";

  // Frame by frame: J down, held, up; Space no longer jumps.
  const struct {
    int key;
    bool down;
    bool jump, pressed, released;
  } frames[] = {{74, true, true, true, false},
                {0, false, true, false, false},
                {74, false, false, false, true},
                {32, true, false, false, false}};
  for (const auto& frame : frames) {
    if (frame.key && frame.down) input::KeyDownMessage(frame.key, 0, false);
    if (frame.key && !frame.down) input::KeyUpMessage(frame.key, 0);
    Frame();
    EXPECT_EQ(bool(Input(v_jump)), frame.jump) << frame.key;
    EXPECT_EQ(bool(Input(v_jump_pressed)), frame.pressed) << frame.key;
    EXPECT_EQ(bool(Input(v_jump_released)), frame.released) << frame.key;
  }
}

TEST_F(GameFilesTest, LoadingProgress_FillsMissingMembersClampsSkillsAndCatchesUpTheIsland) {
  const double started_at = Run(tsl_Script_unix_timestamp).Real();
  const double an_hour_ago = started_at - 3600;
  WriteSavedFile("Game.json", GameFile(R"({"scrap_coins": 7, "skills_saved": {"dash": 5, "ghost": 1},
                                          "current_unix_time": )" +
                                       std::to_string(an_hour_ago) + "}"));
  StartGame();
  tsl::global[v_all_skills] = Parse(R"([{"name": "dash", "level": 0, "level_max": 3},
                                         {"name": "swim", "level": 2, "level_max": 4}])");
  EXPECT_EQ(Global(v_async_type).Real(), 1.0);
  const int32_t pending = Global(v_async_packages).Length();
  Run(tsl_Script_save_game_progress);
  EXPECT_EQ(Global(v_async_packages).Length(), pending) << "no save while the load is pending";

  Frame();
  EXPECT_EQ(Global(v_scrap_coins).Real(), 7.0);
  EXPECT_EQ(Global(v_shell_coins).Real(), 0.0) << "a member the file lacks takes its default";
  EXPECT_EQ(Canonical(Global(v_hammock_colors)), Canonical(Parse("[1,2]")));
  const Value skills = Global(v_all_skills);
  EXPECT_EQ(skills.At(0)[v_level].Get().Real(), 3.0) << "clamped to its last level";
  EXPECT_EQ(skills.At(1)[v_level].Get().Real(), 2.0) << "a skill the file does not name is left alone";
  EXPECT_EQ(Global(v_total_skill_levels_upgraded).Real(), 3.0);
  // The catch-up counts to the clock it reads at start-up: a loaded machine's slow start adds its
  // own seconds.
  const double took = Run(tsl_Script_unix_timestamp).Real() - started_at;
  EXPECT_NEAR(Global(v_island_simulate_frames).Real(), 3600 * 60, (5 + took) * 60);
  EXPECT_EQ(Global(v_async_type).Real(), -1.0);
}

// Every saved skill level loads as a whole number of the node's levels, 0 to its last (a part of
// a level is dropped), and the count of levels bought is the sum of what was loaded.
TEST_F(GameFilesTest, LoadingProgress_KeepsEachSkillLevelWithinItsLevels) {
  const struct {
    const char* name;
    const char* saved;
    double level_max, loaded;
  } cases[] = {
      {"below", "-2", 3, 0},         {"none", "0", 3, 0},
      {"some", "2", 3, 2},           {"all", "3", 3, 3},
      {"above", "7", 3, 3},          {"one of one", "1", 1, 1},
      {"a part", "1.5", 3, 1},       {"a part of the one", "0.5", 1, 0},
      {"a part above", "3.5", 3, 3},
  };
  std::string saved, skills;
  double bought = 0;
  for (const auto& c : cases) {
    saved += std::string(saved.empty() ? "" : ", ") + "\"" + c.name + "\": " + c.saved;
    skills += std::string(skills.empty() ? "" : ", ") + "{\"name\": \"" + c.name +
              "\", \"level\": 0, \"level_max\": " + std::to_string(c.level_max) + "}";
    bought += c.loaded;
  }
  WriteSavedFile("Game.json", GameFile("{\"skills_saved\": {" + saved + "}}"));
  StartGame();
  tsl::global[v_all_skills] = Parse(("[" + skills + "]").c_str());
  Frame();
  const Value loaded = Global(v_all_skills);
  for (int32_t i = 0; i < int32_t(std::size(cases)); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(loaded.At(i)[v_level].Get().Real(), cases[i].loaded);
  }
  EXPECT_EQ(Global(v_total_skill_levels_upgraded).Real(), bought);
}

// The island's catch-up over a run of restarts on one save area, each started some seconds after
// its file's save time: the clock moving forward adds 60 frames a second, the same second adds
// nothing, a clock set back adds nothing and keeps the frames owed, and time after that counts
// again in full. Each run saves, and the next starts from the frames that save wrote.
TEST_F(GameFilesTest, IslandCatchUp_CountsTimeForwardOnlyAndKeepsWhatIsOwed) {
  const struct {
    const char* clock;
    double seconds_since_save;
    double frames_added;
  } runs[] = {{"forward an hour", 3600, 3600 * 60},
              {"the same second", 0, 0},
              {"set back an hour", -3600, 0},
              {"forward a minute again", 60, 60 * 60}};
  constexpr double kOwedAtFirst = 1000;
  constexpr double kSlack = 5 * 60;  // the seconds a quick run takes
  double owed = kOwedAtFirst;
  bool first = true;
  for (const auto& run : runs) {
    SCOPED_TRACE(run.clock);
    if (!first) {
      owed =
          f_variable_struct_get(Parse(ProgressOf(SavedFile("Game.json")).c_str()), "island_simulate_frames")
              .Real();
      RestartRuntime();
    }
    first = false;
    const double started_at = Run(tsl_Script_unix_timestamp).Real();
    const double saved_at = started_at - run.seconds_since_save;
    WriteSavedFile("Game.json", GameFile(R"({"island_simulate_frames": )" + std::to_string(owed) +
                                         R"(, "current_unix_time": )" + std::to_string(saved_at) + "}"));
    StartGame();
    Frame();
    const double frames = Global(v_island_simulate_frames).Real();
    EXPECT_GE(frames, owed) << "nothing owed is lost";
    // A loaded machine's slow start adds its own seconds to the catch-up.
    const double took = Run(tsl_Script_unix_timestamp).Real() - started_at;
    EXPECT_NEAR(frames, owed + run.frames_added, kSlack + took * 60);
    Run(tsl_Script_save_game_progress);
    Frame();
  }
}

// The island's frames still owed are a whole count from 0: a file's count below 0 (which would
// swallow every later catch-up), a part of a frame or a count too large to take steps off is
// logged and the default stays; the time away is added to what is taken, and the sum stays within
// that count too (a far-past save time, or a count near the top and a time away).
TEST_F(GameFilesTest, IslandFramesOwedOutsideAWholeCountFromZero_KeepTheDefault) {
  constexpr double kMost = 9007199254740992;  // 2^53
  const struct {
    const char* saved;
    double taken;                    // with the time away; -1: the default, with the logged line
    const char* saved_at = nullptr;  // the file's save time; none: the start of the run
  } cases[] = {{"-1000000", -1},
               {"-1", -1},
               {"2.5", -1},
               {"1e300", -1},
               {"0", 0},
               {"1000", 1000},
               {"0", kMost, "-1e300"},
               {"1000", kMost, "-9007199254740992"},
               {"9007199254740000", kMost, "0"}};
  constexpr double kSlack = 5 * 60;  // the seconds a quick run takes
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.saved) + " saved at " + (c.saved_at ? c.saved_at : "the start"));
    RestartRuntime();
    const double started_at = Run(tsl_Script_unix_timestamp).Real();
    const std::string saved_at = c.saved_at ? c.saved_at : std::to_string(started_at);
    WriteSavedFile("Game.json", GameFile(std::string(R"({"island_simulate_frames": )") + c.saved +
                                         R"(, "current_unix_time": )" + saved_at + "}"));
    host::testing_support::LogCapture log;
    StartGame();
    Frame();
    const bool logged =
        log.Captured().find("Game.json: island_simulate_frames is not a whole number from 0 to") !=
        std::string::npos;
    EXPECT_EQ(logged, c.taken < 0) << log.Captured();
    const double frames = Global(v_island_simulate_frames).Real();
    const double took = Run(tsl_Script_unix_timestamp).Real() - started_at;
    EXPECT_NEAR(frames, std::max(c.taken, 0.0), kSlack + took * 60);
    EXPECT_GE(frames, std::max(c.taken, 0.0));
    EXPECT_LE(frames, kMost);
  }
}

// A save the runner could not write (a full disk) is reported, never "saved successfully!": the
// file keeps the last save, and the next save that can be written writes the progress kept.
TEST_F(GameFilesTest, ASaveThatIsNotWritten_IsReportedAndTheFileKeepsTheLastSave) {
  StartGame();
  Frame();
  const std::string first = SavedFile("Game.json");
  ASSERT_FALSE(first.empty());
  tsl::global[v_scrap_coins] = 7;
  for (bool disk_full : {true, false}) {
    SCOPED_TRACE(disk_full ? "disk full" : "room again");
    host::testing_support::LogCapture log;
    Run(tsl_Script_save_game_progress);
    Run(tsl_Script_save_settings);
    {
      std::optional<::testing_support::FileSizeLimit> full;
      if (disk_full) full.emplace(0);
      Frame();
    }
    EXPECT_EQ(Global(v_async_packages).Length(), 0) << "the packages complete either way";
    const std::string said = log.Captured();
    EXPECT_EQ(said.find("saved successfully!") == std::string::npos, disk_full) << said;
    for (const char* file : {"Game.json", "Settings.json"}) {
      EXPECT_EQ(said.find(std::string(file) + ": the save was not written") != std::string::npos, disk_full)
          << said;
    }
    EXPECT_EQ(said.find("Unable to write file") != std::string::npos, disk_full) << "the runner says why";
    const Value saved = Parse(ProgressOf(SavedFile("Game.json")).c_str());
    EXPECT_EQ(f_variable_struct_get(saved, "scrap_coins").Real(), disk_full ? 0.0 : 7.0);
    if (disk_full) {
      EXPECT_EQ(SavedFile("Game.json"), first);
    }
  }
}

// Files that hold nothing usable: the defaults stay, and the file is left as it was.
TEST_F(GameFilesTest, AFileWithNoUsableData_LeavesTheDefaultsAndIsNotOverwritten) {
  const struct {
    const char* file;
    std::string bytes;
  } cases[] = {
      {"Game.json", ""},
      {"Game.json", "2F0100000100"},
      {"Game.json", "not a list at all"},
      {"Game.json", GameFile("{\"scrap_coins\": 7")},
      {"Game.json", GameFile("[1, 2]")},
      {"Settings.json", ""},
      {"Settings.json", "{\"volume_music\": 0.25"},
      {"Settings.json", std::string("\0\0\0\0", 4)},
      {"Inputs.json", "{\"player_01\": 5}"},
      {"Inputs.json", "[{\"keyboard_and_mouse_map\": {\"jump\": [\"keyboard\", \"J\"]}}]"},
      {"Inputs.json",
       "{\"player_01\": {\"keyboard_and_mouse_map\": {\"jump\": [\"keyboard\", \"NO_SUCH_KEY\"],"
       " \"up\": 3}}}"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(std::string(row.file) + ": " + row.bytes);
    RestartRuntime();
    for (const char* name : {"Game.json", "Settings.json", "Inputs.json"})
      std::filesystem::remove(m_files.Path(std::string("save_area/save/") + name));
    WriteSavedFile(row.file, row.bytes);
    StartGame();
    Frame();
    Frame();
    EXPECT_EQ(SavedFile(row.file), row.bytes) << "not written back";
    EXPECT_EQ(Global(v_scrap_coins).Real(), 0.0);
    EXPECT_EQ(Global(v_volume_music).Real(), 0.5);
    EXPECT_EQ(f_variable_struct_get(Input(v_keyboard_and_mouse_map), "jump")[v_name].Get().Text(), "SPACE");
    EXPECT_EQ(f_variable_struct_get(Input(v_keyboard_and_mouse_map), "up")[v_name].Get().Text(), "W");
    EXPECT_EQ(Global(v_async_type).Real(), -1.0);
  }
}

// Members of the wrong type keep their defaults and the game starts; members no record names
// (the game's own globals among them) are not read at all.
TEST_F(GameFilesTest, DamagedOrUnknownMembers_KeepTheDefaultsAndTheGameStarts) {
  WriteSavedFile("Game.json", GameFile(R"({"scrap_coins": 7, "shell_coins": "many", "crystal_coins": [1, 2],
                                          "skills_saved": {"dash": "five", "swim": 1}, "hammock_colors": {},
                                          "async_type": 1, "async_packages": 3, "not_a_member": 9})"));
  WriteSavedFile("Settings.json", R"({"volume_music": "loud", "volume_sounds": 0.25, "aim_assist": [true],
                                      "async_packages": "none", "not_a_setting": 1})");
  StartGame();
  tsl::global[v_all_skills] = Parse(R"([{"name": "dash", "level": 0, "level_max": 3},
                                         {"name": "swim", "level": 0, "level_max": 4}])");
  Frame();
  Frame();
  EXPECT_EQ(Global(v_scrap_coins).Real(), 7.0) << "a sound member is read";
  EXPECT_EQ(Global(v_shell_coins).Real(), 0.0);
  EXPECT_EQ(Global(v_crystal_coins).Real(), 0.0);
  EXPECT_EQ(Canonical(Global(v_hammock_colors)), Canonical(Parse("[1,2]")));
  const Value skills = Global(v_all_skills);
  EXPECT_EQ(skills.At(0)[v_level].Get().Real(), 0.0) << "a level that is no number is not taken";
  EXPECT_EQ(skills.At(1)[v_level].Get().Real(), 1.0);
  EXPECT_EQ(Global(v_volume_music).Real(), 0.5);
  EXPECT_EQ(Global(v_volume_sounds).Real(), 0.25);
  EXPECT_TRUE(bool(Global(v_aim_assist)));
  EXPECT_EQ(Global(v_async_type).Real(), -1.0) << "the files cannot set the game's own globals";
  EXPECT_TRUE(bool(t_is_array(Global(v_async_packages))));
  EXPECT_FALSE(bool(t_variable_global_exists("not_a_member")));
  EXPECT_FALSE(bool(t_variable_global_exists("not_a_setting")));
}

// Each session starts the names afresh, and the runtime's object container keeps its own name
// in them: no name a session gives later (a member of a file the game reads) finds the container
// and seems to be a global, whatever sessions ran before in the process.
TEST_F(GameFilesTest, ANameNewToASessionIsNoGlobalWhateverSessionsCameBefore) {
  for (const char* name : {"first_sessions_own_name", "second_sessions_own_name"}) {
    SCOPED_TRACE(name);
    if (name[0] == 's') RestartRuntime();
    const script::RValue* container = script::GCGlobalStruct()->FindVariableByName("@@ObjectContainer@@");
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->pObj, script::GlobalObjectContainer());
    const Value parsed = Parse((std::string("{\"") + name + "\": 1}").c_str());
    EXPECT_TRUE(bool(t_is_struct(parsed)));
    EXPECT_FALSE(bool(t_variable_global_exists(name)));
  }
}

// The settings a slider sets hold a fraction from 0 to 1: a file's value outside it (a volume
// of 3 would play loud and show 300%) is logged and the default stays; the ends and the values
// between them are read as they are.
TEST_F(GameFilesTest, SliderSettingsOutsideZeroToOne_KeepTheirDefaults) {
  const struct {
    const tsl::Variable* setting;
    const char* outside;
    double default_value;
    const char* within;
    double within_value;
  } cases[] = {
      {&v_volume_general, "3", 1, "0", 0},          {&v_volume_music, "-0.5", 0.5, "1", 1},
      {&v_volume_sounds, "1.5", 0.5, "0.25", 0.25}, {&v_aim_offset, "2", 1, "0.75", 0.75},
      {&v_screenshake_amount, "-1", 1, "0", 0},     {&v_aberration_amount, "40", 1, "1", 1},
      {&v_aim_assist, "4", 1, "false", 0},
  };
  for (bool outside : {true, false}) {
    SCOPED_TRACE(outside ? "outside" : "within");
    RestartRuntime();
    std::string file;
    for (const auto& c : cases)
      file += std::string(file.empty() ? "{" : ", ") + "\"" + c.setting->Name() +
              "\": " + (outside ? c.outside : c.within);
    WriteSavedFile("Settings.json", file + "}");
    host::testing_support::LogCapture log;
    StartGame();
    Frame();
    const std::string said = log.Captured();
    for (const auto& c : cases) {
      SCOPED_TRACE(c.setting->Name());
      EXPECT_EQ(Global(*c.setting).Real(), outside ? c.default_value : c.within_value);
      EXPECT_EQ(said.find(std::string("Settings.json: ") + c.setting->Name() + " is outside 0 to 1") !=
                    std::string::npos,
                outside)
          << said;
    }
  }
}

// Members of the right type whose insides the game cannot read (inventories without sizes or
// with sizes beyond reason, stacks of no species, panels of no sprite, indices past their tables)
// each fall back to their default with the logged line, and the rest of the load goes on.
TEST_F(GameFilesTest, MembersThatDoNotFitAtAnyDepth_FallBackToTheirDefaultsAndTheLoadGoesOn) {
  const char* const kSizes = R"("slot_number": 2, "slot_capacity": 4)";
  const struct {
    std::string members;
    const char* unfitting;  // the path the log names
    double first_id;        // player_inventory's first slot after the load; 0: left out
  } cases[] = {
      {R"("_all_inventories": {"a": 1})", "_all_inventories.a", 0},
      {R"("_all_inventories": {"a": {"name": "x"}})", "_all_inventories.a", 0},
      {R"("_all_inventories": {"player_inventory": {"slot_number": 1e9, "slot_capacity": 4}})",
       "_all_inventories.player_inventory", 0},
      {R"("_all_inventories": {"player_inventory": {"slot_number": 2.5, "slot_capacity": 4}})",
       "_all_inventories.player_inventory", 0},
      {R"("_all_inventories": {"player_inventory": {"slot_number": 2, "slot_capacity": "four"}})",
       "_all_inventories.player_inventory", 0},
      {std::string(R"("_all_inventories": {"player_inventory": {)") + kSizes +
           R"(, "slots": [{"id": 99, "type": 0, "quantity": 1}]}})",
       "_all_inventories.player_inventory.slots[0]", -1},
      {std::string(R"("_all_inventories": {"player_inventory": {)") + kSizes +
           R"(, "slots": [{"id": 1, "type": 1e9, "quantity": 1}]}})",
       "_all_inventories.player_inventory.slots[0]", -1},
      {std::string(R"("_all_inventories": {"player_inventory": {)") + kSizes +
           R"(, "slots": ["x", {"id": 1}]}})",
       "_all_inventories.player_inventory.slots[0]", -1},
      {std::string(R"("_all_inventories": {"player_inventory": {)") + kSizes +
           R"(, "slots": [{"id": -1, "type": 2, "quantity": 5}]}})",
       "_all_inventories.player_inventory.slots[0]", -1},
      {std::string(R"("_all_inventories": {"player_inventory": {)") + kSizes +
           R"(, "slots": [{"id": -1, "type": -1, "quantity": 5}]}})",
       "_all_inventories.player_inventory.slots[0]", -1},
      {std::string(R"("_all_inventories": {"player_inventory": {)") + kSizes +
           R"(, "bg_sprite": "x", "slots": [{"id": 1, "type": 0, "quantity": 2}]}})",
       "_all_inventories.player_inventory.bg_sprite", 1},
      {R"("hammock_colors": ["x"])", "hammock_colors", 0},
      {R"("hammock_colors": [1, 5])", "hammock_colors", 0},
      {R"("hammock_color": 7)", "hammock_color", 0},
      {R"("tool_index": 1.5)", "tool_index", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.members);
    RestartRuntime();
    WriteSavedFile("Game.json",
                   GameFile(R"({"scrap_coins": 7, "skills_saved": {"dash": 2}, )" + c.members + "}"));
    host::testing_support::LogCapture log;
    StartGame();
    tsl::global[v_all_skills] = Parse(R"([{"name": "dash", "level": 0, "level_max": 3}])");
    Frame();
    EXPECT_NE(log.Captured().find(std::string("Game.json: ") + c.unfitting +
                                  " is not of its default's type; the default stays"),
              std::string::npos)
        << log.Captured();
    EXPECT_EQ(Global(v_scrap_coins).Real(), 7.0);
    EXPECT_EQ(Global(v_all_skills).At(0)[v_level].Get().Real(), 2.0) << "the load went on to the skills";
    EXPECT_EQ(Global(v_async_type).Real(), -1.0);
    EXPECT_EQ(Canonical(Global(v_hammock_colors)), Canonical(Parse("[1,2]")));
    EXPECT_EQ(Global(v_hammock_color).Real(), 0.0);
    EXPECT_EQ(Global(v_tool_index).Real(), 0.0);
    EXPECT_FALSE(bool(f_variable_struct_exists(Global(v_all_inventories), "a"_s)));
    const Value player = f_variable_struct_get(Global(v_all_inventories), "player_inventory");
    if (c.first_id == 0) {
      EXPECT_FALSE(bool(t_is_struct(player))) << "an inventory that cannot be read is left to its owner";
      continue;
    }
    ASSERT_TRUE(bool(t_is_struct(player)));
    const Value first = player[v_slots].Get().At(0);
    EXPECT_EQ(first[v_jellyfish][v_id].Get().Real(), c.first_id);
    if (c.first_id == -1) {
      EXPECT_EQ(first[v_jellyfish][v_type].Get().Real(), -1) << "an empty stack";
      EXPECT_EQ(first[v_jellyfish][v_quantity].Get().Real(), 0) << "an empty stack";
      EXPECT_EQ(first[v_show_quantity].Get().Real(), 0) << "an empty stack";
    }
    EXPECT_TRUE(f_variable_struct_get(player, "bg_sprite").IsUndefined()) << "no panel but the default";
  }
}

// A saved inventory whose slot list is shorter than its slot_number (or missing) loads its
// listed stacks and the rest of its slots empty, and the load goes on to the skill levels.
TEST_F(GameFilesTest, AnInventoryListingFewerSlotsThanItsNumber_LoadsThemEmptyAndTheLoadGoesOn) {
  WriteSavedFile("Game.json", GameFile(R"({"skills_saved": {"dash": 2}, "_all_inventories": {
      "player_inventory": {"name": "player_inventory", "slot_number": 3, "slot_capacity": 4,
                           "slots": [{"id": 1, "type": 0, "quantity": 2}]},
      "submarine_inventory": {"name": "submarine_inventory", "slot_number": 2, "slot_capacity": 4}}})"));
  StartGame();
  tsl::global[v_all_skills] = Parse(R"([{"name": "dash", "level": 0, "level_max": 3}])");
  Frame();
  EXPECT_EQ(Global(v_all_skills).At(0)[v_level].Get().Real(), 2.0) << "the load went on to the skills";
  const struct {
    const char* inventory;
    std::vector<double> ids;
  } cases[] = {{"player_inventory", {1, -1, -1}}, {"submarine_inventory", {-1, -1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inventory);
    const Value loaded = f_variable_struct_get(Global(v_all_inventories), c.inventory);
    ASSERT_TRUE(bool(t_is_struct(loaded)));
    const Value slots = loaded[v_slots];
    ASSERT_EQ(slots.Length(), int32_t(c.ids.size()));
    for (int32_t j = 0; j < slots.Length(); ++j) {
      const Value stack = slots.At(j)[v_jellyfish];
      EXPECT_EQ(stack[v_id].Get().Real(), c.ids[j]) << j;
      EXPECT_EQ(stack[v_quantity].Get().Real(), c.ids[j] < 0 ? 0.0 : 2.0) << j;
      EXPECT_EQ(slots.At(j)[v_show_quantity].Get().Real(), c.ids[j] < 0 ? 0.0 : 2.0) << j;
      if (c.ids[j] < 0) {
        EXPECT_EQ(stack[v_name].Get().Text(), "") << j;
      }
    }
  }
}

// The controller completes exactly the package of each report, in whatever order they finish;
// a report of a request the game did not make changes nothing.
TEST_F(GameFilesTest, Completion_RemovesRunsAndFreesOnlyThePackageOfTheReport) {
  StartGame();
  Frame();
  tsl::global[v_prestige_level] = 5;
  const Value first_buffer = f_buffer_create(1, 1, 1);
  const Value second_buffer = f_buffer_create(1, 1, 1);
  Run(tsl_Script_async_create_package, 1, 9001, first_buffer, tsl::Method(tsl_Script_set_skills, nullptr));
  Run(tsl_Script_async_create_package, 0, 9002, second_buffer,
      tsl::Method(tsl_Script_anon_40_1_40_tsl_Script_save_game_progress, nullptr));
  const Value inventories_before = Global(v__all_inventories);
  auto report = [&](double p_id) {
    const Value map = t_ds_map_create();
    t_ds_map_add(map, "id", p_id);
    data::SetAsyncLoadMap(map.Int());
    EXPECT_TRUE(world::PerformEventSafe(m_control, m_control, world::EventKind::Other, 72));
    data::SetAsyncLoadMap(-1);
    t_ds_map_destroy(map);
  };
  report(9002);
  EXPECT_EQ(Global(v_async_packages).Length(), 1);
  EXPECT_EQ(Global(v_async_packages).At(0)[v_id].Get().Real(), 9001.0);
  EXPECT_EQ(Global(v_async_type).Real(), 0.0) << "a package is still pending";
  EXPECT_NE(Global(v__all_inventories).Object(), inventories_before.Object()) << "the save's action ran";
  EXPECT_FALSE(t_buffer_exists(second_buffer));
  EXPECT_TRUE(t_buffer_exists(first_buffer));
  report(12345);
  EXPECT_EQ(Global(v_async_packages).Length(), 1);
  EXPECT_EQ(Global(v_prestige_level).Real(), 5.0);
  report(9001);
  EXPECT_EQ(Global(v_async_packages).Length(), 0);
  EXPECT_EQ(Global(v_async_type).Real(), -1.0);
  EXPECT_EQ(Global(v_prestige_level).Real(), 0.0) << "the load's action ran";
  EXPECT_FALSE(t_buffer_exists(first_buffer));
}

// Bindings read back: every action of each map holds a record of that map's families, so the
// device in use can press it and the remapping panel can show and hand on its input. A pair that
// names nothing, or an input of the other map's families, gives the action its default, or no
// entry at all for an action the game does not have; an input of the map's own families is kept
// under any action name.
TEST_F(GameFilesTest, ReadBindings_HoldOnlyRecordsOfTheirMapsFamilies) {
  const struct {
    const char* keyboard_and_mouse;
    const char* gamepad;
    std::vector<std::pair<std::string, std::string>> keyboard_bound;  // action, record name
    std::vector<std::pair<std::string, std::string>> gamepad_bound;
  } cases[] = {
      {R"({"fly": ["keyboard", "NO_SUCH_KEY"], "jump": ["keyboard", "J"]})", "{}", {{"jump", "J"}}, {}},
      {R"({"jump": ["gamepad", "A"], "use_bubble_gun": ["mouse", "MIDDLE"]})",
       "{}",
       {{"jump", "SPACE"}, {"use_bubble_gun", "MIDDLE"}},
       {}},
      {"{}",
       R"({"jump": ["keyboard", "SPACE"], "interact": ["gamepad", "Y"]})",
       {},
       {{"jump", "A"}, {"interact", "Y"}}},
      {R"({"dash": ["keyboard", "Q"]})",
       R"({"hop": ["mouse", "LMB"], "dash": ["gamepad", "X"]})",
       {{"dash", "Q"}},
       {{"dash", "X"}}},
  };
  const std::set<std::string> keyboard_families = {"keyboard", "mouse"};
  const std::set<std::string> gamepad_families = {"gamepad"};
  for (const auto& row : cases) {
    SCOPED_TRACE(std::string(row.keyboard_and_mouse) + " " + row.gamepad);
    RestartRuntime();
    WriteSavedFile("Inputs.json", std::string(R"({"player_01": {"keyboard_and_mouse_map": )") +
                                      row.keyboard_and_mouse + R"(, "gamepad_map": )" + row.gamepad + "}}");
    StartGame();
    Frame();
    Frame();
    const struct {
      Value map;
      const std::set<std::string>& families;
      const std::vector<std::pair<std::string, std::string>>& bound;
      int32_t defaults;
    } maps[] = {{Input(v_keyboard_and_mouse_map), keyboard_families, row.keyboard_bound, 11},
                {Input(v_gamepad_map), gamepad_families, row.gamepad_bound, 7}};
    for (const auto& map : maps) {
      const Value names = f_struct_get_names(map.map);
      int32_t extras = 0;
      for (int32_t i = 0; i < names.Length(); ++i) {
        const std::string action = names.At(i).Text();
        const Value record = f_variable_struct_get(map.map, action.c_str());
        if (!t_is_struct(record)) {
          ADD_FAILURE() << action << " holds no record";
          continue;
        }
        EXPECT_EQ(map.families.count(record[v_controller].Get().Text()), 1u) << action;
        if (action == "dash") ++extras;
      }
      EXPECT_EQ(names.Length(), map.defaults + extras);
      for (const auto& [action, name] : map.bound)
        EXPECT_EQ(f_variable_struct_get(map.map, action.c_str())[v_name].Get().Text(), name) << action;
    }
  }
}

}  // namespace
