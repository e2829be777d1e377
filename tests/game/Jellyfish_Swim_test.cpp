// The four biomes' jellyfish swimming from a fixed seed: every species (the small swamp forms
// released by a burst) stands after 300 steps where its strokes and glide take it; shallows,
// swamp and magma jellyfish rise straight up in strokes (the push at the move animation's stroke
// frame, then a glide losing 2 % a step), glacial ones fear a player who came within 100 pixels
// and flee while scared, a jellyfish gone through the top comes back at the bottom, a big swamp
// jellyfish bursts into its small forms, whose catch gives the player oxygen, and a magma
// jellyfish near the player charges and explodes with a ring of its range's width, unless it is
// being collected, which stops the charge and fades its warning.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/game/Builtin_Names.h"
#include "tests/game/Ocean_Life_Fixture.h"

namespace {

using namespace game::testing_support;
using tsl::Value;

constexpr double kRoomHeight = 1080;

// get_random_area_position(areas) of the stand-in level manager: always (123, 456).
script::RValue& FixedAreaPosition(script::VVObjectBase*, script::VVObjectBase*, script::RValue& r_result, int,
                                  script::RValue**) {
  return tsl::Return(r_result, tsl::NewArray({123, 456}));
}

class JellyfishSwimTest : public OceanLifeTest {
 protected:
  void SetUp() override {
    OceanLifeTest::SetUp();
    ASSERT_TRUE(tsl::ResolveNames({}, {&t_random_set_seed, &t_instance_number, &t_instance_find}).empty());
    t_random_set_seed(11);
    tsl::global[v_debug_cheats][v_unlimited_oxygen] = true;  // the swimming alone
  }
  static world::CInstance* Started(int32_t p_object, double p_x, double p_y) {
    world::CInstance* jellyfish = Make(p_object, p_x, p_y);
    Set(jellyfish, v_real_depth, 0);
    Set(jellyfish, v_jellyfish_multiply_amount, 0);
    Var(jellyfish, v_entity_start)();
    return jellyfish;
  }
  static double Of(world::CInstance* p_instance, const tsl::Variable& p_name) {
    return Var(p_instance, p_name).Real();
  }
};

TEST_F(JellyfishSwimTest, EachBiome_SwimsAsItsBehaviourGives) {
  struct Row {
    int32_t object;
    double player_dx;  // the player beside the jellyfish: followed within 100 pixels, or far
    bool scared;
    int steps;
    double dir;  // the heading after the steps
  };
  const Row rows[] = {
      {o_jellyfish_shallows_pink, 1000, false, 400, 90},
      {o_jellyfish_shallows_yellow, 1000, false, 400, 90},
      {o_jellyfish_glacial_purple, 1000, false, 400, 90},
      {o_jellyfish_glacial_red, 60, true, 300, 180},  // straight away from the player on its right
      {o_jellyfish_swamp_big_green, 1000, false, 400, 90},
      {o_jellyfish_magma_blue, 1000, false, 400, 90},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(game::assets::Objects()[size_t(row.object)].name);
    world::CInstance* jellyfish = Started(row.object, 1000, 900);
    tsl::Holder player{m_player};
    player[v_x] = 1000 + row.player_dx;
    player[v_y] = 900;
    double lowest_y = 900;
    for (int step = 0; step < row.steps; ++step) {
      if (row.scared) player[v_x] = Of(jellyfish, v_x) + row.player_dx;
      if (row.scared) player[v_y] = Of(jellyfish, v_y);
      StepOcean({jellyfish->id});
      if (!row.scared) {
        ASSERT_NEAR(Of(jellyfish, v_x), 1000, 1e-9) << "no sideways drift, step " << step;
      }
      ASSERT_LE(Of(jellyfish, v_y), lowest_y + 1e-9) << "never sinks, step " << step;
      lowest_y = Of(jellyfish, v_y);
    }
    EXPECT_NEAR(Of(jellyfish, v_dir), row.dir, 5) << "its heading";
    if (row.scared) {
      EXPECT_LT(Of(jellyfish, v_x), 1000 - 20) << "it swam away from the player";
    } else {
      EXPECT_LT(Of(jellyfish, v_y), 900 - 20) << "it swam up";
    }
    f_instance_destroy(Value(int(jellyfish->id)));
  }
}

// The reference a species' swim is held to, from the values the species sets: each step the
// start-up slowdown eases a fifth of the way to 1; the speed glides 2 % toward 0, or jumps to the
// species' speed at a stroke; the jellyfish moves straight up by speed x variance x slowdown; a
// small form released by a burst also drifts along its release heading at a speed that loses 6 %
// a step.
struct SwimReference {
  double speed_limit;
  double variance;
  double x, y;
  double drift_heading = 0, drift = 0;
  double speed = 0, slowdown = 0.6;

