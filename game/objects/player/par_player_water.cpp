// The player under water: the tool instances made on the first step, the oxygen drained at a
// fixed period (and regained through skills) while nothing suspends it, the low-oxygen warning,
// the breath bubbles, swimming in eight directions with the tools' recoil, the tools'
// availability, the switch to the tool whose fire input is held, and the aim. The drain and
// regeneration periods are rounded up within the runtime's tolerance (Player_Counts.h).

#include "game/Game_Names.h"
#include "game/objects/player/Player_Counts.h"
#include "game/objects/player/Player_Step.h"

namespace game::player::water {

// The breath bubbles: their period at rest and the extra while swimming.
constexpr int32_t kBreathPeriod = 30;
constexpr int32_t kBreathMoving = 20;
constexpr int32_t kBreathDepth = 5;
// The warning's scale above the lost share, and how fast its clock runs.
constexpr double kWarnBase = 0.25;
constexpr double kWarnClock = 3;
// Swimming: the easing while swimming, the stick's dead zone, the swim animation's speeds, the
// recoil's decay and the share of speed kept against a wall.
constexpr double kSwimEase = 0.04;
constexpr double kStickDeadZone = 0.01;
constexpr double kSwimAnimSlow = 0.4;
constexpr double kSwimAnimFast = 0.7;
constexpr double kRecoilDecay = 0.08;
constexpr double kWallKeep = 0.7;
// The mouse aim's scale, the gamepad aim's rest, and the aim's easing.
constexpr double kMouseAimScale = 0.2;
constexpr int32_t kAimRestSteps = 20;
constexpr double kAimGuideFade = 0.24;
constexpr double kAimShrink = 0.2;
constexpr double kAimEase = 0.35;
constexpr int32_t kToolAbove = 10;

// The regeneration and the drain, while nothing suspends them.
void DrainOxygen(tsl::Holder& self) {
  bool drains = !self[v_oxygen_invulnerable] && !self[v_invulnerable] && self[v_lerp_icon_element] >= 1;
  if (drains) {
    const Value grace = self[v_delay_oxygen_drain_start];
    self[v_delay_oxygen_drain_start] = grace - 1;
    drains = grace <= 0;
  }
  if (!drains) {
    self[v_delay_oxygen_drain] = 0;
    return;
  }
  const Value period = CeilWithinTolerance(self[v_timer_oxygen_drain] *
                                           (1 + self[v_total_bonus_player_oxygen_drain_amount_resistance]));
  const Value amount =
      self[v_rate_oxygen_drain] / (1 + self[v_total_bonus_player_oxygen_drain_rate_resistance]);
  const Value regen = CeilWithinTolerance(self[v_delay_oxygen_gain_start] /
                                          (1 + self[v_total_bonus_player_oxygen_regen_speed]));
  if (self[v_total_bonus_player_oxygen_regen_amount] > 0) {
    if (self[v_delay_oxygen_gain] < regen) {
      self[v_delay_oxygen_gain] += 1;
    } else {
      self[v_oxygen_change](self[v_total_bonus_player_oxygen_regen_amount]);
      self[v_delay_oxygen_gain] = 0;
    }
  }
  if (self[v_delay_oxygen_drain] < period) {
    self[v_delay_oxygen_drain] += 1;
    return;
  }
  if (global[v_debug_cheats][v_unlimited_oxygen]) {
    self[v_oxygen] = self[v_oxygen_max];
  } else {
    self[v_oxygen_change](-amount);
  }
  self[v_delay_oxygen_drain] = 0;
}

// The low-oxygen warning, scaled by the share a death would lose.
void Warn(tsl::Holder& self) {
  const Value lost = self[v_total_bonus_player_jellyfish_kept];
  const Value scale = lost <= 0 ? Value(0) : kWarnBase + lost;
  const Value share = self[v_oxygen] / self[v_oxygen_max];
  self[v_oxygen_warn_amount] =
      f_max(inverse_lerp(self[v_oxygen_warn_start], self[v_oxygen_warn_max], share) * scale, 0);
  self[v_oxygen_warn_time] += self[v_oxygen_warn_amount] * kWarnClock;
  self[v_shake_icon_amount] = self[v_oxygen_warn_amount];
  self[v_oxygen_invulnerable] = false;
}

// The targets of the keys, or of the stick's sides and push.
std::pair<Value, Value> SwimTargets(tsl::Holder& self) {
  const Value input = self[v_input];
  const Value vel = self[v_vel];
  if (self[v_is_on_keyboard])
    return {(input[v_right] - input[v_left]) * vel, (input[v_down] - input[v_up]) * vel};
  const auto side = [](const Value& p_part) {
    return f_abs(p_part) > kStickDeadZone ? f_sign(p_part) : Value(0);
  };
  const Value m = input[v_move_force];
  return {side(f_dcos(input[v_dir_move])) * m * vel, side(-f_dsin(input[v_dir_move])) * m * vel};
}

// The aim under the player's control: at the mouse, or along the gamepad's aim input, resting
// back on the swimming direction a while after it is let go.
void AimByInput(tsl::Holder& self, const Value& p_cx, const Value& p_cy) {
  if (self[v_is_on_keyboard]) {
    self[v_aim_dir] = f_point_direction(p_cx, p_cy, global[v_mouse_x], global[v_mouse_y]);
    self[v_aim_offset] = f_point_distance(p_cx, p_cy, global[v_mouse_x], global[v_mouse_y]);
    self[v_aim_offset] = f_max(self[v_aim_offset] - global[v_aim_offset_start], 0) * kMouseAimScale;
    self[v_aim_offset] = self[v_aim_offset] * global[v_aim_offset];
    self[v_aim_offset] = f_clamp(self[v_aim_offset], 0, global[v_aim_offset_base]);
    self[v_aim_guide_lerp] = 0;
    self[v_aim_guide_dir] = 0;
    return;
  }
  const Value input = self[v_input];
  const Value tool = self[v_current_tool];
  self[v_aim_guide_dir] = tool[v_dir];
  if (tool[v_state] == "reload"_s) self[v_delay_rest_dir] = 0;
  if (input[v_is_aiming]) {
    self[v_aim_dir] = input[v_aim_dir];
    self[v_aim_guide_lerp] = 1;
    self[v_delay_rest_dir] = kAimRestSteps;
  } else if (!tool[v_use_tool]) {
    const Value rest = self[v_delay_rest_dir];
    self[v_delay_rest_dir] = rest - 1;
    if (rest <= 0) {
      self[v_aim_dir] = input[v_dir_move];
      self[v_aim_guide_lerp] = f_lerp(self[v_aim_guide_lerp], 0, kAimGuideFade);
      if (tool != noone && f_sign(tool[v_imageyscale]) != self[v_sidex]) tool[v_imageyscale] = self[v_sidex];
    }
  }
  self[v_aim_offset] = input[v_aim_offset];
}

// The switch to the next available tool when another tool's fire input is held.
void SwitchTools(tsl::Holder& self) {
  bool can_switch = true;
  const Value tool = self[v_current_tool];
  if (tool != noone) {
    can_switch = (tool[v_state] == "reload"_s && !self[v_mult_reload]) ? false : !tool[v_use_tool];
  }
  bool any_use = false;
  tsl::With(par_tool, [&] { any_use = any_use || bool(self[v_use_tool]); });
  if (!self[v_can_interact] || !can_switch || !any_use || self[v_tools_n] <= 1) return;
  const Value old = self[v_tool_index];
  for (;;) {
    self[v_tool_index] = (self[v_tool_index] + 1) % self[v_tools_n];
    if (self[v_tool_index] == old) return;
    const Value holder = self[v_tools][self[v_tool_index]];
    if (holder[v_is_available]) {
      f_audio_stop_sound(snd_tool_switch);
      self[v_switch_tool](holder);
      return;
    }
  }
}

}  // namespace game::player::water

