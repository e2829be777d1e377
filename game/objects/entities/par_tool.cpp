// par_tool: the parent of the player's hand-held tools (the bubble gun and the plasma gun).
//
// It holds the tool in the player's hand at the aim direction, keeps the magazine (refilled from
// one of the player's resources by reloading), the cooldown between trigger pulls, the use order
// that one pull walks (a text entry is one use, a number entry a wait in steps), the recoil decay,
// the reload spin, the no-ammunition feedback, and draws the tool with the player's hand. The
// child fills the protocol before its Create calls this one: `base_tool_use_order` (one entry at
// least), `tool_use_reference`, `resource`, `tool_precision`, `base_fire_rate`, the hand and orbit
// offsets, and the methods `tool_use`, `tool_use_effect`, `tool_post_use` and `tool_post_reload`;
// its End Step sets the totals (`total_fire_rate` of at least 1, `fire_rate_increase`,
// `total_reload_time`, `reload_increase`, `total_ammo_number`) before it runs this one. Exactly
// one tool is selected at a time (by the player's switch_tool); a reload started before a switch
// finishes unseen. The player's resource is never left below 0 by a reload.

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"

namespace game::tool {

// The orbit's radius while the tool is drawn in, and the easing of its appearance.
constexpr int32_t kRadiusIn = 8;
// Steps after the last pull before an empty magazine reloads by itself on the trigger.
constexpr int32_t kAutoReloadAfter = 10;
// The spread of a use at precision 0, in degrees either way.
constexpr int32_t kSpread = 20;
// The tool's depth offset from the player while aiming up (behind) or down (in front).
constexpr int32_t kDepthOffset = 20;
// How far the tool jerks in on the no-ammunition feedback.
constexpr double kNoAmmoLerpIn = 0.8;
// The tools' sounds: the dry trigger and the reload's end, the reload's own (looser pitch) and
// its tick at the interface's priority.
constexpr int32_t kSoundPriority = 2, kTickSoundPriority = 0;
constexpr double kSoundPitchSpread = 0.05, kReloadSoundPitchSpread = 0.15, kTickSoundPitchSpread = 0.1;
// The reload spin: the share of the reload spent spinning, then turning to rest, and the angles
// and orbit changes it eases to.
constexpr double kSpinUntil = 0.6;
constexpr double kSettleUntil = 0.95;
constexpr int32_t kSpinRate = 60;
constexpr int32_t kSpinRestDir = 100;
constexpr int32_t kFinishDir = 20;
constexpr int32_t kSpinPull = -11;
constexpr int32_t kFinishPull = -2;

// What part A of the End Step finds for the rest of it.
struct Reading {
  bool swimming_and_moving;
  Value resource_amount;
};

bool PlayerIsGone(const Value& p_player) {
  const Value state = p_player[v_state];
  return state == "dead"_s || state == "leave"_s;
}

// The use order started again from its first entry.
void ResetOrder(tsl::Holder& self) {
  self[v_tool_use_index] = 0;
  self[v_tool_use_delay] = 0;
  self[v_tool_consecutive_use] = 0;
  self[v_tool_use_order] = f_variable_clone(self[v_base_tool_use_order]);
}

// (A) every tool: the input object, a magazine filled on its first step, the holder's record.
Reading ReadState(tsl::Holder& self) {
  self[v_image_speed] = self[v_imagespeed];
  self[v_input] = f_instance_find(o_input, 0);
  const Value player = self[v_player];
  const bool swimming_and_moving = player[v_state] == "swim"_s && bool(self[v_input][v_is_moving_any]);
  if (self[v_current_ammo_number] == -1) self[v_current_ammo_number] = self[v_total_ammo_number];
  self[v_player_tool_holder][v_ammo_amount_saved] = self[v_current_ammo_number];
  self[v_player_tool_holder][v_ammo_amount_max] = self[v_total_ammo_number];
  return {swimming_and_moving, f_floor(f_variable_instance_get(player, self[v_resource]))};
}

// The cooldown's share left: of the fire rate while cooling down, else of the current wait.
Value CooldownShare(tsl::Holder& self) {
  if (self[v_delay_fire_rate] < self[v_total_fire_rate])
    return 1 - self[v_delay_fire_rate] / self[v_total_fire_rate];
  if (f_is_string(self[v_tool_use_order][self[v_tool_use_index]])) return 0;
  return 1 - self[v_tool_use_delay] / self[v_tool_use_timer];
}

// (B) the selected tool: its place on the orbit around the player's middle, its mirroring,
// depth and angle (turned about its centre), the player facing the aim, and the recoil easing.
void Place(tsl::Holder& self, const Reading& p_reading) {
  const Value player = self[v_player];
  const Value aim = player[v_aim_dir];
  self[v_dir] = lerp_dir(self[v_dir], aim, 0.25) % 360;
  if (self[v_dir] < 0) self[v_dir] += 360;
  const Value side = f_sign(f_dcos(self[v_dir]));
  self[v_lerp_in] = f_lerp(self[v_lerp_in], 1, 0.1 + 0.2 * self[v_lerp_in]);
  const Value kicked = self[v_dir] + self[v_knockback_dir] * side;
  const Value radius_h =
      f_lerp(kRadiusIn, self[v_player_offseth], self[v_lerp_in]) - self[v_knockback] + self[v_reload_len];
  const Value radius_v =
      f_lerp(kRadiusIn, self[v_player_offsetv], self[v_lerp_in]) - self[v_knockback] + self[v_reload_len];
  self[v_x] = player[v_x] + player[v_middle_xoffset] + radius_h * f_dcos(kicked);
  self[v_y] = player[v_y] + player[v_middle_yoffset] - radius_v * f_dsin(kicked);
  const bool facing_left = self[v_dir] > 90 && self[v_dir] <= 270;
  self[v_imageyscale] = facing_left ? -f_abs(self[v_imageyscale]) : f_abs(self[v_imageyscale]);
  if (!p_reading.swimming_and_moving && !PlayerIsGone(player)) player[v_sidex] = f_sign(self[v_imageyscale]);
  self[v_depth] = player[v_depth] + kDepthOffset * f_sign(f_dsin(self[v_dir]));
  self[v_imageangle] = self[v_dir] - self[v_reload_dir] * side + self[v_knockback_dir] * side;
  const Value turned =
      angular_offset(self[v_reload_xoffset], self[v_reload_yoffset] * side, self[v_imageangle]);
  const Value straight = angular_offset(self[v_reload_xoffset], self[v_reload_yoffset] * side, self[v_dir]);
  self[v_x] += straight[0] - turned[0];
  self[v_y] += straight[1] - turned[1];
  const Value ready = 1 - CooldownShare(self);
  self[v_knockback] = f_lerp(self[v_knockback], 0, 0.1 + 0.2 * ready);
  self[v_knockback_dir] = f_lerp(self[v_knockback_dir], 0, 0.1 + 0.25 * ready);
  if (self[v_state] != "reload"_s) {
    self[v_reload_dir] = f_lerp(self[v_reload_dir], 0, 0.25);
    self[v_reload_len] = f_lerp(self[v_reload_len], 0, 0.25);
  }
}

// One string entry of the order: a use at the tool's place, spread by its precision; a use that
// counted makes its effect and spends a round.
void UseEntry(tsl::Holder& self, const Value& p_entry, const Value& p_aim) {
  self[v_tool_use_x] = self[v_x];
  self[v_tool_use_y] = self[v_y];
  self[v_tool_use_dir] = p_aim + f_random_range(-kSpread, kSpread) * (1 - self[v_tool_precision]);
  const bool used =
      self[v_tool_use](self[v_tool_use_x], self[v_tool_use_y], self[v_tool_use_dir], p_entry) != -1;
  if (used)
    self[v_tool_use_effect](self[v_tool_use_x], self[v_tool_use_y], p_aim, self[v_tool_use_dir],
                            self[v_base_fire_rate] / self[v_total_fire_rate]);
  self[v_tool_post_use](p_entry);
  self[v_tool_use_index] += 1;
  self[v_tool_consecutive_use] += 1;
  if (used) self[v_current_ammo_number] -= 1;
}

// The walk of the use order for this step: one entry while the trigger is held, the cooldown is
// over and rounds are left. A pull let go half-way costs a full cooldown.
void WalkOrder(tsl::Holder& self, bool p_has_ammo) {
  bool reset_order = false;
  bool reset_cooldown = false;
  if (self[v_delay_fire_rate] >= self[v_total_fire_rate] && p_has_ammo) {
    if (self[v_use_tool]) {
      const Value entry = self[v_tool_use_order][self[v_tool_use_index]];
      if (f_is_string(entry)) {
        UseEntry(self, entry, self[v_player][v_aim_dir]);
      } else {
        self[v_tool_use_timer] = f_max(entry / (self[v_fire_rate_increase] + 1), 1);
        if (self[v_tool_use_delay] < self[v_tool_use_timer]) {
          self[v_tool_use_delay] += 1;
        } else {
          self[v_tool_use_delay] = 0;
          self[v_tool_use_index] += 1;
        }
      }
      if (self[v_tool_use_index] >= f_array_length(self[v_tool_use_order]))
        reset_order = reset_cooldown = true;
    } else {
      reset_order = true;
      reset_cooldown = self[v_tool_use_delay] > 0 || self[v_tool_use_index] > 0;
    }
  } else {
    reset_order = true;
  }
  if (reset_cooldown) self[v_delay_fire_rate] = 0;
  if (reset_order) ResetOrder(self);
  self[v_delay_fire_rate] += 1;
}

// (C) the selected idle tool: the no-ammunition feedback (once until trigger and reload are
// both let go), the manual and automatic reload, else the use order.
void StepIdle(tsl::Holder& self, const Reading& p_reading) {
  self[v_reload_alpha] = f_lerp(self[v_reload_alpha], 0, 0.25);
  const Value player = self[v_player];
  const Value input = self[v_input];
  const bool can_use = bool(player[v_can_use_tool]);
  const bool can_reload =
      can_use && self[v_current_ammo_number] < self[v_total_ammo_number] && p_reading.resource_amount > 0;
  const bool has_ammo = can_use && self[v_current_ammo_number] > 0;
  const bool use = bool(self[v_use_tool]);
  const bool reload = bool(input[v_reload_tool]);
  const bool dry_pull = use && !can_reload && self[v_current_ammo_number] <= 0;
  const bool dry_reload = reload && !can_reload && self[v_current_ammo_number] < self[v_total_ammo_number];
  if (self[v_no_ammo_tick] && (dry_pull || dry_reload)) {
    f_audio_stop_sound(snd_tool_empty);
    play_sound(snd_tool_empty, kSoundPriority, 1, kSoundPitchSpread);
    player[self[v_resource] == "bubbles"_s ? v_shake_bubble_amount : v_shake_plasma_amount] = 1;
    self[v_lerp_in] = kNoAmmoLerpIn;
    self[v_no_ammo_tick] = false;
  }
  if (!use && !reload) self[v_no_ammo_tick] = true;
  if (reload && can_reload) self[v_state] = "reload"_s;
  if (self[v_delay_fire_rate] >= kAutoReloadAfter && self[v_current_ammo_number] <= 0 && use && can_reload)
    self[v_state] = "reload"_s;
  if (self[v_state] == "reload"_s) {
    self[v_ammo_before_reloading] = p_reading.resource_amount + self[v_current_ammo_number];
    self[v_ammo_to_spend] =
        f_min(p_reading.resource_amount, self[v_total_ammo_number] - self[v_current_ammo_number]);
    return;
  }
  WalkOrder(self, has_ammo);
}

// The reload spin for a completed share p at speed s.
void SpinReload(tsl::Holder& self, const Value& p_share, const Value& p_speed) {
  if (p_share <= kSpinUntil) {
    const Value f = f_max(f_dsin(p_share / kSpinUntil * 180) / 0.9, 1);
    self[v_reload_dir] += kSpinRate * p_speed * f;
    self[v_reload_dir] -= f_floor(self[v_reload_dir] / 360) * 360;
    self[v_reload_len] = f_lerp(self[v_reload_len], kSpinPull, 0.3 + 0.05 * p_speed);
  } else if (p_share <= kSettleUntil) {
    self[v_reload_dir] = lerp_dir(self[v_reload_dir], kSpinRestDir, 0.2 + 0.05 * p_speed);
    self[v_reload_dir] -= f_floor(self[v_reload_dir] / 360) * 360;
  } else {
    self[v_reload_dir] = f_lerp(self[v_reload_dir], kFinishDir, 0.15 + 0.05 * p_speed);
    self[v_reload_len] = f_lerp(self[v_reload_len], kFinishPull, 0.05 + 0.05 * p_speed);
  }
}

// The end of a reload: the counters reset, the child told, the magazine filled and the rounds
// taken from the player (not in the tutorial), never below 0.
void CompleteReload(tsl::Holder& self, const Value& p_target) {
  self[v_state] = "idle"_s;
  for (const tsl::Variable* counter :
       {&v_delay_fire_rate, &v_tool_use_delay, &v_tool_use_index, &v_tool_consecutive_use, &v_delay_reload})
    self[*counter] = 0;
  self[v_tool_post_reload]();
  self[v_current_ammo_number] = p_target;
  const Value player = self[v_player];
  if (!player[v_do_ignore_ammo_consumption]) {
    const Value left = f_variable_instance_get(player, self[v_resource]) - self[v_ammo_to_spend];
    f_variable_instance_set(player, self[v_resource], left < 0 ? Value(0) : left);
  }
  f_audio_stop_sound(self[v_reload_sound]);
  play_sound(f_choose(snd_reload_end_1, snd_reload_end_2), kSoundPriority, 1, kSoundPitchSpread);
  self[v_reload_sound] = -1;
}

// (D) a reloading tool (selected or not): held while the player is dead or leaving; else the
// magazine fills gradually, the tool spins, and the reload completes once its advance is full.
void StepReload(tsl::Holder& self) {
  if (PlayerIsGone(self[v_player])) {
    for (const int32_t sound :
         {snd_reload_1, snd_reload_2, snd_reload_3, snd_reload_end_1, snd_reload_end_2, snd_reload_tick})
      f_audio_stop_sound(sound);
    return;
  }
  self[v_reload_alpha] = f_lerp(self[v_reload_alpha], 1, 0.25);
  if (!f_audio_is_playing(self[v_reload_sound]))
    self[v_reload_sound] =
        play_sound(f_choose(snd_reload_1, snd_reload_2, snd_reload_3), undefined, 1, kReloadSoundPitchSpread);
  const Value share = self[v_delay_reload] / self[v_total_reload_time];
  const Value target = f_min(self[v_total_ammo_number], self[v_ammo_before_reloading]);
  const Value before = self[v_current_ammo_number];
  self[v_current_ammo_number] = f_max(before, f_floor(target * share));
  const Value tick = self[v_delay_reload_tick_sound];
  self[v_delay_reload_tick_sound] = tick + 1;
  if (tick >= 1 && self[v_current_ammo_number] != before) {
    f_audio_stop_sound(snd_reload_tick);
    play_sound(snd_reload_tick, kTickSoundPriority, 1, kTickSoundPitchSpread);
    self[v_delay_reload_tick_sound] = 0;
  }
  SpinReload(self, share, 30 / self[v_total_reload_time]);
  if (self[v_delay_reload] < self[v_total_reload_time]) {
    self[v_delay_reload] += 1 + self[v_reload_increase];
  } else {
    CompleteReload(self, target);
  }
}

// self_draw(alpha = image_alpha): the tool, then the player's hand on it.
TSL_SCRIPT_IN(game::tool, anon_40_1_40_tsl_Object_par_tool_Create_0, alpha) {
  if (alpha.IsUndefined()) alpha = self[v_image_alpha];
  f_draw_sprite_ext(self[v_sprite_index], self[v_image_index], self[v_x], self[v_y], self[v_imagexscale],
                    self[v_imageyscale], self[v_imageangle], self[v_image_blend], alpha);
  const Value hand = angular_offset(self[v_hand_xoffset] * f_sign(self[v_imagexscale]),
                                    self[v_hand_yoffset] * f_sign(self[v_imageyscale]), self[v_imageangle]);
  f_draw_sprite_ext(self[v_player][v_sprites][v_hand], 0, self[v_x] + hand[0], self[v_y] + hand[1],
                    self[v_imagexscale], self[v_imageyscale], self[v_imageangle], self[v_image_blend], alpha);
}

TSL_EVENT_IN(game::tool, par_tool, Create, 0) {
  self[v_state] = "idle"_s;
  self[v_tool_use_order] = self[v_base_tool_use_order];
  self[v_use_tool] = false;
  self[v_dir] = 0;
  self[v_lerp_in] = 0;
  self[v_imagespeed] = 1;
  self[v_imageangle] = 1;
  self[v_imagexscale] = 1;
  self[v_imageyscale] = 1;
  self[v_delay_white] = 0;
  self[v_timer_white] = 12;
  self[v_invisible_frames] = 0;
  self[v_reload_xoffset] = self[v_sprite_width] / 2 - f_sprite_get_xoffset(self[v_sprite_index]);
  self[v_reload_yoffset] = self[v_sprite_height] / 2 - f_sprite_get_yoffset(self[v_sprite_index]);
  self[v_reload_sound] = -1;
  self[v_delay_reload_tick_sound] = 0;
  self[v_delay_fire_rate] = 0;
  self[v_delay_reload] = 0;
  self[v_current_ammo_number] = self[v_player_tool_holder][v_ammo_amount_saved];
  for (const tsl::Variable* zero :
       {&v_reload_alpha, &v_reload_dir, &v_reload_len, &v_knockback, &v_knockback_dir, &v_tool_use_delay,
        &v_tool_use_index, &v_tool_consecutive_use})
    self[*zero] = 0;
  self[v_tool_use_timer] = 1;
  self[v_no_ammo_tick] = false;
  self[v_self_draw] = tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_par_tool_Create_0, self);
}