  void Step(bool p_stroke) {
    slowdown += (1 - slowdown) * 0.2;
    speed = p_stroke ? speed_limit : speed + (0 - speed) * 0.02;
    y -= speed * variance * slowdown;
    constexpr double kRadians = 3.141592653589793 / 180;
    x += std::cos(drift_heading * kRadians) * drift;
    y -= std::sin(drift_heading * kRadians) * drift;
    drift += (0 - drift) * 0.06;
  }
};

// Every species of the four biomes from the fixed seed, the player far away, its speed and stroke
// period as the species gives them; the small swamp forms as the game makes them, released by a
// burst of their big form with its rarity. Each step the jellyfish moves as the reference does,
// resting at least its period between two strokes, and after 300 steps it stands where the
// reference stands.
TEST_F(JellyfishSwimTest, EverySpecies_StandsAfter300StepsWhereItsStrokesTakeIt) {
  constexpr int32_t kMadeDirectly = -1;
  const struct {
    int32_t object;
    double speed;
    int period;
    int32_t released_by;
  } rows[] = {
      {o_jellyfish_shallows_pink, 2, 120, kMadeDirectly},
      {o_jellyfish_shallows_green, 2.5, 120, kMadeDirectly},
      {o_jellyfish_shallows_yellow, 3, 120, kMadeDirectly},
      {o_jellyfish_glacial_purple, 3, 60, kMadeDirectly},
      {o_jellyfish_glacial_red, 2.5, 45, kMadeDirectly},
      {o_jellyfish_glacial_green, 2.5, 30, kMadeDirectly},
      {o_jellyfish_swamp_big_purple, 2, 120, kMadeDirectly},
      {o_jellyfish_swamp_purple_small, 2.5, 4, o_jellyfish_swamp_big_purple},
      {o_jellyfish_swamp_big_yellow, 2, 120, kMadeDirectly},
      {o_jellyfish_swamp_yellow_small, 3, 4, o_jellyfish_swamp_big_yellow},
      {o_jellyfish_swamp_big_green, 2, 120, kMadeDirectly},
      {o_jellyfish_swamp_green_small, 3.5, 4, o_jellyfish_swamp_big_green},
      {o_jellyfish_magma_blue, 2, 30, kMadeDirectly},
      {o_jellyfish_magma_yellow, 2, 30, kMadeDirectly},
      {o_jellyfish_magma_red, 2, 30, kMadeDirectly},
  };
  constexpr int kSteps = 300;
  constexpr double kStartX = 1000, kStartY = 2000;
  // x and y are single-precision built-ins: a step's move is exact to that precision only.
  constexpr double kStepTolerance = 1e-3, kSumTolerance = 0.05;
  tsl::Holder player{m_player};
  player[v_x] = kStartX + 2000;  // far beyond every biome's threat range
  player[v_y] = kStartY;
  for (const auto& row : rows) {
    SCOPED_TRACE(game::assets::Objects()[size_t(row.object)].name);
    world::CInstance* jellyfish = nullptr;
    if (row.released_by == kMadeDirectly) {
      jellyfish = Started(row.object, kStartX, kStartY);
    } else {
      world::CInstance* big = Started(row.released_by, kStartX, kStartY);
      Set(big, v_jellyfish_type, 0);
      Set(big, v_life, 0);
      StepOcean({big->id});
      ASSERT_GT(t_instance_number(row.object).Int(), 0) << "released by the burst";
      jellyfish = world::FindInstanceById(t_instance_find(row.object, 0).Int());
    }
    SwimReference reference{.speed_limit = row.speed,
                            .variance = Of(jellyfish, v_vel_variance),
                            .x = Of(jellyfish, v_x),
                            .y = Of(jellyfish, v_y)};
    if (row.released_by != kMadeDirectly) {
      reference.drift_heading = Of(jellyfish, v_dir_spawn);
      reference.drift = Of(jellyfish, v_vel_spawn);
      ASSERT_GE(reference.drift, 2);
      ASSERT_LE(reference.drift, 2.6);
    }
    std::vector<int> strokes;
    for (int step = 0; step < kSteps; ++step) {
      const double x = Of(jellyfish, v_x), y = Of(jellyfish, v_y), speed = Of(jellyfish, v_vel);
      StepOcean({jellyfish->id});
      ASSERT_EQ(Var(jellyfish, v_state), "move"_s) << "step " << step;
      const bool stroke = Of(jellyfish, v_vel) > speed;
      if (stroke) strokes.push_back(step);
      const double before_x = reference.x, before_y = reference.y;
      reference.Step(stroke);
      ASSERT_NEAR(Of(jellyfish, v_vel), reference.speed, 1e-9) << "step " << step;
      ASSERT_NEAR(Of(jellyfish, v_x) - x, reference.x - before_x, kStepTolerance) << "step " << step;
      ASSERT_NEAR(Of(jellyfish, v_y) - y, reference.y - before_y, kStepTolerance) << "step " << step;
    }
    ASSERT_GE(strokes.size(), 2u);
    for (size_t i = 1; i < strokes.size(); ++i)
      EXPECT_GT(strokes[i] - strokes[i - 1], row.period)
          << "a full rest between strokes " << i - 1 << " and " << i;
    EXPECT_NEAR(Of(jellyfish, v_x), reference.x, kSumTolerance);
    EXPECT_NEAR(Of(jellyfish, v_y), reference.y, kSumTolerance);
    EXPECT_LT(Of(jellyfish, v_y), kStartY - 50) << "it has risen";
    EXPECT_EQ(Of(jellyfish, v_dir), 90);
    f_instance_destroy(Value(row.object));  // every instance of the species
  }
}

TEST_F(JellyfishSwimTest, AStroke_PushesAtTheStrokeFrameAndTheGlideLosesTwoPercentAStep) {
  world::CInstance* jellyfish = Started(game::assets::o_jellyfish_shallows_green, 1000, 900);
  std::vector<double> rises;
  std::vector<double> speeds;
  double y = Of(jellyfish, v_y);
  for (int step = 0; step < 600; ++step) {
    StepOcean({jellyfish->id});
    rises.push_back(y - Of(jellyfish, v_y));
    speeds.push_back(Of(jellyfish, v_vel));
    y = Of(jellyfish, v_y);
  }
  // Strokes: the steps at which the speed jumps to the limit.
  std::vector<int> strokes;
  for (int step = 1; step < int(speeds.size()); ++step)
    if (speeds[size_t(step)] > speeds[size_t(step - 1)]) strokes.push_back(step);
  ASSERT_GE(strokes.size(), 3u) << "a stroke every 120 steps of rest and an animation";
  for (int stroke : strokes)
    EXPECT_DOUBLE_EQ(speeds[size_t(stroke)], 2.5) << "the speed limit, step " << stroke;
  EXPECT_EQ(strokes[2] - strokes[1], strokes[1] - strokes[0]) << "a steady rhythm";
  EXPECT_GT(strokes[1] - strokes[0], 120);
  // Late in the dive the start-up slowdown is gone: the rise follows the speed (y is a
  // single-precision built-in).
  const double variance = Of(jellyfish, v_vel_variance);
  for (int step = strokes[1]; step < strokes[2]; ++step) {
    EXPECT_NEAR(rises[size_t(step)], speeds[size_t(step)] * variance, 2e-4) << step;
    if (step > strokes[1]) {
      EXPECT_NEAR(speeds[size_t(step)], speeds[size_t(step - 1)] * 0.98, 1e-12) << step;
    }
  }
}

// The rest between two strokes is 30 steps, or 10 while scared. The whole stroke period is not
// 20 steps shorter: the stroke fires as soon as the move animation stands at its stroke frame,
// and the switch from the idle to the move sprite reads the frame the idle animation reached, so
// the rest's length moves the stroke by up to a few steps.
TEST_F(JellyfishSwimTest, AScaredGlacialJellyfish_RestsAThirdAsLongAndSwimsAway) {
  tsl::Holder player{m_player};
  // The steps of the second full rest (idle sprite) between two strokes; p_follow keeps the player
  // 50 pixels below the jellyfish.
  auto second_rest = [&](world::CInstance* p_jellyfish, bool p_follow) {
    const double idle = Value(Var(p_jellyfish, v_sprites)[v_idle]).Real();
    int strokes = 0;
    int rest = 0;
    double speed = Of(p_jellyfish, v_vel);
    for (int step = 0; step < 400 && strokes < 3; ++step) {
      if (p_follow) {
        player[v_x] = Of(p_jellyfish, v_x);
        player[v_y] = Of(p_jellyfish, v_y) + 50;
      }
      StepOcean({p_jellyfish->id});
      if (Of(p_jellyfish, v_vel) > speed) ++strokes;
      speed = Of(p_jellyfish, v_vel);
      if (strokes == 2 && Of(p_jellyfish, v_sprite_index) == idle) ++rest;
    }
    return strokes < 3 ? -1 : rest;
  };
  player[v_x] = 3000;
  player[v_y] = 3000;
  world::CInstance* calm =
      Started(game::assets::o_jellyfish_glacial_green, 1000, 900);  // a stroke period of 30
  EXPECT_EQ(second_rest(calm, false), 30);
  f_instance_destroy(Value(int(calm->id)));
  world::CInstance* scared = Started(game::assets::o_jellyfish_glacial_green, 1000, 900);
  EXPECT_EQ(second_rest(scared, true), 10) << "a third of the rest while the player stays near";
  EXPECT_EQ(Of(scared, v_delay_threat), 60);
  EXPECT_NEAR(Of(scared, v_dir), 90, 1e-6) << "straight away from the player below it";
}

// The fear, step by step with the player placed beside the jellyfish: within 100 pixels it is
// scared for 60 steps and a first approach adds 20 to its rest once; between 100 and 150 pixels
// it stays scared only if it already was; beyond 150 the next entry counts as a first approach.
TEST_F(JellyfishSwimTest, AGlacialJellyfish_FearsOnlyAnEntryWithin100Pixels) {
  const struct {
    double distance;
    double threat;     // delay_threat after the step
    bool first;        // first_approach after the step
    double rest = -1;  // jellyfish_boost_delay after the step, where the stroke cycle leaves it plain
  } steps[] = {
      {120, -1, true, 1},   // in the outer ring only: no fear, no bonus
      {80, 60, false, 22},  // an entry: scared, and the rest 20 further on
      {130, 60, false},     // still near while scared: kept scared
      {200, 59, true},      // gone: the fear runs down, the next entry is a first one
      {80, 60, false},
  };
  world::CInstance* jellyfish = Started(game::assets::o_jellyfish_glacial_green, 1000, 900);
  Set(jellyfish, v_jellyfish_boost_delay, 0);
  tsl::Holder player{m_player};
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    player[v_x] = Of(jellyfish, v_x) + steps[i].distance;
    player[v_y] = Of(jellyfish, v_y);
    StepOcean({jellyfish->id});
    EXPECT_EQ(Of(jellyfish, v_delay_threat), steps[i].threat);
    EXPECT_EQ(bool(Var(jellyfish, v_first_approach)), steps[i].first);
    if (steps[i].rest >= 0) {
      EXPECT_EQ(Of(jellyfish, v_jellyfish_boost_delay), steps[i].rest);
    }
  }
}

