// The coins from their burst to the pick-up: slow idle coins of one currency merge (their value
// kept once, whatever order they step in), idle coins left alone blink and go, shells and flasks
// home in from anywhere and the others within their range, a time-based coin waits, brakes to a
// stop and flies, a chest's coin turns toward the player at a capped speed, far coins in a crowd
// are taken at once, a gone player takes every flying coin, and the pick-up squashes the coin and
// credits its currency, with one pick-up sound for many coins taken at once; a flying coin's sound
// rises in pitch each time it plays, one at a time, spaced by the shared throttle.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "tests/game/Builtin_Names.h"
#include "tests/game/Ocean_Life_Fixture.h"
#include "tests/game/Silent_Audio.h"

namespace {

using namespace game::testing_support;
using tsl::Value;

constexpr int32_t kShells = 1;
constexpr int32_t kScrap = 3;
constexpr int32_t kCrystal = 4;
constexpr int32_t kFlasks = 7;

class CollectableTest : public OceanLifeTest {
 protected:
  void SetUp() override {
    OceanLifeTest::SetUp();
    ASSERT_TRUE(tsl::ResolveNames({}, {&t_random_set_seed, &t_instance_number}).empty());
    t_random_set_seed(5);
    for (const tsl::Variable* amount : {&v_shell_coins, &v_scrap_coins, &v_crystal_coins, &v_flask_coins,
                                        &v_scrap_collected, &v_crystal_collected})
      tsl::global[*amount] = 0;
    tsl::global[v_skill_tree_ui_lerp] = 0;
    tsl::global[v_collectable_move_delay_sound] = 0;
  }
  // A coin of currency p_type worth p_value at (p_x, p_y), as collectables_create makes one.
  static world::CInstance* Coin(int32_t p_type, double p_x, double p_y, double p_value = 1,
                                bool p_non_collectable = false) {
    world::CInstance* coin = Make(game::assets::par_collectable, p_x, p_y,
                                  tsl::NewStruct({{v_type, p_type}, {v_non_collectable, p_non_collectable}}));
    Set(coin, v_sprite_index, game::assets::s_coin_scrap_01);
    Set(coin, v_value, p_value);
    return coin;
  }
  static double Of(world::CInstance* p_instance, const tsl::Variable& p_name) {
    return Var(p_instance, p_name).Real();
  }
  static std::string State(world::CInstance* p_coin) { return Var(p_coin, v_state).Text(); }
  // Steps p_coin until its state is p_state or p_limit steps have passed; the steps taken.
  static int StepUntil(world::CInstance* p_coin, const char* p_state, int p_limit) {
    const int32_t id = p_coin->id;
    int steps = 0;
    while (steps < p_limit && Alive(id) && State(p_coin) != p_state) {
      StepOcean({id});
      ++steps;
    }
    return steps;
  }
  void PlayerAt(double p_x, double p_y) {
    tsl::Holder player{m_player};
    player[v_x] = p_x;
    player[v_y] = p_y;
  }
};

TEST_F(CollectableTest, SlowIdleCoins_MergeOnlyWithTouchingCoinsOfTheirCurrencyIntoTheFasterOne) {
  struct Row {
    int32_t first_type, second_type;
    bool merges;
  };
  const Row rows[] = {{kScrap, kScrap, true}, {kShells, kShells, false}, {kScrap, kCrystal, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.first_type * 10 + row.second_type);
    world::CInstance* slow = Coin(row.first_type, 100, 100, 5);
    world::CInstance* fast = Coin(row.second_type, 104, 100, 7);
    const int32_t slow_id = slow->id, fast_id = fast->id;
    Set(slow, v_vel, 0.1);
    Set(fast, v_vel, 0.15);
    StepOcean({slow_id});
    EXPECT_EQ(Alive(slow_id), !row.merges);
    EXPECT_TRUE(Alive(fast_id));
    if (row.merges) {
      EXPECT_EQ(Of(fast, v_value), 12) << "the sum of both";
      EXPECT_EQ(Of(fast, v_vel), 0.15) << "the faster one is kept untouched";
      EXPECT_DOUBLE_EQ(Of(fast, v_imagexscale), 1.4);
      EXPECT_DOUBLE_EQ(Of(fast, v_imageyscale), 1 / 1.4);
      EXPECT_EQ(Of(fast, v_delay_white), 24);
    } else {
      EXPECT_EQ(Of(fast, v_value), 7);
    }
    for (int32_t id : {slow_id, fast_id})
      if (Alive(id)) f_instance_destroy(Value(id));
  }
}

TEST_F(CollectableTest, MergingCoinsThatAllStepInOneStep_KeepTheirSummedValueOnce) {
  struct Row {
    std::vector<double> speeds;  // the coins' speeds, in the order they step
  };
  const Row rows[] = {{{0.1, 0.15}}, {{0.15, 0.1}}, {{0.1, 0.15, 0.12}}, {{0.15, 0.12, 0.1}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.speeds.size() * 100 + row.speeds.front() * 100);
    std::vector<int32_t> ids;
    double total = 0;
    for (size_t i = 0; i < row.speeds.size(); ++i) {
      world::CInstance* coin = Coin(kScrap, 100 + 2 * double(i), 100, double(i + 1) * 10);
      Set(coin, v_vel, row.speeds[i]);
      ids.push_back(coin->id);
      total += double(i + 1) * 10;
    }
    StepOcean(ids);
    double left = 0;
    int alive = 0;
    for (int32_t id : ids)
      if (Alive(id)) {
        left += Of(world::FindInstanceById(id), v_value);
        ++alive;
      }
    EXPECT_EQ(alive, 1) << "touching slow coins of one currency become one";
    EXPECT_EQ(left, total) << "no value is lost or counted twice";
    for (int32_t id : ids)
      if (Alive(id)) f_instance_destroy(Value(id));
  }
}

TEST_F(CollectableTest, AnIdleCoinLeftAlone_BlinksInRunsOfSixThenGoes) {
  struct Row {
    bool non_collectable;
    int first_dim;  // the first idle step with alpha 0.4
    int last;       // the idle step on which it is destroyed
  };
  for (const Row& row : {Row{false, 366, 480}, Row{true, 186, 240}}) {
    SCOPED_TRACE(row.non_collectable);
    world::CInstance* coin = Coin(kScrap, 100, 100, 1, row.non_collectable);
    const int32_t id = coin->id;
    std::vector<double> alphas;
    int step = 0;
    while (Alive(id) && step < 1000) {
      StepOcean({id});
      ++step;
      if (Alive(id)) alphas.push_back(Of(coin, v_image_alpha));
    }
    ASSERT_EQ(step, row.last) << "destroyed on this idle step";
    for (int k = 1; k < row.first_dim; ++k) ASSERT_EQ(alphas[size_t(k - 1)], 1) << "idle step " << k;
    for (int k = row.first_dim; k < row.first_dim + 6; ++k)
      EXPECT_FLOAT_EQ(float(alphas[size_t(k - 1)]), 0.4f) << "idle step " << k;
    EXPECT_EQ(alphas[size_t(row.first_dim + 6 - 1)], 1) << "lit again after six";
  }
}

TEST_F(CollectableTest, ShellsAndFlasks_HomeFromAnywhereAndOthersOnlyWithinTheirRange) {
  struct Row {
    int32_t type;
    double distance;
    double pickup_bonus;
    bool follows;
  };
  const Row rows[] = {
      {kShells, 1500, 0, true}, {kFlasks, 1500, 0, true}, {kScrap, 1500, 0, false}, {kScrap, 40, 0, true},
      {kScrap, 100, 0, false},  {kScrap, 100, 1, true},  // range 64, or 128 with +100 %
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type * 10000 + row.distance);
    tsl::Holder{m_player}[v_total_bonus_player_pickup_range] = row.pickup_bonus;
    world::CInstance* coin = Coin(row.type, 100, 100);
    Set(coin, v_vel, 0);  // it stays where it is
    Set(coin, v_player_xoffset, 0);
    Set(coin, v_player_yoffset, 0);
    PlayerAt(100 + row.distance, 100);
    StepOcean({coin->id});
    EXPECT_EQ(State(coin) != "idle", row.follows) << State(coin);
    f_instance_destroy(Value(int(coin->id)));
  }
}

