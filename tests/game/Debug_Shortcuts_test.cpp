// The developers' shortcuts (o_debug): the overlay switched off after ten frames and toggled by
// F1, the system cursor shown only by the debug switch (no overlay window takes the mouse), F2
// setting the travel screen out and F3 filling the collectable counters; and the draw font the
// current language picks.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runner/graphics/Graphics.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/ui/Ui.h"
#include "runner/world/Time_Source.h"
#include "runner/world/World.h"
#include "tests/gal/Gal_Fixture.h"
#include "tests/game/Builtin_Names.h"
#include "tests/game/Game_Fixture.h"
#include "tests/support/File_Bytes.h"

namespace {

using namespace game::testing_support;
using tsl::Value;

inline constinit tsl::Function t_window_get_cursor{"window_get_cursor"};
inline constinit tsl::Function t_variable_global_set{"variable_global_set"};

// Only the draw font test reads this file; where it is not installed, that test fails at the first
// Add.
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The travel screen's confirm action, counting its calls in the global "debug_confirmed".
script::RValue& Confirm(script::VVObjectBase*, script::VVObjectBase*, script::RValue& r_result, int,
                        script::RValue**) {
  // Adds to the global's old value, so a test has to set it to a number before the action can be
  // called.
  t_variable_global_set("debug_confirmed", t_variable_global_get("debug_confirmed") + 1);
  script::RValueSetUndefined(&r_result);
  return r_result;
}

// Runs o_debug's events by hand, on a renderer that draws nothing and with the overlay's switches
// present.
class DebugShortcutsTest : public GameTest {
 protected:
  // The renderer and the overlay's switches are made before the game loads. The Create event comes
  // last, since it starts the ten-frame countdown that the first test measures.
  void SetUp() override {
    GameTest::SetUp();
    ASSERT_TRUE(tsl::ResolveNames({}, {&t_window_get_cursor, &t_variable_global_get, &t_variable_global_set,
                                       &t_draw_get_font})
                    .empty());
    m_renderer = std::make_unique<gal_test::Renderer>("null");
    m_ui.emplace();  // the overlay's switches
    LoadGame();
    StartGame();
    m_debug = Spawn(game::assets::o_debug);
    ASSERT_TRUE(world::PerformEventSafe(m_debug, m_debug, world::EventKind::Create, 0));
  }
  // A frame with p_key pressed in it (none for 0), then o_debug's Draw GUI End.
  void DebugFrame(int32_t p_key = 0) {
    // The key goes down before Frame, so that this frame takes it as a new press, and up after the
    // event, so that the next call with the same key is a new press again.
    if (p_key != 0) input::KeyDownMessage(p_key, 0, false);
    Frame();
    ASSERT_TRUE(world::PerformEventSafe(m_debug, m_debug, world::EventKind::Draw, 75));
    if (p_key != 0) input::KeyUpMessage(p_key, 0);
  }
  void TearDown() override {
    // As at the game's end: the overlay's call_later goes while the method it holds still lives.
    world::TimeSourcesEndGame();
    // The switches go before the game and the renderer after it, the reverse of the order in
    // SetUp.
    m_ui.reset();
    GameTest::TearDown();
    m_renderer.reset();
  }
  static bool OverlayOpen() { return bool(f_is_debug_overlay_open()); }