TEST_F(JellyfishSwimTest, AStroke_SoundsItsRaritysStrokeUnlessAnotherSoundedInTheLastTwoSteps) {
  struct Row {
    int32_t rarity;
    double throttle;  // the shared cool-down when the stroke comes
    double sound;     // 0: none
  };
  const Row rows[] = {
      {0, 0, game::assets::snd_jellyfish_stroke}, {2, 0, game::assets::snd_jellyfish_stroke_rare}, {0, 1, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rarity * 10 + row.throttle);
    world::CInstance* jellyfish = Started(game::assets::o_jellyfish_shallows_pink, 1000, 900);
    Set(jellyfish, v_jellyfish_type, row.rarity);
    const size_t before = SoundsPlayed().size();
    double speed = Of(jellyfish, v_vel);
    for (int step = 0; step < 400; ++step) {
      tsl::global[v_jellyfish_delay_sound] = row.throttle;
      StepOcean({jellyfish->id});
      if (Of(jellyfish, v_vel) > speed) break;
      speed = Of(jellyfish, v_vel);
    }
    const std::vector<double> sounds = SoundsPlayed();
    if (row.sound == 0) {
      EXPECT_EQ(sounds.size(), before) << "held back by the cool-down";
    } else {
      ASSERT_EQ(sounds.size(), before + 1) << "one stroke, one sound";
      EXPECT_EQ(sounds.back(), row.sound);
      EXPECT_EQ(Global(v_jellyfish_delay_sound).Real(), 2);
    }
    f_instance_destroy(Value(int(jellyfish->id)));
  }
}

