// The player's Step: placed on its spawn marker; on the island it walks, jumps and lands on the
// floor; under water it swims, its oxygen drains at the level's period once the grace and the
// icon's slide-in are over, it dies at 0 and waits in its bubble; a hurt makes it invulnerable
// and abandons the current tool's firing sequence; the look-ahead follows the travel; the rescue
// bubble and the trip to the submarine are heard.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "runner/layer/Layer.h"
#include "tests/gal/Gal_Fixture.h"
#include "tests/game/Builtin_Names.h"
#include "tests/game/Game_Fixture.h"
#include "tests/game/Particle_Assets.h"
#include "tests/game/Player_Step_Fixture.h"
#include "tests/game/Script_Table.h"
#include "tests/game/Silent_Audio.h"
#include "tests/world/Collision_Fixture.h"
#include "tools/wad/Wad_Particles.h"

namespace {

using namespace game::testing_support;
using tsl::Value;

// The submarine's submarine_enter: counts the entries on the submarine.
script::RValue& CountEntry(script::VVObjectBase* p_self, script::VVObjectBase*, script::RValue& r_result, int,
                           script::RValue**) {
  tsl::Holder self(p_self);
  // Reads the count before adding to it, so a test sets t_entered to 0 on the instance before it
  // hands this method out.
  self[t_entered] = Value(self[t_entered]) + 1;
  // The tests look at the count and not at a result, so the method answers undefined in the slot
  // its caller passed, and returns that same slot.
  script::RValueInitUndefined(&r_result);
  return r_result;
}

TEST_F(PlayerStepTest, TheFirstStepPlacesThePlayerOnItsMarkerAndANewGameWakesInBed) {
  // Of the two markers below, the one whose spawn_location equals this value has to win. The other
  // carries 0 and stands at x 500, so a choice by creation order would end there instead of at
  // 300.
  tsl::global[v_player_spawn] = 1;
  tsl::global[v_in_cutscene] = false;
  world::CInstance* other = Spawn(game::assets::o_turtle_player_spawn_fixed, 500, 100);
  tsl::Holder{other}[v_spawn_location] = 0;
  world::CInstance* marker = Spawn(game::assets::o_turtle_player_spawn_fixed, 300, 300);
  tsl::Holder{marker}[v_spawn_location] = 1;
  // Made at (50, 50), away from both markers, so the x of 300 after the first frame can come from
  // the placement alone.
  MakePlayer(0, 50, 50);
  Frame();
  EXPECT_EQ(Get(v_x), 300);
  EXPECT_EQ(State(), "sleep");
  // The placement is a one-time request: the flag is down after the first step, so the walk below
  // starts from the marker and is not pulled back to it.
  EXPECT_FALSE(bool(tsl::Holder{m_player}[v_update_position]));
  // Walking wakes it.
  Keys({.right = true});
  Frame();
  EXPECT_EQ(State(), "move");
}

// A turtle of the island at the player's side: close by and ready to talk, or already answering.
world::CInstance* Turtle(bool p_answering) {
  // The creation call answers with an id, which is looked up to get the instance that the Holder
  // and the callers work on.
  world::CInstance* turtle =
      world::FindInstanceById(f_instance_create_depth(0, 0, 0, game::assets::par_npc).Int());
  tsl::Holder self(turtle);
  self[v_player_is_close_by] = true;
  self[v_delay_bubble] = 0;
  // -1 stands for no answer pending, which leaves the turtle ready to talk; a count such as 5 is
  // an answer under way. The wave's end writes 30 here, which is how the test sees the turtle
  // reply.
  self[v_player_response_delay] = p_answering ? 5 : -1;
  self[v_sidex] = 1;
  return turtle;
}

TEST_F(PlayerStepTest, OnTheIslandThePlayerWavesToATurtleReadyToTalkWhichThenAnswers) {
  tsl::global[v_interactable_ui] = false;
  tsl::global[v_steam] = true;
  MakePlayer(0);
  const Value sprites = tsl::Holder{m_player}[v_sprites];
  // MakePlayer gave every entry the one-frame body. The wave ends with its animation, so it gets a
  // sprite of its own with frames 0 to 3, written through the handle into the player's own struct.
  sprites[v_wave_ground] = AddSprite({.frames = 4});
  Frame();
  // The blocked case runs first because it leaves the player idle and the achievement locked. The
  // other order would begin the blocked round with ACH_WAVE already granted.
  for (bool answering : {true, false}) {
    SCOPED_TRACE(answering ? "a turtle already answering blocks the wave" : "a turtle ready to talk");
    // Clears the turtles of the round before; the answering one left over from the first round
    // would block the wave in the second.
    f_instance_destroy(game::assets::par_npc);
    world::CInstance* ready = Turtle(false);
    // Added beside the ready turtle, not in place of it, so the case shows that one answering
    // turtle is enough to hold back both the hint and the wave.
    if (answering) Turtle(true);
    Keys({.interact = true});
    Frame();
    EXPECT_EQ(Get(v_lerp_int_hint) > 0, !answering) << "the interaction hint shows while a turtle is ready";
    if (answering) {
      EXPECT_EQ(State(), "idle");
      continue;
    }
    EXPECT_EQ(State(), "wave");
    EXPECT_EQ(Get(v_sidex), -1) << "facing the turtle";
    EXPECT_EQ(Get(v_sprite_index), Value(sprites[v_wave_ground]).Real());
    Keys({});
    Frame();
    EXPECT_EQ(m_services.unlocked.count("ACH_WAVE"), 0u) << "granted only as the wave ends";
    // Jumps to the last of the four frames, so the next frame finds the animation at its end
    // without the test having to wait for it.
    Set(v_image_index, 3);
    Frame();
    EXPECT_EQ(State(), "idle") << "the wave ends with its animation";
    EXPECT_EQ(Value(tsl::Holder{ready}[v_player_response_delay]).Real(), 30) << "the turtle answers";
    EXPECT_EQ(m_services.unlocked.count("ACH_WAVE"), 1u) << "the wave's achievement";
  }
}

TEST_F(PlayerStepTest, TheShellphoneOpensTheSkillTreeOnceAndWaitsPutAwayWhileItShows) {
  tsl::global[v_interactable_ui] = false;
  tsl::global[v_skill_tree_ui] = false;
  tsl::global[v_shellphone_unlocked] = true;
  MakePlayer(0);
  const Value sprites = tsl::Holder{m_player}[v_sprites];
  sprites[v_shellphone_in] = AddSprite({.frames = 10});
  sprites[v_shellphone_out] = AddSprite({.frames = 4});
  world::CInstance* station = Spawn(game::assets::o_upgrade_area);
  tsl::Holder{station}[t_entered] = 0;
  // Bound to the station, so CountEntry receives the station as its self and counts there.
  tsl::Holder{station}[v_when_interact] = tsl::Method(CountEntry, station);
  Frame();
  Keys({.open_skilltree = true});
  Frame();
  // The key is let go after a single frame; the gesture has to carry on by its own animation from
  // here.
  Keys({});
  EXPECT_EQ(State(), "shellphone");
  EXPECT_EQ(Get(v_sprite_index), Value(sprites[v_shellphone_in]).Real());
  Set(v_image_index, 6);
  Frame();
  EXPECT_EQ(Value(tsl::Holder{station}[t_entered]).Real(), 0) << "not before frame 7";
  // Both frames are at or past the opening point, yet the count must stay at 1. A check of the
  // frame number alone would open the tree twice, so this covers the once-per-gesture rule.
  for (double frame : {7, 8}) {
    Set(v_image_index, frame);
    Frame();
  }
  EXPECT_EQ(Value(tsl::Holder{station}[t_entered]).Real(), 1) << "the skill tree opens once a gesture";
  // 9 is the last frame of the ten-frame taking-out sprite, which makes the next step change to
  // the putting-away one.
  Set(v_image_index, 9);
  Frame();
  EXPECT_EQ(Get(v_sprite_index), Value(sprites[v_shellphone_out]).Real());
  tsl::global[v_skill_tree_ui] = true;
  // A frame inside the animation is set on purpose: with the skill tree showing, the step has to
  // bring it back to 0, not let it run on from 2.
  Set(v_image_index, 2);
  Frame();
  EXPECT_EQ(Get(v_image_index), 0) << "the put-away waits while the skill tree shows";
  tsl::global[v_skill_tree_ui] = false;
  // 3 is the last frame of the four in the putting-away sprite. With the skill tree closed again
  // the gesture may end, and the player returns to its idle sprite.
  Set(v_image_index, 3);
  Frame();
  EXPECT_EQ(State(), "idle");
  EXPECT_EQ(Get(v_sprite_index), Value(sprites[v_idle_ground]).Real());
}

TEST_F(PlayerStepTest, OnTheIslandThePlayerWalksStopsAtOnceAndFacesItsWay) {
  MakePlayer(0);
  Frame();
  EXPECT_EQ(State(), "idle");
  EXPECT_TRUE(bool(tsl::Holder{m_player}[v_is_on_floor]));
  Keys({.right = true});
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_EQ(State(), "move");
  // Thirty steps at 2 pixels would reach x 160 from the start at 100; the bound of 130 leaves room
  // for the player to get up to speed.
  EXPECT_GT(Get(v_x), 130) << "about 2 pixels a step at full speed";
  EXPECT_EQ(Get(v_y), 300) << "on the floor";
  EXPECT_EQ(Get(v_sidex), 1);
  Keys({.left = true});
  Frame();
  EXPECT_EQ(Get(v_sidex), -1);
  Keys({});
  // Read before the frame that sees the release, so the comparison at the end spans two frames and
  // would also catch a slide in the very step of letting go.
  const double x = Get(v_x);
  Frame();
  EXPECT_EQ(Get(v_velh), 0) << "releasing the input stops the player at once";
  EXPECT_EQ(State(), "idle");
  Frame();
  EXPECT_EQ(Get(v_x), x);
}

// On the island a crouch held while standing on the floor crouches and stays; letting go stands
// the player up in the same step with a squash, and walking leaves the crouch at once.
TEST_F(PlayerStepTest, ACrouchHeldStandingCrouchesAndLettingGoStandsUpInTheSameStep) {
  MakePlayer(0);
  Frame();
  Keys({.crouch = true});
  Frame();
  EXPECT_EQ(State(), "crouch");
  Frame();
  EXPECT_EQ(State(), "crouch") << "held, the crouch stays";
  Keys({});
  Frame();
  EXPECT_EQ(State(), "idle");
  // The exact value holds just in the step that stands the player up, which is why it is read
  // before another frame runs.
  EXPECT_DOUBLE_EQ(Get(v_springyscale), 1.2) << "standing up squashes";
  Keys({.crouch = true});
  Frame();
  ASSERT_EQ(State(), "crouch");
  // The crouch key stays held while walking, so it is the walking and not a release that ends the
  // crouch.
  Keys({.right = true, .crouch = true});
  Frame();
  EXPECT_EQ(State(), "move") << "walking leaves the crouch";
}

// A tired player neither crouches nor jumps, walks at 40 % of its speed, and is rested after
// walking timer_tired + 1 steps.
TEST_F(PlayerStepTest, ATiredPlayerWalksSlowlyWithoutJumpingOrCrouchingUntilItHasWalkedItOff) {
  MakePlayer(0);
  Frame();
  Set(v_is_tired, true);
  Set(v_timer_tired, 3);
  // Both keys are given in one frame and both must be refused: the state stays idle and no upward
  // speed appears. This standing frame takes nothing off timer_tired, since four walking steps are
  // still needed afterwards.
  Keys({.jump_pressed = true, .crouch = true});
  Frame();
  EXPECT_EQ(State(), "idle");
  EXPECT_EQ(Get(v_yspeed), 0) << "no jump";
  Keys({.right = true});
  // With the timer at 3, walking steps 1, 2 and 3 leave the player tired and step 4 rests it,
  // which gives the 3 + 1 steps.
  for (int step = 1; step <= 4; ++step) {
    Frame();
    EXPECT_EQ(State(), "move");
    EXPECT_EQ(bool(tsl::Holder{m_player}[v_is_tired]), step < 4) << "step " << step;
    // The speed is checked just for the tired steps, as step 4 is the one in which the tiredness
    // ends.
    if (step < 4) {
      EXPECT_DOUBLE_EQ(Get(v_vel), 0.8) << "the tired speed, 0.4 of 2";
    }
  }
}

TEST_F(PlayerStepTest, AJumpRisesFallsAndLandsBackOnTheFloorWithItsJumpRestored) {
  MakePlayer(0);
  Frame();
  Keys({.jump = true, .jump_pressed = true});
  Frame();
  EXPECT_EQ(Get(v_yspeed), -4) << "launched at the end of the step";
  // The press lasts one frame while the key stays held. Holding it gives the full height; a second
  // press here would ask for another jump.
  Keys({.jump = true});
  double highest = 300;
  int steps = 0;
  bool was_jumping = false;
  // A frame runs before the state is first looked at, because the launch comes at the end of its
  // step. The limit of 200 ends the loop if the player does not land, and the checks on y and
  // state then fail.
  do {
    Frame();
    // y grows downwards, so the highest point of the jump is the smallest y seen.
    highest = std::min(highest, Get(v_y));
    was_jumping = was_jumping || State() == "jump";
  } while (State() == "jump" && ++steps < 200);
  EXPECT_TRUE(was_jumping);
  EXPECT_LT(highest, 270) << "about 40 pixels high when held";
  EXPECT_EQ(Get(v_y), 300);
  EXPECT_EQ(State(), "idle");
  EXPECT_EQ(Get(v_current_jumps_available), 1);
  // A released jump is cut short: it rises less.
  Keys({.jump = true, .jump_pressed = true});
  Frame();
  // Released right after the launch frame, while the player has the same starting speed of -4 as
  // in the held jump, so the two heights differ through the release alone.
  Keys({});
  double cut_highest = 300;
  steps = 0;
  do {
    Frame();
    cut_highest = std::min(cut_highest, Get(v_y));
  } while (State() == "jump" && ++steps < 200);
  // A larger y is a lower peak: the cut jump must turn back below the point the held one reached.
  EXPECT_GT(cut_highest, highest);
}

TEST_F(PlayerStepTest, UnderWaterThePlayerSwimsAndItsOxygenDrainsAtTheLevelsPeriod) {
  tsl::global[v_level_info] = tsl::NewStruct({{v_oxygen_drain_amount, 1}, {v_oxygen_drain_interval, 60}});
  MakePlayer(1, 300, 150);
  Frame();
  EXPECT_EQ(State(), "swim");
  // Create does not need to fill the meter: it is full after the first step, and this 100 is the
  // value the loops below wait to see fall.
  EXPECT_EQ(Get(v_oxygen), 100);
  Keys({.right = true, .down = true});
  for (int i = 0; i < 60; ++i) Frame();
  EXPECT_GT(Get(v_x), 330);
  EXPECT_GT(Get(v_y), 180);
  Keys({});
  // The icon slides in from step 90; the drain's grace of 60 steps runs once it has.
  int steps = 0;
  while (Get(v_oxygen) == 100 && ++steps < 1000) Frame();
  // Frames counted until the first unit is lost. The loop raises the count before each frame, so
  // it equals the frames run here; the 61 frames before it, the first one and the swim, are not in
  // it.
  const double first = steps;
  steps = 0;
  while (Get(v_oxygen) == 99 && ++steps < 1000) Frame();
  EXPECT_GT(first, 150);
  // The counter starts again from 0 after a loss and has to pass the interval of 60, so the next
  // unit goes in the 61st step.
  EXPECT_EQ(steps, 61) << "one unit of oxygen every 61 steps";
  // A regeneration skill gives some back.
  f_variable_instance_set(Value(double(m_player->id)), "bonus_player_oxygen_regen_amount"_s, 2);
  // Oxygen is at 98 by now, one unit lost in each loop. The drain's counter goes back to 0 so that
  // nothing is taken in this frame, and the gain's counter is set to where it pays out: 98 + 2 =
  // 100.
  Set(v_delay_oxygen_drain, 0);
  Set(v_delay_oxygen_gain, 240);
  Frame();
  EXPECT_EQ(Get(v_oxygen), 100);
}

// The drain period is the level's interval lengthened by the resistance, rounded up: a product
// that binary arithmetic leaves a hair above a whole number (50 x 1.1) is that whole number.
TEST_F(PlayerStepTest, TheDrainPeriodIsTheIntervalLengthenedByTheResistanceRoundedUp) {
  tsl::global[v_level_info] = tsl::NewStruct({{v_oxygen_drain_amount, 1}, {v_oxygen_drain_interval, 60}});
  MakePlayer(1, 300, 150);
  Frame();  // the meters filled
  // The icon has slid in and the grace is over: the drain counts from the first step.
  Set(v_delay_icon_element, 90);
  Set(v_lerp_icon_element, 1);
  Set(v_delay_oxygen_drain_start, 0);
  // The steps expected are the interval times (1 + resistance), rounded up, plus the one step in
  // which the unit is taken: 60 x 1.5 = 90 gives 91, 50 x 1.1 = 55 gives 56, 90 x 1.1 = 99 gives
  // 100. Rounding the raw binary product up could give one step more.
  const struct {
    double interval, resistance, steps;
  } cases[] = {{60, 0, 61}, {60, 0.5, 91}, {50, 0.1, 56}, {90, 0.1, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.interval << " steps, resistance " << c.resistance);
    // Each case writes its interval on the player itself; the level info above keeps its 60
    // throughout.
    Set(v_timer_oxygen_drain, c.interval);
    f_variable_instance_set(Value(double(m_player->id)), "bonus_player_oxygen_drain_amount_resistance"_s,
                            c.resistance);
    // Restarts the count, so each case measures one whole period from its beginning.
    Set(v_delay_oxygen_drain, 0);
    // The meter is not refilled between cases, so each one compares with the value it starts from
    // and not with 100.
    const double before = Get(v_oxygen);
    int steps = 0;
    while (Get(v_oxygen) == before && ++steps < 1000) Frame();
    EXPECT_EQ(steps, c.steps);
  }
}

TEST_F(PlayerStepTest, OutOfOxygenThePlayerDiesOnceAndWaitsInItsBubble) {
  tsl::global[v_level_info] = tsl::NewStruct({{v_oxygen_drain_amount, 1}, {v_oxygen_drain_interval, 60}});
  // The dive's resource is scrap: 15 gathered.
  tsl::global[v_resource_type] = 3;
  tsl::global[v_scrap_coins] = 15;
  tsl::global[v_scrap_collected] = 15;
  MakePlayer(1, 300, 150);
  Frame();
  // Three jellyfish carried, ten caught in all.
  const Value inventory = tsl::Holder{m_player}[v_inventory];
  ASSERT_NE(inventory_add(inventory, 2, 0, 3), -1);
  // Slot 0 is where the single stack added to the empty inventory lies; the drifting jellyfish are
  // drawn with the sprite kept there.
  inventory[v_slots][0][v_jellyfish][v_sprite] = m_body;
  // More caught in all than carried now, so the check tells a subtraction from a reset: 10 - 3
  // lost = 7.
  tsl::global[v_jellyfishes_collected] = 10;
  Set(v_oxygen, 0);
  Frame();
  EXPECT_EQ(State(), "dead");
  EXPECT_TRUE(bool(tsl::Holder{m_player}[v_invulnerable]));
  // 0.9 of the catch is lost, rounded up: all three, each drifting off in its bubble.
  EXPECT_EQ(Value(inventory[v_slots][0][v_jellyfish][v_quantity]).Real(), 0);
  EXPECT_EQ(Global(v_jellyfishes_collected).Real(), 7);
  EXPECT_EQ(f_instance_number(game::assets::o_vfx).Real(), 3);
  // 0.9 of the scrap is lost: ceil(1.5) = 2 kept, 13 scattered as coins that fly no more.
  EXPECT_EQ(Global(v_scrap_coins).Real(), 2);
  EXPECT_EQ(Global(v_scrap_collected).Real(), 2);
  // Values are added up, not coins counted, so the total of 13 holds however many coins the loss
  // is split into.
  double scattered = 0;
  for (int32_t i = 0; i < f_instance_number(game::assets::par_collectable).Int(); ++i) {
    const Value coin = f_instance_find(game::assets::par_collectable, i);
    scattered += Value(coin[v_value]).Real();
    EXPECT_EQ(Value(coin[v_type]).Real(), 3);
    EXPECT_TRUE(Value(coin[v_non_collectable]));
    EXPECT_EQ(Value(coin[v_x]).Real(), Get(v_x)) << "from the player";
  }
  EXPECT_EQ(scattered, 13);
  EXPECT_EQ(Get(v_delay_white), 24);
  EXPECT_EQ(Value(tsl::global[v_aberration]).Real(), 6);
  // Long enough for the bubble to close round the player. With no submarine placed, the trip's
  // delay must still stand at its 30 afterwards.
  for (int i = 0; i < 40; ++i) Frame();
  EXPECT_EQ(State(), "dead") << "no submarine to drift to: it waits in its bubble";
  EXPECT_TRUE(bool(tsl::Holder{m_player}[v_do_draw_bubble]));
  EXPECT_TRUE(bool(tsl::Holder{m_player}[v_did_lose_jellyfish]));
  EXPECT_EQ(Get(v_delay_to_submarine), 30);
  EXPECT_EQ(Get(v_velh), 0);
  // The drifting trip starts once a submarine is there, and touching it ends in "leave".
  world::CInstance* submarine = Spawn(game::assets::o_submarine_leave, 300, 60);
  // The trip ends by touching the submarine, so it is given the 16 x 16 body to be touched by.
  submarine->SetSpriteIndex(m_body);
  tsl::Holder{submarine}[t_entered] = 0;
  tsl::Holder{submarine}[v_submarine_enter] = tsl::Method(CountEntry, submarine);
  // The limit ends the wait if the trip does not arrive, and the state check that follows then
  // fails.
  int steps = 0;
  while (State() == "dead" && ++steps < 300) Frame();
  EXPECT_EQ(State(), "leave");
  EXPECT_LT(Get(v_y), 150) << "drawn up to the submarine";
  // One entry exactly: the touch hands the player over once, even though the two may overlap for
  // more than one step.
  EXPECT_EQ(Value(tsl::Holder{submarine}[t_entered]).Real(), 1);
  Frame();
  EXPECT_FALSE(bool(tsl::Holder{m_player}[v_do_draw_self])) << "inside, the player is not drawn";
}

// A lost-catch case: the stacks carried (species id, count, sprite) and the share lost.
struct LossCase {
  const char* name;
  // Each entry is {species id, count, sprite}. The stacks are added in this order, which decides
  // their slots and need not be the order of the ids.
  std::vector<std::array<int32_t, 3>> stacks;
  double fraction;
  // How many jellyfish must go, taken off both the slots and the count of all caught.
  double lost;
  std::vector<int32_t> shown_sprites;  // the drifting jellyfish, in the order they are made
};

TEST_F(PlayerStepTest, JellyfishLose_TakesTheShareRoundedUpAndShowsEachSpeciesInOrder) {
  MakePlayer(1, 300, 150);
  // A second shape tells the species apart and tests the bubble's size, which follows the larger
  // side: 30 + 3 = 33 for this one, 16 + 3 = 19 for the body.
  const int32_t other = AddSprite({.width = 10, .height = 30});
  // The loss is count times share, rounded up, but not every lost jellyfish is shown once there
  // are many: for 18 it is 6 + floor(sqrt(18 - 6)) = 6 + 3 = 9. A loss of 3 is shown whole.
  const std::vector<LossCase> cases = {
      {"nothing carried", {}, 0.9, 0, {}},
      {"20 of a species: 18 lost, 6 + floor(sqrt(12)) = 9 shown",
       {{4, 20, m_body}},
       0.9,
       18,
       std::vector<int32_t>(9, m_body)},
      {"a higher id first in the slots is shown after the lower",
       {{5, 1, other}, {1, 2, m_body}},
       1,
       3,
       {m_body, m_body, other}},
      // The three insurance skills' share as the rebuild may add it up: 0.15000000000000008.
      {"a share a hair above 0.15 of 20: 3 lost",
       {{4, 20, m_body}},
       0.9 + -0.3 + -0.2 + -0.25,
       3,
       std::vector<int32_t>(3, m_body)},
  };
  const Value inventory = tsl::Holder{m_player}[v_inventory];
  // Sets up five slots, the same five that are added up after each loss.
  inventory_step(inventory, 5, 4);
  for (const LossCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Both the stacks and the drifting jellyfish of the case before must go, or they would be
    // counted again in this one.
    inventory_clear(inventory);
    f_instance_destroy(game::assets::o_vfx);
    double carried = 0;
    for (const auto& [id, count, sprite] : c.stacks) {
      const Value changes = inventory_add(inventory, id, 0, count);
      // One add may spread over several slots and answers with a list of changes, each holding its
      // slot as the first element. The sprite is set in every slot touched, so whichever one loses
      // jellyfish shows the right one.
      for (int32_t i = 0; i < changes.Length(); ++i) changes.At(i).At(0)[v_jellyfish][v_sprite] = sprite;
      carried += count;
    }
    tsl::global[v_jellyfishes_collected] = 100;
    // Called directly and not through a frame, so the jellyfish are looked at just as they were
    // made, before any step moves them or alters their speed.
    tsl::Holder{m_player}[v_jellyfish_lose](c.fraction);
    double left = 0;
    for (int32_t i = 0; i < 5; ++i) left += Value(inventory[v_slots][i][v_jellyfish][v_quantity]).Real();
    EXPECT_EQ(left, carried - c.lost);
    EXPECT_EQ(Global(v_jellyfishes_collected).Real(), 100 - c.lost);
    std::vector<int32_t> shown;
    for (int32_t i = 0; i < f_instance_number(game::assets::o_vfx).Int(); ++i) {
      const Value vfx = f_instance_find(game::assets::o_vfx, i);
      shown.push_back(Value(vfx[v_sprite_index]).Int());
      EXPECT_EQ(Value(vfx[v_image_xscale]).Real(), 0.5);
      const double speed = Value(vfx[v_speed]).Real();
      EXPECT_TRUE(speed >= 1.5 && speed <= 2.5) << speed;
      EXPECT_EQ(Value(vfx[v_bubble_size]).Real(), shown.back() == other ? 33 : 19) << "its larger side and 3";
    }
    // Compares number and order at once: the lower species id comes first even when it lies in a
    // later slot.
    EXPECT_EQ(shown, c.shown_sprites);
  }
}

TEST_F(PlayerStepTest, ResourceLose_KeepsTheShareRoundedUpAndScattersTheRestAsCoinsThatFlyNoMore) {
  MakePlayer(1, 300, 150);
  tsl::Holder{m_player}[v_total_bonus_player_pickup_range] = 0;  // the coins' range reads it
  // The scrap kept is scrap x (1 - fraction), rounded up: 15 x 0.1 = 1.5 keeps 2, and a share of 1
  // keeps nothing. For the last two, rounding the raw binary product up could keep 4 or 52 where 3
  // and 51 are due.
  const struct {
    double scrap, fraction, kept;
  } cases[] = {{15, 0.9, 2},
               {0, 0.9, 0},
               {10, 0.5, 5},
               {7, 1, 0},
               // The shares the rebuild gives with the insurance skills, whose complements binary
               // cannot hold: 1 - 0.7 is 0.30000000000000004, 1 - 0.14999999999999997 a hair above 0.85.
               {10, 0.9 + -0.2, 3},
               {60, 0.9 + -0.2 + -0.25 + -0.3, 51}};
  tsl::global[v_resource_type] = 3;  // scrap
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scrap);
    // Removes the coins scattered by the case before, which would otherwise add to this one's
    // total.
    f_instance_destroy(game::assets::par_collectable);
    tsl::global[v_scrap_coins] = c.scrap;
    // Set apart from the scrap held, so the check shows that the loss itself is subtracted: with
    // 15 held and 2 kept, 13 go and 27 remain.
    tsl::global[v_scrap_collected] = 40;
    tsl::Holder{m_player}[v_resource_lose](c.fraction);
    EXPECT_EQ(Global(v_scrap_coins).Real(), c.kept);
    EXPECT_EQ(Global(v_scrap_collected).Real(), 40 - (c.scrap - c.kept))
        << "the loss leaves the gathered count";
    double scattered = 0;
    for (int32_t i = 0; i < f_instance_number(game::assets::par_collectable).Int(); ++i) {
      const Value coin = f_instance_find(game::assets::par_collectable, i);
      scattered += Value(coin[v_value]).Real();
      EXPECT_TRUE(bool(coin[v_non_collectable]));
      EXPECT_EQ(Value(coin[v_type]).Real(), 3);
      EXPECT_EQ(Value(coin[v_x]).Real(), 300) << "no spread";
    }
    // Kept and scattered together make up what was held, so rounding creates or destroys no scrap;
    // with 0 held, no value may be scattered.
    EXPECT_EQ(scattered, c.scrap - c.kept);
  }
}