  std::unique_ptr<gal_test::Renderer> m_renderer;
  std::optional<ui::UiSystem> m_ui;
  world::CInstance* m_debug = nullptr;
};

TEST_F(DebugShortcutsTest, TheOverlayGoesOffTenFramesAfterCreationAndF1TogglesIt) {
  // Switched on by hand, so that finding it closed after the tenth tick shows it was the countdown
  // that closed it.
  f_show_debug_overlay(true);
  for (int frame = 0; frame < 9; ++frame) world::TimeSourcesTick(16667);
  EXPECT_TRUE(OverlayOpen()) << "nine frames";
  world::TimeSourcesTick(16667);
  EXPECT_FALSE(OverlayOpen()) << "ten frames";
  DebugFrame(vk_f1);
  EXPECT_TRUE(OverlayOpen());
  // A frame without a key must leave the overlay as it is.
  DebugFrame();
  EXPECT_TRUE(OverlayOpen()) << "once per press";
  DebugFrame(vk_f1);
  EXPECT_FALSE(OverlayOpen());
}

TEST_F(DebugShortcutsTest, TheSystemCursorShowsOnlyWhileTheDebugSwitchAsks) {
  // With the overlay open, the cursor could also be asked for by one of its windows; the -1 below
  // shows that none does.
  f_show_debug_overlay(true);
  DebugFrame();
  EXPECT_EQ(t_window_get_cursor().Real(), -1) << "no overlay window holds the mouse";
  tsl::global[v_dbg_hide_cursor] = true;
  DebugFrame();
  // 0 is the default cursor and -1 is none, so the switch shows the cursor while it is true,
  // whatever its name suggests.
  EXPECT_EQ(t_window_get_cursor().Real(), 0);
  tsl::global[v_dbg_hide_cursor] = false;
  DebugFrame();
  EXPECT_EQ(t_window_get_cursor().Real(), -1);
}

TEST_F(DebugShortcutsTest, F2SetsTheTravelScreenOutForTheDebugBiomeAndDepth) {
  t_variable_global_set("debug_confirmed", 0);
  // 7 differs from the debug biome 2, so both an unwanted change and a missing one are seen.
  tsl::global[v_ocean_biome] = 7;
  tsl::global[v_dbg_biome_index] = 2;
  tsl::global[v_dbg_biome_depth] = 1;
  DebugFrame(vk_f2);
  EXPECT_EQ(Global(v_ocean_biome).Real(), 7) << "no travel screen: nothing changes";
  world::CInstance* travel = Spawn(game::assets::o_submarine_travel);
  tsl::Holder travel_holder(travel);
  // The action is bound to no instance, which is enough because Confirm uses only a global.
  travel_holder[v_confirm_button] = tsl::NewStruct({{v_action, tsl::Method(Confirm, nullptr)}});
  DebugFrame(vk_f2);
  EXPECT_EQ(Global(v_ocean_biome).Real(), 2);
  EXPECT_EQ(Global(v_ocean_depth).Real(), 1);
  EXPECT_EQ(t_variable_global_get("debug_confirmed").Real(), 1);
}

TEST_F(DebugShortcutsTest, F3FillsCollectablesOneToSixWithinTheirBounds) {
  // The upper bound for each entry by its index. bounds[0] is never read, since the checks begin
  // at entry 1.
  const double bounds[] = {0, 100000000000.0, 5000, 20000, 80000, 300000, 10};
  Value collectables = tsl::NewArray();
  for (int32_t entry = 0; entry < 7; ++entry) {
    const std::string name = "debug_counter_" + std::to_string(entry);
    // -1 lies below every permitted value, so a counter that F3 skips fails the check against 0,
    // while entry 0 must still hold it.
    t_variable_global_set(name, -1);
    collectables.Set(entry, tsl::NewStruct({{v_name, Value(name)}}));
  }
  world::CInstance* player = Spawn(game::assets::par_player);
  tsl::Holder player_holder(player);
  player_holder[v_collectables] = collectables;
  DebugFrame(vk_f3);
  EXPECT_EQ(t_variable_global_get("debug_counter_0").Real(), -1) << "entry 0 is left alone";
  for (int32_t entry = 1; entry < 7; ++entry) {
    const double value = t_variable_global_get("debug_counter_" + std::to_string(entry)).Real();
    EXPECT_GE(value, 0) << entry;
    EXPECT_LE(value, bounds[entry]) << entry;
    // The cast drops any fraction, so 3.5 would become 3 and fail. It takes 64 bits because the
    // first bound, 100000000000, does not fit in 32.
    EXPECT_EQ(value, double(int64_t(value))) << entry << ": a whole number";
  }
}

TEST_F(DebugShortcutsTest, TheDrawFontFollowsTheLanguage) {
  // The demo's font at every index up to the base font (this test reads the file itself).
  graphics::FontTable& fonts = graphics::Graphics::Get()->fonts;
  // Replaces the table's file reader before the first Add, which needs it to load the font.
  fonts.read_font_file = ::testing_support::ReadFileBytes;
  fonts.EnsureLibrary();
  // Add must return the loop's own index, so that each font constant names a loaded font. All of
  // them come from one file; only the index tells them apart.
  for (int32_t index = 0; index <= game::assets::fnt_base; ++index)
    ASSERT_EQ(fonts.Add(kFontFile, 12, false, false, 32, 127), index);
  const struct {
    const char* language;
    bool non_orthodox;
    int32_t font;
  } cases[] = {{"pl", true, game::assets::fnt_pl},
               {"zh", true, game::assets::fnt_zh},
               {"ja", true, game::assets::fnt_ja},
               {"ko", true, game::assets::fnt_ko},
               {"ru", false, game::assets::fnt_base}};
  // The font is chosen afresh in every round, and the last row must return from a language's own
  // font to the base font.
  for (const auto& row : cases) {
    tsl::global[v_language] = row.language;
    tsl::global[v_is_non_orthodox_language] = row.non_orthodox;
    Run(tsl_Script_load_base_font);
    EXPECT_EQ(t_draw_get_font().Real(), row.font) << row.language;
  }
}

}  // namespace
