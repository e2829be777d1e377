// The fifteen jellyfish species objects: three each of the shallows, glacial and magma, and the
// swamp's three big jellyfish with the three small forms they release. A species is a row of
// data; every species' Create fills its row in before the parents' Create (which read it) and
// sets after it the few values whose parent defaults it replaces. All behaviour is the biome
// parents' and par_jellyfish's.

#include "game/Game_Names.h"

namespace game::jellyfish_species {

// The family decides which optional writes CreateSpecies makes. kPlain, used by the shallows and
// glacial rows, adds none; kSwampBig adds the release data; kSwampSmall marks the instance as a
// spawn and shifts its bar; kMagma adds the explosion values.
enum class Family { kPlain, kSwampBig, kSwampSmall, kMagma };

// Marks a row without a shock sprite. SpriteSet compares with exactly this value, so a 0 written
// in its place would be stored as a real sprite index.
constexpr int32_t kNoSprite = -1;
// Shared by all fifteen species, which is why it is a constant and not a column of the row.
constexpr double kSquish = 1;
// Subtracted from the bar offset that a small form inherits; y grows downward here, so the bar
// ends up 2 higher.
constexpr double kSmallBarLift = 2;

// Rows fill this struct by position, so the order of the fields is part of every row below. Two
// swapped neighbours of the same type, such as life and vel, still compile and give a wrong
// species. A new field needs a value at the same place in each row, and columns that a family does
// not use hold 0.
struct SpeciesRow {
  Family family;
  // A big swamp jellyfish and its small form share one id (6, 7 or 8), so fifteen rows use the
  // twelve ids 0 to 11. The id alone does not tell the two forms apart; is_spawn does.
  int32_t jellyfish_id;
  // Five of these are written before the parents' Create; knockback_resistance is written after
  // it, because it replaces a parent default.
  double life, vel, touch_damage, boost_frame, boost_timer, knockback_resistance;
  // True for the three small swamp forms and false for the other twelve species.
  bool destroy_out_of_bounds;
  // A species without its own hurt picture repeats its idle sprite here, and dead is the idle
  // sprite in every row. Only shock may be absent.
  int32_t idle, move, hurt, dead, shock;
  double bubble_size, bubble_xoffset, bubble_yoffset;
  // Index into the three explosion tables, used without a range check, so it must stay within 0 to
  // 2. Other families also hold 0 here, which is a valid index; the family test in CreateSpecies
  // is what keeps them from getting an explosion.
  int32_t magma;  // the explosion pair (0 to 2) of a magma species
  // An object index, copied to the instance for the kSwampBig family alone; the 0 in other rows is
  // not written anywhere.
  int32_t spawn;  // a big swamp jellyfish's small form and how many it releases
  int32_t spawn_number;
};

// Explosion colours of the magma species, by pair.
constexpr int32_t kExplosionColours[] = {16691896, 10874623, 13091327};
// The table holds the addresses of variable names, not the ranges themselves: the ranges live in
// globals and are looked up when a magma jellyfish is created. Entry order must match the colours
// above and the sprites below, since one index picks from all three.
constexpr const tsl::Variable* kExplosionRanges[] = {&v_magma_jellyfish_range_01, &v_magma_jellyfish_range_02,
                                                     &v_magma_jellyfish_range_03};
// Same order and same indirection as the ranges; a fourth pair would need an entry in each of the
// three tables.
constexpr const tsl::Variable* kExplosionSprites[] = {&v_magma_jellyfish_explosion_sprite_01,
                                                      &v_magma_jellyfish_explosion_sprite_02,
                                                      &v_magma_jellyfish_explosion_sprite_03};

// The weakest species, with 6 life. It is the one shallows row with a hurt sprite of its own; the
// green and yellow ones stay on idle when hurt.
constexpr SpeciesRow kShallowsPink{Family::kPlain,
                                   0,
                                   6,
                                   2,
                                   0,
                                   3,
                                   120,
                                   0.3,
                                   false,
                                   s_jellyfish_shallows_pink_idle,
                                   s_jellyfish_shallows_pink_move,
                                   s_jellyfish_shallows_pink_hurt,
                                   s_jellyfish_shallows_pink_idle,
                                   kNoSprite,
                                   38,
                                   0,
                                   0,
                                   0,
                                   0,
                                   0};
// Twice the pink one's life and a vel of 2.5 against 2; the boost values and the bubble are the
// same as pink's.
constexpr SpeciesRow kShallowsGreen{Family::kPlain,
                                    1,
                                    12,
                                    2.5,
                                    0,
                                    3,
                                    120,
                                    0.3,
                                    false,
                                    s_jellyfish_shallows_green_idle,
                                    s_jellyfish_shallows_green_move,
                                    s_jellyfish_shallows_green_idle,
                                    s_jellyfish_shallows_green_idle,
                                    kNoSprite,
                                    38,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0};
// Continues the shallows progression: life goes 6, 12, 30 and vel 2, 2.5, 3 over the three rows.
constexpr SpeciesRow kShallowsYellow{Family::kPlain,
                                     2,
                                     30,
                                     3,
                                     0,
                                     3,
                                     120,
                                     0.3,
                                     false,
                                     s_jellyfish_shallows_yellow_idle,
                                     s_jellyfish_shallows_yellow_move,
                                     s_jellyfish_shallows_yellow_idle,
                                     s_jellyfish_shallows_yellow_idle,
                                     kNoSprite,
                                     38,
                                     0,
                                     0,
                                     0,
                                     0,
                                     0};
// The glacial rows use boost frame 4 where all other species use 3. Their boost timer falls from
// row to row, 60, 45, 30, while life rises 75, 200, 800.
constexpr SpeciesRow kGlacialPurple{Family::kPlain,
                                    3,
                                    75,
                                    3,
                                    0,
                                    4,
                                    60,
                                    0.3,
                                    false,
                                    s_jellyfish_glacial_purple_idle,
                                    s_jellyfish_glacial_purple_move,
                                    s_jellyfish_glacial_purple_hurt,
                                    s_jellyfish_glacial_purple_idle,
                                    kNoSprite,
                                    35,
                                    1,
                                    0,
                                    0,
                                    0,
                                    0};
// The bubble offsets are set per species: this one moves the bubble by -1 in y, the purple one by
// 1 in x.
constexpr SpeciesRow kGlacialRed{Family::kPlain,
                                 4,
                                 200,
                                 2.5,
                                 0,
                                 4,
                                 45,
                                 0.3,
                                 false,
                                 s_jellyfish_glacial_red_idle,
                                 s_jellyfish_glacial_red_move,
                                 s_jellyfish_glacial_red_hurt,
                                 s_jellyfish_glacial_red_idle,
                                 kNoSprite,
                                 35,
                                 0,
                                 -1,
                                 0,
                                 0,
                                 0};
// Has the largest bubble size of the table, 39, and the shortest boost timer of the glacial three.
constexpr SpeciesRow kGlacialGreen{Family::kPlain,
                                   5,
                                   800,
                                   2.5,
                                   0,
                                   4,
                                   30,
                                   0.3,
                                   false,
                                   s_jellyfish_glacial_green_idle,
                                   s_jellyfish_glacial_green_move,
                                   s_jellyfish_glacial_green_hurt,
                                   s_jellyfish_glacial_green_idle,
                                   kNoSprite,
                                   39,
                                   0,
                                   -2,
                                   0,
                                   0,
                                   0};
// The last two values name the small form's object and its count. Two small forms of 750 life each
// bring 1500 more life on top of the 1200 of the big one. Knockback resistance is 0.6, twice that
// of the small form.
constexpr SpeciesRow kSwampBigPurple{Family::kSwampBig,
                                     6,
                                     1200,
                                     2,
                                     0,
                                     3,
                                     120,
                                     0.6,
                                     false,
                                     s_jellyfish_swamp_big_purple_idle,
                                     s_jellyfish_swamp_big_purple_move,
                                     s_jellyfish_swamp_big_purple_idle,
                                     s_jellyfish_swamp_big_purple_idle,
                                     kNoSprite,
                                     38,
                                     0,
                                     0,
                                     0,
                                     o_jellyfish_swamp_purple_small,
                                     2};
// Repeats id 6 of its big form. The boost timer is 4 against the big form's 120, and the
// out-of-bounds flag is true, as in the other two small rows.
constexpr SpeciesRow kSwampPurpleSmall{Family::kSwampSmall,
                                       6,
                                       750,
                                       2.5,
                                       0,
                                       3,
                                       4,
                                       0.3,
                                       true,
                                       s_jellyfish_swamp_purple_small_idle,
                                       s_jellyfish_swamp_purple_small_move,
                                       s_jellyfish_swamp_purple_small_idle,
                                       s_jellyfish_swamp_purple_small_idle,
                                       kNoSprite,
                                       26,
                                       1,
                                       0,
                                       0,
                                       0,
                                       0};
// Three small forms of 1875 life make 5625, against 4000 for the big one.
constexpr SpeciesRow kSwampBigYellow{Family::kSwampBig,
                                     7,
                                     4000,
                                     2,
                                     0,
                                     3,
                                     120,
                                     0.6,
                                     false,
                                     s_jellyfish_swamp_big_yellow_idle,
                                     s_jellyfish_swamp_big_yellow_move,
                                     s_jellyfish_swamp_big_yellow_idle,
                                     s_jellyfish_swamp_big_yellow_idle,
                                     kNoSprite,
                                     38,
                                     0,
                                     0,
                                     0,
                                     o_jellyfish_swamp_yellow_small,
                                     3};
// Must keep id 7 in step with the big yellow row, since both stand for the same jellyfish id.
constexpr SpeciesRow kSwampYellowSmall{Family::kSwampSmall,
                                       7,
                                       1875,
                                       3,
                                       0,
                                       3,
                                       4,
                                       0.3,
                                       true,
                                       s_jellyfish_swamp_yellow_small_idle,
                                       s_jellyfish_swamp_yellow_small_move,
                                       s_jellyfish_swamp_yellow_small_idle,
                                       s_jellyfish_swamp_yellow_small_idle,
                                       kNoSprite,
                                       28,
                                       0,
                                       -2,
                                       0,
                                       0,
                                       0};
// Four small forms of 7500 life make 30000, three times the 10000 of the big one; the counts go 2,
// 3, 4 over the three big rows.
constexpr SpeciesRow kSwampBigGreen{Family::kSwampBig,
                                    8,
                                    10000,
                                    2,
                                    0,
                                    3,
                                    120,
                                    0.6,
                                    false,
                                    s_jellyfish_swamp_big_green_idle,
                                    s_jellyfish_swamp_big_green_move,
                                    s_jellyfish_swamp_big_green_idle,
                                    s_jellyfish_swamp_big_green_idle,
                                    kNoSprite,
                                    38,
                                    0,
                                    0,
                                    0,
                                    o_jellyfish_swamp_green_small,
                                    4};
// The fastest row, with a vel of 3.5; the small forms go 2.5, 3, 3.5.
constexpr SpeciesRow kSwampGreenSmall{Family::kSwampSmall,
                                      8,
                                      7500,
                                      3.5,
                                      0,
                                      3,
                                      4,
                                      0.3,
                                      true,
                                      s_jellyfish_swamp_green_small_idle,
                                      s_jellyfish_swamp_green_small_move,
                                      s_jellyfish_swamp_green_small_idle,
                                      s_jellyfish_swamp_green_small_idle,
                                      kNoSprite,
                                      29,
                                      0,
                                      -2,
                                      0,
                                      0,
                                      0};
// The magma rows are the ones with touch damage above 0 and with a shock sprite. The third value
// from the end is the explosion pair, here 0.
constexpr SpeciesRow kMagmaBlue{Family::kMagma,
                                9,
                                30000,
                                2,
                                20000,
                                3,
                                30,
                                0.7,
                                false,
                                s_jellyfish_magma_blue_idle,
                                s_jellyfish_magma_blue_move,
                                s_jellyfish_magma_blue_idle,
                                s_jellyfish_magma_blue_idle,
                                s_jellyfish_magma_blue_shock,
                                38,
                                0,
                                -1,
                                0,
                                0,
                                0};
// Explosion pair 1: CreateSpecies takes the second range, the second sprite and the colour
// 10874623.
constexpr SpeciesRow kMagmaYellow{Family::kMagma,
                                  10,
                                  150000,
                                  2,
                                  40000,
                                  3,
                                  30,
                                  0.75,
                                  false,
                                  s_jellyfish_magma_yellow_idle,
                                  s_jellyfish_magma_yellow_move,
                                  s_jellyfish_magma_yellow_idle,
                                  s_jellyfish_magma_yellow_idle,
                                  s_jellyfish_magma_yellow_shock,
                                  38,
                                  0,
                                  0,
                                  1,
                                  0,
                                  0};
// Explosion pair 2, the last valid one. It has the highest life, touch damage and knockback
// resistance of the table.
constexpr SpeciesRow kMagmaRed{Family::kMagma,
                               11,
                               800000,
                               2,
                               200000,
                               3,
                               30,
                               0.8,
                               false,
                               s_jellyfish_magma_red_idle,
                               s_jellyfish_magma_red_move,
                               s_jellyfish_magma_red_idle,
                               s_jellyfish_magma_red_idle,
                               s_jellyfish_magma_red_shock,
                               38,
                               0,
                               0,
                               2,
                               0,
                               0};

// Builds a new struct on each call, so every jellyfish owns its sprite set and a change to one
// leaves the others alone.
Value SpriteSet(const SpeciesRow& p_row) {
  Value sprites = tsl::NewStruct(
      {{v_idle, p_row.idle}, {v_move, p_row.move}, {v_hurt, p_row.hurt}, {v_dead, p_row.dead}});
  // Without a shock sprite the key is left out altogether instead of holding -1, so the struct of
  // the twelve species outside magma has four entries.
  if (p_row.shock != kNoSprite) sprites[v_shock] = p_row.shock;
  return sprites;
}

// A species' Create: its values, the parents' Create, then its overrides.
void CreateSpecies(tsl::Holder& self, const SpeciesRow& p_row) {
  // Covers both swamp forms, because is_spawn is written for these two families and left to the
  // parents for the rest.
  const bool swamp = p_row.family == Family::kSwampBig || p_row.family == Family::kSwampSmall;
  // Writes false for a big form and true for a small one, so both swamp forms have the field
  // before the parents' Create runs.
  if (swamp) self[v_is_spawn] = p_row.family == Family::kSwampSmall;
  self[v_jellyfish_id] = p_row.jellyfish_id;
  // A small form keeps the rarity its big jellyfish handed it at creation.
  if (p_row.family != Family::kSwampSmall) self[v_jellyfish_type] = 0;
  // A small form gets neither field from here, though its row has the columns: their zeros would
  // otherwise look like a real object index and count.
  if (p_row.family == Family::kSwampBig) {
    self[v_jellyfish_spawn] = p_row.spawn;
    self[v_jellyfish_spawn_number] = p_row.spawn_number;
  }
  self[v_life] = p_row.life;
  self[v_vel] = p_row.vel;
  self[v_touch_damage] = p_row.touch_damage;
  self[v_jellyfish_boost_frame] = p_row.boost_frame;
  self[v_jellyfish_boost_timer] = p_row.boost_timer;
  // Set before the parents' Create along with the other values they read.
  self[v_sprites] = SpriteSet(p_row);
  self[v_bubble_size] = p_row.bubble_size;
  self[v_bubble_xoffset] = p_row.bubble_xoffset;
  self[v_bubble_yoffset] = p_row.bubble_yoffset;
  self[v_squish_factor] = kSquish;
  // The test is on the family and not on the magma column, which is 0 in the other rows and would
  // give them pair 0.
  if (p_row.family == Family::kMagma) {
    // The global is read at this moment, so it must have been set before the first magma jellyfish
    // is created. For the yellow one, magma is 1 and the name found is v_magma_jellyfish_range_02.
    self[v_explosion_range] = global[*kExplosionRanges[p_row.magma]];
    self[v_explosion_sprite] = global[*kExplosionSprites[p_row.magma]];
    self[v_explosion_color] = kExplosionColours[p_row.magma];
  }
  // The order around this call matters. A value moved from above to below it would be missing when
  // the parents read it; an override moved from below to above it would be replaced by the
  // parent's default.
  f_event_inherited();
  // Adjusts the inherited offset instead of setting it, so it needs the value the parents have
  // just stored: an offset of -20 would become -22.
  if (p_row.family == Family::kSwampSmall) self[v_bar_yoffset] -= kSmallBarLift;
  // Written for every family, so the parent's default does not survive in any species; the rows
  // range from 0.3 to 0.8.
  self[v_knockback_resistance] = p_row.knockback_resistance;
  // Also written when the row says false, which turns the behaviour off even if the parent's
  // default is on.
  self[v_do_destroy_out_of_bounds] = p_row.destroy_out_of_bounds;
}

// Each event below only ties an object to its row. The compiler does not check the pairing, so a
// wrong row would give the object another species' id, life and sprites.
TSL_EVENT_IN(game::jellyfish_species, o_jellyfish_shallows_pink, Create, 0) {
  CreateSpecies(self, kShallowsPink);
}
TSL_EVENT_IN(game::jellyfish_species, o_jellyfish_shallows_green, Create, 0) {
  CreateSpecies(self, kShallowsGreen);
}
TSL_EVENT_IN(game::jellyfish_species, o_jellyfish_shallows_yellow, Create, 0) {
  CreateSpecies(self, kShallowsYellow);
}
// A plain row: nothing here marks it as glacial, as that behaviour comes from the object's parents
// through the inherited Create.
TSL_EVENT_IN(game::jellyfish_species, o_jellyfish_glacial_purple, Create, 0) {
  CreateSpecies(self, kGlacialPurple);
}
TSL_EVENT_IN(game::jellyfish_species, o_jellyfish_glacial_red, Create, 0) {
  CreateSpecies(self, kGlacialRed);
}
TSL_EVENT_IN(game::jellyfish_species, o_jellyfish_glacial_green, Create, 0) {
  CreateSpecies(self, kGlacialGreen);
}
// Stores the small form's object and the count 2 on the instance, ready for the release.
TSL_EVENT_IN(game::jellyfish_species, o_jellyfish_swamp_big_purple, Create, 0) {
  CreateSpecies(self, kSwampBigPurple);
}
// Leaves jellyfish_type untouched, so whoever creates this object has to supply it; a big form
// resets its own to 0.
TSL_EVENT_IN(game::jellyfish_species, o_jellyfish_swamp_purple_small, Create, 0) {
  CreateSpecies(self, kSwampPurpleSmall);
}
TSL_EVENT_IN(game::jellyfish_species, o_jellyfish_swamp_big_yellow, Create, 0) {
  CreateSpecies(self, kSwampBigYellow);
}
TSL_EVENT_IN(game::jellyfish_species, o_jellyfish_swamp_yellow_small, Create, 0) {
  CreateSpecies(self, kSwampYellowSmall);
}
// Has the largest release, four small forms, taken from its row.
TSL_EVENT_IN(game::jellyfish_species, o_jellyfish_swamp_big_green, Create, 0) {
  CreateSpecies(self, kSwampBigGreen);
}
TSL_EVENT_IN(game::jellyfish_species, o_jellyfish_swamp_green_small, Create, 0) {
  CreateSpecies(self, kSwampGreenSmall);
}
// Besides the common values, this reads the first explosion range and sprite from the globals.
TSL_EVENT_IN(game::jellyfish_species, o_jellyfish_magma_blue, Create, 0) {
  CreateSpecies(self, kMagmaBlue);
}
TSL_EVENT_IN(game::jellyfish_species, o_jellyfish_magma_yellow, Create, 0) {
  CreateSpecies(self, kMagmaYellow);
}
// Uses the last entry of the explosion tables, so shortening any of them would make this event
// read past its end.
TSL_EVENT_IN(game::jellyfish_species, o_jellyfish_magma_red, Create, 0) {
  CreateSpecies(self, kMagmaRed);
}

}  // namespace game::jellyfish_species
