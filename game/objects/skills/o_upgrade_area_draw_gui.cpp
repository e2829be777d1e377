// o_upgrade_area's Draw GUI: the full-screen skill tree over the game, run while the screen shows
// and the game is not paused. One frame dims the game, moves the view (mouse drag, keys or stick,
// the glide toward a node, the clamp to the tree's area, the screen shake), advances the
// experience bar's machine (which fires the prestige level-up), zooms about the pointer or the
// selected node, moves the selection (eight directions with a gamepad, the pointer with a mouse),
// and draws the tree into its own surface (backdrop, lines, nodes with the buy action, the
// description card, the counters), which is then drawn faded in one piece under the prestige
// header. The view offset is kept in globals for the next station.
//
// The tree origin and scale of a frame are taken before its zoom: nodes, lines and the hover test
// use them, the backdrop the offset the zoom left.

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"
#include "game/objects/skills/Upgrade_Area.h"

namespace game::upgrade_area_draw_gui {

using game::skills::ScreenFrame;

constexpr double kShownAbove = 0.01;
constexpr double kDimAlpha = 0.7;
constexpr int32_t kWhiteAllBits = -1;
constexpr double kClockDivisor = 6;
constexpr int32_t kKeyboardAndMouse = 0;
constexpr int32_t kMouseDevice = 0;
// Panning: the eased speed of keys and stick, the stick's top speed, the glide.
constexpr double kPanEase = 0.2;
constexpr double kStickPanSpeed = 4;
constexpr double kGlideTopSpeed = 0.5, kGlideEase = 0.04, kGlideDone = 0.1;
constexpr double kViewMargin = 128;
// Zoom: its range and how its easing speeds up with the distance to the goal.
constexpr double kZoomNearest = 1, kZoomFarthest = 5;
constexpr double kZoomEase = 0.2, kZoomEasePerUnit = 0.1;
// The directional search: the snap of the pressed direction, the probes along it, and the
// distances that end the search and accept its best node.
constexpr double kDirectionSnap = 45;
constexpr double kProbeStep = 16, kProbeLimit = 300, kNearEnough = 8, kAcceptance = 128;
constexpr double kHoverHalfSide = 20;
// The experience bar's machine.
constexpr double kNumberEase = 0.2, kNumberSpringPull = 0.5, kNumberSpringEase = 0.12;
constexpr double kFillEase = 0.0001, kFillEaseGrowth = 0.3;
constexpr int32_t kFullHold = 180;
constexpr double kDrainBase = 0.01, kDrained = 0.001;
constexpr int32_t kSoundPriority = 0;
constexpr double kDrainShake = 2, kDrainShakeDecrease = 0.8;
constexpr double kDrainedSquash = 1.6;
constexpr int32_t kDrainedFlash = 18;

bool Shown(tsl::Holder& self) {
  return self[v_lerp_ui] > kShownAbove && !global[v_pause];
}

// Step 2: the frame's values, and the game dimmed behind the tree.
ScreenFrame TakeFrame(tsl::Holder& self) {
  ScreenFrame frame;
  frame.mouse_mode = Value{o_input}[v_state] == kKeyboardAndMouse;
  frame.font = f_draw_get_font();
  frame.world = f_matrix_get(kMatrixWorld);
  frame.fade = f_power(self[v_lerp_ui], 2);
  frame.w = global[v_ui_width];
  frame.h = global[v_ui_height];
  frame.holders = self[v_skill_holders];
  frame.clock = global[v_current_time] / kClockDivisor;
  frame.rainbow = self[v_rainbow_buy_particles];
  frame.rainbow_n = self[v_rainbow_buy_particles_n];
  f_draw_set_alpha(kDimAlpha * frame.fade);
  f_draw_set_colour(kBlack);
  f_draw_rectangle(0, 0, frame.w, frame.h, false);
  f_draw_set_colour(kWhiteAllBits);
  f_draw_set_alpha(1);
  return frame;
}

// The view follows the mouse while the drag button is held; the first frame only records it.
void Drag(tsl::Holder& self, const Value& p_input) {
  if (!p_input[v_move_ui] || global[v_in_cutscene]) {
    self[v_last_mouse_x] = -1;
    self[v_last_mouse_y] = -1;
    return;
  }
  const Value mx = f_device_mouse_x_to_gui(kMouseDevice);
  const Value my = f_device_mouse_y_to_gui(kMouseDevice);
  if (self[v_last_mouse_x] != -1 && self[v_last_mouse_y] != -1) {
    self[v_ui_xoffset] -= mx - self[v_last_mouse_x];
    self[v_ui_yoffset] -= my - self[v_last_mouse_y];
  }
  self[v_last_mouse_x] = mx;
  self[v_last_mouse_y] = my;
}

// Keys pan only once every direction key has been let go since the tree opened; the speed eases
// up and, after the keys are released, back down in the last direction.
void PanByKeys(tsl::Holder& self, const Value& p_input, Value& r_direction, Value& r_speed) {
  if (!global[v_skill_tree_ui]) return;
  const Value across = p_input[v_right] - p_input[v_left];
  const Value down = p_input[v_down] - p_input[v_up];
  const bool moving = across != 0 || down != 0;
  if (!moving) self[v_can_ui_offset_vel] = true;
  if (!self[v_can_ui_offset_vel]) {
    self[v_camera_free_speed] = 0;
    return;
  }
  if (moving) {
    self[v_camera_free_speed_dir] = f_point_direction(0, 0, across, down);
    self[v_camera_free_speed] = f_lerp(self[v_camera_free_speed], global[v_dbg_camera_free_speed], kPanEase);
  } else {
    self[v_camera_free_speed] = f_lerp(self[v_camera_free_speed], 0, kPanEase);
  }
  r_speed = self[v_camera_free_speed];
  r_direction = self[v_camera_free_speed_dir];
}

void Pan(tsl::Holder& self, const Value& p_input, bool p_mouse_mode) {
  Value direction = 0, speed = 0;
  if (p_mouse_mode) {
    PanByKeys(self, p_input, direction, speed);
  } else {
    const Value deflected = Value(p_input[v_aim_force] > 0 ? 1 : 0);
    self[v_ui_offset_vel_lerp] = f_lerp(self[v_ui_offset_vel_lerp], deflected, kPanEase);
    direction = p_input[v_skill_offset_dir];
    speed = self[v_ui_offset_vel_lerp] * kStickPanSpeed;
  }
  if (global[v_in_cutscene]) return;
  self[v_ui_xoffset] += f_dcos(direction) * speed;
  self[v_ui_yoffset] += -f_dsin(direction) * speed;
}

// A glide covers a share of the rest each frame, the share growing toward one half.
void Glide(tsl::Holder& self) {
  if (self[v_ui_xoffset_increment] == 0 && self[v_ui_yoffset_increment] == 0) return;
  const Value step_x = self[v_ui_xoffset_increment] * self[v_ui_xoffset_increment_vel];
  const Value step_y = self[v_ui_yoffset_increment] * self[v_ui_xoffset_increment_vel];
  self[v_ui_xoffset_increment_vel] = f_lerp(self[v_ui_xoffset_increment_vel], kGlideTopSpeed, kGlideEase);
  self[v_ui_xoffset] += step_x;
  self[v_ui_yoffset] += step_y;
  self[v_ui_xoffset_increment] -= step_x;
  self[v_ui_yoffset_increment] -= step_y;
  if (f_abs(self[v_ui_xoffset_increment]) <= kGlideDone &&
      f_abs(self[v_ui_yoffset_increment]) <= kGlideDone) {
    self[v_ui_xoffset_increment] = 0;
    self[v_ui_yoffset_increment] = 0;
  }
}

// The view stays within the area plus a margin; the draw offset takes the shake, which the open
// tree keeps for itself.
void ClampAndShake(tsl::Holder& self, ScreenFrame& r_frame) {
  const Value limit_x = f_max((self[v_bg_area_w] - r_frame.w) / 2 + kViewMargin, 0);
  const Value limit_y = f_max((self[v_bg_area_h] - r_frame.h) / 2 + kViewMargin, 0);
  self[v_ui_xoffset] = f_clamp(self[v_ui_xoffset], -limit_x, limit_x);
  self[v_ui_yoffset] = f_clamp(self[v_ui_yoffset], -limit_y, limit_y);
  r_frame.dx = f_round(self[v_ui_xoffset] + global[v_shake_x]);
  r_frame.dy = f_round(self[v_ui_yoffset] + global[v_shake_y]);
  if (!global[v_skill_tree_ui]) return;
  global[v_shake_x] = 0;
  global[v_shake_y] = 0;
}

// Step 3.
void MoveView(tsl::Holder& self, ScreenFrame& r_frame) {
  const Value input = o_input;
  if (r_frame.mouse_mode || global[v_is_steam_deck]) Drag(self, input);
  Pan(self, input, r_frame.mouse_mode);
  Glide(self);
  ClampAndShake(self, r_frame);
}

// Step 5: the zoom eases toward its goal about the pointer (or, with a gamepad, the selected
// node), which stays in place as the scale changes.
void Zoom(tsl::Holder& self, ScreenFrame& r_frame) {
  r_frame.ox = r_frame.w / 2 - r_frame.dx;
  r_frame.oy = r_frame.h / 2 - r_frame.dy;
  r_frame.s = 1 / self[v_ui_zoom_factor];
  const Value input = o_input;
  const Value old = self[v_ui_zoom_factor];
  global[v_ui_zoom_factor_goal] = f_clamp(
      global[v_ui_zoom_factor_goal] + input[v_zoom_out] - input[v_zoom_in], kZoomNearest, kZoomFarthest);
  const Value goal = global[v_ui_zoom_factor_goal];
  self[v_ui_zoom_factor] = f_lerp(old, goal, f_abs(old - goal) * kZoomEasePerUnit + kZoomEase);
  Value centre_x = f_device_mouse_x_to_gui(kMouseDevice);
  Value centre_y = f_device_mouse_y_to_gui(kMouseDevice);
  if (!r_frame.mouse_mode && self[v_skill_selected] != -1) {
    centre_x = self[v_skill_selected][v_xx];
    centre_y = self[v_skill_selected][v_yy];
  }
  r_frame.zx = 0;
  r_frame.zy = 0;
  if (self[v_ui_zoom_factor] == old) return;
  const Value k = -(self[v_ui_zoom_factor] - old) / self[v_ui_zoom_factor];
  r_frame.zx = (centre_x - r_frame.ox) * k;
  r_frame.zy = (centre_y - r_frame.oy) * k;
  self[v_ui_xoffset] += r_frame.zx;
  self[v_ui_yoffset] += r_frame.zy;
  r_frame.dx = self[v_ui_xoffset];
  r_frame.dy = self[v_ui_yoffset];
}

// The unlocked node nearest to the probes along the pressed direction, or -1 when none lies
// within the acceptance distance of its probe.
Value SearchInDirection(tsl::Holder& self, const Value& p_selected, const Value& p_pressed) {
  const Value direction = f_round(p_pressed / kDirectionSnap) * kDirectionSnap;
  const Value holders = self[v_skill_holders];
  Value probe = 0, best = -1, best_distance = kProbeLimit;
  do {
    probe += kProbeStep;
    const Value px = p_selected[v_x] + f_dcos(direction) * probe;
    const Value py = p_selected[v_y] - f_dsin(direction) * probe;
    for (Value i = 0; i < self[v_skill_holders_n] && best_distance > kNearEnough; i += 1) {
      const Value holder = holders[i];
      if (!holder[v_skill][v_is_unlocked] || holder[v_skill][v_id] == p_selected[v_skill][v_id]) continue;
      const Value distance = f_point_distance(px, py, holder[v_x], holder[v_y]);
      if (distance >= best_distance) continue;
      best = holder;
      best_distance = distance;
    }
  } while (best_distance > kNearEnough && probe < kProbeLimit);
  return best_distance <= kAcceptance ? best : Value(-1);
}

// Step 6, with a gamepad: the selection jumps in the pressed direction; with no selection the
// last one comes back; when the gamepad takes over, the view glides to the selected node.
void SelectByDirection(tsl::Holder& self) {
  const Value input = o_input;
  const Value selected = self[v_skill_selected];
  if (selected != -1 && input[v_just_switched_input_mode]) {
    self[v_ui_xoffset_increment] = selected[v_x] * (1 / self[v_ui_zoom_factor]) - self[v_ui_xoffset];
    self[v_ui_yoffset_increment] = selected[v_y] * (1 / self[v_ui_zoom_factor]) - self[v_ui_yoffset];
  }
  if (selected == -1) {
    self[v_skill_select](self[v_last_skill_selected]);
    return;
  }
  const Value delay = self[v_delay_skill_selected];
  self[v_delay_skill_selected] -= 1;
  if (delay > 0 || !self[v_can_select_skills]) return;
  if (input[v_dir_move_pressed]) {
    const Value found = SearchInDirection(self, selected, input[v_dir_move_ui]);
    if (found != -1) self[v_next_skill_selected] = found;
    const Value next = self[v_next_skill_selected];
    if (next != -1 && next[v_skill][v_id] != selected[v_skill][v_id]) {
      self[v_skill_select](next);
      self[v_next_skill_selected] = -1;
    }
  }
  if (!input[v_was_dir_move_presssing]) self[v_next_skill_selected] = -1;
}

// Step 6, with a pointer: the node under it is selected; leaving the nodes clears the selection
// once the delay has run down (never on the handheld, where a touch selects).
void SelectByPointer(tsl::Holder& self, const ScreenFrame& p_frame) {
  const bool handheld = bool(global[v_is_steam_deck]);
  Value hovered = -1;
  if (!self[v_is_hovering_collectable]) {
    const Value force = handheld ? f_mouse_check_button_pressed(mb_left) : Value(false);
    const Value r = kHoverHalfSide * p_frame.s;
    for (Value i = 0; i < self[v_skill_holders_n]; i += 1) {
      const Value holder = p_frame.holders[i];
      const Value sx = p_frame.ox + holder[v_x] * p_frame.s;
      const Value sy = p_frame.oy + holder[v_y] * p_frame.s;
      if (!self[v_can_select_skills] || !holder[v_skill][v_is_unlocked]) continue;
      if (!mouse_gui(sx - r, sy - r, sx + r, sy + r, force)) continue;
      hovered = holder;
      break;
    }
  }
  if (hovered == self[v_skill_selected] || (handheld && hovered == -1)) return;
  if (hovered != -1) {
    self[v_skill_select](hovered);
    return;
  }
  const Value delay = self[v_delay_skill_selected];
  self[v_delay_skill_selected] -= 1;
  if (delay <= 0) self[v_skill_select](-1);
}

// Step 4: the pops of the two numbers ease out.
void EaseNumbers(tsl::Holder& self) {
  self[v_prestige_xscl] = f_lerp(self[v_prestige_xscl], 1, kNumberEase);
  self[v_prestige_yscl] = f_lerp(self[v_prestige_yscl], 1, kNumberEase);
  if (self[v_prestige_delay_white] > 0) self[v_prestige_delay_white] -= 1;
  self[v_is_prestige_on_max] = global[v_prestige_level] >= self[v_prestige_xp_n];
  self[v_xp_progress_number_xscl] = f_lerp(self[v_xp_progress_number_xscl], 1, kNumberEase);
  self[v_xp_progress_number_yscl] = f_lerp(self[v_xp_progress_number_yscl], 1, kNumberEase);
  self[v_xp_progress_number_spring_xscl_spd] =
      f_lerp(self[v_xp_progress_number_spring_xscl_spd],
             (1 - self[v_xp_progress_number_spring_xscl]) * kNumberSpringPull, kNumberSpringEase);
  self[v_xp_progress_number_spring_yscl_spd] =
      f_lerp(self[v_xp_progress_number_spring_yscl_spd],
             (1 - self[v_xp_progress_number_spring_yscl]) * kNumberSpringPull, kNumberSpringEase);
  self[v_xp_progress_number_spring_xscl] += self[v_xp_progress_number_spring_xscl_spd];
  self[v_xp_progress_number_spring_yscl] += self[v_xp_progress_number_spring_yscl_spd];
  if (self[v_xp_progress_number_delay_white] > 0) self[v_xp_progress_number_delay_white] -= 1;
}

// "idle": the bar eases toward the share of the current prestige step bought; reaching the
// threshold levels up.
void ProgressIdle(tsl::Holder& self) {
  self[v_do_play_prestige_reset_sound] = true;
  self[v_xp_levels] = global[v_total_skill_levels_upgraded];
  self[v_xp_levels_needed] =
      self[v_is_prestige_on_max] ? self[v_xp_levels] : self[v_prestige_xp][global[v_prestige_level]];
  self[v_xp_levels] = f_min(self[v_xp_levels], self[v_xp_levels_needed]);
  if (self[v_is_prestige_on_max]) {
    self[v_xp_progress] = 1;
    self[v_xp_progress_goal] = 1;
    return;
  }
  const Value previous =
      global[v_prestige_level] >= 1 ? self[v_prestige_xp][global[v_prestige_level] - 1] : Value(0);
  self[v_xp_progress_goal] = (self[v_xp_levels] - previous) / (self[v_xp_levels_needed] - previous);
  const Value delay = self[v_delay_xp_progress];
  self[v_delay_xp_progress] -= 1;
  if (delay <= 0) {
    self[v_xp_progress] = f_lerp(self[v_xp_progress], self[v_xp_progress_goal], self[v_xp_progress_vel]);
    self[v_xp_progress_vel] =
        f_lerp(self[v_xp_progress_vel], 1, kFillEase + self[v_xp_progress_vel] * kFillEaseGrowth);
  }
  if (self[v_xp_levels] < self[v_xp_levels_needed]) return;
  self[v_prestige_upgrade]();
  self[v_prestige_upgrade_effect]();
}

// "level": the full bar is held, then drains with its sound; empty, the number pops and the
// screen shakes.
void ProgressLevel(tsl::Holder& self) {
  if (self[v_delay_progress_state] == -1) self[v_delay_progress_state] = kFullHold;
  if (self[v_delay_progress_state] > 0) {
    self[v_delay_progress_state] -= 1;
    return;
  }
  if (self[v_do_play_prestige_reset_sound]) {
    play_sound(snd_prestige_bar_drain, kSoundPriority, 1, 0, false, self[v_lerp_ui]);
    self[v_do_play_prestige_reset_sound] = false;
  }
  self[v_xp_progress] = f_lerp(self[v_xp_progress], 0, kDrainBase + (1 - self[v_xp_progress]));
  if (self[v_xp_progress] <= kDrained) {
    self[v_xp_progress] = 0;
    screen_shake(kDrainShake, kDrainShakeDecrease);
    self[v_xp_progress_number_spring_xscl] = kDrainedSquash;
    self[v_xp_progress_number_spring_yscl] = 1 / self[v_xp_progress_number_spring_xscl];
    self[v_xp_progress_number_delay_white] = kDrainedFlash;
    self[v_progress_state] = "idle"_s;
  }
  self[v_xp_progress_goal] = self[v_xp_progress];
}

void AdvanceProgress(tsl::Holder& self) {
  EaseNumbers(self);
  if (self[v_progress_state] == "idle"_s) {
    ProgressIdle(self);
  } else if (self[v_progress_state] == "level"_s) {
    ProgressLevel(self);
  }
}

// Step 7: the tree's surface, made or resized to the GUI, as the target, cleared.
void OpenSurface(tsl::Holder& self, const ScreenFrame& p_frame) {
  if (!f_surface_exists(self[v_ui_surf])) {
    self[v_ui_surfw] = p_frame.w;
    self[v_ui_surfh] = p_frame.h;
    self[v_ui_surf] = f_surface_create(self[v_ui_surfw], self[v_ui_surfh]);
  } else if (self[v_ui_surfw] != p_frame.w || self[v_ui_surfh] != p_frame.h) {
    self[v_ui_surfw] = p_frame.w;
    self[v_ui_surfh] = p_frame.h;
    f_surface_resize(self[v_ui_surf], self[v_ui_surfw], self[v_ui_surfh]);
  }
  f_surface_set_target(self[v_ui_surf]);
  f_draw_clear_alpha(kBlack, 0);
}

// Steps 7 to 11: the tree drawn into its surface, which is then drawn faded; while the tree is
// hidden the surface is let go.
void DrawTree(tsl::Holder& self, const ScreenFrame& p_frame) {
  if (self[v_lerp_ui_surface] <= kShownAbove) {
    if (f_surface_exists(self[v_ui_surf])) f_surface_free(self[v_ui_surf]);
    return;
  }
  OpenSurface(self, p_frame);
  game::skills::DrawBackdrop(self, p_frame);
  game::skills::DrawLines(self, p_frame);
  game::skills::DrawNodes(self, p_frame);
  game::skills::DrawDescription(self, p_frame);
  game::skills::DrawCounters(self, p_frame);
  f_surface_reset_target();
  f_draw_surface_ext(self[v_ui_surf], 0, 0, 1, 1, 0, kWhiteAllBits, p_frame.fade);
}

TSL_EVENT_IN(game::upgrade_area_draw_gui, o_upgrade_area, Draw, 64) {
  if (!Shown(self)) return;
  ScreenFrame frame = TakeFrame(self);
  MoveView(self, frame);
  AdvanceProgress(self);
  Zoom(self, frame);
  if (!frame.mouse_mode) SelectByDirection(self);
  if (frame.mouse_mode || global[v_is_steam_deck]) SelectByPointer(self, frame);
  DrawTree(self, frame);
  game::skills::DrawHeader(self, frame);
  global[v_skill_ui_xoffset] = self[v_ui_xoffset];
  global[v_skill_ui_yoffset] = self[v_ui_yoffset];
}

}  // namespace game::upgrade_area_draw_gui