// Begin Step: the trigger read from the input object's action, selected or not.
TSL_EVENT_IN(game::tool, par_tool, Step, 1) {
  if (global[v_pause]) {
    self[v_image_speed] = 0;
    return;
  }
  self[v_image_speed] = self[v_imagespeed];
  self[v_use_tool] = bool(f_variable_instance_get(f_instance_find(o_input, 0), self[v_tool_use_reference]));
}

TSL_EVENT_IN(game::tool, par_tool, Step, 2) {
  if (global[v_pause]) {
    self[v_image_speed] = 0;
    return;
  }
  const Reading reading = ReadState(self);
  if (self[v_is_selected]) {
    Place(self, reading);
    // A reload started here waits for the next End Step.
    if (self[v_state] == "idle"_s) {
      StepIdle(self, reading);
      return;
    }
  }
  if (self[v_state] == "reload"_s) StepReload(self);
}

// Draw: the selected tool with the player's hand and its white flash, unless the player is hidden,
// gone, or the tool still waits out its hidden frames.
TSL_EVENT_IN(game::tool, par_tool, Draw, 0) {
  const Value player = self[v_player];
  if (!player[v_do_draw_self]) return;
  const bool paused = bool(global[v_pause]);
  if (!global[v_dbg_hide_player] && self[v_invisible_frames] <= 0 && self[v_is_selected] &&
      !PlayerIsGone(player)) {
    self[v_self_draw]();
    if (self[v_delay_white] > 0) {
      const Value w = self[v_delay_white] / self[v_timer_white] * global[v_flashing_effects_amount];
      f_gpu_set_fog(true, kWhite, 0, 1);
      self[v_self_draw](w * self[v_image_alpha]);
      f_gpu_set_fog(false, kWhite, 0, 1);
      if (!paused) self[v_delay_white] -= 1;
    }
  } else if (!paused) {
    self[v_invisible_frames] -= 1;
  }
}

}  // namespace game::tool