TEST_F(JellyfishSwimTest, AJellyfishThroughTheTop_ComesBackAtTheBottomHealedAndOrdinary) {
  world::CInstance* level = Spawn(game::assets::o_level_setup);
  tsl::Holder setup{level};
  setup[v_jellyfish_areas] = tsl::NewArray();
  setup[v_get_random_area_position] = tsl::Method(FixedAreaPosition, level);
  m_room.height = int32_t(kRoomHeight);
  // Its box's bottom is 15 pixels below its origin: a stroke or two take it out at the top.
  world::CInstance* jellyfish = Started(game::assets::o_jellyfish_shallows_yellow, 800, 10);
  StepOcean({jellyfish->id});
  Set(jellyfish, v_jellyfish_type, 2);
  Set(jellyfish, v_life, 1);
  for (int step = 0; step < 1000 && Of(jellyfish, v_y) < 400; ++step) StepOcean({jellyfish->id});
  EXPECT_EQ(Of(jellyfish, v_x), 123) << "a new x from the level's areas";
  EXPECT_GT(Of(jellyfish, v_y), kRoomHeight - kBoxSide) << "at the bottom";
  EXPECT_LT(Of(jellyfish, v_y), kRoomHeight);
  EXPECT_EQ(Of(jellyfish, v_life), Of(jellyfish, v_life_max));
  EXPECT_EQ(Of(jellyfish, v_jellyfish_type), 0);
}

