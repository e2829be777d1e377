// The transfer of one jellyfish between inventories (inventory_swap): the stacks change at
// launch, the flying jellyfish pops up, drifts, turns to a point of its receiver's box and on
// arrival raises the receiving number, squashes the receiver, shakes the screen unless the skill
// tree is shown, and ends; a moving receiver is followed, a receiver gone ends the flight with its
// number raised; nothing moves when no slot can give.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/gal/Gal_Fixture.h"
#include "tests/game/Builtin_Names.h"
#include "tests/game/Game_Fixture.h"
#include "tests/game/Particle_Assets.h"
#include "tests/game/Silent_Audio.h"
#include "tests/world/Collision_Fixture.h"

namespace {

using namespace game::testing_support;
using tsl::Value;

class InventorySwapTest : public GameTestOn<world::testing_support::CollisionTest> {
 protected:
  InventorySwapTest() { m_runner_variables = true; }
  void SetUp() override {
    GameTestOn::SetUp();
    ASSERT_TRUE(tsl::ResolveNames({}, {&t_instance_number, &t_camera_create_view}).empty());
    m_renderer = std::make_unique<gal_test::Renderer>("null");
    m_audio.emplace();
    m_particle_owner.emplace();
    layer::InstallRoomParticles();
    m_particles = LoadParticleSystems(EmptyParticleSystems(game::assets::ps_slot_burst + 1));
    m_sprite = AddSprite({.width = 16, .height = 16, .x_origin = 8, .y_origin = 8});
    while (AddSprite({}) < game::assets::s_player_bubble) {
    }
    LoadGame();
    StartGame();
    tsl::global[v_cam_x] = 0;
    tsl::global[v_cam_y] = 0;
    tsl::global[v_camera_width] = 480;
    tsl::global[v_camera_height] = 270;
    tsl::global[v_camera] = t_camera_create_view(0, 0, 480, 270);
    tsl::global[v_camera_size] = 1;
    // The receiver: a station of 32 x 32 pixels at (300, 100).
    m_receiver = Spawn(game::assets::o_vfx, 300, 100);
    m_receiver->SetSpriteIndex(AddSprite({.width = 32, .height = 32}));
    tsl::Holder receiver{m_receiver};
    receiver[v_springxscale] = 1;
    receiver[v_springyscale] = 1;
  }
  void TearDown() override {
    layer::RemoveRoomParticles();
    m_particle_owner.reset();
    GameTestOn::TearDown();
    m_renderer.reset();
  }
  // An inventory of one slot holding p_quantity jellyfish of species 2 (or none), all shown.
  Value Inventory(const char* p_name, int32_t p_quantity) {
    const Value inventory = Run(tsl_Script_inventory_create, Value(p_name), 1, 10);
    const Value slot = Value(inventory[v_slots]).At(0);
    if (p_quantity > 0) {
      slot[v_jellyfish][v_id] = 2;
      slot[v_jellyfish][v_type] = 0;
      slot[v_jellyfish][v_quantity] = p_quantity;
      slot[v_jellyfish][v_sprite] = m_sprite;
      slot[v_text_quantity] = p_quantity;
      slot[v_show_quantity] = p_quantity;
    }
    return inventory;
  }
  static Value Slot(const Value& p_inventory) { return Value(p_inventory[v_slots]).At(0); }
  static int32_t Quantity(const Value& p_inventory) {
    return Value(Slot(p_inventory)[v_jellyfish][v_quantity]).Int();
  }
  Value Swap(const Value& p_from, const Value& p_to) {
    return Run(tsl_Script_inventory_swap, 100, 100, 0, m_receiver->id, 1.1, p_from, p_to);
  }
  static int32_t Shakes() { return f_array_length(tsl::global[v_camera_shake_holders]).Int(); }

