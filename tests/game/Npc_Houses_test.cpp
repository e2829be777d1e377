// The turtles' houses (par_npc_house and its three kinds): a visit from end to end (the door
// opening for its own turtle, the turtle going in and kept, the house closing, the turtle let out
// as a new instance just out of a house), one turtle out at a time, the door's pace and sounds, a
// stranger at the door, and a house out of use or paused standing still.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/game/Npc_Fixture.h"

namespace {

using namespace game::testing_support;
using tsl::Value;
namespace assets = game::assets;

constexpr double kHouseX = 300;

class NpcHouseTest : public NpcTest {
 protected:
  void SetUp() override {
    NpcTest::SetUp();
    m_house = Make(assets::o_npc_house_02, kHouseX);
  }
  Value House(const tsl::Variable& p_name) const { return m_house[p_name]; }
  std::string HouseState() const { return House(v_state).Text(); }
  double Door() const { return House(v_image_index).Real(); }
  // A turtle standing at p_x, its first Step seen, bound for the house when p_bound.
  Value Turtle(double p_x, bool p_bound, int32_t p_object = assets::o_npc_04) {
    const Value turtle = Make(p_object, p_x);
    turtle[v_state] = "move"_s;
    turtle[v_last_state] = "move"_s;
    turtle[v_timer_idle] = 0;
    turtle[v_delay_random_side] = 0;
    turtle[v_npc_to_interact] = noone;
    turtle[v_house_to_enter] = p_bound ? Value(m_house) : Value(noone);
    turtle[v_point_goalx] = p_bound ? kHouseX - 4 : p_x;
    return turtle;
  }
  // A record kept inside with p_timer steps to go, the house no longer held open by the entry.
  void Keep(int32_t p_object, double p_timer) {
    m_house[v_enter_house](Make(p_object, kHouseX));
    const Value records = House(v_npcs_stored);
    Value record = records.At(records.Length() - 1);
    record[v_timer] = p_timer;
    m_house[v_delay_house_kept_open] = 0;
  }