TEST_F(PlayerStepTest, RefreshInventory_StaggersTheSlotsWhoseNumberIsBehind) {
  MakePlayer(1, 300, 150);
  const Value inventory = tsl::Holder{m_player}[v_inventory];
  inventory_step(inventory, 6, 4);
  // Makes slots 0, 2 and 5 the ones that are behind, with gaps between them, so the stagger can be
  // seen to follow their rank and not their slot number.
  for (int32_t i : {0, 2, 5}) inventory[v_slots][i][v_text_quantity] = 2;
  tsl::Holder{m_player}[v_refresh_inventory]();
  // The first slot behind waits 16 steps and each further one 4 more: slot 0 gets 16, slot 2 gets
  // 20, slot 5 gets 24. The pitch climbs by 0.02 in the same order, and the other slots stay at 0.
  const double delays[] = {16, 0, 20, 0, 0, 24};
  const double pitches[] = {0, 0, 0.02, 0, 0, 0.04};
  for (int32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(Value(inventory[v_slots][i][v_delay_update_quantity]).Real(), delays[i]) << "slot " << i;
    EXPECT_NEAR(Value(inventory[v_slots][i][v_pitch_update_quantity]).Real(), pitches[i], 1e-12)
        << "slot " << i;
  }
}

TEST_F(PlayerStepTest, AFullInventoryOpensByItselfOnceAndTheOpenInputClosesItOnlyAfterItsLock) {
  // A drain of 0 keeps the oxygen out of this test, which runs about a hundred steps.
  tsl::global[v_level_info] = tsl::NewStruct({{v_oxygen_drain_amount, 0}, {v_oxygen_drain_interval, 60}});
  tsl::global[v_open_inventory_when_full] = true;
  tsl::global[v_player_inventory_open] = false;
  MakePlayer(1, 300, 150);
  Frame();
  Set(v_is_inventory_full, true);
  // A press is given on top of the full notice, and still neither may open the inventory in this
  // frame.
  Keys({.open_inventory = true});
  Frame();
  EXPECT_FALSE(bool(Global(v_player_inventory_open))) << "not before the interface has slid in";
  Keys({});
  Set(v_lerp_icon_element, 1);
  // Starts at 1 because the frame run just above already counts as a step spent full and closed;
  // 60 more in the loop make the 61.
  int waited = 1;
  while (!bool(Global(v_player_inventory_open)) && waited < 100) {
    Frame();
    ++waited;
  }
  EXPECT_EQ(waited, 61) << "it opens in the 61st step it waits full and closed";
  // The player's own flag is used up, so a later full notice will not open the inventory again for
  // it.
  EXPECT_FALSE(bool(tsl::Holder{m_player}[v_open_inventory_when_full])) << "only once per player";
  Keys({.open_inventory = true});
  Frame();
  EXPECT_TRUE(bool(Global(v_player_inventory_open))) << "locked open for 30 steps";
  Keys({});
  // This press-free stretch and the refused press before it make up the 30 locked steps: 1 + 29.
  // The press after them is the first that may close the inventory.
  for (int i = 0; i < 29; ++i) Frame();
  Keys({.open_inventory = true});
  Frame();
  EXPECT_FALSE(bool(Global(v_player_inventory_open)));
  EXPECT_FALSE(bool(tsl::Holder{m_player}[v_is_inventory_full])) << "closing clears the full notice";
}