TEST_F(CollectableTest, ATimedCoin_WaitsItsDelayBrakesToAStopThenFliesAndCreditsItsCurrency) {
  PlayerAt(300, 300);
  world::CInstance* coin = Coin(kScrap, 310, 300, 9);
  const int32_t id = coin->id;
  const double wait = Of(coin, v_delay_start);
  ASSERT_GE(wait, 7);
  ASSERT_LE(wait, 45);
  EXPECT_EQ(StepUntil(coin, "stop", 100), wait) << "it may home once its delay has run out";
  // In "stop" it loses a fifth of its speed each step (from the second on: the first still brakes
  // by the glide it entered with) until it is 0.1 or less.
  StepOcean({id});
  double speed = Of(coin, v_vel);
  while (State(coin) == "stop") {
    StepOcean({id});
    if (State(coin) == "stop") {
      EXPECT_NEAR(Of(coin, v_vel), speed * 0.8, 1e-9);
    }
    speed = Of(coin, v_vel);
  }
  EXPECT_EQ(State(coin), "target");
  EXPECT_EQ(Of(coin, v_vel), 0);
  StepUntil(coin, "collect", 200);
  ASSERT_EQ(State(coin), "collect") << "it reached the player";
  EXPECT_EQ(Of(coin, v_delay_white), 12) << "fully white";
  EXPECT_EQ(StepUntil(coin, "gone", 100), 8) << "eight squash steps from scale 1";
  EXPECT_FALSE(Alive(id));
  EXPECT_EQ(Global(v_scrap_coins).Real(), 9);
  EXPECT_EQ(Global(v_scrap_collected).Real(), 9) << "a dive resource is counted too";
  EXPECT_DOUBLE_EQ(Var(m_player, v_springxscale).Real(), 1.1) << "the player squashes";
  EXPECT_DOUBLE_EQ(Var(m_player, v_springyscale).Real(), 1 / 1.1);
}

