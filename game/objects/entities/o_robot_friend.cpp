// o_robot_friend: the small flying robot that fights beside the player in a dive. The player
// summons one per `robot_number`, each 20 pixels from the summoning point with its own slot on an
// ellipse above the player (`player_dir`). It waits `delay_start` steps, flies in to its slot as a
// white silhouette ("in"), then hovers there following the player and bobbing ("idle"); from
// time to time it looks for the nearest resource block within 200 pixels, charges for a moment
// ("attack"), shaking and drawing back, and fires a bolt (o_robot_projectile) that sets a plasma
// shot on every block it touches. Its glow is drawn by the level's light pass.
//
// Invariant: the robot never ends by itself; the values read from the player at creation (fire
// rate, penetration, lightning, the plasma gun's create_plasma) stay fixed. A charge that started
// always fires, even after the player died or `can_attack` was cleared.
//
// Threads: main thread only, like all game code.

#include "game/Game_Names.h"
#include "game/objects/entities/Companion.h"

namespace game::robot_friend {

using game::companion::Style;

constexpr Style kRobot{.arrival_speed_divisor = 4,
                       .arrival_speed_top = 16,
                       .spins_in_flight = false,
                       .restarts_landing_sound = false,
                       .landing_sound = snd_robot_arrive,
                       .wander_length = 6};

constexpr int32_t kTypeResourceBlock = 1;
// The slot: the ellipse's radii around the player, the lift and the lean toward the facing.
constexpr double kSlotWidth = 56;
constexpr double kSlotHeight = 50;
constexpr double kSlotLift = 2;
constexpr double kSlotLean = 2;
// The muzzle relative to the drawn body.
constexpr double kMuzzleAhead = 4;
constexpr double kMuzzleBelow = 2;
// The follow: its floor and the pull per pixel of distance; the pull never passes the goal.
constexpr double kFollowLeast = 0.001;
constexpr double kFollowPerPixel = 0.01;
// The hover's eases: the eagerness to follow and the glow.
constexpr double kEagerEaseLeast = 0.001;
constexpr double kEagerEaseGrowth = 0.2;
constexpr double kGlowEaseLeast = 0.1;
constexpr double kGlowEaseGrowth = 0.3;
// The search's period, and the share every robot's wait keeps after any robot searched.
constexpr double kTimerAttack = 90;
constexpr double kSearchShare = 0.8;
// The charge: the steps of a full one at attack speed 1, the draw-back, the slowdown of the
// follow, the speed factor's share of the fire rate.
constexpr double kChargeSteps = 10;
constexpr double kDrawBack = 12;
constexpr double kHoldEaseLeast = 0.01;
constexpr double kHoldEaseGrowth = 0.2;
constexpr double kSpeedShare = 0.05;
// The shot: the flash point's distance, the sound, the bolt's depth above the player and its
// damage, light and glow.
constexpr double kFlashAhead = 12 * 0.7;
constexpr int32_t kSoundPriority = 2;
constexpr double kShotPitchSpread = 0.1;
constexpr double kShotGain = 0.7;
constexpr int32_t kBoltAbovePlayer = 40;
constexpr double kBoltDamage = 30000;
constexpr double kBoltLightAlpha = 0.8;
constexpr double kBoltLightShare = 0.2;
constexpr double kLunge = 12;
// The robot's look: its glow and the colour of its glow, bolts and flashes.
constexpr double kSideNudge = 0.001;
constexpr int32_t kOrange = 3175165;
constexpr double kLightAlpha = 0.4;
constexpr double kLightScale = 0.09;

// The player the robot fights beside: the first par_player.
Value Player() {
  return par_player[v_id];
}

// The slot on the ellipse around the player, frozen while the player is dead.
void FollowSlot(tsl::Holder& self, const Value& p_player) {
  if (Value(self[v_player])[v_state] == "dead"_s) return;
  self[v_goal_x] = p_player[v_x] + kSlotLean * self[v_sidex] + f_dcos(self[v_player_dir]) * kSlotWidth;
  self[v_goal_y] = p_player[v_y] - kSlotLift - f_dsin(self[v_player_dir]) * kSlotHeight;
}

// Faces the player's way, or the other way while the player's tool points back.
void Face(tsl::Holder& self, const Value& p_player) {
  Value side = p_player[v_sidex];
  const Value tool = p_player[v_current_tool];
  if (tool && tool[v_imageyscale] != p_player[v_sidex]) side = -side;
  self[v_sidex] = side;
}

// The target search, at most every timer_attack / attack_speed steps while it may attack; any
// search pushes every robot's next one back (or shortens its cooldown).
void MaybeSearch(tsl::Holder& self) {
  if (!self[v_can_attack] || Value(self[v_player])[v_state] == "dead"_s) return;
  const Value waited = self[v_delay_attack];
  self[v_delay_attack] += 1;
  if (!(waited >= self[v_timer_attack] / self[v_attack_speed])) return;
  game::companion::Search(self, kTypeResourceBlock, false, s_robot_shoot);
  tsl::With(o_robot_friend, [&] { self[v_delay_attack] *= kSearchShare; });
}

void Hover(tsl::Holder& self, const Value& p_player) {
  self[v_moving_vel] = f_lerp(self[v_moving_vel], 1, kEagerEaseLeast + kEagerEaseGrowth * self[v_moving_vel]);
  self[v_lerp_light] = f_lerp(self[v_lerp_light], 1, kGlowEaseLeast + kGlowEaseGrowth * self[v_lerp_light]);
  if (game::companion::CountDown(self, v_delay_start)) return;
  Face(self, p_player);
  game::companion::PickWander(self, kRobot);
  MaybeSearch(self);
  if (self[v_sprite_index] == s_robot_shoot && self[v_image_index] >= self[v_image_number] - 1) {
    self[v_sprite_index] = s_robot_hover;
    self[v_image_index] = 0;
  }
  game::companion::EaseLungeAndWander(self);
}

// The bolt from the muzzle along the shot, with the player's damage of this moment and the
// robot's penetration, plasma and lightning.
void Fire(tsl::Holder& self, const Value& p_player) {
  const Value mx = self[v_x] + self[v__xoffset] + self[v_projectile_xoffset];
  const Value my = self[v_y] + self[v__yoffset] + self[v_projectile_yoffset];
  const Value fx = mx + f_dcos(self[v_shoot_dir]) * kFlashAhead;
  const Value fy = my - f_dsin(self[v_shoot_dir]) * kFlashAhead;
  f_audio_stop_sound(snd_robot_shot);
  play_sound_at(self[v_x], self[v_y], snd_robot_shot, kSoundPriority, 1, kShotPitchSpread, undefined,
                kShotGain);
  const Value bolt =
      f_instance_create_depth(mx, my, p_player[v_depth] - kBoltAbovePlayer, o_robot_projectile,
                              tsl::NewStruct({{v_dir, self[v_shoot_dir]}, {v_player, p_player}}));
  bolt[v_damage] = kBoltDamage * (1 + p_player[v_total_bonus_robot_damage]);
  bolt[v_penetration] += self[v_penetration];
  bolt[v_create_plasma] = self[v_create_plasma];
  bolt[v_can_trigger_lightning] = self[v_can_trigger_lightning];
  bolt[v_vfx_color] = self[v_light_color];
  bolt[v_light_alpha] = kBoltLightAlpha;
  bolt[v_light_color] = self[v_light_color];
  bolt[v_light_scale] *= kBoltLightShare;
  game::companion::MuzzleFlash(self, fx, fy);
}

void Attack(tsl::Holder& self, const Value& p_player) {
  self[v_sidex] = f_sign(f_dcos(self[v_shoot_dir]) + kSideNudge);
  self[v_moving_vel] =
      f_lerp(self[v_moving_vel], 0, kHoldEaseLeast + (1 - self[v_moving_vel]) * kHoldEaseGrowth);
  const Value k = 1 + (self[v_attack_speed] - 1) * kSpeedShare;
  const Value charged = self[v_delay_shoot];
  self[v_delay_shoot] += 1;
  const Value level = charged / (kChargeSteps / self[v_attack_speed]);
  game::companion::Charge(self, level, kDrawBack);
  if (!(level >= 1)) return;
  Fire(self, p_player);
  game::companion::Recoil(self, k, kLunge, s_robot_shoot);
}

// The pull toward the slot grows with the distance; it is held at the goal itself, so that a
// player who jumps far away is followed rather than overshot ever further.
void Follow(tsl::Holder& self) {
  const Value pull = f_point_distance(self[v_x], self[v_y], self[v_goal_x], self[v_goal_y]) *
                     kFollowPerPixel * self[v_moving_vel];
  const Value share = f_min(kFollowLeast + pull, 1);
  self[v_x] = f_lerp(self[v_x], self[v_goal_x], share);
  self[v_y] = f_lerp(self[v_y], self[v_goal_y], share);
}

// self_draw(alpha = image_alpha): the robot at its drawn place and transform.
TSL_SCRIPT_IN(game::robot_friend, anon_40_1_40_tsl_Object_o_robot_friend_Create_0, alpha) {
  game::companion::DrawBody(self, alpha);
}

TSL_EVENT_IN(game::robot_friend, o_robot_friend, Create, 0) {
  const Value player = Player();
  self[v_state] = "in"_s;
  self[v_can_attack] = true;
  self[v_player] = player;
  self[v_attack_speed] = 1 + player[v_total_bonus_robot_fire_rate];
  self[v_penetration] = player[v_total_bonus_robot_penetration];
  self[v_create_plasma] = o_plasma_gun[v_create_plasma];
  self[v_can_trigger_lightning] = player[v_robot_trigger_lightning];
  self[v_sidex] = 1;
  self[v_imagespeed] = 1;
  self[v_delay_start] = 0;
  self[v_goal_x] = 0;
  self[v_goal_y] = 0;
  game::companion::CreateBody(self, kTimerAttack);
  self[v_moving_vel] = 1;
  self[v_light_color] = kOrange;
  self[v_light_alpha] = kLightAlpha;
  self[v_light_scale] = kLightScale;
  self[v_self_draw] = tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_o_robot_friend_Create_0, self);
}

TSL_EVENT_IN(game::robot_friend, o_robot_friend, Step, 0) {
  if (global[v_pause]) {
    self[v_image_speed] = 0;
    return;
  }
  self[v_image_speed] = self[v_imagespeed];
  const Value player = Player();
  game::companion::StepSprings(self);
  self[v_projectile_xoffset] = kMuzzleAhead * self[v_sidex];
  self[v_projectile_yoffset] = kMuzzleBelow;
  FollowSlot(self, player);
  const Value state = self[v_state];
  if (state == "in"_s) {
    if (!game::companion::CountDown(self, v_delay_start)) game::companion::FlyIn(self, kRobot, false);
  } else if (state == "idle"_s) {
    Hover(self, player);
  } else if (state == "attack"_s) {
    Attack(self, player);
  }
  if (self[v_state] == "idle"_s || self[v_state] == "attack"_s) Follow(self);
  game::companion::Trail(self, true);
  game::companion::Compose(self, self[v_sidex]);
}

// Draw: the robot, then its white flash.
TSL_EVENT_IN(game::robot_friend, o_robot_friend, Draw, 0) {
  self[v_self_draw]();
  game::companion::DrawFlash(self);
}

}  // namespace game::robot_friend
