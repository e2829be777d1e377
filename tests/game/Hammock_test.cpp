// The island's hammock (o_hammock): it takes over the trees under it and hands the player its
// sleeping sprites at its creation, looks broken until it is bought, raises the guide arrow until
// the first sleep, starts the sleep scene when used, and a repair springs it, scatters debris and
// deals a new colour from the colour bag.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/Game_Fixture.h"
#include "tests/game/Script_Table.h"
#include "tests/world/Collision_Fixture.h"

namespace {

using namespace game::testing_support;
using tsl::Value;
namespace assets = game::assets;

// Builds a small room for each test with a player, one tree overlapping the hammock, one far away,
// and the hammock made last, because its Create reads the others. The tests then drive it in two
// ways: Step runs its Step event, and methods kept in its variables, such as v_hammock_repair, are
// fetched with Hammock() and called directly. Results are read back from the hammock, the player's
// sprite struct and the script globals. Those globals are shared state, so a test sets the ones it
// depends on before it steps or calls.
class HammockTest : public GameTestOn<world::testing_support::CollisionTest> {
 protected:
  // Set in the constructor so that the flag is already in place when SetUp calls the base set-up.
  HammockTest() { m_runner_variables = true; }
  void SetUp() override {
    GameTestOn::SetUp();
    // Every sprite up to the hammock's last is a 32 x 16 box about its centre.
    while (AddSprite({.width = 32, .height = 16, .x_origin = 16, .y_origin = 8}) <
           assets::s_hammock_0_bed_jump) {
    }
    LoadGame();
    LoadScriptTable();
    StartGame();
    // These globals are written after StartGame, so they hold whatever the start left in them, and
    // before the hammock exists.
    tsl::global[v_pause] = false;
    tsl::global[v_hammock_available] = true;
    tsl::global[v_has_revealed_hammock] = false;
    tsl::global[v_has_played_hammock_cutscene] = false;
    tsl::global[v_in_cutscene] = false;
    tsl::global[v_skill_tree_ui] = false;
    m_player = Spawn(assets::par_player, 100, 100);
    tsl::Holder player(m_player);
    player[v_state] = "idle"_s;
    // The struct must exist before the hammock is created, since Create adds the sleeping sprites
    // to it. The one entry here lets a test check that existing sprites survive.
    player[v_sprites] = tsl::NewStruct({{v_idle_ground, assets::s_player_idle_ground}});
    // With boxes 32 wide about their centres, this tree spans x 104 to 136 and overlaps a hammock
    // spanning 84 to 116. The far one starts at 284 and cannot touch it.
    m_near_tree = Tree(120, 100);
    m_far_tree = Tree(300, 100);
    m_hammock = world::FindInstanceById(f_instance_create_depth(100, 100, 0, assets::o_hammock).Int());
  }
  world::CInstance* Tree(float p_x, float p_y) {
    const Value id = f_instance_create_depth(p_x, p_y, 0, assets::o_island_tree_02);
    world::CInstance* tree = world::FindInstanceById(id.Int());
    // Sprite 0 is one of the boxes added in SetUp, so whether a tree overlaps depends on its
    // position alone.
    tree->SetSpriteIndex(0);
    return tree;
  }
  Value Hammock(const tsl::Variable& p_name) const { return tsl::Holder{m_hammock}[p_name]; }
  void SetHammock(const tsl::Variable& p_name, const Value& p_value) {
    tsl::Holder{m_hammock}[p_name] = p_value;
  }
  Value PlayerSprite(const tsl::Variable& p_name) const { return tsl::Holder{m_player}[v_sprites][p_name]; }
  // A failed ASSERT here returns from this helper only; the calling test carries on.
  void Step() { ASSERT_TRUE(world::PerformEventSafe(m_hammock, m_hammock, world::EventKind::Step, 0)); }

