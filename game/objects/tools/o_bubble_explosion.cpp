// o_bubble_explosion: the bubble explosion a friendly bubble bursts into, damaging the jellyfish
// kind; and the area explosions' shared behaviour (Explosion.h), which the plasma explosion runs
// with its own constants and the delayed explosion in part.
//
// Timeline of an area explosion: dark for four steps (black, frame 0), the burst at the end of
// the fourth, then 35 active steps of at most one hit each; from the 21st active step it flickers
// (or fades with reduced flashing effects); the 36th sets `destroy`, and the light fades over 12
// steps before the instance destroys itself.

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"
#include "game/objects/entities/Projectile.h"
#include "game/objects/tools/Explosion.h"

namespace game::explosion::bubble_explosion {

constexpr int32_t kPenetration = 9999;
// Only active steps use this up, since a paused or dark step returns before CountDown. `destroy`
// therefore comes on the 40th unpaused step: 4 dark and 36 active.
constexpr int32_t kLifeTime = 36;
constexpr int32_t kFlickerFrom = 16;
constexpr int32_t kFlickerPeriod = 3;
constexpr int32_t kAngleTurn = 45;
constexpr int32_t kAngleOffset = 30;
constexpr double kExtraScale = 1.2;
constexpr double kSpringStart = 1.15;
constexpr double kSpringPull = 0.5, kSpringEase = 0.2;
// The light's size is given for a range of kLightRange and grows in proportion: a range of 60
// gives 0.375, a range of 120 gives 0.75.
constexpr double kLightAlpha = 0.1, kLightScale = 0.375;
constexpr int32_t kLightRange = 60;
constexpr double kLightVisible = 0.01;
// The burst: the main sprite's alpha after it, the shake, the aberration kick, the sound's reach
// and the steps between burst sounds.
constexpr double kBurstAlpha = 0.2;
constexpr int32_t kShakeOffset = 8;
constexpr double kShakeDecrease = 0.6;
constexpr int32_t kAberrationKick = 10;
constexpr int32_t kSoundGap = 2;
constexpr int32_t kSoundPriority = 2;
constexpr double kSoundReach = 2.5;
// The ring: systems per square root of the range, their inset, jitter and quarter turns.
constexpr int32_t kRingDensity = 2;
constexpr int32_t kRingJitter = 10;
constexpr int32_t kQuarterTurn = 90;
constexpr int32_t kFullTurn = 360;
// The hit: each link of a chain raises the pitch by this much, up to the most.
constexpr double kPitchStep = 0.05, kPitchMost = 0.5;
constexpr double kCapturePitch = 0.08;
// The drawing: the shadow's offset and alpha, the highlight's alpha, the blend modes, the world
// matrix's index.
constexpr int32_t kShadowOffset = 2;
constexpr double kShadowAlpha = 0.4, kHighlightAlpha = 0.8;

// `sound_delay` holds the address of the variable's key, not a value, so Burst can both read and
// write the global through it. Bursts that share this Kind therefore share one cooldown.
constexpr game::explosion::Kind kBubble{.type = 1,
                                        .resource_type = 2,
                                        .damage = 4000,
                                        .measured_sprite = s_bubble_explosion,
                                        .overlay_measure = s_bubble_explosion_overlay,
                                        .overlay_margin = 6,
                                        .overlay_sprite = s_bubble_explosion_overlay,
                                        .burst_sound = snd_bubble_explosion,
                                        .sound_delay = &v_bubble_explosion_delay_sound,
                                        .ring_radius_offset = -8,
                                        .ring_in_quarters = false,
                                        .ring_system = ps_burst_ring};

}  // namespace game::explosion::bubble_explosion