TEST_F(CollectableTest, AFlaskCoin_RaisesOnlyTheFlasks) {
  world::CInstance* coin = Coin(kFlasks, 100, 100, 4);
  Var(coin, v_add_value)();
  EXPECT_EQ(Global(v_flask_coins).Real(), 4);
  EXPECT_EQ(Global(v_scrap_collected).Real(), 0);
  EXPECT_EQ(Global(v_crystal_collected).Real(), 0);
}

TEST_F(CollectableTest, AChestsCoin_TurnsTowardThePlayerByAThirdOfTheAngleAtACappedSpeed) {
  PlayerAt(400, 100);
  world::CInstance* coin = Coin(kShells, 100, 100, 3);
  const int32_t id = coin->id;
  Set(coin, v_time_based_start, false);
  Set(coin, v_delay_start, 5);
  Set(coin, v_dir, 270);  // bursting away downward
  StepUntil(coin, "target", 300);
  ASSERT_EQ(State(coin), "target");
  EXPECT_LE(Of(coin, v_vel), 0.75) << "it homes once slowed to 0.75";
  int steps = 0;
  while (Alive(id) && State(coin) == "target" && steps < 200) {
    const double before = Of(coin, v_dir);
    StepOcean({id});
    ++steps;
    if (!Alive(id) || State(coin) != "target") break;
    // The turn: 0.3 of the shorter angle from the heading to the aim point seen after the move.
    const double tx = 400 + Of(coin, v_player_xoffset), ty = 100 + Of(coin, v_player_yoffset);
    const double aim = std::atan2(-(ty - Of(coin, v_y)), tx - Of(coin, v_x)) * 180 / M_PI;
    const double turn = std::remainder(aim - before, 360);
    EXPECT_NEAR(Of(coin, v_dir), before + 0.3 * turn, 1e-3) << steps;
    EXPECT_LE(Of(coin, v_vel), 16) << steps;
  }
  EXPECT_GT(steps, 1);
  const std::vector<double> sounds = SoundsPlayed();
  EXPECT_NE(std::find(sounds.begin(), sounds.end(), game::assets::snd_collectable_move), sounds.end())
      << "its flight sounded";
  StepUntil(coin, "gone", 100);
  EXPECT_EQ(Global(v_shell_coins).Real(), 3);
}