namespace game::player {

void CreateTools(tsl::Holder& self) {
  using namespace water;
  if (!self[v_create_tools]) return;
  for (int32_t i = 0; self[v_tools_n] > i; ++i) {
    const Value holder = self[v_tools][i];
    const Value values =
        tsl::NewStruct({{v_player, self[v_id]}, {v_player_tool_holder, holder}, {v_is_selected, false}});
    holder[v_inst_index] =
        f_instance_create_depth(self[v_x] + self[v_middle_xoffset], self[v_y] + self[v_middle_yoffset],
                                self[v_depth] - kToolAbove, holder[v_object_index], values);
  }
  self[v_switch_tool](self[v_tools][self[v_tool_index]]);
  self[v_create_tools] = false;
}

void Breathe(tsl::Holder& self) {
  using namespace water;
  if (!global[v_is_simulating] && !global[v_transitioning] && !global[v_interactable_ui]) DrainOxygen(self);
  Warn(self);
  if (self[v_state] == "dead"_s) return;
  const Value breath = self[v_delay_breath_vfx];
  self[v_delay_breath_vfx] = breath + 1;
  if (breath < kBreathPeriod + kBreathMoving * (self[v_is_moving] ? 1 : 0)) return;
  const Value bx = self[v_x] + f_random_range(-8, 8) + 6 * self[v_sidex];
  const Value by = self[v_y] - 3 + f_random_range(-1, 1);
  const Value side = f_choose(-1, 1);
  create_part_system(bx, by, self[v_depth] + kBreathDepth * side, ps_breath_bubbles);
  self[v_delay_breath_vfx] = f_irandom_range(-10, 0);
}

Value Swim(tsl::Holder& self, const Gates& p_gates) {
  using namespace water;
  if (self[v_state] == "dead"_s) return 0;
  const Value m = self[v_input][v_move_force];
  self[v_vel] = self[v_swim_speed] * (1 + self[v_total_bonus_player_movement_speed]);
  const auto [th, tv] = SwimTargets(self);
  const Value ease = self[v_is_moving] ? Value(kSwimEase) : Value(self[v_water_deceleration]);
  const int32_t may_move = p_gates.may_move ? 1 : 0;
  self[v_velh] = f_lerp(self[v_velh], th * may_move, ease);
  self[v_velv] = f_lerp(self[v_velv], tv * may_move, ease);
  if (self[v_state] == "swim"_s) self[v_imagespeed] = f_lerp(kSwimAnimSlow, kSwimAnimFast, m);
  if (f_sign(th) != 0 && p_gates.may_move) self[v_sidex] = f_sign(th);
  self[v_total_velh] = self[v_velh] + self[v_weapon_knockbackh];
  self[v_total_velv] = self[v_velv] + self[v_weapon_knockbackv];
  self[v_weapon_knockbackh] = f_lerp(self[v_weapon_knockbackh], 0, kRecoilDecay);
  self[v_weapon_knockbackv] = f_lerp(self[v_weapon_knockbackv], 0, kRecoilDecay);
  if (self[v_total_velh] != 0 && move_with_collision(self[v_total_velh], 0, self[v_collisions]))
    self[v_velh] = self[v_velh] * kWallKeep;
  if (self[v_total_velv] != 0 && move_with_collision(0, self[v_total_velv], self[v_collisions]))
    self[v_velv] = self[v_velv] * kWallKeep;
  return th;
}

void HandleTools(tsl::Holder& self) {
  using namespace water;
  for (int32_t i = 0; self[v_tools_n] > i; ++i) {
    const Value holder = self[v_tools][i];
    const Value get_available = holder[v_get_available];
    // -1 marks a tool that is always available.
    if (!(f_is_numeric(get_available) && get_available == -1)) holder[v_is_available] = get_available();
  }
  SwitchTools(self);
  const Value cx = self[v_x] + self[v_middle_xoffset];
  const Value cy = self[v_y] + self[v_middle_yoffset];
  if (self[v_state] != "dead"_s && !global[v_interactable_ui] && self[v_alternative_camera_focus] == noone) {
    AimByInput(self, cx, cy);
  } else {
    self[v_aim_offset] = f_lerp(self[v_aim_offset], 0, kAimShrink);
  }
  self[v_aim_xoffset] = f_lerp(self[v_aim_xoffset], f_dcos(self[v_aim_dir]) * self[v_aim_offset], kAimEase);
  self[v_aim_yoffset] = f_lerp(self[v_aim_yoffset], -f_dsin(self[v_aim_dir]) * self[v_aim_offset], kAimEase);
}

}  // namespace game::player
