// The resource blocks' kind parents (par_crystal_block, par_scrap_block, par_mush_block,
// par_obsidian_block) and their twelve size variants (_01 small, _02 medium, _03 large). A kind
// names the currency a block drops, the player's bonus for it, its three hit sounds and its break
// debris; a variant sets its life, coin amount, debris count and squash before the parents'
// Create reads them. A hit sounds one of the kind's sounds unless any entity's hurt sound played
// in the last two steps; breaking throws the debris: o_vfx pieces that spin, brake and fade out.
// The four kinds share one code; each has its own named functions. The coin drop, the break sound
// and the destruction belong to par_resource_block.

#include "game/Game_Names.h"

namespace game::crystal_block {

// A kind: its currency, the player's bonus for it, its hit sounds, its debris, and the names of
// its hit-sound method, its debris burst and the debris pieces' step.
struct KindRow {
  int32_t coin_type;
  const char* player_coin_amount_bonus;
  int32_t hit_sounds[3];
  int32_t debris[2];
  script::CompiledFunction when_hurt_sound, when_collect, debris_step;
};

constexpr KindRow kCrystal{4,
                           "total_bonus_player_crystal_amount",
                           {snd_hit_crystal_1, snd_hit_crystal_2, snd_hit_crystal_3},
                           {s_debris_crystal_01, s_debris_crystal_02},
                           tsl_Script_anon_40_1_40_tsl_Object_par_crystal_block_Create_0,
                           tsl_Script_anon_40_2_40_tsl_Object_par_crystal_block_Create_0,
                           tsl_Script_anon_40_3_40_tsl_Object_par_crystal_block_Create_0};
constexpr KindRow kScrap{3,
                         "total_bonus_player_scrap_amount",
                         {snd_hit_scrap_1, snd_hit_scrap_2, snd_hit_scrap_3},
                         {s_debris_scrap_01, s_debris_scrap_02},
                         tsl_Script_anon_40_204_40_tsl_Object_par_scrap_block_Create_0,
                         tsl_Script_anon_40_731_40_tsl_Object_par_scrap_block_Create_0,
                         tsl_Script_anon_40_1349_40_anon_40_731_40_tsl_Object_par_scrap_block_Create_0};
constexpr KindRow kMushroom{5,
                            "total_bonus_player_mushroom_amount",
                            {snd_hit_mushroom_1, snd_hit_mushroom_2, snd_hit_mushroom_3},
                            {s_debris_mushroom_01, s_debris_mushroom_02},
                            tsl_Script_anon_40_210_40_tsl_Object_par_mush_block_Create_0,
                            tsl_Script_anon_40_764_40_tsl_Object_par_mush_block_Create_0,
                            tsl_Script_anon_40_1380_40_anon_40_764_40_tsl_Object_par_mush_block_Create_0};
constexpr KindRow kObsidian{6,
                            "total_bonus_player_obsidian_amount",
                            {snd_hit_obsidian_1, snd_hit_obsidian_2, snd_hit_obsidian_3},
                            {s_debris_obsidian_01, s_debris_obsidian_02},
                            tsl_Script_anon_40_210_40_tsl_Object_par_obsidian_block_Create_0,
                            tsl_Script_anon_40_764_40_tsl_Object_par_obsidian_block_Create_0,
                            tsl_Script_anon_40_1388_40_anon_40_764_40_tsl_Object_par_obsidian_block_Create_0};

// A variant: life, coin amount range, debris count range, squash.
struct VariantRow {
  double life;
  int32_t coins_min, coins_max, debris_min, debris_max;
  double squish_factor;
};

// The debris: launch speed range, opacity, size; the piece fades from its kFadeFrom-th step of
// life on (kFadeAfter steps of flight plus a pause), easing its opacity toward 0.
constexpr double kDebrisSpeedMin = 3;
constexpr double kDebrisSpeedMax = 4;
constexpr double kDebrisAlpha = 0.35;
constexpr double kDebrisScale = 0.6;
constexpr double kDebrisBehind = 40;
constexpr int32_t kDebrisDirections = 359;
constexpr double kBrakeFast = 0.1;
constexpr double kBrakeSlow = 0.01;
constexpr double kDebrisSpin = 3;
constexpr double kFadeAfter = 30;
constexpr double kFadeFrom = 80;
constexpr double kFadeEase = 0.2;
constexpr double kFadeFloor = 0.02;
// The steps a hurt sound holds every other back.
constexpr int32_t kHurtSoundSpacing = 2;
constexpr int32_t kSoundPriority = 2;
constexpr double kPitchSpread = 0.1;

// The kind of a block by the currency it drops.
const KindRow& KindOf(const Value& p_coin_type) {
  for (const KindRow* kind : {&kScrap, &kMushroom, &kObsidian})
    if (p_coin_type == kind->coin_type) return *kind;
  return kCrystal;
}

void CreateKind(tsl::Holder& self, const KindRow& p_kind) {
  f_event_inherited();
  self[v_coin_type] = f_int64(p_kind.coin_type);
  self[v_player_coin_amount_bonus] = Value(p_kind.player_coin_amount_bonus);
  self[v_when_hurt_sound] = tsl::Method(p_kind.when_hurt_sound, self);
  self[v_when_collect] = tsl::Method(p_kind.when_collect, self);
}

// when_hurt_sound(critical): one of the kind's three sounds, whatever the hit, unless another
// hurt sound played in the last two steps.
void HitSound(tsl::Holder& self) {
  if (global[v_hurt_delay_sound] > 0) return;
  const int32_t* sounds = KindOf(self[v_coin_type]).hit_sounds;
  play_sound_at(self[v_x], self[v_y], f_choose(sounds[0], sounds[1], sounds[2]), kSoundPriority, undefined,
                kPitchSpread);
  global[v_hurt_delay_sound] = kHurtSoundSpacing;
}

void CreateVariant(tsl::Holder& self, const VariantRow& p_row) {
  self[v_life] = p_row.life;
  self[v_coin_amount] = f_irandom_range(p_row.coins_min, p_row.coins_max);
  self[v_debris_number] = f_irandom_range(p_row.debris_min, p_row.debris_max);
  self[v_squish_factor] = p_row.squish_factor;
  f_event_inherited();
}

// when_collect(): the block bursts into debris_number pieces behind it.
void ThrowDebris(tsl::Holder& self) {
  const KindRow& kind = KindOf(self[v_coin_type]);
  for (int32_t i = 0; i < f_floor(self[v_debris_number]).Int(); ++i) {
    const Value piece = f_instance_create_depth(self[v_x], self[v_y], self[v_depth] + kDebrisBehind, o_vfx);
    tsl::With(piece, [&] {
      tsl::Holder& debris = tsl::Context::Innermost()->Self();
      debris[v_sprite_index] = f_choose(kind.debris[0], kind.debris[1]);
      debris[v_speed_start] = f_random_range(kDebrisSpeedMin, kDebrisSpeedMax);
      debris[v_speed] = debris[v_speed_start];
      debris[v_direction] = f_irandom(kDebrisDirections);
      debris[v_direction_side] = f_choose(-1, 1);
      debris[v_image_alpha_start] = kDebrisAlpha;
      debris[v_image_alpha] = debris[v_image_alpha_start];
      debris[v_image_xscale] = kDebrisScale;
      debris[v_image_yscale] = kDebrisScale;
      debris[v_animation_kills] = false;
      debris[v_delay_destroy] = 0;
      debris[v_step] = tsl::Method(kind.debris_step, debris);
    });
  }
}

// A debris piece's step: brakes hard at launch and gently near rest, spins with its speed, and
// fades once it has lived long enough.
void StepDebris(tsl::Holder& self) {
  self[v_desacelec] = f_lerp(kBrakeFast, kBrakeSlow, inverse_lerp(self[v_speed_start], 0, self[v_speed]));
  self[v_image_angle] += self[v_speed] * self[v_direction_side] * kDebrisSpin;
  const Value old = self[v_delay_destroy];
  self[v_delay_destroy] += 1;
  if (old >= kFadeAfter && self[v_delay_destroy] >= kFadeFrom)
    self[v_image_alpha] = f_lerp(self[v_image_alpha], 0, kFadeEase * self[v_image_alpha] + kFadeFloor);
}

// Each kind's hit sound, debris burst and debris step (the shared code above).
TSL_SCRIPT_IN(game::crystal_block, anon_40_1_40_tsl_Object_par_crystal_block_Create_0, critical) {
  HitSound(self);
}
TSL_SCRIPT_IN(game::crystal_block, anon_40_2_40_tsl_Object_par_crystal_block_Create_0) {
  ThrowDebris(self);
}
TSL_SCRIPT_IN(game::crystal_block, anon_40_3_40_tsl_Object_par_crystal_block_Create_0) {
  StepDebris(self);
}
TSL_SCRIPT_IN(game::crystal_block, anon_40_204_40_tsl_Object_par_scrap_block_Create_0, critical) {
  HitSound(self);
}
TSL_SCRIPT_IN(game::crystal_block, anon_40_731_40_tsl_Object_par_scrap_block_Create_0) {
  ThrowDebris(self);
}
TSL_SCRIPT_IN(game::crystal_block, anon_40_1349_40_anon_40_731_40_tsl_Object_par_scrap_block_Create_0) {
  StepDebris(self);
}
TSL_SCRIPT_IN(game::crystal_block, anon_40_210_40_tsl_Object_par_mush_block_Create_0, critical) {
  HitSound(self);
}
TSL_SCRIPT_IN(game::crystal_block, anon_40_764_40_tsl_Object_par_mush_block_Create_0) {
  ThrowDebris(self);
}
TSL_SCRIPT_IN(game::crystal_block, anon_40_1380_40_anon_40_764_40_tsl_Object_par_mush_block_Create_0) {
  StepDebris(self);
}
TSL_SCRIPT_IN(game::crystal_block, anon_40_210_40_tsl_Object_par_obsidian_block_Create_0, critical) {
  HitSound(self);
}
TSL_SCRIPT_IN(game::crystal_block, anon_40_764_40_tsl_Object_par_obsidian_block_Create_0) {
  ThrowDebris(self);
}
TSL_SCRIPT_IN(game::crystal_block, anon_40_1388_40_anon_40_764_40_tsl_Object_par_obsidian_block_Create_0) {
  StepDebris(self);
}

TSL_EVENT_IN(game::crystal_block, par_crystal_block, Create, 0) {
  CreateKind(self, kCrystal);
}
TSL_EVENT_IN(game::crystal_block, par_scrap_block, Create, 0) {
  CreateKind(self, kScrap);
}
TSL_EVENT_IN(game::crystal_block, par_mush_block, Create, 0) {
  CreateKind(self, kMushroom);
}
TSL_EVENT_IN(game::crystal_block, par_obsidian_block, Create, 0) {
  CreateKind(self, kObsidian);
}

TSL_EVENT_IN(game::crystal_block, o_scrap_block_01, Create, 0) {
  CreateVariant(self, {10, 5, 10, 4, 7, 1});
}
TSL_EVENT_IN(game::crystal_block, o_scrap_block_02, Create, 0) {
  CreateVariant(self, {26, 15, 30, 7, 10, 0.9});
}
TSL_EVENT_IN(game::crystal_block, o_scrap_block_03, Create, 0) {
  CreateVariant(self, {38, 75, 125, 10, 14, 0.6});
}
TSL_EVENT_IN(game::crystal_block, o_crystal_block_01, Create, 0) {
  CreateVariant(self, {100, 20, 30, 4, 7, 0.9});
}
TSL_EVENT_IN(game::crystal_block, o_crystal_block_02, Create, 0) {
  CreateVariant(self, {250, 40, 60, 7, 10, 0.75});
}
TSL_EVENT_IN(game::crystal_block, o_crystal_block_03, Create, 0) {
  CreateVariant(self, {400, 200, 300, 10, 14, 0.5});
}
TSL_EVENT_IN(game::crystal_block, o_mush_block_01, Create, 0) {
  CreateVariant(self, {2800, 40, 60, 4, 7, 0.9});
}
TSL_EVENT_IN(game::crystal_block, o_mush_block_02, Create, 0) {
  CreateVariant(self, {7000, 150, 200, 7, 10, 0.75});
}
TSL_EVENT_IN(game::crystal_block, o_mush_block_03, Create, 0) {
  CreateVariant(self, {11000, 650, 850, 10, 14, 0.5});
}
TSL_EVENT_IN(game::crystal_block, o_obsidian_block_01, Create, 0) {
  CreateVariant(self, {80000, 200, 300, 4, 7, 0.9});
}
TSL_EVENT_IN(game::crystal_block, o_obsidian_block_02, Create, 0) {
  CreateVariant(self, {300000, 700, 900, 7, 10, 0.75});
}
TSL_EVENT_IN(game::crystal_block, o_obsidian_block_03, Create, 0) {
  CreateVariant(self, {800000, 5000, 7500, 10, 14, 0.5});
}

}  // namespace game::crystal_block