TEST_F(PlayerStepTest, TheNewCatchBubbleCountsWhatWasCaughtSinceTheInventoryWasSeen) {
  tsl::global[v_level_info] = tsl::NewStruct({{v_oxygen_drain_amount, 0}, {v_oxygen_drain_interval, 60}});
  tsl::global[v_player_inventory_open] = false;
  tsl::global[v_jellyfish_amount] = 2;
  // Equal to the current amount, so the first frame finds nothing new and the bubble starts from
  // rest.
  tsl::global[v_last_jellyfish_amount] = 2;
  MakePlayer(1, 300, 150);
  Frame();
  tsl::global[v_jellyfish_amount] = 5;
  Frame();
  // The number is the catch now less the catch last seen: 5 - 2 = 3.
  EXPECT_EQ(Get(v_new_fish_bubble_amount), 3);
  EXPECT_DOUBLE_EQ(Get(v_new_fish_bubble_xscl), 1.4) << "the bubble pops";
  Frame();
  EXPECT_LT(Get(v_new_fish_bubble_xscl), 1.4);
  EXPECT_GT(Get(v_new_fish_bubble_lerp_in), 0);
  // Opening the inventory shows the catch: the count starts again from 0.
  Set(v_lerp_icon_element, 1);
  Keys({.open_inventory = true});
  Frame();
  EXPECT_TRUE(bool(Global(v_player_inventory_open)));
  // Opening moves the last-seen amount up to the current 5, which brings the difference, and with
  // it the bubble's number, back to 0.
  EXPECT_EQ(Global(v_last_jellyfish_amount).Real(), 5);
}