namespace game::explosion {

void RequestHitStop(tsl::Holder& self) {
  const Value holders = global[v_sleep_holders];
  // A value that is not an array counts as nothing pending; the array test stands first so that
  // the length is asked of arrays only.
  const bool pending = f_is_array(holders) && f_array_length(holders) > 0;
  if (!pending && inside_camera(self[v_x], self[v_y])) game_sleep(1, 1);
}

// `explosion_range` and `dir` are read here and not set, so both must be in place before the call.
// The methods passed in must be bound to this same instance, as StayDark calls `when_start`
// without arguments.
void SetUp(tsl::Holder& self, const Kind& p_kind, const Value& p_nothing, const Value& p_when_start) {
  using namespace bubble_explosion;
  self[v_type] = p_kind.type;
  self[v_resource_type] = p_kind.resource_type;
  self[v_damage] = p_kind.damage;
  self[v_penetration] = kPenetration;
  self[v_knockback] = 0;
  self[v_life_time] = kLifeTime;
  self[v_image_blend] = kBlack;
  self[v_image_angle] = self[v_dir] + kAngleTurn;
  // The drawing starts 30 degrees to one side or the other and swings back. With `dir` 0 the
  // resting angle is 45, so the first drawn angle is 15 or 75.
  self[v_angle_offset] = f_choose(-1, 1) * kAngleOffset;
  self[v_angle_offset_spd] = 0;
  self[v_extra_scale] = kExtraScale;
  self[v_extra_scale_spd] = 0;
  self[v_start_alpha] = 1;
  self[v_base_alpha] = 1;
  self[v_imagespeed] = 1;
  self[v_can_draw] = true;
  self[v_delay_black] = kDarkSteps;
  self[v_extra_pitch] = 0;
  // The range is a width in pixels, not a radius: with a range of 60 the measured sprite is drawn
  // 60 wide and the overlay 66, which is 3 more on each side.
  self[v_scale_factor] = self[v_explosion_range] / f_sprite_get_width(p_kind.measured_sprite);
  self[v_image_xscale] = self[v_scale_factor];
  self[v_image_yscale] = self[v_scale_factor];
  self[v_overlay_scale_factor] =
      (self[v_explosion_range] + p_kind.overlay_margin) / f_sprite_get_width(p_kind.overlay_measure);
  self[v_spring_xscale] = kSpringStart;
  // The inverse of the width keeps the squashed area unchanged (1.15 by about 0.87), so the width
  // has to be set first.
  self[v_spring_yscale] = 1 / self[v_spring_xscale];
  self[v_spring_xscale_spd] = 0;
  self[v_spring_yscale_spd] = 0;
  self[v_vfx_color] = kWhite;
  self[v_when_destroied_vfx] = p_nothing;
  self[v_light_sprite] = s_light;
  self[v_light_color] = kWhite;
  self[v_light_alpha] = kLightAlpha;
  self[v_light_scale] = kLightScale * (self[v_explosion_range] / kLightRange);
  self[v_light_xscale] = 1;
  self[v_light_yscale] = 1;
  self[v_light_angle] = 0;
  self[v_light_xoffset] = 0;
  self[v_light_yoffset] = 0;
  self[v_when_start] = p_when_start;
}

void Ring(tsl::Holder& self, int32_t p_radius_offset, bool p_in_quarters, int32_t p_system) {
  using namespace bubble_explosion;
  const Value range = self[v_explosion_range];
  // A range of 60 gives ceil(7.75) * 2 = 16 systems. A range of 0 gives none, and any positive
  // range gives at least 2, so the division by n - 1 below never meets zero.
  const Value n = f_ceil(f_sqrt(range)) * kRingDensity;
  for (int32_t i = 0; n > i; ++i) {
    const Value r = range / 2 + p_radius_offset;
    // Dividing by n - 1 makes the last system close the circle: with 16 systems they stand 24
    // degrees apart, and the first and the last share the same direction, 0 and 360.
    const Value turn = kFullTurn * (Value(i) / (n - 1));
    Value a;
    if (p_in_quarters) {
      // Rounding down gathers the systems in stacks: of 16, those at 0, 24, 48 and 72 degrees all
      // land on 0, those from 96 to 168 on 90, and the last one, at 360, joins the first stack.
      a = f_floor(turn / kQuarterTurn) * kQuarterTurn;
    } else {
      const Value side = f_choose(-1, 1);
      a = turn + f_random(kRingJitter) * side;
    }
    // Angles run counter-clockwise while y grows downwards, hence the minus before the sine. One
    // less in depth puts the systems in front of the explosion.
    const Value system =
        create_part_system(self[v_x] + f_dcos(a) * r, self[v_y] - f_dsin(a) * r, self[v_depth] - 1, p_system);
    f_part_system_angle(system, a - kQuarterTurn);
    f_part_system_color(system, self[v_image_blend], 1);
  }
}

void Kindle(tsl::Holder& self) {
  using namespace bubble_explosion;
  self[v_bm_mode] = kBlendAdd;
  self[v_image_blend] = self[v_base_color];
  self[v_base_alpha] = kBurstAlpha;
  screen_shake(kShakeOffset, kShakeDecrease, Value());
  // The kick is added, not assigned, so explosions bursting together pile up: two in one step add
  // 20.
  global[v_aberration] += kAberrationKick;
}

void Burst(tsl::Holder& self, const Kind& p_kind) {
  using namespace bubble_explosion;
  // Kindle has to come before Ring, which tints its systems with `image_blend`; until Kindle sets
  // `base_color` there, the blend is still the black of the dark steps.
  Kindle(self);
  self[v_image_alpha] = self[v_start_alpha];
  // When several explosions of a kind burst in the same step, the first plays the sound and sets
  // the cooldown to 2; the others find it above zero and stay silent, but still throw their rings.
  if (global[*p_kind.sound_delay] <= 0) {
    play_sound_at(self[v_x], self[v_y], p_kind.burst_sound, kSoundPriority, 1 + self[v_extra_pitch],
                  undefined, undefined, undefined, undefined, undefined, undefined,
                  global[v_emitter_range_out] * kSoundReach);
    global[*p_kind.sound_delay] = kSoundGap;
  }
  Ring(self, p_kind.ring_radius_offset, p_kind.ring_in_quarters, p_kind.ring_system);
}

void HitOne(tsl::Holder& self, bool p_raise_pitch) {
  using namespace bubble_explosion;
  // Everything the visit needs from the explosion is copied first, because inside it `self` means
  // the entity and the same names would read the entity's fields.
  const Value explosion = self[v_id];
  const Value ex = self[v_x], ey = self[v_y];
  const Value is_critical = self[v_is_critical];
  const Value resource_type = self[v_resource_type];
  const Value damaged = self[v_damaged_entities];
  const Value pitch = self[v_extra_pitch];
  // Inside the visit self is the entity.
  tsl::With(par_entity, [&] {
    // Returning true passes on to the next entity and false ends the visit, so an entity that is
    // ruled out does not use up the step's one hit.
    if (!game::projectile::CanDamage(self, resource_type, damaged)) return true;
    if (!f_place_meeting(self[v_x], self[v_y], explosion)) return true;
    const Value d = f_point_direction(ex, ey, self[v_x], self[v_y]);
    damage_entity(explosion[v_player], self[v_id], explosion[v_damage], explosion[v_knockback], d,
                  is_critical);
    // The entity keeps its own pitch if that is higher. From an explosion at 0.1, an entity at 0
    // rises to 0.15 and one at 0.3 stays there; the result never exceeds 0.5, so a long chain
    // levels off.
    if (p_raise_pitch)
      self[v_extra_pitch] = f_min(f_max(pitch + kPitchStep, self[v_extra_pitch]), kPitchMost);
    // This must follow damage_entity, since it looks at the life left after the hit. A
    // `delay_collect` of 5 gives a capture pitch of 0.4.
    if (self[v_life] <= 0) self[v_capture_extra_pitch] = self[v_delay_collect] * kCapturePitch;
    game::projectile::HitParticles(self, d);
    // The entity goes on the list CanDamage is given, which keeps later steps from hitting it
    // again and lets the search move on to another overlapping entity.
    f_array_push(damaged, self[v_id]);
    return false;
  });
}

// The active step's alpha near the end: a flicker in threes, or a fade with reduced flashing;
// `destroy` once the time is up.
void CountDown(tsl::Holder& self) {
  using namespace bubble_explosion;
  // The test below uses the count from before the decrement and the alpha uses the one after, so
  // the first flickering step goes in with 16 and works with 15.
  const Value life_time = self[v_life_time];
  self[v_life_time] = life_time - 1;
  if (life_time > kFlickerFrom) return;
  if (global[v_reduced_flashing_effects]) {
    // The fade is even, from 15/16 on its first step to 0 on the step that sets `destroy`.
    self[v_image_alpha] = f_lerp(0, 1, self[v_life_time] / kFlickerFrom);
  } else {
    // Odd groups of three are hidden: 15 is (group 5), 14 to 12 are shown, 11 to 9 hidden, 8 to 6
    // shown, 5 to 3 hidden and 2 to 0 shown.
    const bool hidden = f_floor(self[v_life_time] / kFlickerPeriod) % 2 == 1;
    self[v_image_alpha] = hidden ? Value(0) : Value(self[v_start_alpha]);
  }
  if (self[v_life_time] <= 0) self[v_destroy] = true;
}

// The springs of squash, angle and size, each pulled back to rest.
void Springs(tsl::Holder& self) {
  using namespace bubble_explosion;
  // The speed moves a fifth of the way towards half the remaining distance, then is added to the
  // value. From 1.15 the first speed is -0.015, giving 1.135, the next -0.0255, giving 1.1095. The
  // speed carries the value past rest, so it swings with shrinking strokes before it settles.
  self[v_spring_xscale_spd] =
      f_lerp(self[v_spring_xscale_spd], (1 - self[v_spring_xscale]) * kSpringPull, kSpringEase);
  self[v_spring_yscale_spd] =
      f_lerp(self[v_spring_yscale_spd], (1 - self[v_spring_yscale]) * kSpringPull, kSpringEase);
  self[v_angle_offset_spd] =
      f_lerp(self[v_angle_offset_spd], -self[v_angle_offset] * kSpringPull, kSpringEase);
  self[v_angle_offset] += self[v_angle_offset_spd];
  self[v_extra_scale_spd] =
      f_lerp(self[v_extra_scale_spd], (1 - self[v_extra_scale]) * kSpringPull, kSpringEase);
  self[v_extra_scale] += self[v_extra_scale_spd];
  self[v_spring_xscale] += self[v_spring_xscale_spd];
  self[v_spring_yscale] += self[v_spring_yscale_spd];
}

bool StayDark(tsl::Holder& self) {
  const Value dark = self[v_delay_black];
  self[v_delay_black] = dark - 1;
  // The count tested is the one from before the decrement: 4, 3, 2 and 1 are dark, and 0 is the
  // first active step. It keeps falling below zero afterwards, which still reads as not dark.
  if (dark <= 0) return false;
  self[v_image_index] = 0;
  self[v_imagespeed] = 0;
  self[v_image_blend] = kBlack;
  // The burst comes after the black has been set above, so that the tint it gives `image_blend` is
  // not overwritten.
  if (self[v_delay_black] <= 0) self[v_when_start]();
  return true;
}

void Step(tsl::Holder& self) {
  if (global[v_pause]) {
    self[v_image_speed] = 0;
    return;
  }
  self[v_image_speed] = self[v_imagespeed];
  if (StayDark(self)) return;
  // CountDown sets `destroy` further down, so the sprite is still drawn on the step that ends the
  // time and disappears on the next one.
  if (self[v_destroy] && self[v_can_draw]) self[v_can_draw] = false;
  CountDown(self);
  self[v_light_xscale] = 1;
  self[v_light_yscale] = 1;
  Springs(self);
  // The mask that the hit search tests follows these scales and `image_angle`. The swinging size,
  // angle and squash are applied in the drawing alone, so the wobble does not change what the
  // explosion reaches.
  self[v_image_xscale] = self[v_scale_factor];
  self[v_image_yscale] = self[v_scale_factor];
  // The search runs after CountDown, so the step that sets `destroy` no longer hits and the 36
  // active steps give 35 chances.
  if (!self[v_destroy]) HitOne(self, true);
  // These hooks also run while the light fades, but not on paused or dark steps.
  self[v_position_step]();
  self[v_position_end_step]();
  self[v_end_step]();
  if (self[v_destroy]) game::projectile::FadeOut(self);
}

void Draw(tsl::Holder& self, int32_t p_overlay_sprite, const BodyLook& p_look) {
  using namespace bubble_explosion;
  const Value flashing = global[v_flashing_effects_amount];
  if (self[v_light_alpha] > kLightVisible) {
    // The light is drawn before the squashed frame is set, so it takes world coordinates and keeps
    // its shape. `flashing` dims the light and the main sprite, not the shadow or the highlight.
    const Value a = self[v_light_alpha] * (1 - self[v_lerp_out]);
    const Value offset = angular_offset(self[v_light_xoffset], self[v_light_yoffset], self[v_image_angle]);
    f_gpu_set_blendmode(self[v_light_bm_mode]);
    f_draw_sprite_ext(self[v_light_sprite], 0, self[v_x] + offset[0], self[v_y] + offset[1],
                      self[v_light_scale] * self[v_light_xscale], self[v_light_scale] * self[v_light_yscale],
                      self[v_light_angle], self[v_light_color], a * flashing);
    f_gpu_set_blendmode(kBlendNormal);
  }
  const Value kept = f_matrix_get(kMatrixWorld);
  // This frame puts the origin at the explosion's position, which is why the sprites below are
  // drawn at or near 0, 0; the squash also stretches the shadow's offset.
  f_matrix_set(kMatrixWorld, f_matrix_build(self[v_x], self[v_y], 0, 0, 0, 0, self[v_spring_xscale],
                                            self[v_spring_yscale], 1));
  if (self[v_can_draw]) {
    const bool reduced = p_look.honours_reduced_flashing && bool(global[v_reduced_flashing_effects]);
    Value col = self[v_image_blend];
    // With the main sprite left out, a black highlight would be all there is to see in the dark
    // steps, so it takes the explosion's own colour instead.
    if (reduced && col == kBlack) col = self[v_base_color];
    const Value overlay = self[v_overlay_scale_factor] * p_look.scale;
    f_draw_sprite_ext(p_overlay_sprite, 0, kShadowOffset, kShadowOffset, overlay, overlay, p_look.angle,
                      kBlack, self[v_image_alpha] * kShadowAlpha);
    if (!reduced) {
      f_gpu_set_blendmode(self[v_bm_mode]);
      f_draw_sprite_ext(self[v_sprite_index], self[v_image_index], 0, 0, self[v_image_xscale] * p_look.scale,
                        self[v_image_yscale] * p_look.scale, p_look.angle, col,
                        self[v_image_alpha] * self[v_base_alpha] * flashing);
      f_gpu_set_blendmode(kBlendNormal);
    }
    f_draw_sprite_ext(p_overlay_sprite, 0, 0, 0, overlay, overlay, p_look.angle, col,
                      self[v_image_alpha] * kHighlightAlpha);
  }
  // The matrix is put back before the hook, which therefore draws in the coordinates that were in
  // force when Draw began.
  f_matrix_set(kMatrixWorld, kept);
  self[v_draw]();
}

}  // namespace game::explosion