TEST_F(JellyfishSwimTest, ABigSwampJellyfish_BurstsIntoItsSmallFormsOfItsRarity) {
  world::CInstance* big = Started(game::assets::o_jellyfish_swamp_big_green, 700, 700);
  const int32_t big_id = big->id;
  Set(big, v_jellyfish_type, 1);
  Set(big, v_jellyfish_multiply_amount, 0.5);
  Set(big, v_life, 0);
  StepOcean({big_id});
  EXPECT_FALSE(Alive(big_id)) << "gone without being caught";
  EXPECT_EQ(SoundsPlayed().back(), game::assets::snd_jellyfish_swamp_burst);
  const int32_t small_count = t_instance_number(game::assets::o_jellyfish_swamp_green_small).Int();
  ASSERT_EQ(small_count, 4);
  for (int32_t i = 0; i < small_count; ++i) {
    world::CInstance* small =
        world::FindInstanceById(t_instance_find(game::assets::o_jellyfish_swamp_green_small, i).Int());
    EXPECT_EQ(Of(small, v_jellyfish_type), 1) << "the big one's rarity";
    EXPECT_EQ(Of(small, v_jellyfish_multiply_amount), 0.5);
    EXPECT_TRUE(Var(small, v_entity_has_started)) << "arrived at once";
    EXPECT_GE(Of(small, v_vel_spawn), 2);
    EXPECT_LE(Of(small, v_vel_spawn), 2.6);
    EXPECT_EQ(Of(small, v_x), 700);
    const double speed = Of(small, v_vel_spawn);
    StepOcean({small->id});
    EXPECT_NEAR(Of(small, v_vel_spawn), speed * 0.94, 1e-12) << "the drift loses 6 % a step";
  }
}