  Value m_house;
};

TEST_F(NpcHouseTest, EachKind_KnowsItsRuinsAndAMirroredPlacementMirrorsTheDrawing) {
  const int32_t kinds[][2] = {{assets::o_npc_house_01, assets::s_npc_house_01_abandoned},
                              {assets::o_npc_house_02, assets::s_npc_house_02_abandoned},
                              {assets::o_npc_house_03, assets::s_npc_house_03_abandoned}};
  for (const auto& kind : kinds) {
    const Value house = f_instance_create_depth(0, 0, 0, kind[0], tsl::NewStruct({{v_image_xscale, -1}}));
    EXPECT_EQ(Value(house[v_abandoned_sprite]).Real(), kind[1]);
    EXPECT_EQ(Value(house[v_sidex]).Real(), -1);
    EXPECT_EQ(Value(house[v_state]).Text(), "close");
    EXPECT_TRUE(bool(Value(house[v_can_be_used])));
    EXPECT_EQ(f_array_length(house[v_npcs_stored]).Real(), 0);
  }
  EXPECT_EQ(House(v_sidex).Real(), 1);
}

// A turtle walks to 4 pixels short of the house; from its choice the house is "open", the door
// opening once it touches (sound 38 from closed); it goes in on its 7th step at the open house,
// the house bulging and keeping it 300 to 600 steps; 6 steps later the house closes.
TEST_F(NpcHouseTest, AVisit_OpensTheDoorForItsTurtleWhichGoesInAndIsKept) {
  const Value turtle = Turtle(150, true);
  Frame();
  EXPECT_EQ(HouseState(), "open") << "a turtle on its way holds the house open";
  EXPECT_EQ(Door(), 0) << "the door waits for the turtle at it";
  bool opened_sound = false;
  int steps = 0;
  while (bool(f_instance_exists(turtle)) && ++steps < 400) {
    const double before = Door();
    const std::set<int32_t> sounds = FrameSounds({assets::snd_npc_house_open});
    if (sounds.count(assets::snd_npc_house_open)) {
      EXPECT_EQ(before, 0);
      opened_sound = true;
    }
    if (bool(f_instance_exists(turtle)) && Value(turtle[v_state]).Text() == "house_enter") {
      EXPECT_EQ(Value(turtle[v_x]).Real(), kHouseX - 4);
    }
  }
  ASSERT_FALSE(bool(f_instance_exists(turtle)));
  EXPECT_TRUE(opened_sound);
  EXPECT_GT(Door(), 0);
  EXPECT_DOUBLE_EQ(House(v_springxscale).Real(), 1.2);
  ASSERT_EQ(House(v_npcs_stored_n).Real(), 1);
  const Value record = House(v_npcs_stored).At(0);
  EXPECT_EQ(Value(record[v_object_index]).Real(), assets::o_npc_04);
  const double timer = Value(record[v_timer]).Real();
  EXPECT_TRUE(timer == 300 || timer == 400 || timer == 500 || timer == 600) << timer;
  for (int i = 0; i < 6; ++i) {
    Frame();
    EXPECT_EQ(HouseState(), "open") << i;
  }
  Frame();
  EXPECT_EQ(HouseState(), "close");
  EXPECT_EQ(Value(record[v_timer]).Real(), timer - 7) << "the timer runs while none is due";
}

// Due, the house opens its door fully (20 steps for 5 frames); on the next step the turtle comes
// out at the house's x on the areas' ground line, a new instance just out of a house; the house
// bulges, stays open 2 steps, then closes (sound 37 from the open frame).
TEST_F(NpcHouseTest, ADueTurtle_ComesOutThroughTheFullyOpenDoor) {
  Keep(assets::o_npc_06, 1);
  Frame();
  EXPECT_EQ(HouseState(), "close") << "the timer went from 1 to 0";
  int to_open = 0;
  while (!bool(House(v_is_fully_open)) && ++to_open < 100) {
    Frame();
    EXPECT_EQ(HouseState(), "open");
  }
  EXPECT_EQ(to_open, 20);
  EXPECT_EQ(f_instance_number(assets::par_npc).Real(), 0) << "nothing leaves on the step the door opened";
  const std::set<int32_t> sounds = FrameSounds({assets::snd_npc_house_exit});
  EXPECT_EQ(sounds.count(assets::snd_npc_house_exit), 1u);
  ASSERT_EQ(f_instance_number(assets::o_npc_06).Real(), 1);
  const Value turtle = f_instance_find(assets::o_npc_06, 0);
  EXPECT_EQ(Value(turtle[v_x]).Real(), kHouseX);
  EXPECT_EQ(Value(turtle[v_y]).Real(), kGround);
  EXPECT_TRUE(bool(Value(turtle[v_just_exited_house])));
  EXPECT_EQ(Value(turtle[v_depth]).Real(), Value(tsl::Holder{m_manager}[v_npc_depth]).Real());
  EXPECT_EQ(House(v_npcs_stored_n).Real(), 0);
  EXPECT_GT(House(v_springxscale).Real(), 1.1) << "bulging, a first step of its spring taken";
  f_instance_destroy(turtle);
  Frame();
  Frame();
  EXPECT_EQ(HouseState(), "open");
  const std::set<int32_t> closing = FrameSounds({assets::snd_npc_house_close});
  EXPECT_EQ(HouseState(), "close");
  EXPECT_EQ(closing.count(assets::snd_npc_house_close), 1u);
}

// Two turtles due at once: one leaves; the other then waits at least 120 counted steps.
TEST_F(NpcHouseTest, TwoDueTurtles_LeaveOneAtATime) {
  Keep(assets::o_npc_01, 0);
  Keep(assets::o_npc_02, 0);
  int steps = 0;
  while (f_instance_number(assets::par_npc).Real() == 0 && ++steps < 100) Frame();
  EXPECT_EQ(f_instance_number(assets::o_npc_01).Real(), 1) << "the oldest first";
  EXPECT_EQ(f_instance_number(assets::o_npc_02).Real(), 0);
  ASSERT_EQ(House(v_npcs_stored_n).Real(), 1);
  EXPECT_EQ(Value(House(v_npcs_stored).At(0)[v_timer]).Real(), 120);
  f_instance_destroy(assets::par_npc);
  int waited = 0;
  while (f_instance_number(assets::par_npc).Real() == 0 && ++waited < 400) Frame();
  EXPECT_GE(waited, 121);
  EXPECT_EQ(f_instance_number(assets::o_npc_02).Real(), 1);
}

// The door moves 0.2 frames a step; a door turned back half-way plays neither sound.
TEST_F(NpcHouseTest, TheDoor_TurnsBackHalfWayWithoutASound) {
  const Value turtle = Turtle(kHouseX - 4, true);
  turtle[v_state] = "idle"_s;  // at the door, bound for it, not going in
  turtle[v_last_state] = "idle"_s;
  turtle[v_timer_idle] = 1000;
  const std::set<int32_t> first = FrameSounds({assets::snd_npc_house_open});
  EXPECT_EQ(first.count(assets::snd_npc_house_open), 1u);
  for (int i = 0; i < 9; ++i)
    EXPECT_TRUE(FrameSounds({assets::snd_npc_house_open, assets::snd_npc_house_close}).empty());
  EXPECT_NEAR(Door(), 2.0, 1e-5);
  turtle[v_house_to_enter] = noone;
  for (int i = 0; i < 30; ++i)
    EXPECT_TRUE(FrameSounds({assets::snd_npc_house_open, assets::snd_npc_house_close}).empty()) << i;
  EXPECT_NEAR(Door(), 0, 1e-5) << "shut, within the comparisons' tolerance";
  EXPECT_LT(House(v_delay_house_kept_open).Real(), 0) << "counts below 0 while closed";
}

// A turtle bound for another house does not open this door, even with the house held open.
TEST_F(NpcHouseTest, AStrangerAtTheDoor_DoesNotOpenIt) {
  const Value other_house = Make(assets::o_npc_house_01, 900);
  const Value stranger = Turtle(kHouseX, false);
  stranger[v_state] = "idle"_s;
  stranger[v_last_state] = "idle"_s;
  stranger[v_timer_idle] = 1000;
  stranger[v_house_to_enter] = other_house;
  m_house[v_delay_house_kept_open] = 20;
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(HouseState(), "open");
  EXPECT_EQ(Door(), 0);
}

// Out of use, paused or under the skill tree, a house keeps its state, door and timers; no turtle
// picks a house out of use, while a usable one is picked now and then.
TEST_F(NpcHouseTest, AHouseOutOfUseOrPaused_StandsStillAndIsNeverChosen) {
  Keep(assets::o_npc_03, 50);
  m_house[v_image_index] = 2;
  struct Freeze {
    const tsl::Variable* global;
    bool house_out_of_use;
  };
  for (const Freeze& freeze :
       {Freeze{&v_pause, false}, Freeze{&v_skill_tree_ui, false}, Freeze{nullptr, true}}) {
    if (freeze.global) tsl::global[*freeze.global] = true;
    m_house[v_can_be_used] = !freeze.house_out_of_use;
    m_house[v_state] = "open"_s;
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_EQ(HouseState(), "open");
    EXPECT_EQ(Door(), 2);
    EXPECT_EQ(Value(House(v_npcs_stored).At(0)[v_timer]).Real(), 50);
    if (freeze.global) tsl::global[*freeze.global] = false;
  }
  m_house[v_npcs_stored] = tsl::NewArray();
  m_house[v_npcs_stored_n] = 0;
  auto houses_chosen = [&] {
    int chosen = 0;
    for (int seed = 1; seed <= 200; ++seed) {
      t_random_set_seed(seed);
      const Value turtle = Turtle(100, false);
      turtle[v_state] = "idle"_s;
      turtle[v_last_state] = "idle"_s;
      turtle[v_timer_idle] = 0;
      Frame();
      if (Value(turtle[v_house_to_enter]).Real() != noone) ++chosen;
      f_instance_destroy(turtle);
    }
    return chosen;
  };
  m_house[v_can_be_used] = false;
  EXPECT_EQ(houses_chosen(), 0);
  m_house[v_can_be_used] = true;
  EXPECT_GT(houses_chosen(), 0);
}

}  // namespace
