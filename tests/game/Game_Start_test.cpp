// The game's start: the platform flags and the version text, the run state and its reset, the
// controller's reset hooks, the skill prerequisites, and the input manager's default bindings
// and action checks.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "runner/graphics/Graphics_Host.h"
#include "runner/platform/Window_State.h"
#include "tests/game/Game_Fixture.h"

namespace {

using namespace game::testing_support;
using tsl::Value;

// Starts a complete game before a test body runs, so the tests can read its globals, call its
// scripts through Run and ask the input manager through Input. A test plants values that differ
// from the expected result, calls one script, and checks what changed. Time moves only where a
// test calls Frame, which the input tests do after injecting key, button or pad changes. The
// controller and input manager made at the start are reached through m_control and Input.
class GameStartTest : public GameTest {
 protected:
  // The order matters: the base prepares the runtime, LoadGame brings in the objects, and only
  // then can StartGame create the controller and input manager from them.
  void SetUp() override {
    GameTest::SetUp();
    LoadGame();
    StartGame();
  }
};

TEST_F(GameStartTest, TheFlagsOfThisBuild) {
  EXPECT_EQ(Global(v_is_platform_pc).Real(), 1.0);
  for (const tsl::Variable* off :
       {&v_is_platform_console, &v_is_browser, &v_is_kpgames, &v_is_itchio, &v_is_steam_deck})
    EXPECT_FALSE(bool(Global(*off))) << off->Name();
  EXPECT_EQ(Global(v_kpgames_current_challenge).Text(), "");
}

// The two "zh" rows share a language code and differ only in the name, so their endings "ZhSi" and
// "ZhOn" show that the script also consults the entry of the languages list. For the "p" row, a
// one-letter code must come out as just "P".
TEST_F(GameStartTest, VersionText_EndsWithTheLanguagesCode) {
  const struct {
    const char* language;
    const char* name;
    const char* text;
  } cases[] = {{"en", "English", "v1.0.1.200 - En"},
               {"pt", "Portugues", "v1.0.1.200 - Pt"},
               {"zh", "ChineseSimplified", "v1.0.1.200 - ZhSi"},
               {"zh", "Traditional chinese", "v1.0.1.200 - ZhOn"},
               {"p", "Polski", "v1.0.1.200 - P"},
               {"", "English", "v1.0.1.200 - "}};
  for (const auto& row : cases) {
    tsl::global[v_language] = row.language;
    // Builds a list of one entry, such as [{"name": "Polski"}], which index 0 below selects. The
    // name is pasted into the JSON unescaped, so a row's name must hold no quote or backslash.
    tsl::global[v_languages] = Parse((std::string(R"([{"name": ")") + row.name + R"("}])").c_str());
    tsl::global[v_language_index] = 0;
    EXPECT_EQ(Run(tsl_Script_get_version_text).Text(), row.text) << row.name;
  }
}

TEST_F(GameStartTest, DebugSwitches_StartWithEveryCheatOffAndTheDesignSwitchesOn) {
  const Value cheats = Global(v_debug_cheats);
  const Value names = f_struct_get_names(cheats);
  // The count is checked before the loop because a struct without members would pass the loop
  // without testing anything.
  EXPECT_EQ(names.Length(), 10);
  for (int32_t i = 0; i < names.Length(); ++i)
    EXPECT_FALSE(bool(f_variable_struct_get(cheats, names.At(i)))) << names.At(i).Text();
  // Compared as canonical text, so the order in which the two members were made does not matter.
  EXPECT_EQ(Canonical(Global(v_tool_bonus)), R"({"jellyfish_frequency":0.0,"resource_frequency":0.0})");
  EXPECT_EQ(Global(v_dbg_camera_free_speed).Real(), 5);
  EXPECT_TRUE(bool(Global(v_arrow_max_equals_arrow_any)));
  EXPECT_TRUE(bool(Global(v_rare_upgrade_equals_rainbow_title)));
  for (const tsl::Variable* name :
       {&v_dbg_camera_can_go_out_of_bounds, &v_dbg_camera_free, &v_dbg_is_letterbox_enabled,
        &v_dbg_hide_cursor, &v_dbg_hide_player, &v_dbg_hide_ui, &v_dbg_hide_game_ui, &v_dbg_hide_glyph_ui,
        &v_create_debug_skill_manager})
    EXPECT_FALSE(bool(Global(*name)));
  EXPECT_EQ(Global(v_dbg_biome_index).Real(), 0);
  EXPECT_EQ(Global(v_dbg_biome_depth).Real(), 0);
}

// The spawn goes back to 1 only when the run is outside play and the debug spawn is off. Either
// flag alone keeps the planted 7, as the second and third rows show.
TEST_F(GameStartTest, RestartGame_ResetsTheRunAndOutsidePlayThePlayersSpawn) {
  const struct {
    bool in_game;
    bool debug_spawn;
    double spawn_after;
  } cases[] = {{false, false, 1}, {false, true, 7}, {true, false, 7}};
  // The values are planted again for each row, because the restart of the row before has already
  // reset them and a script that did nothing would otherwise pass.
  for (const auto& row : cases) {
    tsl::global[v_in_game] = row.in_game;
    // The struct is shared by reference, so writing through the value that Global returns changes
    // the cheats the game itself reads.
    Global(v_debug_cheats)[v_debug_spawn] = row.debug_spawn;
    tsl::global[v_player_spawn] = 7;
    tsl::global[v_interactable_ui] = 100001;
    tsl::global[v_store_inventory] = 3;
    tsl::global[v_auto_music_system] = false;
    tsl::global[v_pause] = true;
    platform::WindowState& window = graphics::Graphics::Get()->WindowRecord();
    // Starts from a value other than -1, so that the check below proves the restart itself hid the
    // cursor.
    window.cursor = 0;
    Run(tsl_Script_restart_game);
    EXPECT_EQ(window.cursor, -1) << "the game draws its own cursor, the system's is hidden";
    EXPECT_EQ(Global(v_player_spawn).Real(), row.spawn_after) << row.in_game << row.debug_spawn;
    EXPECT_EQ(Global(v_interactable_ui).Real(), -4.0);
    EXPECT_EQ(Global(v_store_inventory).Real(), -1.0);
    EXPECT_TRUE(bool(Global(v_auto_music_system)));
    EXPECT_TRUE(bool(Global(v_pause))) << "the pause is not the run's";
  }
}

TEST_F(GameStartTest, AllReset_UnpausesStopsTheShakesAndResetsThePostProcessing) {
  tsl::global[v_pause] = 0.6;
  tsl::global[v_camera_shake_holders] = Parse("[1, 2]");
  tsl::global[v_light_surf] = 4;
  tsl::global[v_saturation] = 0.2;
  // The reset hook is a function value kept in a global, not a compiled script with its own
  // symbol, so it goes through tsl::Call directly instead of Run.
  tsl::Call(Global(v_all_reset));
  EXPECT_FALSE(bool(Global(v_pause)));
  EXPECT_EQ(Global(v_camera_shake_holders).Length(), 0);
  EXPECT_EQ(Global(v_light_surf).Real(), -1.0);
  EXPECT_EQ(Global(v_saturation).Real(), 1.0);
  EXPECT_EQ(Value(tsl::Holder(m_control)[v_depth]).Real(), -15000.0);
}

// The start-up paints the rainbow jellyfish's sprite (140 frames of 96 x 96 about the centre)
// with sparkles it then ends, and hands the generator back as its fresh seed left it: the
// painting's thousands of rolls change no later roll of the run.
TEST_F(GameStartTest, TheStartUp_PaintsTheRainbowJellyfishAndLeavesTheGeneratorFreshlySeeded) {
  const Value rainbow = Global(v_rainbow_jellyfish_sprite);
  // An assertion that ends the test, since the size and origin queries below mean nothing without
  // a sprite.
  ASSERT_TRUE(bool(f_sprite_exists(rainbow)));
  EXPECT_EQ(f_sprite_get_number(rainbow).Real(), 236 - 96);
  EXPECT_EQ(f_sprite_get_width(rainbow).Real(), 96);
  EXPECT_EQ(f_sprite_get_height(rainbow).Real(), 96);
  EXPECT_EQ(f_sprite_get_xoffset(rainbow).Real(), 48);
  EXPECT_EQ(f_sprite_get_yoffset(rainbow).Real(), 48);
  EXPECT_EQ(f_instance_number(game::assets::o_vfx).Real(), 0) << "the sparkles served only the painting";
  world::RandomState now{};
  world::RandomGetState(&now);
  // Rebuilds the state that the current seed gives before any roll. A roll taken since seeding
  // would show up as a moved index or changed words, so both are compared.
  const world::RandomState fresh = world::RandomSeededState(world::RandomGetSeed());
  EXPECT_EQ(now.index, fresh.index);
  EXPECT_TRUE(std::equal(std::begin(now.words), std::end(now.words), std::begin(fresh.words)))
      << "no roll left drawn";
}

TEST_F(GameStartTest, SkillPrerequisites_AnyLevelFirstThenLastLevel) {
  // The entry at index i has level i, so a skill's index in the rows below is also its level. Only
  // index 3 has reached its maximum. In the second row, index 0 fails the any-level list although
  // 3 is at its maximum; in the third, 1 and 2 pass that list but 2 is below its maximum.
  tsl::global[v_all_skills] = Parse(R"([{"level": 0, "level_max": 3}, {"level": 1, "level_max": 3},
                                         {"level": 2, "level_max": 3}, {"level": 3, "level_max": 3}])");
  const struct {
    const char* skill;
    bool unlocked;
  } cases[] = {
      {R"({"skills_needed_at_any_level": [], "skills_needed_at_max_level": []})", true},
      {R"({"skills_needed_at_any_level": [0], "skills_needed_at_max_level": [3]})", false},
      {R"({"skills_needed_at_any_level": [1, 2], "skills_needed_at_max_level": [2]})", false},
      {R"({"skills_needed_at_any_level": [1, 2, 3], "skills_needed_at_max_level": [3]})", true},
  };
  for (const auto& row : cases) {
    const Value result = Run(tsl_Script_is_skill_unlocked, Parse(row.skill));
    // The kind is checked separately because the bool conversion on the next line would also
    // accept a number.
    EXPECT_EQ(script::KindOf(result), script::ValueKind::Bool) << row.skill;
    EXPECT_EQ(bool(result), row.unlocked) << row.skill;
  }
  EXPECT_TRUE(Run(tsl_Script_is_skill_unlocked, Value()).IsUndefined()) << "no skill: no answer";
}

TEST_F(GameStartTest, DefaultBindings_FillOnlyTheActionsAMapLacks) {
  const Value keyboard = Input(v_keyboard_and_mouse_map);
  EXPECT_EQ(f_variable_struct_get(keyboard, "up")[v_name].Get().Text(), "W");
  // Compares object identity, not content: both actions hold the same record, so a change made to
  // it through one action would show in the other.
  EXPECT_EQ(f_variable_struct_get(keyboard, "open_skilltree").Object(),
            f_variable_struct_get(keyboard, "up").Object())
      << "one record of the table, shared";
  EXPECT_EQ(f_variable_struct_get(keyboard, "use_bubble_gun")[v_controller].Get().Text(), "mouse");
  EXPECT_EQ(f_variable_struct_get(Input(v_gamepad_map), "jump")[v_name].Get().Text(), "A");
  EXPECT_EQ(
      Canonical(f_struct_get_names(Input(v_gamepad_map))).size(),
      Canonical(Parse(R"(["jump","interact","use_bubble_gun","use_plasma_gun","reload_tool","open_inventory",
                                "open_skilltree"])"))
          .size());

  // Stands for a stored map that holds only a rebound "jump". After the fill, "jump" must still be
  // K, while the absent "open_skilltree" takes its default W.
  const Value saved = tsl::NewStruct();
  f_variable_struct_set(saved, "jump", Run(tsl_Script_input_get_input, "keyboard", "K"));
  tsl::Call(Input(v_add_missing_inputs_to_map), saved, "keyboard_and_mouse");
  EXPECT_EQ(f_variable_struct_get(saved, "jump")[v_name].Get().Text(), "K");
  EXPECT_EQ(f_variable_struct_get(saved, "open_skilltree")[v_name].Get().Text(), "W");
}

// The code alone does not settle the record: 32769 is CROSS for one family, A for the other and
// nothing for "pc". Code 65 is a keyboard key, so it finds no pad record.
TEST_F(GameStartTest, PadRecords_SwitchBetweenTheTwoFamiliesByCode) {
  const struct {
    double code;
    const char* family;
    const char* record;  // null: -1
  } cases[] = {{32769, "playstation", "CROSS"}, {32769, "xbox", "A"},    {32769, "pc", nullptr},
               {32783, "pc", "PAD_LEFT"},       {65, "xbox", nullptr},   {32776, "playstation", "R2"},
               {32773, "xbox", "LB"},           {32778, "xbox", nullptr}};
  for (const auto& row : cases) {
    const Value record = Run(tsl_Script_input_index_get_console_input, row.code, row.family);
    if (row.record)
      EXPECT_EQ(record[v_name].Get().Text(), row.record) << row.code << row.family;
    else
      EXPECT_EQ(record.Real(), -1.0) << row.code << row.family;
  }
  // This is the input manager's own map, and the script changes it in place. The second switch
  // starts from the PlayStation records left by the first, so it also proves that the way back
  // works.
  const Value map = Input(v_gamepad_map);
  Run(tsl_Script_input_map_switch_console, map, "playstation");
  EXPECT_EQ(f_variable_struct_get(map, "use_bubble_gun")[v_name].Get().Text(), "R2");
  EXPECT_EQ(f_variable_struct_get(map, "open_skilltree")[v_name].Get().Text(), "PAD_UP");
  Run(tsl_Script_input_map_switch_console, map, "xbox");
  EXPECT_EQ(f_variable_struct_get(map, "use_bubble_gun")[v_name].Get().Text(), "RT");
}

// Each input record names its glyph sprite by family and lower-cased name, blanks as "_"; a
// glyph the game data lacks is -1.
class GameStartGlyphTest : public GameTest {
 protected:
  // The glyph has to be registered before StartGame, so that it already exists when the start-up
  // scripts look for glyph sprites by name. The family "keyboard" and the record name "ARROW_UP"
  // give the name s_input_keyboard_arrow_up used here.
  void SetUp() override {
    GameTest::SetUp();
    LoadGame();
    auto glyph = std::make_unique<sprite::CSprite>();
    glyph->width = glyph->height = 16;
    m_arrow_up = sprite::SpriteAdd(std::move(glyph), "s_input_keyboard_arrow_up");
    StartGame();
  }
  int32_t m_arrow_up = -1;
};

TEST_F(GameStartGlyphTest, EachRecordFindsItsGlyphSpriteByName) {
  EXPECT_EQ(Run(tsl_Script_input_get_input, "keyboard", "ARROW_UP")[v_sprite].Get().Real(), m_arrow_up);
  // No sprite was added under the name this record would need, so it must report -1.
  EXPECT_EQ(Run(tsl_Script_input_get_input, "keyboard", "A")[v_sprite].Get().Real(), -1);
}

// Injected keys and mouse buttons, frame by frame: the released, held and pressed checks of the
// records and the actions; any other kind is the held check; a pad test without a pad is false.
TEST_F(GameStartTest, ActionChecks_FollowTheInputFrameByFrame) {
  const Value key_a = Run(tsl_Script_input_get_input, "keyboard", "A");
  const Value right_button = Run(tsl_Script_input_get_input, "mouse", "RMB");
  const Value cross = Run(tsl_Script_input_get_input, "gamepad", "CROSS");
  enum Change { None, Down, Up };
  const struct {
    Change key, button;
    // Released and pressed last for a single frame, while held lasts from the press until the
    // release. The second frame sends no message, which separates held from pressed; the fourth
    // does the same for released.
    bool released, held, pressed;  // of key A and of the right button alike
  } frames[] = {{Down, Down, false, true, true},
                {None, None, false, true, false},
                {Up, Up, true, false, false},
                {None, None, false, false, false}};
  for (const auto& frame : frames) {
    // Messages go in before Frame, whose Begin Step of the input manager turns them into this
    // frame's state. Code 65 is key A and button 2 is the right mouse button.
    if (frame.key == Down) input::KeyDownMessage(65, 0, false);
    if (frame.key == Up) input::KeyUpMessage(65, 0);
    if (frame.button == Down) input::MouseButtonDownMessage(2, 10, 10);
    if (frame.button == Up) input::MouseButtonUpMessage(2, 10, 10);
    Frame();
    for (const Value& record : {key_a, right_button}) {
      SCOPED_TRACE(record[v_name].Get().Text());
      EXPECT_EQ(bool(Run(tsl_Script_input_check, record, 0)), frame.released);
      EXPECT_EQ(bool(Run(tsl_Script_input_check, record, 1)), frame.held);
      // Kind 3 is none of the named kinds 0 (released), 1 (held) and 2 (pressed), so it must
      // answer as held does.
      EXPECT_EQ(bool(Run(tsl_Script_input_check, record, 3)), frame.held);
      EXPECT_EQ(bool(Run(tsl_Script_input_check, record, 2)), frame.pressed);
    }
    EXPECT_EQ(bool(Input(v_left)), frame.held) << "A is the default of the action left";
    EXPECT_EQ(bool(Input(v_use_plasma_gun)), frame.held);
    EXPECT_EQ(bool(Input(v_is_moving_horizontal)), frame.held);
    // Moving left points to 180 degrees; without movement the direction falls back to 0.
    EXPECT_EQ(Input(v_dir_move).Real(), frame.held ? 180.0 : 0.0);
    EXPECT_FALSE(bool(Run(tsl_Script_input_check, cross, 1, 0)));
    EXPECT_EQ(bool(Run(tsl_Script_input_map_check, Input(v_gamepad_map), "jump")), false);
  }
  EXPECT_FALSE(bool(Run(tsl_Script_input_map_check, Input(v_keyboard_and_mouse_map), "no_such_action")));
  // The last frame of the table left no button down, so the search finds nothing and gives -1.
  // With the right button pressed, the same call below returns that button's record.
  EXPECT_EQ(Run(tsl_Script_input_check_any, "mouse").Real(), -1.0);
  input::MouseButtonDownMessage(2, 10, 10);
  Frame();
  EXPECT_EQ(Run(tsl_Script_input_check_any, "mouse")[v_name].Get().Text(), "RMB");
}

// A pad in slot 0 holding face button A (32769): the gamepad records of that code, "A" and
// "CROSS" alike, test it on that slot, frame by frame; slot -1 and a slot without a pad are false.
TEST_F(GameStartTest, PadChecks_FollowThePadOfTheirSlot) {
  input::SetGamepadCount(input::kStandardPadSlots);
  input::CGamepad pad(16, 4);
  // The slot is given a pointer to a local object, so it must be emptied before this test returns.
  input::SetGamepadSlot(0, &pad);
  pad.SetConnected(true);
  const Value cross = Run(tsl_Script_input_get_input, "gamepad", "CROSS");
  const Value face_a = Run(tsl_Script_input_get_input, "gamepad", "A");
  std::vector<float> buttons(16, 0.0f);
  const struct {
    bool down;
    bool released, held, pressed;
  } frames[] = {{true, false, true, true}, {true, false, true, false}, {false, true, false, false}};
  // The pad's buttons are stored as levels, and pressed and released come from the change between
  // frames: two frames at 1.0 give pressed only in the first, and the drop to 0.0 gives released.
  for (const auto& frame : frames) {
    buttons[12] = frame.down ? 1.0f : 0.0f;  // face button A on a standard slot
    pad.Store(buttons, {});
    Frame();
    for (const Value& record : {cross, face_a}) {
      SCOPED_TRACE(record[v_name].Get().Text());
      EXPECT_EQ(bool(Run(tsl_Script_input_check, record, 0, 0)), frame.released);
      EXPECT_EQ(bool(Run(tsl_Script_input_check, record, 1, 0)), frame.held);
      EXPECT_EQ(bool(Run(tsl_Script_input_check, record, 2, 0)), frame.pressed);
      EXPECT_FALSE(bool(Run(tsl_Script_input_check, record, 1, 1))) << "slot 1 holds no pad";
      EXPECT_FALSE(bool(Run(tsl_Script_input_check, record, 1))) << "no slot given";
    }
    EXPECT_EQ(bool(Run(tsl_Script_input_map_check, Input(v_gamepad_map), "jump", 1, 0)), frame.held);
    // Without a slot argument the action check is false even while the button is down, so callers
    // have to pass the pad's slot.
    EXPECT_FALSE(bool(Run(tsl_Script_input_map_check, Input(v_gamepad_map), "jump")));
  }
  // Detaches the pad while it is still alive, then returns the slot count to 0 and drops waiting
  // asynchronous events, so that nothing from this test reaches a later one.
  input::SetGamepadSlot(0, nullptr);
  input::SetGamepadCount(0);
  data::DiscardAsyncEvents();
}

}  // namespace
