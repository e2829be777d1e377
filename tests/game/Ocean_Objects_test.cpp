// The ocean's objects as their Create events leave them: the twelve resource block variants under
// their four kind parents (and each kind's hit sounds through the shared cooldown), the debris a
// broken block throws (flying, braking, spinning and fading on o_vfx's step), and the fifteen
// jellyfish species with their data and their families' extras.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/game/Builtin_Names.h"
#include "tests/game/Ocean_Life_Fixture.h"

namespace {

using namespace game::testing_support;
using tsl::Value;

// The game started with every sprite a box (Ocean_Life_Fixture.h).
class OceanObjectsTest : public OceanLifeTest {
 protected:
  // The base fixture has to start the game first. The three built-in functions named here are
  // called by the tests themselves, so the list that comes back from resolving them must be empty
  // before a test may use them.
  void SetUp() override {
    OceanLifeTest::SetUp();
    ASSERT_TRUE(tsl::ResolveNames({}, {&t_instance_number, &t_instance_find, &t_is_method}).empty());
  }
  // Creates the object at (100, 200) on depth 0, which is why the debris test can expect an x of
  // 100. Without variables it uses the four-argument call. With them the struct goes in with the
  // creation, so a Create event can already see or overwrite its members. The id that comes back
  // is turned into an instance pointer.
  static world::CInstance* Make(int32_t p_object, const Value& p_variables = Value()) {
    const Value id = p_variables.IsUndefined() ? f_instance_create_depth(100, 200, 0, p_object)
                                               : f_instance_create_depth(100, 200, 0, p_object, p_variables);
    return world::FindInstanceById(id.Int());
  }
  // Reads through a short-lived holder and returns the value itself. Tests that need to write a
  // variable make their own tsl::Holder instead of assigning to this result.
  static Value Var(world::CInstance* p_instance, const tsl::Variable& p_name) {
    return tsl::Holder{p_instance}[p_name];
  }
  // Runs the Step event of this one instance, with itself as the other party. No other instance
  // advances, so a test can count a piece's steps exactly.
  static void Step(world::CInstance* p_instance) {
    ASSERT_TRUE(world::PerformEventSafe(p_instance, p_instance, world::EventKind::Step, 0));
  }
  // The magma explosions' ranges and (stand-in) sprite numbers, as the species tables set them.
  static void SetMagmaGlobals() {
    // Has to run before a magma jellyfish is made, because its Create event copies the range and
    // the sprite number of its own level out of these globals. The three sprite numbers only have
    // to differ from one another so that a mix-up shows.
    tsl::global[v_magma_jellyfish_range_01] = 100;
    tsl::global[v_magma_jellyfish_range_02] = 120;
    tsl::global[v_magma_jellyfish_range_03] = 150;
    tsl::global[v_magma_jellyfish_explosion_sprite_01] = 901;
    tsl::global[v_magma_jellyfish_explosion_sprite_02] = 902;
    tsl::global[v_magma_jellyfish_explosion_sprite_03] = 903;
  }
  // Collects the pointers before anything is done to them. Callers destroy the pieces while
  // looping over the result, which would shift the indices if they asked instance_find during that
  // loop.
  static std::vector<world::CInstance*> Debris() {
    std::vector<world::CInstance*> pieces;
    for (int32_t i = 0; i < t_instance_number(game::assets::o_vfx).Int(); ++i)
      pieces.push_back(world::FindInstanceById(t_instance_find(game::assets::o_vfx, i).Int()));
    return pieces;
  }
};

// Coin amount and debris number are rolled anew in each Create event, so every variant is made 20
// times and the rolls are checked against inclusive bounds. The other values are fixed and must
// match exactly each time.
TEST_F(OceanObjectsTest, EveryBlockVariant_TakesItsSizeValuesAndItsKindsCurrency) {
  struct Row {
    int32_t object;
    double life;
    // Both ends of each range are allowed: a first scrap block may hold 5 or 10 coins and throw 4
    // or 7 pieces.
    int32_t coins_min, coins_max, debris_min, debris_max;
    double squish;
    // The index of the currency's record in the collectables table: 3 scrap, 4 crystal, 5 mushroom
    // and 6 obsidian. The three blocks of a kind share it and differ in amounts alone.
    int32_t coin_type;
    // The block stores the name of the bonus variable as text, not the bonus itself, so the
    // comparison is between strings.
    const char* bonus;
  };
  const char* scrap = "total_bonus_player_scrap_amount";
  const char* crystal = "total_bonus_player_crystal_amount";
  const char* mushroom = "total_bonus_player_mushroom_amount";
  const char* obsidian = "total_bonus_player_obsidian_amount";
  const Row rows[] = {
      {o_scrap_block_01, 10, 5, 10, 4, 7, 1, 3, scrap},
      {o_scrap_block_02, 26, 15, 30, 7, 10, 0.9, 3, scrap},
      {o_scrap_block_03, 38, 75, 125, 10, 14, 0.6, 3, scrap},
      {o_crystal_block_01, 100, 20, 30, 4, 7, 0.9, 4, crystal},
      {o_crystal_block_02, 250, 40, 60, 7, 10, 0.75, 4, crystal},
      {o_crystal_block_03, 400, 200, 300, 10, 14, 0.5, 4, crystal},
      {o_mush_block_01, 2800, 40, 60, 4, 7, 0.9, 5, mushroom},
      {o_mush_block_02, 7000, 150, 200, 7, 10, 0.75, 5, mushroom},
      {o_mush_block_03, 11000, 650, 850, 10, 14, 0.5, 5, mushroom},
      {o_obsidian_block_01, 80000, 200, 300, 4, 7, 0.9, 6, obsidian},
      {o_obsidian_block_02, 300000, 700, 900, 7, 10, 0.75, 6, obsidian},
      {o_obsidian_block_03, 800000, 5000, 7500, 10, 14, 0.5, 6, obsidian},
  };
  for (const Row& row : rows) {
    // The object number doubles as the index into the asset list, which lets a failure show the
    // object's name instead of a bare number.
    SCOPED_TRACE(game::assets::Objects()[size_t(row.object)].name);
    for (int32_t made = 0; made < 20; ++made) {
      world::CInstance* block = Make(row.object);
      EXPECT_EQ(Var(block, v_life).Real(), row.life);
      const Value coins = Var(block, v_coin_amount);
      // A roll left with a fraction, say 7.5, would not equal its own integer form and would fail
      // here, even though it lies within the range.
      EXPECT_EQ(coins.Real(), double(coins.Int())) << "a whole amount";
      EXPECT_GE(coins.Int(), row.coins_min);
      EXPECT_LE(coins.Int(), row.coins_max);
      EXPECT_GE(Var(block, v_debris_number).Int(), row.debris_min);
      EXPECT_LE(Var(block, v_debris_number).Int(), row.debris_max);
      EXPECT_DOUBLE_EQ(Var(block, v_squish_factor).Real(), row.squish);
      EXPECT_EQ(Var(block, v_coin_type).Real(), row.coin_type);
      EXPECT_EQ(Var(block, v_player_coin_amount_bonus).Text(), row.bonus);
      // The debris test calls this method directly to break a block, so it has to be bound once
      // Create is done.
      EXPECT_TRUE(t_is_method(Var(block, v_when_collect)));
      f_instance_destroy(Value(int(block->id)));
    }
  }
}

// The cooldown is one global shared by all blocks, not a variable of each block. Two blocks of the
// same object are therefore hit in turn: the first plays and starts the cooldown, the second finds
// it running and stays silent.
TEST_F(OceanObjectsTest, AHitBlock_SoundsOneOfItsKindsThreeSoundsThroughTheSharedCooldown) {
  namespace a = game::assets;
  struct Row {
    int32_t object;
    // The range check relies on the three sounds of a kind having consecutive asset numbers, from
    // this one to this one plus 2.
    int32_t first_sound;  // the first of the kind's three
  };
  const Row rows[] = {{a::o_crystal_block_01, a::snd_hit_crystal_1},
                      {a::o_scrap_block_02, a::snd_hit_scrap_1},
                      {a::o_mush_block_03, a::snd_hit_mushroom_1},
                      {a::o_obsidian_block_01, a::snd_hit_obsidian_1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.object);
    world::CInstance* block = Make(row.object);
    world::CInstance* other = Make(row.object);
    std::vector<double> sounds;
    // Twelve hits make a repeated single sound very unlikely: with three equally likely choices,
    // all twelve agree once in 3 to the power of 11, or 177147, runs.
    for (int hit = 0; hit < 12; ++hit) {
      // The hit before left the cooldown at 2. Without this reset every round after the first
      // would be silent.
      tsl::global[v_hurt_delay_sound] = 0;
      // Starts each round with an empty list, so that the single sound expected below belongs to
      // this hit and not to an earlier one.
      tsl::global[v_emitter_holders] = tsl::NewArray();
      Var(block, v_when_hurt_sound)(hit % 2 == 0);  // critical or not, the same three
      Var(other, v_when_hurt_sound)(false);         // in the same step: silent
      ASSERT_EQ(SoundsPlayed().size(), 1u);
      sounds.push_back(SoundsPlayed()[0]);
      // The value is still 2 after the second block's call, so a silenced hit neither lengthens
      // nor restarts the cooldown.
      EXPECT_EQ(Value(tsl::global[v_hurt_delay_sound]).Real(), 2);
    }
    for (double sound : sounds) {
      EXPECT_GE(sound, row.first_sound);
      EXPECT_LE(sound, row.first_sound + 2);
    }
    // The set drops repeats, so a size above 1 means that at least two different sounds were
    // heard.
    EXPECT_GT(std::set<double>(sounds.begin(), sounds.end()).size(), 1u) << "chosen at random";
    // One step later the cooldown still holds; two steps later it has run out.
    tsl::global[v_emitter_holders] = tsl::NewArray();
    // Both passes write to the same emptied list and only the total is checked. At 1 the hit must
    // add nothing and at 0 it must add one sound. A cooldown ending a step early would give two,
    // and one that never ended would give none.
    for (double left : {1.0, 0.0}) {
      tsl::global[v_hurt_delay_sound] = left;
      Var(block, v_when_hurt_sound)(false);
    }
    EXPECT_EQ(SoundsPlayed().size(), 1u);
    for (world::CInstance* done : {block, other}) f_instance_destroy(Value(int(done->id)));
  }
}

// Breaks a block by calling its collect method directly, then checks every piece thrown. Speed,
// direction, spin side and picture vary between pieces, so they are held to ranges or pairs, while
// position, depth, opacity and scale are fixed.
TEST_F(OceanObjectsTest, ABrokenBlock_ThrowsItsDebrisBehindItInItsKindsPictures) {
  struct Row {
    int32_t object;
    int32_t debris_sprites[2];
  };
  const Row rows[] = {{o_crystal_block_03, {s_debris_crystal_01, s_debris_crystal_02}},
                      {o_scrap_block_01, {s_debris_scrap_01, s_debris_scrap_02}},
                      {o_mush_block_02, {s_debris_mushroom_01, s_debris_mushroom_02}},
                      {o_obsidian_block_01, {s_debris_obsidian_01, s_debris_obsidian_02}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(game::assets::Objects()[size_t(row.object)].name);
    // Pieces from the row before are still in the room. Left there, they would be counted with
    // this block's pieces and show the wrong kind's pictures.
    for (world::CInstance* piece : Debris()) f_instance_destroy(Value(int(piece->id)));
    world::CInstance* block = Make(row.object);
    // A depth other than the 0 used at creation shows that the pieces take theirs from the block
    // at the moment it breaks: -30 plus 40 gives the 10 expected below. The larger depth is drawn
    // further back.
    tsl::Holder{block}[v_depth] = -30;
    tsl::Holder{block}[v_when_collect]();
    const std::vector<world::CInstance*> pieces = Debris();
    // The number was rolled once in Create and must be used as it stands, so a third crystal block
    // that rolled 12 throws exactly 12 pieces.
    ASSERT_EQ(int32_t(pieces.size()), Var(block, v_debris_number).Int());
    for (world::CInstance* piece : pieces) {
      const int32_t sprite = Var(piece, v_sprite_index).Int();
      EXPECT_TRUE(sprite == row.debris_sprites[0] || sprite == row.debris_sprites[1]) << sprite;
      EXPECT_EQ(Var(piece, v_x).Real(), 100);
      EXPECT_EQ(Var(piece, v_depth).Real(), 10) << "behind the block";
      EXPECT_GE(Var(piece, v_speed).Real(), 3);
      EXPECT_LE(Var(piece, v_speed).Real(), 4);
      // The launch speed is also kept in a second variable, which stays available once braking has
      // changed the current speed. The two have to start out equal.
      EXPECT_FLOAT_EQ(Var(piece, v_speed).Real(), Var(piece, v_speed_start).Real());
      EXPECT_GE(Var(piece, v_direction).Real(), 0);
      EXPECT_LE(Var(piece, v_direction).Real(), 359);
      // The side is either -1 or 1 and never 0, so every piece turns one way or the other.
      EXPECT_EQ(std::abs(Var(piece, v_direction_side).Real()), 1);
      // The comparison is made in single precision, because 0.35 has no exact binary form and may
      // come back from a built-in variable rounded to a float.
      EXPECT_FLOAT_EQ(Var(piece, v_image_alpha).Real(), 0.35);
      EXPECT_FLOAT_EQ(Var(piece, v_image_xscale).Real(), 0.6);
      EXPECT_FALSE(Var(piece, v_animation_kills));
    }
  }
}

// Follows one piece from launch to removal by running its Step event by hand. The random launch
// values are overwritten first, so that speed and angle can be compared with fixed numbers.
TEST_F(OceanObjectsTest, DebrisPieces_BrakeSpinAndFadeUntilTheyAreGone) {
  struct Row {
    // Speeds and angles after 10 and 80 steps. Both grow in proportion to the launch speed: after
    // 10 steps 47 percent of it is left (3 gives 1.41, 4 gives 1.88) and the piece has turned 21
    // degrees per unit (63 and 84).
    double launch, after_10, after_80, turned_10, turned_80;
  };
  const Row rows[] = {{3, 1.41, 0.22, 63, 177}, {4, 1.88, 0.29, 84, 235}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.launch);
    for (world::CInstance* piece : Debris()) f_instance_destroy(Value(int(piece->id)));
    world::CInstance* block = Make(game::assets::o_crystal_block_01);
    tsl::Holder{block}[v_when_collect]();
    world::CInstance* piece = Debris().front();
    tsl::Holder holder(piece);
    // The launch speed and the current speed are set together, since a freshly thrown piece has
    // them equal. Changing just one would start the piece in a state that no throw produces.
    holder[v_speed_start] = row.launch;
    holder[v_speed] = row.launch;
    // A side of 1 makes the angle grow, so the expected turns are positive. Starting from an angle
    // of 0 lets the angle be read as the total turn.
    holder[v_direction_side] = 1;
    holder[v_image_angle] = 0;
    for (int32_t step = 0; step < 10; ++step) Step(piece);
    EXPECT_NEAR(holder[v_speed].Get().Real(), row.after_10, 0.01);
    EXPECT_NEAR(holder[v_image_angle].Get().Real(), row.turned_10, 1);
    EXPECT_FLOAT_EQ(holder[v_image_alpha].Get().Real(), 0.35) << "no fading in flight";
    // The pause comes in mid-flight, when the piece still has speed to lose and an angle to
    // change. Its age counter must stay at 10 through 50 paused steps.
    tsl::global[v_pause] = true;
    for (int32_t step = 0; step < 50; ++step) Step(piece);
    EXPECT_EQ(holder[v_delay_destroy].Get().Real(), 10) << "a paused piece neither ages nor moves";
    tsl::global[v_pause] = false;
    // Counts on from 10, because the paused steps did not age the piece. Seventy more steps bring
    // it to 80.
    for (int32_t step = 10; step < 80; ++step) Step(piece);
    EXPECT_NEAR(holder[v_speed].Get().Real(), row.after_80, 0.01);
    EXPECT_NEAR(holder[v_image_angle].Get().Real(), row.turned_80, 1);
    EXPECT_LT(holder[v_image_alpha].Get().Real(), 0.35) << "the 80th step fades";
    // The count starts at the 80 steps already taken, so it is the piece's whole unpaused life.
    // The limit of 400 ends the loop for a piece that never goes, which then fails the comparison
    // with 293.
    int32_t steps = 80;
    while (piece->IsPresent() && steps < 400) {
      Step(piece);
      ++steps;
    }
    EXPECT_EQ(steps, 293) << "gone on its 293rd step";
  }
}

// Makes every species with the same two variables passed in and compares what its Create events
// leave. The rows run in order of species id, with the big and the small form of each swamp
// species sharing one.
TEST_F(OceanObjectsTest, EverySpecies_CarriesItsDataIntoItsParentsCreate) {
  struct Row {
    int32_t object, id;
    // Touch damage is 0 for all but the three magma species.
    double life, touch, boost_frame, boost_timer, knockback_resistance;
    // True for the three small swamp forms alone, so the loop below also uses it to tell them
    // apart from the rest.
    bool destroy_out_of_bounds;
    // Only the pink shallows and the three glacial species have a hurt picture of their own. The
    // others name their idle picture again, as every species does for the dead one.
    int32_t idle, move, hurt;
    double bubble_size, bubble_x, bubble_y;
  };
  const Row rows[] = {
      {o_jellyfish_shallows_pink, 0, 6, 0, 3, 120, 0.3, false, s_jellyfish_shallows_pink_idle,
       s_jellyfish_shallows_pink_move, s_jellyfish_shallows_pink_hurt, 38, 0, 0},
      {o_jellyfish_shallows_green, 1, 12, 0, 3, 120, 0.3, false, s_jellyfish_shallows_green_idle,
       s_jellyfish_shallows_green_move, s_jellyfish_shallows_green_idle, 38, 0, 0},
      {o_jellyfish_shallows_yellow, 2, 30, 0, 3, 120, 0.3, false, s_jellyfish_shallows_yellow_idle,
       s_jellyfish_shallows_yellow_move, s_jellyfish_shallows_yellow_idle, 38, 0, 0},
      {o_jellyfish_glacial_purple, 3, 75, 0, 4, 60, 0.3, false, s_jellyfish_glacial_purple_idle,
       s_jellyfish_glacial_purple_move, s_jellyfish_glacial_purple_hurt, 35, 1, 0},
      {o_jellyfish_glacial_red, 4, 200, 0, 4, 45, 0.3, false, s_jellyfish_glacial_red_idle,
       s_jellyfish_glacial_red_move, s_jellyfish_glacial_red_hurt, 35, 0, -1},
      {o_jellyfish_glacial_green, 5, 800, 0, 4, 30, 0.3, false, s_jellyfish_glacial_green_idle,
       s_jellyfish_glacial_green_move, s_jellyfish_glacial_green_hurt, 39, 0, -2},
      {o_jellyfish_swamp_big_purple, 6, 1200, 0, 3, 120, 0.6, false, s_jellyfish_swamp_big_purple_idle,
       s_jellyfish_swamp_big_purple_move, s_jellyfish_swamp_big_purple_idle, 38, 0, 0},
      {o_jellyfish_swamp_purple_small, 6, 750, 0, 3, 4, 0.3, true, s_jellyfish_swamp_purple_small_idle,
       s_jellyfish_swamp_purple_small_move, s_jellyfish_swamp_purple_small_idle, 26, 1, 0},
      {o_jellyfish_swamp_big_yellow, 7, 4000, 0, 3, 120, 0.6, false, s_jellyfish_swamp_big_yellow_idle,
       s_jellyfish_swamp_big_yellow_move, s_jellyfish_swamp_big_yellow_idle, 38, 0, 0},
      {o_jellyfish_swamp_yellow_small, 7, 1875, 0, 3, 4, 0.3, true, s_jellyfish_swamp_yellow_small_idle,
       s_jellyfish_swamp_yellow_small_move, s_jellyfish_swamp_yellow_small_idle, 28, 0, -2},
      {o_jellyfish_swamp_big_green, 8, 10000, 0, 3, 120, 0.6, false, s_jellyfish_swamp_big_green_idle,
       s_jellyfish_swamp_big_green_move, s_jellyfish_swamp_big_green_idle, 38, 0, 0},
      {o_jellyfish_swamp_green_small, 8, 7500, 0, 3, 4, 0.3, true, s_jellyfish_swamp_green_small_idle,
       s_jellyfish_swamp_green_small_move, s_jellyfish_swamp_green_small_idle, 29, 0, -2},
      {o_jellyfish_magma_blue, 9, 30000, 20000, 3, 30, 0.7, false, s_jellyfish_magma_blue_idle,
       s_jellyfish_magma_blue_move, s_jellyfish_magma_blue_idle, 38, 0, -1},
      {o_jellyfish_magma_yellow, 10, 150000, 40000, 3, 30, 0.75, false, s_jellyfish_magma_yellow_idle,
       s_jellyfish_magma_yellow_move, s_jellyfish_magma_yellow_idle, 38, 0, 0},
      {o_jellyfish_magma_red, 11, 800000, 200000, 3, 30, 0.8, false, s_jellyfish_magma_red_idle,
       s_jellyfish_magma_red_move, s_jellyfish_magma_red_idle, 38, 0, 0},
  };
  // The magma rows come last in the table, but their Create events read these globals, so they are
  // set before the first jellyfish is made.
  SetMagmaGlobals();
  for (const Row& row : rows) {
    SCOPED_TRACE(game::assets::Objects()[size_t(row.object)].name);
    // A rarity of 2 is passed in to see who keeps it: the small swamp forms still have 2
    // afterwards, while every other species has put it back to 0.
    world::CInstance* jellyfish = Make(row.object, Parse(R"({"bar_yoffset":5,"jellyfish_type":2})"));
    EXPECT_EQ(Var(jellyfish, v_jellyfish_id).Real(), row.id);
    EXPECT_EQ(Var(jellyfish, v_life).Real(), row.life);
    EXPECT_EQ(Var(jellyfish, v_touch_damage).Real(), row.touch);
    EXPECT_EQ(Var(jellyfish, v_jellyfish_boost_frame).Real(), row.boost_frame);
    EXPECT_EQ(Var(jellyfish, v_jellyfish_boost_timer).Real(), row.boost_timer);
    EXPECT_DOUBLE_EQ(Var(jellyfish, v_knockback_resistance).Real(), row.knockback_resistance);
    EXPECT_EQ(static_cast<bool>(Var(jellyfish, v_do_destroy_out_of_bounds)), row.destroy_out_of_bounds);
    const Value sprites = Var(jellyfish, v_sprites);
    EXPECT_EQ(sprites[v_idle].Get().Real(), row.idle);
    EXPECT_EQ(sprites[v_move].Get().Real(), row.move);
    EXPECT_EQ(sprites[v_hurt].Get().Real(), row.hurt);
    EXPECT_EQ(sprites[v_dead].Get().Real(), row.idle);
    EXPECT_EQ(Var(jellyfish, v_bubble_size).Real(), row.bubble_size);
    EXPECT_EQ(Var(jellyfish, v_bubble_xoffset).Real(), row.bubble_x);
    EXPECT_EQ(Var(jellyfish, v_bubble_yoffset).Real(), row.bubble_y);
    EXPECT_EQ(Var(jellyfish, v_squish_factor).Real(), 1);
    const bool small = row.destroy_out_of_bounds;
    EXPECT_EQ(Var(jellyfish, v_jellyfish_type).Real(), small ? 2 : 0)
        << "a small form keeps the rarity it was made with; the others start ordinary";
  }
}

// Covers what just one family has: the shock picture and explosion data of the magma species, and
// the link between big and small forms in the swamp. A shallows jellyfish serves as the
// counter-example at the end.
TEST_F(OceanObjectsTest, TheMagmaAndSwampSpecies_CarryTheirExtras) {
  SetMagmaGlobals();
  const struct {
    int32_t object, shock;
    // Range and sprite repeat what SetMagmaGlobals stored for levels 01, 02 and 03, so blue must
    // read 100 and 901. The colour is each species' own constant.
    double range, sprite, colour;
  } magma[] = {{o_jellyfish_magma_blue, s_jellyfish_magma_blue_shock, 100, 901, 16691896},
               {o_jellyfish_magma_yellow, s_jellyfish_magma_yellow_shock, 120, 902, 10874623},
               {o_jellyfish_magma_red, s_jellyfish_magma_red_shock, 150, 903, 13091327}};
  for (const auto& row : magma) {
    world::CInstance* jellyfish = Make(row.object);
    // The shock picture is an extra member of the same sprite struct that holds the idle, move,
    // hurt and dead pictures.
    EXPECT_EQ(Var(jellyfish, v_sprites)[v_shock].Get().Real(), row.shock);
    EXPECT_EQ(Var(jellyfish, v_explosion_range).Real(), row.range);
    EXPECT_EQ(Var(jellyfish, v_explosion_sprite).Real(), row.sprite);
    EXPECT_EQ(Var(jellyfish, v_explosion_color).Real(), row.colour);
  }
  const struct {
    // The small form is stored on the big one as an object number, next to how many of them it
    // releases.
    int32_t big, small, number;
  } swamp[] = {{o_jellyfish_swamp_big_green, o_jellyfish_swamp_green_small, 4},
               {o_jellyfish_swamp_big_purple, o_jellyfish_swamp_purple_small, 2},
               {o_jellyfish_swamp_big_yellow, o_jellyfish_swamp_yellow_small, 3}};
  for (const auto& row : swamp) {
    // Both forms get the same bar offset, so the difference of 2 checked below comes from the
    // small form's own Create event. If the big one keeps the 5, the small one has 3.
    world::CInstance* big = Make(row.big, Parse(R"({"bar_yoffset":5})"));
    world::CInstance* small = Make(row.small, Parse(R"({"bar_yoffset":5})"));
    EXPECT_FALSE(Var(big, v_is_spawn));
    EXPECT_TRUE(Var(small, v_is_spawn));
    EXPECT_EQ(Var(big, v_jellyfish_spawn).Real(), row.small);
    EXPECT_EQ(Var(big, v_jellyfish_spawn_number).Real(), row.number);
    EXPECT_EQ(Var(small, v_bar_yoffset).Real(), Var(big, v_bar_yoffset).Real() - 2)
        << "the small form's bar sits higher";
    EXPECT_EQ(Var(small, v_jellyfish_id).Real(), Var(big, v_jellyfish_id).Real()) << "both are one species";
  }
  world::CInstance* plain = Make(o_jellyfish_shallows_pink);
  // Asks for undefined and not merely for false, since a false value would mean that the variable
  // had been set.
  EXPECT_TRUE(Var(plain, v_is_spawn).IsUndefined())
      << "only the swamp's jellyfish say whether they were released";
}

// Sprite sets are structs, which are shared by reference. If both jellyfish pointed to one struct,
// the 0 written through the first would show up in the second.
TEST_F(OceanObjectsTest, EachJellyfish_OwnsItsSpriteSet) {
  world::CInstance* first = Make(game::assets::o_jellyfish_glacial_red);
  world::CInstance* second = Make(game::assets::o_jellyfish_glacial_red);
  tsl::Holder{first}[v_sprites][v_idle] = 0;
  EXPECT_EQ(Var(second, v_sprites)[v_idle].Get().Real(), game::assets::s_jellyfish_glacial_red_idle);
}

}  // namespace