TEST_F(PlayerStepTest, AtAStoreTheSideInventoryOpensRefreshedAndTheCatchCountsAsSeen) {
  tsl::global[v_player_inventory_open] = false;
  tsl::global[v_jellyfish_amount] = 4;
  tsl::global[v_last_jellyfish_amount] = 0;
  MakePlayer(0);
  // Three delivered jellyfish whose number the panel has not shown yet.
  const Value inventory = tsl::Holder{m_player}[v_inventory];
  ASSERT_NE(inventory_add(inventory, 2, 0, 3), -1);
  inventory[v_slots][0][v_text_quantity] = 3;
  Frame();
  EXPECT_FALSE(bool(tsl::Holder{m_player}[v_inventory_side]));
  EXPECT_EQ(Get(v_new_fish_bubble_amount), 4) << "away from a store the catch is new";
  world::CInstance* store = Spawn(game::assets::o_jellyfish_store);
  tsl::Holder self(store);
  // A distance of 5 within a range of 10 puts the player at the store. Both are written by hand,
  // as the store's own step does not run here.
  self[v_dis] = 5;
  self[v_range] = 10;
  self[v_can_be_used] = true;
  self[v_show_player_side_inventory] = true;
  Frame();
  EXPECT_TRUE(bool(tsl::Holder{m_player}[v_inventory_side]));
  // 16 is the delay a refresh gives to the first slot that is behind, so finding it here shows
  // that opening the panel ran the refresh.
  EXPECT_EQ(Value(inventory[v_slots][0][v_delay_update_quantity]).Real(), 16)
      << "the panel's numbers refreshed";
  EXPECT_GT(Get(v_lerp_inventory_side), 0);
  EXPECT_EQ(Global(v_last_jellyfish_amount).Real(), 4) << "the catch on show counts as seen";
  self[v_dis] = 50;
  // Raised while the side panel is still open, so it is the leaving in the next frame that has to
  // clear it.
  Set(v_is_inventory_full, true);
  Frame();
  EXPECT_FALSE(bool(tsl::Holder{m_player}[v_inventory_side]));
  EXPECT_FALSE(bool(tsl::Holder{m_player}[v_is_inventory_full]))
      << "leaving the store clears the full notice";
}