TEST_F(CollectableTest, FarCoinsInACrowd_AndEveryFlyingCoinOfAGonePlayer_AreTakenAtOnce) {
  PlayerAt(2000, 2000);
  std::vector<world::CInstance*> crowd;
  for (int i = 0; i < 21; ++i) crowd.push_back(Coin(kShells, 100 + i, 100));
  world::CInstance* far = crowd.front();
  Set(far, v_state, "target"_s);
  StepOcean({far->id});
  EXPECT_EQ(State(far), "collect") << "more than 20 coins: a coin 200 away is taken at once";
  for (world::CInstance* coin : crowd) f_instance_destroy(Value(int(coin->id)));

  world::CInstance* flying = Coin(kScrap, 100, 100);
  world::CInstance* idle = Coin(kScrap, 2010, 2000);
  Set(flying, v_state, "target"_s);
  tsl::Holder{m_player}[v_state] = "dead"_s;
  StepOcean({flying->id, idle->id});
  EXPECT_EQ(State(flying), "collect") << "wherever it is";
  EXPECT_EQ(State(idle), "idle") << "idle coins stay idle for a dead player, however near";
}

TEST_F(CollectableTest, WhilePaused_NothingMovesAndNoCounterRuns) {
  world::CInstance* coin = Coin(kScrap, 100, 100);
  tsl::global[v_pause] = true;
  const double x = Of(coin, v_x), wait = Of(coin, v_delay_start), speed = Of(coin, v_vel);
  for (int step = 0; step < 10; ++step) StepOcean({coin->id});
  EXPECT_EQ(Of(coin, v_x), x);
  EXPECT_EQ(Of(coin, v_delay_start), wait);
  EXPECT_EQ(Of(coin, v_vel), speed);
  EXPECT_EQ(Of(coin, v_delay_standing), 0);
  EXPECT_EQ(Of(coin, v_image_speed), 0);
}

// The coins' sounds, on the audio engine's silent device.
class CollectableSoundTest : public CollectableTest {
 protected:
  void SetUp() override {
    CollectableTest::SetUp();
    m_audio.emplace();
    ASSERT_TRUE(tsl::ResolveNames({}, {&t_audio_is_playing, &t_audio_sound_get_pitch}).empty());
  }
  std::optional<SilentAudio> m_audio;
};