  std::unique_ptr<gal_test::Renderer> m_renderer;
  std::optional<SilentAudio> m_audio;
  wad::WadFile m_particles;
  int32_t m_sprite = -1;
  world::CInstance* m_receiver = nullptr;
  std::optional<layer::Particles> m_particle_owner;  // made in set-up, freed in tear-down
};

TEST_F(InventorySwapTest, NoGivingSlot_MovesNothingAndLaunchesNothing) {
  const Value from = Inventory("from", 0);
  const Value to = Inventory("to", 0);
  EXPECT_EQ(Swap(from, to).Real(), -1);
  EXPECT_EQ(t_instance_number(game::assets::o_vfx).Int(), 1) << "only the receiver";
  EXPECT_EQ(Quantity(to), 0);
}

// The stacks change at launch; the receiving number waits for the arrival, which comes once the
// flight has slowed, turned and reached its landing point inside the receiver's box.
TEST_F(InventorySwapTest, TheStacksMoveAtLaunchAndTheNumberOnArrival) {
  const Value from = Inventory("from", 3);
  const Value to = Inventory("to", 0);
  const Value flying = Swap(from, to);
  ASSERT_NE(flying.Real(), -1);
  EXPECT_EQ(Quantity(from), 2);
  EXPECT_EQ(Quantity(to), 1);
  EXPECT_EQ(Value(Slot(to)[v_text_quantity]).Real(), 0) << "not before the arrival";
  EXPECT_EQ(Value(flying[v_state]).Text(), "stop");
  EXPECT_GT(Value(flying[v_direction]).Real(), 49.0);
  EXPECT_LT(Value(flying[v_direction]).Real(), 131.0);
  bool turned = false;
  ASSERT_TRUE(StepFlight(flying, [&](tsl::Holder& self) { turned = turned || self[v_state] == "store"_s; }));
  EXPECT_TRUE(turned);
  EXPECT_FALSE(bool(f_instance_exists(flying))) << "it arrived and ended";
  EXPECT_EQ(Value(Slot(to)[v_text_quantity]).Real(), 1);
  EXPECT_DOUBLE_EQ(Value(tsl::Holder{m_receiver}[v_springxscale]).Real(), 1.1);
  EXPECT_DOUBLE_EQ(Value(tsl::Holder{m_receiver}[v_springyscale]).Real(), 1 / 1.1);
}

// While the skill-tree screen is shown an arrival shakes nothing; otherwise an arrival in view
// shakes the screen once.
TEST_F(InventorySwapTest, AnArrivalShakesTheScreenOnlyWhileTheSkillTreeIsNotShown) {
  struct Case {
    const char *to, *from;  // inventories of their own
    bool skill_tree;
    double lerp;
    int32_t shakes;
  };
  const Case cases[] = {
      {"to 0", "from 0", false, 0, 1}, {"to 1", "from 1", true, 0.25, 0}, {"to 2", "from 2", true, 1, 0}};
  for (const Case& c : cases) {
    tsl::global[v_skill_tree_ui] = c.skill_tree;
    tsl::global[v_skill_tree_ui_lerp] = c.lerp;
    tsl::global[v_camera_shake_holders] = tsl::NewArray();
    const Value to = Inventory(c.to, 0);
    const Value flying = Swap(Inventory(c.from, 1), to);
    EXPECT_EQ(Quantity(to), 1) << "each case moves one jellyfish into an empty inventory";
    ASSERT_NE(flying.Real(), -1);
    ASSERT_TRUE(StepFlight(flying));
    EXPECT_FALSE(bool(f_instance_exists(flying)));
    EXPECT_EQ(Shakes(), c.shakes) << "skill tree " << c.skill_tree;
  }
}

// A receiver that moves while the jellyfish homes in is followed: the landing point keeps its
// place in the receiver's box.
TEST_F(InventorySwapTest, AMovingReceiverIsFollowedToTheSamePointOfItsBox) {
  const Value to = Inventory("to", 0);
  const Value flying = Swap(Inventory("from", 1), to);
  ASSERT_NE(flying.Real(), -1);
  tsl::Holder receiver{m_receiver};
  std::vector<double> offsets;
  int32_t homing = 0;
  ASSERT_TRUE(StepFlight(flying, [&](tsl::Holder& self) {
    // The landing point is set from the first step after the turn.
    if (self[v_state] != "store"_s || Value(self[v_goalx]).IsUndefined()) return;
    offsets.push_back(Value(self[v_goalx]).Real() - Value(receiver[v_bbox_left]).Real());
    if (++homing == 2) {
      receiver[v_x] = Value(receiver[v_x]) + 60;
      receiver[v_y] = Value(receiver[v_y]) + 30;
    }
  }));
  EXPECT_FALSE(bool(f_instance_exists(flying)));
  ASSERT_GE(offsets.size(), 3u);
  for (double offset : offsets) EXPECT_EQ(offset, offsets.front());
  EXPECT_EQ(Value(Slot(to)[v_text_quantity]).Real(), 1);
}

// A receiver that is gone before the jellyfish reaches it: the flight ends at its next step and
// the receiving number still shows the jellyfish, which the inventory holds since the launch.
TEST_F(InventorySwapTest, AFlightWhoseReceiverIsGoneEndsAndShowsTheJellyfish) {
  for (const bool homing : {false, true}) {
    SCOPED_TRACE(homing ? "gone while homing" : "gone while drifting");
    const Value to = Inventory(homing ? "to homing" : "to drifting", 0);
    const Value flying = Swap(Inventory(homing ? "from homing" : "from drifting", 1), to);
    ASSERT_NE(flying.Real(), -1);
    bool gone = false;
    int32_t steps_after = 0;  // that the flight lives through once its receiver is gone
    ASSERT_TRUE(StepFlight(flying, [&](tsl::Holder& self) {
      if (gone) {
        ++steps_after;
      } else if (!homing || self[v_state] == "store"_s) {
        f_instance_destroy(m_receiver->id);
        gone = true;
      }
    }));
    EXPECT_TRUE(gone);
    EXPECT_EQ(steps_after, 0) << "the next step ends the flight";
    EXPECT_FALSE(bool(f_instance_exists(flying)));
    EXPECT_EQ(Value(Slot(to)[v_text_quantity]).Real(), 1);
    m_receiver = Spawn(game::assets::o_vfx, 300, 100);
    m_receiver->SetSpriteIndex(AddSprite({.width = 32, .height = 32}));
  }
}

}  // namespace
