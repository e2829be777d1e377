// par_player's Step: the player's controller. In this order: the pause, the entity step (which
// turns an oxygen of 0 into the state "dead"), the placement on the spawn marker on the first
// step, the invulnerability timers, the island's gestures (waving, the shellphone), the gates
// that decide which inputs count this step, the carry cheat, the inventory panel, the behaviour
// of the current state, then (unless carried, leaving or held by a travel) the movement on land
// or under water, the interface's slide-ins and the camera's look-ahead.

#include "game/Game_Names.h"
#include "game/objects/player/Player_Step.h"

namespace game::player_step {

using game::player::Gates;

// The look-ahead distance under water and on land, and its easing.
constexpr int32_t kLookAheadWater = 16;
constexpr int32_t kLookAheadLand = 32;
constexpr double kLookAheadFrom = 0.4;
constexpr double kLookAheadBase = 0.02;
constexpr double kLookAheadGrowth = 0.04;
constexpr double kLookAheadCentre = 0.2;
constexpr int32_t kMouseLeft = 1;
// The shell-coin achievements: the shells (with the chest's) each needs, and the wait between checks.
constexpr int32_t kShellsWithChest = 2;
struct ShellAchievement {
  double shells;
  const char* name;
};
constexpr ShellAchievement kShellAchievements[] = {
    {1e6, "ACH_SHELLS_01"}, {1e9, "ACH_SHELLS_02"}, {1e12, "ACH_SHELLS_03"}, {1e15, "ACH_SHELLS_04"}};
constexpr int32_t kShellAchievementWait = 120;
// The companions' summon: in a dive, on a ring of 20 pixels around the summoning point, each
// setting off up to 40 degrees aside; the robots' slots spread 45 degrees either side of straight
// up, 8 steps apart.
constexpr int32_t kModeDive = 1;
constexpr double kFullTurn = 360;
constexpr double kSummonRing = 20;
constexpr double kSummonSwerve = 40;
constexpr double kRobotSlotUp = 90;
constexpr double kRobotSlotSpread = 45;
constexpr int32_t kRobotStagger = 8;

bool PlayerStepStateIs(tsl::Holder& self, std::initializer_list<const char*> p_states) {
  const Value state = self[v_state];
  for (const char* name : p_states)
    if (state == Value(name)) return true;
  return false;
}

// The first spawn marker whose number is global.player_spawn places the player once; a new game's
// marker (1) puts it to sleep outside a cutscene.
void PlaceAtSpawn(tsl::Holder& self) {
  if (!self[v_update_position]) return;
  Value marker = noone;
  tsl::With(par_player_spawn, [&] {
    if (marker == noone && self[v_spawn_location] == global[v_player_spawn]) marker = self[v_id];
  });
  if (marker != noone) {
    self[v_x] = marker[v_x];
    self[v_y] = marker[v_y];
    if (global[v_player_spawn] == 1 && !global[v_in_cutscene]) self[v_state] = "sleep"_s;
  }
  self[v_update_position] = false;
}

// The shell-coin achievements, checked every 121 steps while the store runs: the shells counted
// with the chest's.
void ShellAchievements(tsl::Holder& self) {
  if (!global[v_steam]) return;
  const Value waited = self[v_delay_depth_achievement];
  self[v_delay_depth_achievement] -= 1;
  if (waited > 0) return;
  const Value shells = global[v_all_collectables_info][kShellsWithChest][v_get_value]();
  for (const ShellAchievement& achievement : kShellAchievements)
    if (shells >= achievement.shells) set_achievement(Value(achievement.name));
  self[v_delay_depth_achievement] = kShellAchievementWait;
}

// The companions, once in a dive after a short delay: the starfish on a ring around the summoning
// point, each bound for its landing marker (the markers then go), and the robots with their slots
// spread from 135 down to 45 degrees above the player, each starting 8 steps after the last.
void SummonCompanions(tsl::Holder& self) {
  if (global[v_game_mode] != kModeDive || !self[v_summon_helpers] || global[v_is_simulating]) return;
  const Value waited = self[v_delay_summon_helpers];
  self[v_delay_summon_helpers] -= 1;
  if (waited > 0) return;
  const int32_t starfish = f_floor(self[v_starfish_number]).Int();
  const int32_t robots = f_floor(self[v_robot_number]).Int();
  // The summoning point is read only when there is someone to summon.
  const Value cx = starfish + robots > 0 ? Value(par_submarine[v_x]) : Value();
  const Value cy = starfish + robots > 0 ? Value(par_submarine[v_y]) : Value();
  const Value depth = self[v_depth] + 1;
  for (int32_t i = 0; i < starfish; ++i) {
    const Value a = kFullTurn / self[v_starfish_number] * i;
    const Value friend_ = f_instance_create_depth(cx + f_dcos(a) * kSummonRing, cy - f_dsin(a) * kSummonRing,
                                                  depth, o_starfish_friend);
    friend_[v_index] = i;
    const Value goal = f_instance_find(o_starfish_goal, i);
    friend_[v_dir] = a + kSummonSwerve * f_choose(-1, 1);
    friend_[v_goal_x] = goal[v_x];
    friend_[v_goal_y] = goal[v_y];
    friend_[v_starfish_travel_immediately] = self[v_starfish_travel_immediately];
  }
  for (int32_t i = 0; i < robots; ++i) {
    Value a = kRobotSlotUp;
    if (self[v_robot_number] > 1) a = a + -kRobotSlotSpread * (-1 + i / (self[v_robot_number] - 1) * 2);
    const Value robot = f_instance_create_depth(cx + f_dcos(a) * kSummonRing, cy - f_dsin(a) * kSummonRing,
                                                depth, o_robot_friend);
    robot[v_player_dir] = a;
    robot[v_dir] = a + kSummonSwerve * f_choose(-1, 1);
    robot[v_delay_start] = i * kRobotStagger;
    robot[v_index] = i;
  }
  f_instance_destroy(o_starfish_goal);
  self[v_summon_helpers] = false;
}

// Extra invulnerability after a cutscene, and the invulnerability after a hit with its flash.
void KeepInvulnerable(tsl::Holder& self) {
  if (self[v_delay_extra_invulnerability] > 0) {
    self[v_invulnerable] = true;
    self[v_delay_extra_invulnerability] -= 1;
  }
  if (self[v_delay_invulnerable] > 0) {
    self[v_invulnerable] = true;
    if (self[v_delay_white] <= 0) self[v_delay_white] = self[v_timer_white];
    self[v_delay_invulnerable] -= 1;
    if (self[v_delay_invulnerable] <= 0) self[v_delay_white] = 0;
  }
}

// The input device, and what the player may do this step.
Gates ComputeGates(tsl::Holder& self) {
  const Value input = self[v_input];
  self[v_is_on_keyboard] = input[v_state] == 0;
  const bool can_interact =
      !global[v_interactable_ui] && !global[v_skill_tree_ui] && !global[v_in_cutscene] &&
      !PlayerStepStateIs(self, {"cutscene", "carry", "hurt", "dead", "leave", "shellphone", "wave"});
  self[v_can_interact] = can_interact;
  self[v_can_use_tool] = can_interact;
  const Gates gates{can_interact, can_interact && !self[v_is_tired], can_interact && !self[v_is_tired]};
  const Value moving = self[v_is_underwater] ? input[v_is_moving_any] : input[v_is_moving_horizontal];
  self[v_is_moving] = bool(moving) && gates.may_move;
  return gates;
}

// The developers' carry cheat: a click on the player picks it up, letting go puts it down.
void CarryCheat(tsl::Holder& self) {
  if (!global[v_debug_cheats][v_carry_player]) return;
  if (f_mouse_check_button_pressed(kMouseLeft) &&
      f_position_meeting(global[v_mouse_x], global[v_mouse_y], self[v_id])) {
    self[v_state] = "carry"_s;
  } else if (!f_mouse_check_button(kMouseLeft) && self[v_state] == "carry"_s) {
    self[v_state] = self[v_is_underwater] ? "swim"_s : "idle"_s;
  }
}

// The station that holds the camera (on land only, the last one in range wins).
void FindCameraFocus(tsl::Holder& self) {
  Value focus = noone;
  if (!self[v_is_underwater] && self[v_state] != "cutscene"_s) {
    tsl::With(par_interactable, [&] {
      if (self[v_receive_camera_focus] && !global[v_transitioning] && self[v_dis] <= self[v_range])
        focus = self[v_id];
    });
  }
  self[v_alternative_camera_focus] = focus;
}

// The camera's look-ahead: eased toward the direction of travel, firmer the longer the player
// keeps its direction; back to the centre while dead, in an interface or held by a station.
void LookAhead(tsl::Holder& self, const Value& p_target_h) {
  FindCameraFocus(self);
  const bool dead = self[v_state] == "dead"_s;
  if (!global[v_interactable_ui] && !dead && (self[v_velh] != 0 || self[v_velv] != 0)) {
    self[v_vel_dir] = f_point_direction(0, 0, self[v_velh], self[v_velv]);
    self[v_vel_progress] = f_point_distance(0, 0, self[v_velh], self[v_velv]) / self[v_vel];
    const Value cx = f_dcos(self[v_vel_dir]);
    const Value cy = -f_dsin(self[v_vel_dir]);
    self[v_look_ahead_amount] = self[v_is_underwater] ? kLookAheadWater : kLookAheadLand;
    if (f_sign(self[v_velh]) != f_sign(p_target_h) || self[v_velh] == 0) self[v_look_ahead_lerp_speed] = 0;
    if (self[v_vel_progress] > kLookAheadFrom && self[v_alternative_camera_focus] == noone) {
      const Value speed = kLookAheadBase + kLookAheadGrowth * self[v_look_ahead_lerp_speed];
      self[v_look_ahead_offseth] = f_lerp(self[v_look_ahead_offseth], cx, speed);
      self[v_look_ahead_offsetv] = f_lerp(self[v_look_ahead_offsetv], cy, speed);
      self[v_look_ahead_lerp_speed] = f_lerp(self[v_look_ahead_lerp_speed], 1, kLookAheadGrowth);
    }
  } else {
    self[v_look_ahead_lerp_speed] = 0;
  }
  if (dead || global[v_interactable_ui] || self[v_alternative_camera_focus] != noone) {
    self[v_look_ahead_offseth] = f_lerp(self[v_look_ahead_offseth], 0, kLookAheadCentre);
    self[v_look_ahead_offsetv] = f_lerp(self[v_look_ahead_offsetv], 0, kLookAheadCentre);
  }
}

// The movement phases: on land (and the snore), or under water with the tools; then the camera's
// look-ahead.
void PlayerStepMove(tsl::Holder& self, const Gates& p_gates) {
  Value target_h = 0;
  if (!self[v_is_underwater]) target_h = game::player::MoveOnLand(self, p_gates);
  game::player::SlideInInterface(self);
  if (self[v_is_underwater]) {
    game::player::CreateTools(self);
    game::player::Breathe(self);
    target_h = game::player::Swim(self, p_gates);
    game::player::HandleTools(self);
  } else {
    game::player::Snore(self);
  }
  LookAhead(self, target_h);
}

TSL_EVENT_IN(game::player_step, par_player, Step, 0) {
  if (global[v_pause]) {
    self[v_image_speed] = 0;
    return;
  }
  self[v_image_speed] = self[v_imagespeed];
  f_event_inherited();
  PlaceAtSpawn(self);
  ShellAchievements(self);
  SummonCompanions(self);
  KeepInvulnerable(self);
  const bool wave_ready = game::player::StartGestures(self);
  game::player::FadeInterface(self, wave_ready);
  const Gates gates = ComputeGates(self);
  CarryCheat(self);
  game::player::KeepInventory(self);
  game::player::RunState(self);
  if (!PlayerStepStateIs(self, {"carry", "leave"}) && !self[v_ignore_step_movement])
    PlayerStepMove(self, gates);
}

}  // namespace game::player_step
