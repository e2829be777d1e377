// The menus' shared state (scr_menu): the alignment defaults, the cursor, the title background's
// offset and the two page histories from start-up, and fresh histories that leave the old ones
// to the menus holding them.

#include <gtest/gtest.h>

#include "tests/game/Game_Fixture.h"

namespace {

using namespace game::testing_support;
using tsl::Value;

inline constinit tsl::Function t_is_int64{"is_int64"};

class MenuTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    ASSERT_TRUE(tsl::ResolveNames({}, {&t_is_int64}).empty());
    LoadGame();
    StartGame();
  }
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

}  // namespace