// Under water, holding the fire input of a tool that is not selected selects the next available
// one, unless the current tool fires, reloads without the reload skill, or an interface is open.
TEST_F(PlayerStepTest, HoldingAnotherToolsInputSwitchesToTheNextAvailableTool) {
  tsl::global[v_level_info] = tsl::NewStruct({{v_oxygen_drain_amount, 0}, {v_oxygen_drain_interval, 60}});
  MakePlayer(1, 300, 150);
  Frame();
  const Value tools = tsl::Holder{m_player}[v_tools];
  // MakePlayer turns the player's own making of tools off, so the two guns are spawned here and
  // entered by id in the first two places of its tool list.
  world::CInstance* bubble_gun = Spawn(game::assets::o_bubble_gun, 300, 144);
  world::CInstance* plasma_gun = Spawn(game::assets::o_plasma_gun, 300, 144);
  tools[0][v_inst_index] = Value(double(bubble_gun->id));
  tools[1][v_inst_index] = Value(double(plasma_gun->id));
  // Each case changes one condition from the first, which does switch; the index is the tool
  // expected afterwards, 0 for the bubble gun and 1 for the plasma gun.
  const struct {
    const char* name;
    bool plasma_available, bubble_fires, bubble_reloads, mult_reload, plasma_held, interface_open;
    int32_t index;
  } cases[] = {
      {"the plasma gun held and free to take", true, false, false, true, true, false, 1},
      {"nothing held", true, false, false, true, false, false, 0},
      {"the plasma gun still locked: the search comes back", false, false, false, true, true, false, 0},
      {"the bubble gun fires too", true, true, false, true, true, false, 0},
      {"the bubble gun reloads, no reload skill", true, false, true, false, true, false, 0},
      {"the bubble gun reloads, with the reload skill", true, false, true, true, true, false, 1},
      {"an interface is open", true, false, false, true, true, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from the bubble gun. The index alone would not do: switch_tool also brings
    // the current tool and the selected marks back in line after a case that ended on the plasma
    // gun.
    Set(v_tool_index, 0);
    tsl::Holder{m_player}[v_switch_tool](tools[0]);
    tsl::global[v_is_plasma_tool_available] = c.plasma_available;
    tsl::global[v_interactable_ui] = c.interface_open;
    tsl::Holder{bubble_gun}[v_state] = c.bubble_reloads ? "reload"_s : "idle"_s;
    tsl::Holder{bubble_gun}[v_use_tool] = c.bubble_fires;
    tsl::Holder{plasma_gun}[v_state] = "idle"_s;
    tsl::Holder{plasma_gun}[v_use_tool] = c.plasma_held;
    // The Step alone: the stat rebuild of a Begin Step would make mult_reload true again.
    Set(v_mult_reload, c.mult_reload);
    ASSERT_TRUE(world::PerformEventSafe(m_player, m_player, world::EventKind::Step, 0));
    EXPECT_EQ(Get(v_tool_index), c.index);
    world::CInstance* current = c.index == 1 ? plasma_gun : bubble_gun;
    // The index, the current tool's id and the tool's own selected mark must agree after a step,
    // whether it switched or not.
    EXPECT_EQ(Get(v_current_tool), current->id);
    EXPECT_TRUE(bool(tsl::Holder{current}[v_is_selected]));
  }
  // The last case leaves an interface open in this global, so it is closed again before the test
  // ends.
  tsl::global[v_interactable_ui] = false;
}

TEST_F(PlayerStepTest, AHurtMakesThePlayerInvulnerableAndRestartsTheToolsSequence) {
  tsl::global[v_level_info] = tsl::NewStruct({{v_oxygen_drain_amount, 1}, {v_oxygen_drain_interval, 60}});
  MakePlayer(1, 300, 150);
  Frame();
  // A stand-in for the current tool, with the variables a hurt resets.
  world::CInstance* held = Spawn(game::assets::o_starfish_goal, 300, 150);
  const Value tool(double(held->id));
  // The template has three entries and the order in use below has two, so a length of 3 after the
  // hurt shows that the order was taken from the template again.
  tool[v_base_tool_use_order] = tsl::NewArray({"use"_s, 8, "use"_s});
  tool[v_tool_use_order] = tsl::NewArray({8, "use"_s});
  tool[v_tool_use_delay] = 3;
  tool[v_tool_consecutive_use] = 1;
  tool[v_state] = "idle"_s;
  tool[v_use_tool] = false;
  tool[v_imageyscale] = 1;
  tool[v_dir] = 0;
  Set(v_current_tool, tool);
  // Values other than 0, as with the delay and the count of uses above, so that each reset to 0
  // can be seen.
  tool[v_tool_use_index] = 2;
  tool[v_delay_fire_rate] = 9;
  tsl::Holder{m_player}[v_when_hurt](5, false);
  EXPECT_EQ(State(), "hurt");
  EXPECT_EQ(Get(v_delay_invulnerable), 60);
  EXPECT_EQ(tool[v_tool_use_index].Get().Real(), 0);
  EXPECT_EQ(tool[v_delay_fire_rate].Get().Real(), 0);
  EXPECT_EQ(tool[v_tool_use_delay].Get().Real(), 0);
  EXPECT_EQ(tool[v_tool_consecutive_use].Get().Real(), 0);
  EXPECT_EQ(Value(tool[v_tool_use_order]).Length(), 3) << "the sequence starts over from its template";
  EXPECT_EQ(Value(tsl::global[v_on_hurt_lerp]).Real(), 1);
  Frame();
  EXPECT_TRUE(bool(tsl::Holder{m_player}[v_invulnerable]));
  EXPECT_FALSE(bool(tsl::Holder{m_player}[v_can_use_tool])) << "a hurt player cannot use its tools";
  // The body sprite has a single frame, so the hurt animation is over after the step before, and
  // this one returns the player to swimming.
  Frame();
  EXPECT_EQ(State(), "swim") << "the one-frame hurt animation has ended";
}

TEST_F(PlayerStepTest, TheLookAheadLeansTowardTheTravelAndBuildsUp) {
  MakePlayer(0);
  Frame();
  Keys({.right = true});
  for (int i = 0; i < 60; ++i) Frame();
  EXPECT_GT(Get(v_look_ahead_offseth), 0.5);
  EXPECT_GT(Get(v_look_ahead_lerp_speed), 0.5);
  EXPECT_EQ(Get(v_look_ahead_amount), 32);
  Keys({.left = true});
  // One step is enough: the build-up, above 0.5 a moment ago, must drop below 0.1 as soon as the
  // direction turns, and not fade away.
  Frame();
  EXPECT_LT(Get(v_look_ahead_lerp_speed), 0.1) << "turning back starts the build-up again";
}

// On the island a station in range that asks for the camera holds it (the last one in instance
// order), and the look-ahead returns to the centre while it does; none does during a transition.
TEST_F(PlayerStepTest, AStationInRangeTakesTheCameraAndTheLookAheadReturnsToTheCentre) {
  MakePlayer(0);
  Frame();
  Spawn(game::assets::o_hammock, 120, 300);
  Spawn(game::assets::o_hammock, 140, 300);
  // A with statement visits an object's instances from instance_find's last to its first, so the
  // station it visits last is instance_find's first.
  world::CInstance* first = world::FindInstanceById(f_instance_find(game::assets::o_hammock, 1).Int());
  world::CInstance* last = world::FindInstanceById(f_instance_find(game::assets::o_hammock, 0).Int());
  for (world::CInstance* station : {first, last}) {
    tsl::Holder self(station);
    self[v_receive_camera_focus] = true;
    self[v_dis] = 5;
    self[v_range] = 10;
    self[v_is_selected] = false;
  }
  // Starts fully leaned to one side. Each step with a station in focus keeps 80 % of it: 1, then
  // 0.8, then 0.64. The transition step has no station and no travel, so it stays at 0.64.
  Set(v_look_ahead_offseth, 1);
  Frame();
  EXPECT_EQ(Get(v_alternative_camera_focus), last->id) << "the last station in range";
  EXPECT_DOUBLE_EQ(Get(v_look_ahead_offseth), 0.8) << "back to the centre by 20 % a step";
  // Just past the range of 10, so the focus has to fall back to the other station, which is still
  // at 5.
  tsl::Holder{last}[v_dis] = 11;
  Frame();
  EXPECT_EQ(Get(v_alternative_camera_focus), first->id) << "the other is out of its range";
  tsl::global[v_transitioning] = true;
  Frame();
  // Set back before the checks, as the global would otherwise stay on after the test.
  tsl::global[v_transitioning] = false;
  EXPECT_EQ(Get(v_alternative_camera_focus), noone);
  EXPECT_DOUBLE_EQ(Get(v_look_ahead_offseth), 0.64) << "standing still keeps the look-ahead";
}

TEST_F(PlayerStepTest, InADiveThePlayerSummonsItsCompanionsOnceAfterTenSteps) {
  tsl::global[v_level_info] = tsl::NewStruct({{v_oxygen_drain_amount, 0}, {v_oxygen_drain_interval, 60}});
  tsl::global[v_is_simulating] = false;
  tsl::global[v_transitioning] = false;
  // The summoning point, four landing markers, and the plasma gun whose create_plasma robots keep.
  Spawn(game::assets::o_submarine_leave, 500, 100);
  // One marker more than there are starfish: the first three are taken in this order, and the
  // fourth must be removed with them.
  const double goals[][2] = {{400, 200}, {450, 220}, {550, 220}, {600, 200}};
  for (const auto& goal : goals) Spawn(game::assets::o_starfish_goal, float(goal[0]), float(goal[1]));
  tsl::Holder{Spawn(game::assets::o_plasma_gun)}[v_create_plasma] = 0;
  MakePlayer(1, 300, 150);
  // The counts as the skills' rebuild in each Begin Step leaves them.
  auto frame_with_companions = [&] {
    // The three events are run by hand in the order Frame uses, so that the counts can be written
    // after the Begin Step's rebuild, which would overwrite them, and before the Step that reads
    // them.
    ASSERT_TRUE(world::PerformEventSafe(m_player, m_player, world::EventKind::Step, 1));
    Set(v_starfish_number, 3);
    Set(v_robot_number, 3);
    ASSERT_TRUE(world::PerformEventSafe(m_player, m_player, world::EventKind::Step, 0));
    ASSERT_TRUE(world::PerformEventSafe(m_player, m_player, world::EventKind::Step, 2));
  };
  for (int i = 0; i < 10; ++i) frame_with_companions();
  EXPECT_EQ(f_instance_number(game::assets::o_robot_friend).Int(), 0) << "not before the delay has run out";
  // The eleventh frame: ten have used up the delay, and everyone is summoned in this one step.
  frame_with_companions();
  ASSERT_EQ(f_instance_number(game::assets::o_starfish_friend).Int(), 3);
  ASSERT_EQ(f_instance_number(game::assets::o_robot_friend).Int(), 3);
  EXPECT_EQ(f_instance_number(game::assets::o_starfish_goal).Int(), 0) << "the markers go";
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const Value starfish = f_instance_find(game::assets::o_starfish_friend, i);
    // Three starfish share the circle, 120 degrees apart. The first stands at (520, 100), the
    // second at about (490, 82.7); the sine is subtracted because y grows downwards.
    const double a = 120.0 * i * M_PI / 180;
    EXPECT_NEAR(Value(starfish[v_x]).Real(), 500 + 20 * std::cos(a), 1e-3) << "a ring of 20 around the point";
    EXPECT_NEAR(Value(starfish[v_y]).Real(), 100 - 20 * std::sin(a), 1e-3);
    EXPECT_EQ(Value(starfish[v_goal_x]).Real(), goals[i][0]) << "bound for its own marker";
    EXPECT_EQ(Value(starfish[v_goal_y]).Real(), goals[i][1]);
    EXPECT_EQ(Value(starfish[v_index]).Real(), i);
    const Value robot = f_instance_find(game::assets::o_robot_friend, i);
    // The robots' slots above the player lie 45 degrees apart: 135, 90 and 45. Their starts are
    // staggered too, at 0, 8 and 16 steps.
    EXPECT_NEAR(Value(robot[v_player_dir]).Real(), 135 - 45 * i, 1e-9) << "slots from 135 down to 45 degrees";
    EXPECT_EQ(Value(robot[v_delay_start]).Real(), 8 * i);
    EXPECT_EQ(Value(robot[v_depth]).Real(), Get(v_depth) + 1);
  }
  // The counts are still written as 3 in each of these frames, so a summoning that was not marked
  // as done would make more.
  for (int i = 0; i < 20; ++i) frame_with_companions();
  EXPECT_EQ(f_instance_number(game::assets::o_robot_friend).Int(), 3) << "once only";
}