namespace game::explosion::bubble_explosion {

// when_destroied_vfx: none.
TSL_SCRIPT_IN(game::explosion::bubble_explosion, anon_40_1_40_tsl_Object_o_bubble_explosion_Create_0) {}

// when_start: the burst.
TSL_SCRIPT_IN(game::explosion::bubble_explosion, anon_40_2_40_tsl_Object_o_bubble_explosion_Create_0) {
  game::explosion::Burst(self, kBubble);
}

TSL_EVENT_IN(game::explosion::bubble_explosion, o_bubble_explosion, Create, 0) {
  // The parent's Create has to run first: SetUp then replaces values such as `damage` and
  // `life_time`, which it could otherwise overwrite.
  f_event_inherited();
  game::explosion::RequestHitStop(self);
  game::explosion::SetUp(self, kBubble,
                         tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_o_bubble_explosion_Create_0, self),
                         tsl::Method(tsl_Script_anon_40_2_40_tsl_Object_o_bubble_explosion_Create_0, self));
}

TSL_EVENT_IN(game::explosion::bubble_explosion, o_bubble_explosion, Step, 0) {
  // The parent's Step is not inherited, so the pause handling, the hooks and the fade out all have
  // to come from the shared Step.
  game::explosion::Step(self);
}

TSL_EVENT_IN(game::explosion::bubble_explosion, o_bubble_explosion, Draw, 0) {
  game::explosion::Draw(self, kBubble.overlay_sprite,
                        {self[v_extra_scale], self[v_image_angle] + self[v_angle_offset], true});
}

}  // namespace game::explosion::bubble_explosion
