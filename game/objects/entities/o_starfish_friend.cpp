// o_starfish_friend: the starfish companion. The player summons `starfish_number` of them on a
// ring of 20 pixels around the summoning point; each flies, spinning and lit white, to its own
// landing point ("in"), lands with a bump and rests 200 steps, then hovers there, drifting a
// little and breathing bubbles ("idle"). Every few seconds it turns an arm toward the nearest
// jellyfish within 200 pixels, charges ("attack") and shoots one bubble made by the bubble gun's
// own create_bubble, with the starfish's damage, look and spin. It draws its glow, a shadow on
// its landing point while it flies, and its white flash.
//
// Invariant: the starfish never ends by itself; its fire rate is read from the player once.
// Without a bubble gun the shot makes no bubble but still sounds and recoils.
//
// Threads: main thread only, like all game code.

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"
#include "game/objects/entities/Companion.h"

namespace game::starfish_friend {

using game::companion::Style;

constexpr Style kStarfish{.arrival_speed_divisor = 12,
                          .arrival_speed_top = 12,
                          .spins_in_flight = true,
                          .restarts_landing_sound = true,
                          .landing_sound = snd_starfish_land,
                          .wander_length = 20};

constexpr int32_t kTypeJellyfish = 2;
constexpr double kTimerAttack = 120;
// The hover's glow ease; the breathing bubble's wait, spread and its start of the next wait.
constexpr double kGlowEaseLeast = 0.1;
constexpr double kGlowEaseGrowth = 0.3;
constexpr int32_t kBreathWait = 30;
constexpr double kBreathSpreadX = 4;
constexpr double kBreathSpreadY = 1;
constexpr int32_t kBreathDepth = 5;
constexpr int32_t kBreathRestartLeast = -10;
// The charge: its steps at attack speed 1, the draw-back at speed factor 1, the arm's turn.
constexpr double kChargeSteps = 30;
constexpr double kDrawBack = 16;
constexpr double kSpeedShare = 0.05;
constexpr double kArmTurn = 90;
constexpr double kTurnEaseLeast = 0.1;
constexpr double kTurnEaseGrowth = 0.05;
// The shot: the muzzle's share of the draw-back, the sound, the bubble's damage base, damage,
// spin and sprites.
constexpr double kMuzzleShare = 0.7;
constexpr int32_t kSoundPriority = 2;
constexpr double kShotPitchSpread = 0.05;
constexpr double kShotGain = 0.7;
constexpr double kBubbleDamageBase = 0.5;
constexpr double kBubbleDamage = 200;
constexpr double kBubbleSpin = 1;
// A critical bubble wears the game data's sprite 16.
constexpr int32_t kCriticalBubbleSprite = s_bubble_gun;
// Its look: the glow's colour, opacity and scale, the landing shadow.
constexpr int32_t kPink = 13133311;
constexpr double kLightAlpha = 1;
constexpr double kLightScale = 0.09;
constexpr double kLightVisible = 0.01;
constexpr double kShadowAlpha = 0.5;

// A breathing bubble from the body every 30 steps or so.
void Breathe(tsl::Holder& self) {
  const Value waited = self[v_delay_breath_vfx];
  self[v_delay_breath_vfx] += 1;
  if (!(waited >= kBreathWait)) return;
  const Value bx = self[v_x] + self[v__xoffset] + f_random_range(-kBreathSpreadX, kBreathSpreadX);
  const Value by = self[v_y] + self[v__yoffset] + f_random_range(-kBreathSpreadY, kBreathSpreadY);
  create_part_system(bx, by, self[v_depth] + kBreathDepth * f_choose(-1, 1), ps_breath_bubbles);
  self[v_delay_breath_vfx] = f_irandom_range(kBreathRestartLeast, 0);
}

void StarfishFriendHover(tsl::Holder& self) {
  self[v_lerp_light] = f_lerp(self[v_lerp_light], 1, kGlowEaseLeast + kGlowEaseGrowth * self[v_lerp_light]);
  if (game::companion::CountDown(self, v_delay_start)) return;
  Breathe(self);
  game::companion::PickWander(self, kStarfish);
  if (self[v_can_attack]) {
    const Value waited = self[v_delay_attack];
    self[v_delay_attack] += 1;
    if (waited >= self[v_timer_attack] / self[v_attack_speed])
      game::companion::Search(self, kTypeJellyfish, true, s_starfish_attack);
  }
  if (self[v_sprite_index] == s_starfish_attack && self[v_image_index] >= self[v_image_number] - 1) {
    self[v_sprite_index] = s_starfish_idle;
    self[v_image_index] = 0;
  }
  game::companion::EaseLungeAndWander(self);
}

// The shot: a bubble of the bubble gun from the body along the shot, the starfish's own.
void Shoot(tsl::Holder& self, const Value& p_recoil) {
  self[v_imageangle] = 0;
  const Value cx = self[v_x] + self[v__xoffset];
  const Value cy = self[v_y] + self[v__yoffset];
  const Value mx = cx + f_dcos(self[v_shoot_dir]) * p_recoil * kMuzzleShare;
  const Value my = cy - f_dsin(self[v_shoot_dir]) * p_recoil * kMuzzleShare;
  const Value player = par_player[v_id];
  const Value critical = get_chance(player[v_total_bonus_bubble_critical_chance]);
  play_sound_at(self[v_x], self[v_y], snd_starfish_shot, kSoundPriority, 1, kShotPitchSpread, false,
                kShotGain);
  Value bubble = noone;
  const Value dir = self[v_shoot_dir];
  tsl::With(o_bubble_gun, [&] { bubble = self[v_create_bubble](cx, cy, dir, kBubbleDamageBase, critical); });
  if (bubble != noone) {
    bubble[v_damage] = kBubbleDamage * (1 + player[v_total_bonus_starfish_damage]);
    bubble[v_spin_factor] = kBubbleSpin;
    bubble[v_vfx_sprite] = s_bubble;
    const Value sprite = bubble[v_is_critical] ? Value(kCriticalBubbleSprite) : Value(s_bubble_starfish);
    tsl::With(bubble, [&] { self[v_sprite_index] = sprite; });
  }
  game::companion::MuzzleFlash(self, mx, my);
}

void StarfishFriendAttack(tsl::Holder& self) {
  const Value k = 1 + (self[v_attack_speed] - 1) * kSpeedShare;
  self[v_imageangle] =
      lerp_dir(self[v_imageangle], self[v_shoot_dir] + kArmTurn, kTurnEaseLeast + kTurnEaseGrowth * k);
  const Value charged = self[v_delay_shoot];
  self[v_delay_shoot] += 1;
  const Value level = charged / (kChargeSteps / self[v_attack_speed]);
  const Value recoil = kDrawBack / k;
  game::companion::Charge(self, level, recoil);
  if (!(level >= 1)) return;
  Shoot(self, recoil);
  game::companion::Recoil(self, k, recoil, s_starfish_attack);
}

// self_draw(alpha = image_alpha): the starfish at its drawn place and transform.
TSL_SCRIPT_IN(game::starfish_friend, anon_40_1_40_tsl_Object_o_starfish_friend_Create_0, alpha) {
  game::companion::DrawBody(self, alpha);
}

TSL_EVENT_IN(game::starfish_friend, o_starfish_friend, Create, 0) {
  const Value player = par_player[v_id];
  self[v_state] = "in"_s;
  self[v_can_attack] = true;
  self[v_attack_speed] = 1 + player[v_total_bonus_starfish_fire_rate];
  self[v_imagespeed] = 1;
  self[v_delay_start] = 0;
  game::companion::CreateBody(self, kTimerAttack);
  self[v_delay_breath_vfx] = 0;
  self[v_light_color] = kPink;
  self[v_light_alpha] = kLightAlpha;
  self[v_light_scale] = kLightScale;
  self[v_self_draw] = tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_o_starfish_friend_Create_0, self);
}

