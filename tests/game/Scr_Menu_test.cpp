// The menus' shared state (scr_menu): the alignment defaults, the cursor, the title background's
// offset and the two page histories from start-up, and fresh histories that leave the old ones
// to the menus holding them; the guide bar leaves the caller's rows, its glyphs' origins and (when
// it drew nothing) the text alignment as it found them.

#include <gtest/gtest.h>

#include <memory>

#include "tests/gal/Gal_Fixture.h"
#include "tests/game/Builtin_Names.h"
#include "tests/game/Game_Fixture.h"

namespace {

using namespace game::testing_support;
using tsl::Value;

inline constinit tsl::Function t_is_int64{"is_int64"};

class MenuTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    ASSERT_TRUE(tsl::ResolveNames({}, {&t_is_int64, &t_draw_get_halign, &t_draw_get_valign,
                                       &t_sprite_get_xoffset, &t_sprite_get_yoffset})
                    .empty());
    m_renderer = std::make_unique<gal_test::Renderer>("null");
    LoadGame();
    StartGame();
    tsl::global[v_ui_width] = 640;
    tsl::global[v_ui_height] = 360;
    tsl::global[v_ui_scale] = 2;
  }
  void TearDown() override {
    GameTest::TearDown();
    m_renderer.reset();
  }
  std::unique_ptr<gal_test::Renderer> m_renderer;
};

TEST_F(MenuTest, AtStartUp_BothHistoriesStandAtPageZeroAndTheDefaultsAreCentred) {
  for (const tsl::Variable* menu : {&v_main_menu, &v_pause_menu})
    EXPECT_EQ(Canonical(Global(*menu)), R"({"last_xpos":[],"last_ypos":[],"pages":[0]})");
  EXPECT_TRUE(bool(t_is_int64(Value(Global(v_main_menu)[v_pages]).At(0))));
  for (const tsl::Variable* format :
       {&v_menu_formath, &v_menu_formatv, &v_menu_text_formath, &v_menu_text_formatv}) {
    EXPECT_TRUE(bool(t_is_int64(Global(*format))));
    EXPECT_EQ(Global(*format).Real(), 1);
  }
  EXPECT_EQ(Global(v_parallax_menu_offset_position).Real(), -1);
  EXPECT_EQ(Canonical(Global(v_menu_pos)), R"({"xpos":0.0,"xsize":0.0,"ypos":0.0,"ysize":0.0})");
}

TEST_F(MenuTest, Histories_AreSeparateAndSetMenuPagesReplacesThemLeavingTheOldOnes) {
  const Value title_history = Global(v_main_menu);
  f_array_push(title_history[v_pages], 1);
  f_array_push(title_history[v_last_xpos], 0);
  f_array_push(title_history[v_last_ypos], 2);
  EXPECT_EQ(Canonical(Global(v_pause_menu)), R"({"last_xpos":[],"last_ypos":[],"pages":[0]})");
  Run(tsl_Script_set_menu_pages);
  EXPECT_EQ(Canonical(Global(v_main_menu)), R"({"last_xpos":[],"last_ypos":[],"pages":[0]})");
  EXPECT_EQ(Canonical(title_history), R"({"last_xpos":[0.0],"last_ypos":[2.0],"pages":[0,1.0]})");
}

TEST_F(MenuTest, TheGuideBar_LeavesTheRowsAndTheGlyphsOriginsAsItFoundThem) {
  // An 8 x 6 glyph with its origin at (2, 3), neither its corner nor its centre.
  const Value surface = f_surface_create(8, 6);
  const Value glyph = f_sprite_create_from_surface(surface, 0, 0, 8, 6, false, false, 2, 3);
  f_surface_free(surface);
  ASSERT_TRUE(bool(f_sprite_exists(glyph)));
  const Value rows = tsl::NewArray({tsl::NewArray({glyph, "Back"}), tsl::NewArray({glyph, "Jump"})});
  f_draw_set_halign(2);
  f_draw_set_valign(2);
  Run(tsl_Script_draw_guide, tsl::NewArray());
  EXPECT_EQ(t_draw_get_halign().Real(), 2) << "nothing drawn, the alignment untouched";
  EXPECT_EQ(t_draw_get_valign().Real(), 2);
  for (int32_t valign : {0, 1, 2}) {
    SCOPED_TRACE(valign);
    Run(tsl_Script_draw_guide, rows, 2, valign);
    EXPECT_EQ(Value(rows.At(0)).At(1).Text(), "Back") << "the caller's rows keep their order";
    EXPECT_EQ(Value(rows.At(1)).At(1).Text(), "Jump");
    EXPECT_EQ(t_sprite_get_xoffset(glyph).Real(), 2);
    EXPECT_EQ(t_sprite_get_yoffset(glyph).Real(), 3);
    EXPECT_EQ(t_draw_get_halign().Real(), 0);
    EXPECT_EQ(t_draw_get_valign().Real(), 0);
  }
}

}  // namespace