// The catch of a small swamp form rewards the player: the oxygen of a catch, with bubbles, a pop
// and a flash only when it changed the oxygen, and the permanent increase whether or not it did;
// a big one bursts instead and rewards nothing.
TEST_F(JellyfishSwimTest, ASmallSwampFormsCatch_GivesOxygenAndABigOneGivesNone) {
  const struct {
    int32_t object;
    double oxygen;  // before the catch, of 100000
    double catch_oxygen, increase;
    double oxygen_after;
    bool pop;  // bubbles, squash and flash at the player
  } cases[] = {
      {game::assets::o_jellyfish_swamp_green_small, 99000, 10, 0, 99010, true},
      {game::assets::o_jellyfish_swamp_green_small, 100000, 10, 0, 100000, false},
      {game::assets::o_jellyfish_swamp_green_small, 100000, 10, 3, 100000, false},
      {game::assets::o_jellyfish_swamp_green_small, 99000, 0, 3, 99003, false},
      {game::assets::o_jellyfish_swamp_big_green, 99000, 10, 3, 99000, false},
  };
  tsl::Holder player{m_player};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.object << " " << c.oxygen << " " << c.increase);
    world::CInstance* jellyfish = Make(c.object, 700, 700, tsl::NewStruct({{v_jellyfish_type, 0}}));
    player[v_oxygen] = c.oxygen;
    player[v_catch_oxygen] = c.catch_oxygen;
    player[v_jellyfish_oxygen_max_increase] = c.increase;
    player[v_springxscale] = 1;
    player[v_delay_white] = 0;
    tsl::global[v_oxygen_jellyfish_permanent_increase] = 0;
    const Value holders = tsl::global[v_part_system_holders];
    const int32_t systems = holders.Length();
    Set(jellyfish, v_life, 0);
    Var(jellyfish, v_when_collect)();
    const bool big = c.object == game::assets::o_jellyfish_swamp_big_green;
    EXPECT_EQ(Of(m_player, v_oxygen), c.oxygen_after);
    EXPECT_EQ(Global(v_oxygen_jellyfish_permanent_increase).Real(), big ? 0 : c.increase);
    EXPECT_EQ(Of(m_player, v_springxscale), c.pop ? 1.2 : 1);
    EXPECT_EQ(Of(m_player, v_delay_white), c.pop ? 6 : 0);
    if (!big) {
      EXPECT_EQ(holders.Length() - systems, c.pop ? 1 : 0) << "the oxygen bubbles";
      f_instance_destroy(Value(int(jellyfish->id)));
    }
  }
}

TEST_F(JellyfishSwimTest, AMagmaJellyfishNearThePlayer_ChargesAndExplodes) {
  world::CInstance* jellyfish = Started(game::assets::o_jellyfish_magma_red, 1000, 900);
  tsl::Holder player{m_player};
  const double timer = Of(jellyfish, v_jellyfish_attack_timer);
  EXPECT_GE(timer, 60 / 1.1 - 1e-9);
  EXPECT_LE(timer, 66);
  bool charged = false;
  bool exploded = false;
  for (int step = 0; step < 3000 && !exploded; ++step) {
    player[v_x] = Of(jellyfish, v_x) + 100;
    player[v_y] = Of(jellyfish, v_y);
    StepOcean({jellyfish->id});
    charged = charged || Of(jellyfish, v_jellyfish_explosion_delay) > 0;
    exploded = Var(jellyfish, v_explosion) != noone;
  }
  EXPECT_TRUE(charged);
  ASSERT_TRUE(exploded);
  EXPECT_EQ(SoundsPlayed().back(), game::assets::snd_jellyfish_explode);
  EXPECT_EQ(Of(jellyfish, v_jellyfish_attack_delay), 0);
  EXPECT_EQ(Of(jellyfish, v_jellyfish_explosion_delay), 0);
  EXPECT_DOUBLE_EQ(Of(jellyfish, v_springxscale), 1.8);
  StepOcean({jellyfish->id});
  EXPECT_TRUE(Var(jellyfish, v_invulnerable)) << "unhurt while the explosion lives";
  EXPECT_EQ(Var(jellyfish, v_mask_index).Real(), Var(jellyfish, v_explosion_sprite).Real())
      << "the explosion's mask";
}