TSL_EVENT_IN(game::starfish_friend, o_starfish_friend, Step, 0) {
  if (global[v_pause]) {
    self[v_image_speed] = 0;
    return;
  }
  self[v_image_speed] = self[v_imagespeed];
  game::companion::StepSprings(self);
  const Value state = self[v_state];
  if (state == "in"_s) {
    if (!game::companion::CountDown(self, v_delay_start))
      game::companion::FlyIn(self, kStarfish, bool(self[v_starfish_travel_immediately]));
  } else if (state == "idle"_s) {
    StarfishFriendHover(self);
  } else if (state == "attack"_s) {
    StarfishFriendAttack(self);
  }
  game::companion::Trail(self, false);
  game::companion::Compose(self, 1);
}

// Draw: the glow, the body, the shadow on the landing point while flying, the white flash.
TSL_EVENT_IN(game::starfish_friend, o_starfish_friend, Draw, 0) {
  const Value bx = self[v_x] + self[v__xoffset];
  const Value by = self[v_y] + self[v__yoffset];
  if (self[v_light_alpha] > kLightVisible) {
    f_gpu_set_blendmode(kBlendAdd);
    f_draw_sprite_ext(self[v_light_sprite], 0, bx, by + 1, self[v_light_scale] * self[v_xscl],
                      self[v_light_scale] * self[v_yscl], self[v_angle], self[v_light_color],
                      self[v_light_alpha] * self[v_lerp_light]);
    f_gpu_set_blendmode(kBlendNormal);
  }
  self[v_self_draw]();
  if (self[v_state] == "in"_s)
    f_draw_sprite_ext(self[v_sprite_index], self[v_image_index], self[v_goal_x], self[v_goal_y], self[v_xscl],
                      self[v_yscl], 0, kBlack, kShadowAlpha);
  game::companion::DrawFlash(self);
}

}  // namespace game::starfish_friend