TEST_F(PlayerStepTest, WithTheStoreRunningTheShellsCountedWithTheChestUnlockTheirAchievementsEvery121Steps) {
  tsl::global[v_steam] = true;
  // The player's shells and the chest's count together when the chest is there: 600 million + 600
  // million = 1.2 billion.
  tsl::global[v_shell_coins] = 600000000;
  tsl::global[v_store_shell_coins] = 600000000;
  tsl::global[v_global_chest] = true;
  MakePlayer(0);
  Frame();
  EXPECT_EQ(m_services.unlocked, (std::set<std::string>{"ACH_SHELLS_01", "ACH_SHELLS_02"}))
      << "1.2 billion shells with the chest's";
  // Raised right after a check, so the new total has to wait for the next one: 120 frames go by
  // without it, and the 121st unlocks the achievement.
  tsl::global[v_shell_coins] = 1e12;
  for (int i = 0; i < 120; ++i) Frame();
  EXPECT_EQ(m_services.unlocked.count("ACH_SHELLS_03"), 0u) << "not checked again before 121 steps";
  Frame();
  EXPECT_EQ(m_services.unlocked.count("ACH_SHELLS_03"), 1u);
}

}  // namespace

namespace {

// The player's sounds, on the audio engine's silent device.
class PlayerSoundTest : public PlayerStepTest {
 protected:
  void SetUp() override {
    PlayerStepTest::SetUp();
    m_audio.emplace();
    ASSERT_TRUE(tsl::ResolveNames({}, {&t_audio_is_playing, &t_audio_sound_get_pitch, &t_audio_sound_get_gain,
                                       &t_audio_sound_get_asset})
                    .empty());
  }
  // Made in set-up and not reset in a tear-down of its own, so the audio outlives PlayerStepTest's
  // TearDown and goes with the test object.
  std::optional<SilentAudio> m_audio;
};

TEST_F(PlayerSoundTest, TheRescueBubblePopsAndTheTripBubblesEverHigherUntilTheSubmarineTakesThePlayerIn) {
  tsl::global[v_level_info] = tsl::NewStruct({{v_oxygen_drain_amount, 1}, {v_oxygen_drain_interval, 60}});
  // The dive's resource is scrap, none gathered.
  tsl::global[v_resource_type] = 3;
  // Nothing to lose means no coins are scattered at the death, so the bubble and the trip are all
  // this test has to follow.
  tsl::global[v_scrap_coins] = 0;
  tsl::global[v_scrap_collected] = 0;
  MakePlayer(1, 300, 150);
  Frame();
  Set(v_oxygen, 0);
  // Shared by both waits: the trip below counts on from here and has to end before 400 in total.
  int steps = 0;
  while (!bool(tsl::Holder{m_player}[v_do_draw_bubble]) && ++steps < 100) Frame();
  EXPECT_TRUE(t_audio_is_playing(snd_player_bubble)) << "the bubble's pop";
  // Far enough above for a long trip.
  world::CInstance* submarine = Spawn(o_submarine_leave, 300, -1000);
  submarine->SetSpriteIndex(m_body);
  tsl::Holder{submarine}[t_entered] = 0;
  tsl::Holder{submarine}[v_submarine_enter] = tsl::Method(CountEntry, submarine);
  double pitch = 0;
  bool rising = true, heard = false;
  while (State() == "dead" && ++steps < 400) {
    Frame();
    // Read anew after each frame, since the sound begins at some point during the trip and there
    // may be none to ask before that.
    const Value bubbling = tsl::Holder{m_player}[v_bubble_move_sound];
    // Passes over the frames before the bubbling starts and the one in which the player is taken
    // in, where it has been stopped and has no pitch to compare.
    if (State() != "dead" || !t_audio_is_playing(bubbling)) continue;
    heard = true;
    // Compared with the pitch of the frame before, which is stored afterwards; equal is allowed,
    // because the pitch stays level once it has reached its cap.
    rising = rising && t_audio_sound_get_pitch(bubbling).Real() >= pitch;
    pitch = t_audio_sound_get_pitch(bubbling).Real();
    EXPECT_NEAR(t_audio_sound_get_gain(bubbling).Real(),
                Run(tsl_Script_sound_get_volume, Get(v_lerp_submarine)).Real(), 1e-6)
        << "as loud as the trip is fast";
  }
  ASSERT_EQ(State(), "leave");
  EXPECT_TRUE(heard);
  EXPECT_TRUE(rising);
  EXPECT_NEAR(pitch, 1.5, 1e-6) << "the bubbling climbs from 0.25 to its cap";
  EXPECT_FALSE(t_audio_is_playing(snd_bubble_move)) << "stopped as the submarine takes the player in";
  const Value holders = tsl::global[v_emitter_holders];
  int pops = 0;
  // The pops are played through emitters, so they are found by walking the emitter holders and
  // comparing the asset each one's sound was made from.
  for (int32_t i = 0; i < holders.Length(); ++i)
    pops += t_audio_sound_get_asset(holders.At(i)[v_audio]).Real() == snd_player_bubble_pop;
  EXPECT_GE(pops, 2) << "the bubbles pop on the way";
}

// Asleep on land the player snores once a cycle of its sleeping sprite's animation: from frame 4
// of the ground's sprite, from frame 6 of the hammock's, and again only after the frames have run
// back below that.
TEST_F(PlayerSoundTest, ASleepingPlayerSnoresOnceACycleFromItsSpritesSnoreFrame) {
  struct Case {
    bool hammock;
    // The image index at which the snore has to start, in both passes through the animation.
    int first_snore;
  };
  for (const Case& c : {Case{false, 4}, Case{true, 6}}) {
    SCOPED_TRACE(c.hammock);
    tsl::global[v_hammock_available] = c.hammock;
    // Follows the hammock's availability, so that the player sleeps in it when it is there and on
    // the ground otherwise.
    tsl::global[v_has_played_hammock_cutscene] = c.hammock;
    MakePlayer(0);
    const int32_t sleeping =
        AddSprite({.width = 16, .height = 16, .x_origin = 8, .y_origin = 16, .frames = 8});
    tsl::Holder self(m_player);
    // Just the sprite of this case's sleeping place gets eight frames; the check of the sprite
    // index below then also shows that the right place was chosen.
    self[v_sprites][c.hammock ? v_sleep_02 : v_ground_sleep] = sleeping;
    Set(v_state, "sleep"_s);
    Frame();
    ASSERT_EQ(Get(v_sprite_index), sleeping);
    // Two full cycles. For the ground, frame 4 snores and 5 to 7 do not; the return to 0 allows
    // the next snore, which comes at the second 4.
    for (const int frame : {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7}) {
      SCOPED_TRACE(frame);
      // Silenced before each step, so a snore heard afterwards was started by that step and is not
      // one still sounding from an earlier frame.
      f_audio_stop_sound(snd_player_snore);
      Set(v_image_index, frame);
      Frame();
      EXPECT_EQ(bool(t_audio_is_playing(snd_player_snore)), frame == c.first_snore);
    }
    EXPECT_EQ(State(), "sleep");
    // The next case makes a new player, and this one must not stay beside it.
    f_instance_destroy(o_turtle_player);
  }
}

}  // namespace