TEST_F(CollectableSoundTest, AFlyingCoinsSound_RisesInPitchEachTimeAndWaitsForTheSharedThrottle) {
  PlayerAt(3000, 3000);  // far: the coins fly on
  world::CInstance* coin = Coin(kScrap, 100, 100);
  world::CInstance* other = Coin(kScrap, 100, 300);
  for (world::CInstance* flying : {coin, other}) {
    Set(flying, v_state, "target"_s);
    Set(flying, v_delay_trail_sound, 8);  // its sound is due every step
  }
  std::vector<double> rises;
  Value last;  // the flight sound playing
  for (int play = 0; play < 22; ++play) {
    tsl::global[v_collectable_move_delay_sound] = 0;
    tsl::global[v_emitter_holders] = tsl::NewArray();
    StepOcean({coin->id});
    ASSERT_EQ(SoundsPlayed(), std::vector<double>{double(game::assets::snd_collectable_move)}) << play;
    EXPECT_EQ(Global(v_collectable_move_delay_sound).Real(), 2) << "the throttle is set";
    last = tsl::global[v_emitter_holders].Get().At(0)[v_audio];
    EXPECT_NEAR(t_audio_sound_get_pitch(last).Real(), 0.65 + std::min(0.025 * play, 0.45), 0.05 + 1e-9);
    rises.push_back(Of(coin, v_collectable_move_pitch_increase));
  }
  for (size_t i = 0; i < rises.size(); ++i)
    EXPECT_NEAR(rises[i], std::min(0.025 * double(i + 1), 0.45), 1e-9);
  // While the throttle runs no coin sounds, and the other coin's pitch has not risen.
  tsl::global[v_emitter_holders] = tsl::NewArray();
  StepOcean({coin->id, other->id});
  EXPECT_TRUE(SoundsPlayed().empty());
  EXPECT_EQ(Of(other, v_collectable_move_pitch_increase), 0);
  // Then the other coin's own sound starts low, in place of the one before.
  tsl::global[v_collectable_move_delay_sound] = 0;
  StepOcean({other->id});
  ASSERT_EQ(SoundsPlayed().size(), 1u);
  EXPECT_EQ(Of(other, v_collectable_move_pitch_increase), 0.025);
  EXPECT_TRUE(bool(t_audio_is_playing(tsl::global[v_emitter_holders].Get().At(0)[v_audio])));
  EXPECT_FALSE(bool(t_audio_is_playing(last))) << "one flight sound at a time";
}

TEST_F(CollectableSoundTest, ManyCoinsCollectedInOneStep_SoundOnceAndEachCreditsAndSquashes) {
  struct Row {
    int32_t type;
    int32_t first_sound;  // the first of its three pick-up sounds; -1 for none
    const tsl::Variable* amount;
  };
  const Row rows[] = {{kShells, game::assets::snd_collect_shell_1, &v_shell_coins},
                      {kScrap, game::assets::snd_collect_scrap_1, &v_scrap_coins},
                      {kCrystal, game::assets::snd_collect_crystal_1, &v_crystal_coins},
                      {kFlasks, game::assets::snd_collect_flask_1, &v_flask_coins},
                      {2, -1, &v_shell_coins}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    tsl::global[*row.amount] = 0;
    tsl::global[v_emitter_holders] = tsl::NewArray();
    tsl::Holder player{m_player};
    player[v_collect_sound] = -1;
    std::vector<int32_t> ids;
    for (int i = 0; i < 3; ++i) {
      world::CInstance* coin = Coin(row.type, 100 + i, 100, 2);
      Set(coin, v_state, "collect"_s);
      Set(coin, v_imageyscale, 0.0);  // one step from its end
      ids.push_back(coin->id);
    }
    player[v_springxscale] = 1;
    StepOcean(ids);
    for (int32_t id : ids) EXPECT_FALSE(Alive(id));
    EXPECT_EQ(Global(*row.amount).Real(), 6) << "every coin credited";
    EXPECT_DOUBLE_EQ(player[v_springxscale].Get().Real(), 1.1) << "the player squashes";
    const std::vector<double> sounds = SoundsPlayed();
    if (row.first_sound < 0) {
      EXPECT_TRUE(sounds.empty());
      continue;
    }
    ASSERT_EQ(sounds.size(), 1u) << "one pick-up sound for the step";
    EXPECT_GE(sounds[0], row.first_sound);
    EXPECT_LE(sounds[0], row.first_sound + 2);
    EXPECT_TRUE(bool(f_audio_is_playing(player[v_collect_sound])));
    // Later than 0.02 seconds after it started, the next pick-up sounds again.
    SilentAudio::Frames(3);
    world::CInstance* late = Coin(row.type, 100, 100, 2);
    Set(late, v_state, "collect"_s);
    Set(late, v_imageyscale, 0.0);
    StepOcean({late->id});
    EXPECT_EQ(SoundsPlayed().size(), 2u);
  }
}

}  // namespace