  world::CInstance* m_player = nullptr;
  world::CInstance* m_near_tree = nullptr;
  world::CInstance* m_far_tree = nullptr;
  world::CInstance* m_hammock = nullptr;
};

TEST_F(HammockTest, Create_TakesTheTreesUnderItAndGivesThePlayerItsColoursSleepingSprites) {
  EXPECT_EQ(Hammock(v_trees_attached_n).Real(), 1);
  EXPECT_EQ(Hammock(v_trees_attached)[0].Real(), m_near_tree->id);
  EXPECT_FALSE(bool(tsl::Holder{m_near_tree}[v_do_draw_self]));
  // The offset is the tree's position minus the hammock's: 120 - 100 = 20 across, and 100 - 100 =
  // 0 down.
  EXPECT_EQ(tsl::Holder{m_near_tree}[v_tree_xoffset].Get().Real(), 20);
  EXPECT_EQ(tsl::Holder{m_near_tree}[v_tree_yoffset].Get().Real(), 0);
  EXPECT_TRUE(bool(tsl::Holder{m_far_tree}[v_do_draw_self])) << "a tree apart from the hammock draws itself";
  // This tree spans 94 to 126 and does overlap the hammock, yet keeps drawing itself: trees are
  // collected once, at Create.
  EXPECT_TRUE(bool(tsl::Holder{Tree(110, 100)}[v_do_draw_self])) << "so does one planted after it";
  EXPECT_EQ(PlayerSprite(v_bed_jump).Real(), assets::s_hammock_0_bed_jump);
  EXPECT_EQ(PlayerSprite(v_get_up).Real(), assets::s_hammock_0_get_up);
  EXPECT_EQ(PlayerSprite(v_sleep_01).Real(), assets::s_hammock_0_sleep_01);
  EXPECT_EQ(PlayerSprite(v_sleep_02).Real(), assets::s_hammock_0_sleep_02);
  EXPECT_EQ(PlayerSprite(v_idle_ground).Real(), assets::s_player_idle_ground)
      << "the player's own sprites stay";
  EXPECT_EQ(Hammock(v_range).Real(), 64);
  EXPECT_TRUE(bool(Hammock(v_receive_camera_focus)));
  EXPECT_EQ(Hammock(v_timer_white).Real(), 12) << "the interactable's defaults are there";
  EXPECT_EQ(Hammock(v_state).Text(), "idle");
}

TEST_F(HammockTest, Step_ShowsTheBrokenLookUntilBoughtAndTheGuideArrowUntilTheFirstSleep) {
  tsl::global[v_hammock_available] = false;
  tsl::global[v_hammock_color] = 2;
  // The colour changed after Create had run, so the sprites are chosen again before the step looks
  // for colour 2's broken one.
  Hammock(v_set_sprites)();
  Step();
  EXPECT_EQ(Hammock(v_state).Text(), "destroy");
  EXPECT_EQ(m_hammock->sprite_index, assets::s_hammock_2_destroy);
  EXPECT_EQ(Hammock(v_lerp_guide_arrow_goal).Real(), 0) << "not bought: no arrow";
  tsl::global[v_hammock_available] = true;
  tsl::global[v_has_revealed_hammock] = true;
  Step();
  EXPECT_EQ(m_hammock->sprite_index, assets::s_hammock_2_destroy) << "bought, it waits for its repair";
  EXPECT_EQ(Hammock(v_lerp_guide_arrow_goal).Real(), 1);
  // No step follows before the check, so the use itself must lower the goal.
  Hammock(v_when_interact)();
  EXPECT_EQ(Hammock(v_lerp_guide_arrow_goal).Real(), 0);
  tsl::global[v_has_played_hammock_cutscene] = true;
  Step();
  EXPECT_EQ(Hammock(v_lerp_guide_arrow_goal).Real(), 0) << "after the first sleep the arrow stays down";
}

TEST_F(HammockTest, Paused_ItFreezesAndLeavesTheInteractionAlone) {
  // The repair sets the spring to 1.4 and the white delay to 48, values that a running step would
  // change; the spring, for one, would go to 1.36.
  Hammock(v_hammock_repair)();
  SetHammock(v_imagespeed, 1);
  tsl::global[v_pause] = true;
  Step();
  EXPECT_EQ(m_hammock->image_speed, 0);
  EXPECT_DOUBLE_EQ(Hammock(v_springxscale).Real(), 1.4) << "the spring holds";
  EXPECT_EQ(Hammock(v_delay_white).Real(), 48) << "the parent's countdown does not run";
}

TEST_F(HammockTest, UsingIt_StartsTheSleepSceneOnlyWhenNothingElseHoldsThePlayer) {
  EXPECT_TRUE(bool(Hammock(v_can_interact)()));
  struct Refusal {
    const char* what;
    // A pointer to the variable lets one loop save, change and restore a different global for each
    // row.
    const tsl::Variable* global;
    Value value;
  };
  const Refusal refusals[] = {{"a transition", &v_transitioning, true},
                              {"the skill tree", &v_skill_tree_ui, true},
                              {"not bought", &v_hammock_available, false},
                              {"a scene", &v_in_cutscene, true}};
  for (const Refusal& refusal : refusals) {
    // Each global is put back after its check, so every refusal is tested with the others lifted.
    const Value kept = tsl::global[*refusal.global];
    tsl::global[*refusal.global] = refusal.value;
    EXPECT_FALSE(bool(Hammock(v_can_interact)())) << refusal.what;
    tsl::global[*refusal.global] = kept;
  }
  for (const char* state : {"sleep", "cutscene"}) {
    tsl::Holder{m_player}[v_state] = Value(std::string(state));
    EXPECT_FALSE(bool(Hammock(v_can_interact)())) << "the player in " << state;
  }
  tsl::Holder{m_player}[v_state] = "idle"_s;
  tsl::global[v_has_played_hammock_cutscene] = true;
  EXPECT_TRUE(bool(Hammock(v_can_interact)())) << "any number of sleeps";
  Hammock(v_when_interact)();
  // Asserted rather than expected, because the next line reads the state of that instance.
  ASSERT_EQ(f_instance_number(assets::o_cutscene_setup).Real(), 1);
  EXPECT_EQ(o_cutscene_setup[v_state].Get().Text(), "sleep");
}

TEST_F(HammockTest, SetAndResetPlayer_LendTheOffsetAndHideTheHammocksOwnSprite) {
  Hammock(v_set_player)();
  EXPECT_FALSE(bool(Hammock(v_do_draw_self)));
  EXPECT_EQ(tsl::Holder{m_player}[v_player_xoffset].Get().Real(), 0);
  // A non-zero offset makes the reset visible; it was already 0 after v_set_player.
  tsl::Holder{m_player}[v_player_xoffset] = 5;
  Hammock(v_reset_player)();
  EXPECT_TRUE(bool(Hammock(v_do_draw_self)));
  EXPECT_EQ(tsl::Holder{m_player}[v_player_xoffset].Get().Real(), 0);
}

TEST_F(HammockTest, Repair_FlashesSpringsScattersDebrisAndDealsTheOtherColours) {
  tsl::global[v_hammock_available] = false;
  // Stepping while not bought puts the hammock in its broken state, so the idle state checked
  // below must come from the repair.
  Step();
  tsl::global[v_hammock_available] = true;
  tsl::global[v_hammock_color] = 0;
  // Colour 0 is current and absent from the bag, so the deal must change it.
  tsl::global[v_hammock_colors] = Parse("[1,2]");
  Hammock(v_hammock_repair)();
  EXPECT_EQ(Hammock(v_state).Text(), "idle");
  EXPECT_EQ(Hammock(v_delay_white).Real(), 48);
  const double debris = f_instance_number(assets::o_vfx).Real();
  EXPECT_GE(debris, 20);
  EXPECT_LE(debris, 28);
  // Either colour may be dealt, so later expectations are worked out from the one that was.
  const int32_t first = int32_t(Global(v_hammock_color).Real());
  ASSERT_TRUE(first == 1 || first == 2) << first;
  EXPECT_EQ(Canonical(Global(v_hammock_colors)), Canonical(Parse(first == 1 ? "[2]" : "[1]")));
  EXPECT_EQ(PlayerSprite(v_sleep_02).Real(),
            first == 1 ? assets::s_hammock_1_sleep_02 : assets::s_hammock_2_sleep_02);
  Step();
  EXPECT_EQ(m_hammock->sprite_index, first == 1 ? assets::s_hammock_1_idle : assets::s_hammock_2_idle);
  // The squash springs back, overshoots 1 and settles (the first step above included).
  const double x_scales[] = {1.36, 1.292, 1.2084, 1.12068, 1.038436, 0.968797};
  // Each step the velocity becomes 0.8 of itself plus 0.1 of the distance to 1, and is then added
  // to the scale. For x from 1.4: -0.04 gives 1.36, then -0.032 - 0.036 = -0.068 gives 1.292. The
  // y scale starts at 1 / 1.4, about 0.714286, and follows the same rule.
  const double y_scales[] = {0.742857, 0.791429, 0.851143, 0.9138, 0.972546, 1.022288};
  EXPECT_NEAR(Hammock(v_springxscale).Real(), x_scales[0], 1e-6);
  EXPECT_NEAR(Hammock(v_springyscale).Real(), y_scales[0], 1e-6);
  // Starts at 1 because entry 0 was checked after the step that showed the idle sprite.
  for (int step = 1; step < 6; ++step) {
    Step();
    EXPECT_NEAR(Hammock(v_springxscale).Real(), x_scales[step], 1e-6) << step;
    EXPECT_NEAR(Hammock(v_springyscale).Real(), y_scales[step], 1e-6) << step;
  }
  for (int step = 0; step < 300; ++step) Step();
  EXPECT_NEAR(Hammock(v_springxscale).Real(), 1, 1e-6);
  // The second repair deals the other colour and refills the bag with the two it is not.
  Hammock(v_hammock_repair)();
  // The colours dealt are 1 and 2, which add up to 3, so a first deal of 1 leaves 2 and the
  // reverse.
  const int32_t second = 3 - first;
  EXPECT_EQ(Global(v_hammock_color).Real(), second);
  EXPECT_EQ(Canonical(Global(v_hammock_colors)), Canonical(Parse(second == 1 ? "[0,2]" : "[0,1]")));
}

TEST_F(HammockTest, Repair_WithAnEmptyOrMissingBagKeepsTheColourAndRefillsTheBag) {
  // "[]" is an empty bag, while "0" parses to a number and so stands for a bag that is no array.
  for (const char* bag : {"[]", "0"}) {
    // Colour and bag are set again on each pass because the repair rewrites the bag.
    tsl::global[v_hammock_color] = 1;
    tsl::global[v_hammock_colors] = Parse(bag);
    Hammock(v_hammock_repair)();
    EXPECT_EQ(Global(v_hammock_color).Real(), 1) << bag;
    EXPECT_EQ(Canonical(Global(v_hammock_colors)), Canonical(Parse("[0,2]"))) << bag;
  }
}

}  // namespace