// A charge at its last step explodes: a ring of ceil(sqrt(range)) systems at half the range less
// 8 round the jellyfish, spread over a whole turn in steps of 360 / (n - 1) with up to 10 degrees
// of jitter.
TEST_F(JellyfishSwimTest, AMagmaExplosion_ThrowsARingAsWideAsItsRange) {
  const struct {
    int32_t object;
    int32_t systems;
    double radius;
  } cases[] = {{game::assets::o_jellyfish_magma_blue, 10, 42},
               {game::assets::o_jellyfish_magma_yellow, 11, 52},
               {game::assets::o_jellyfish_magma_red, 13, 67}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.object);
    world::CInstance* jellyfish = Started(c.object, 1000, 900);
    Set(jellyfish, v_jellyfish_boost_delay, -1000);  // resting: no stroke bubbles in the way
    Set(jellyfish, v_jellyfish_attack_delay, Var(jellyfish, v_jellyfish_attack_timer));
    Set(jellyfish, v_jellyfish_explosion_delay, 119);
    const Value holders = tsl::global[v_part_system_holders];
    const int32_t before = holders.Length();
    StepOcean({jellyfish->id});
    ASSERT_NE(Var(jellyfish, v_explosion), noone) << "exploded";
    const double cx = Of(jellyfish, v_x);
    const double cy = Of(jellyfish, v_y);
    ASSERT_EQ(holders.Length() - before, c.systems);
    for (int32_t i = 0; i < c.systems; ++i) {
      const Value system = Value(holders[before + i][v_id]);
      const Value info = f_part_system_get_info(system);
      const double dx = f_variable_struct_get(info, "xorigin").Real() - cx;
      const double dy = f_variable_struct_get(info, "yorigin").Real() - cy;
      EXPECT_NEAR(std::hypot(dx, dy), c.radius, 1e-3) << "system " << i;
      const double angle = std::atan2(-dy, dx) * 180 / M_PI;
      EXPECT_LE(std::abs(std::remainder(angle - 360.0 * i / (c.systems - 1), 360)), 10 + 1e-3)
          << "system " << i;
    }
    f_instance_destroy(jellyfish->id);
  }
}

// A jellyfish whose life runs out is being collected from that step on: its charge stops with
// its counters kept, the warning fades (its opacity to 0.65, the fill to 0.7 of what they were),
// the shake and the blink stop.
TEST_F(JellyfishSwimTest, AMagmaJellyfishBeingCollected_StopsItsChargeAndFadesItsWarning) {
  world::CInstance* jellyfish = Started(game::assets::o_jellyfish_magma_blue, 1000, 900);
  tsl::Holder player{m_player};
  player[v_x] = Of(jellyfish, v_x) + 100;
  player[v_y] = Of(jellyfish, v_y);
  StepOcean({jellyfish->id});
  const double timer = Of(jellyfish, v_jellyfish_attack_timer);
  Set(jellyfish, v_jellyfish_attack_delay, timer);
  Set(jellyfish, v_jellyfish_explosion_delay, 60);
  Set(jellyfish, v_explosion_alpha, 1);
  Set(jellyfish, v_jellyfish_explosion_icon_alpha, 1);
  Set(jellyfish, v_jellyfish_explosion_icon_alpha_spd, 0.1);
  Set(jellyfish, v_red_blink, 1);
  Set(jellyfish, v_explosion_shake_x, 1.5);
  Set(jellyfish, v_explosion_shake_y, -1.5);
  Set(jellyfish, v_life, 0);
  ASSERT_TRUE(world::PerformEventSafe(jellyfish, jellyfish, world::EventKind::Step, 0));
  const std::string state = Var(jellyfish, v_state).Text();
  ASSERT_TRUE(state == "collect" || state == "collected") << state;
  EXPECT_EQ(Of(jellyfish, v_jellyfish_explosion_delay), 60) << "no charge step";
  EXPECT_EQ(Of(jellyfish, v_jellyfish_attack_delay), timer);
  EXPECT_NEAR(Of(jellyfish, v_explosion_alpha), 0.65, 1e-12);
  EXPECT_NEAR(Of(jellyfish, v_jellyfish_explosion_icon_alpha), 0.7, 1e-12);
  EXPECT_EQ(Of(jellyfish, v_jellyfish_explosion_icon_alpha_spd), 0);
  EXPECT_EQ(Of(jellyfish, v_red_blink), 0);
  EXPECT_EQ(Of(jellyfish, v_explosion_shake_x), 0);
  EXPECT_EQ(Of(jellyfish, v_explosion_shake_y), 0);
}

}  // namespace
