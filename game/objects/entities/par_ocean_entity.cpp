// par_ocean_entity: the entity parent's child from which everything living in a dive descends
// (jellyfish, resource blocks, the friendly bubble).
//
// It adds the arrival (the entity rises out of the depth small, blue-tinted and unhittable, and
// then starts with a spring pop, a white flash and an arrival sound), the health bar's values
// (life kept within 0 and life_max, its fraction, a white trail that follows it after a delay,
// and the bar's visibility after a hurt; the level object draws the bar), and the removal of an
// entity that has left the room or lies buried in walls and blocks. An arrival happens once:
// `entity_has_started` never goes back to false. Children supply `life`, `life_max` (above 0)
// and the entity parent's needs; the creator sets `real_depth`, the depth taken at the start.

#include "game/Game_Names.h"

namespace game::ocean_entity {

// The arrival's length in steps before the arrival bonus shortens it.
constexpr int32_t kTimerStart = 1400;
// The size factor of a started entity, which the arrival rises to.
constexpr double kArrivedScale = 0.9;
// The pop at the start: the spring's horizontal stretch (its vertical one is the inverse).
constexpr double kStartSpring = 1.4;
// The arrival sound's priority, pitch spread, and the shared countdown it sets.
constexpr int32_t kArriveSoundPriority = 2;
constexpr double kArriveSoundSpread = 0.1;
constexpr int32_t kArriveSoundSpacing = 2;
// An arriving entity's second, blue drawing and how much of it the arrival takes away.
constexpr int32_t kBlue = 16711680;
constexpr double kBlueFade = 0.8;
// Steps between two clean-up checks, and the margin around the room and the body in pixels.
constexpr int32_t kCheckInterval = 60;
constexpr int32_t kMargin = 4;
// The health bar's easing: the white trail's least and largest speed, the bar's show and hide.
constexpr double kWhiteMinSpeed = 0.0001;
constexpr double kWhiteSpeedRange = 0.9;
constexpr double kShowBase = 0.1;
constexpr double kShowGrowth = 0.2;
constexpr double kHide = 0.3;

bool IsCollected(const Value& p_state) {
  return p_state == "collect"_s || p_state == "collected"_s;
}

// The health bar: life clamped and its fraction, the white trail easing toward it once its delay
// is over, and the bar shown while a recent hurt holds it.
void StepHealthBar(tsl::Holder& self) {
  self[v_life] = f_clamp(self[v_life], 0, self[v_life_max]);
  self[v_life_health_bar] = self[v_life] / self[v_life_max];
  if (self[v_delay_white_health_bar] <= 0) {
    const Value closed =
        inverse_lerp(self[v_life_health_bar], self[v_last_white_health_bar], self[v_white_health_bar]);
    const Value speed = kWhiteMinSpeed + (1 - closed) * kWhiteSpeedRange;
    self[v_white_health_bar] = f_lerp(self[v_white_health_bar], self[v_life_health_bar], speed);
  } else {
    self[v_delay_white_health_bar] -= 1;
  }
  bool shown = self[v_life] < self[v_life_max] && !self[v_is_collected];
  if (shown) {
    const Value delay = self[v_delay_health_bar];
    self[v_delay_health_bar] = delay - 1;
    shown = delay > 0;
  }
  const Value bar = self[v_health_bar_lerp];
  self[v_health_bar_lerp] = shown ? f_lerp(bar, 1, kShowBase + bar * kShowGrowth) : f_lerp(bar, 0, kHide);
}

// Whether the entity lies wholly outside the room, a margin away.
bool IsOutsideRoom(tsl::Holder& self) {
  return self[v_bbox_right] <= -kMargin || self[v_bbox_left] >= global[v_room_width] + kMargin ||
         self[v_bbox_bottom] <= -kMargin || self[v_bbox_top] >= global[v_room_height] + kMargin;
}

// Whether all four corners, pushed a margin outward, lie in walls or blocks (stops at the first
// free one).
bool IsBuried(tsl::Holder& self) {
  const Value left = self[v_bbox_left] - kMargin;
  const Value right = self[v_bbox_right] + kMargin;
  const Value top = self[v_bbox_top] - kMargin;
  const Value bottom = self[v_bbox_bottom] + kMargin;
  const Value corners[][2] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
  for (const auto& corner : corners)
    if (f_collision_point(corner[0], corner[1], global[v_all_collisions], false, true) == noone) return false;
  return true;
}

// The clean-up: in the first step and every 61st after, an entity outside the room, or buried,
// is told and destroyed (it still finishes this step).
void CheckDestroy(tsl::Holder& self) {
  if (IsCollected(self[v_state]) || !self[v_do_destroy_out_of_bounds]) return;
  const Value delay = self[v_delay_check_destroy];
  self[v_delay_check_destroy] = delay - 1;
  if (delay > 0) return;
  if (IsOutsideRoom(self) || (self[v_do_destroy_inside_block] && IsBuried(self))) {
    self[v_when_destroy_out_of_bounds]();
    f_instance_destroy();
  }
  self[v_delay_check_destroy] = kCheckInterval;
}

// The arrival: rising and fading in while unhittable, then the start with its sound (shared
// between entities starting together), pop and flash.
void StepArrival(tsl::Holder& self) {
  if (self[v_entity_has_started]) return;
  const Value length = self[v_timer_start] / (1 + global[v_entity_arrival_speed]);
  if (self[v_delay_start] < length) {
    self[v_invulnerable] = true;
    self[v_lerp_in] = f_power(self[v_delay_start] / length, 2) * kArrivedScale;
    self[v_appear_in] = f_lerp(self[v_appear_in], 1, 0.2 + self[v_appear_in] * 0.1);
    self[v_image_alpha] = f_lerp(0.2, 1, self[v_lerp_in]);
    self[v_delay_start] += 1;
    return;
  }
  if (global[v_entity_arrive_delay_sound] <= 0 && !global[v_is_simulating]) {
    play_sound_at(self[v_x], self[v_y], snd_entity_arrive, kArriveSoundPriority, undefined,
                  kArriveSoundSpread);
    global[v_entity_arrive_delay_sound] = kArriveSoundSpacing;
  }
  self[v_entity_start]();
  self[v_springxscale] = kStartSpring;
  self[v_springyscale] = 1 / self[v_springxscale];
  self[v_delay_white] = self[v_timer_white];
}

// entity_start(): the arrival ended at once, at the entity's own depth and full size.
TSL_SCRIPT_IN(game::ocean_entity, anon_40_1_40_tsl_Object_par_ocean_entity_Create_0) {
  self[v_depth] = self[v_real_depth];
  self[v_image_alpha] = 1;
  self[v_lerp_in] = 1;
  self[v_appear_in] = 1;
  self[v_entity_has_started] = true;
  self[v_delay_start] = self[v_timer_start];
}

// self_draw(alpha = image_alpha): the sprite at its spring and arrival scale; while arriving, the
// same frame again in blue, fading as the entity comes up.
TSL_SCRIPT_IN(game::ocean_entity, anon_40_2_40_tsl_Object_par_ocean_entity_Create_0, alpha) {
  if (alpha.IsUndefined()) alpha = self[v_image_alpha];
  const Value xscale = self[v_imagexscale] * self[v_springxscale] * self[v_scl];
  const Value yscale = self[v_imageyscale] * self[v_springyscale] * self[v_scl];
  f_draw_sprite_ext(self[v_sprite_index], self[v_image_index], self[v_x], self[v_y], xscale, yscale,
                    self[v_imageangle], self[v_image_blend], alpha);
  if (self[v_lerp_in] < 1)
    f_draw_sprite_ext(self[v_sprite_index], self[v_image_index], self[v_x], self[v_y], xscale, yscale,
                      self[v_imageangle], kBlue, alpha * (1 - self[v__lerp_in] * kBlueFade));
}

// when_destroy_out_of_bounds(): nothing here; children that must tidy up replace it.
TSL_SCRIPT_IN(game::ocean_entity, anon_40_3_40_tsl_Object_par_ocean_entity_Create_0) {}

TSL_EVENT_IN(game::ocean_entity, par_ocean_entity, Create, 0) {
  f_event_inherited();
  self[v_state] = "move"_s;
  self[v_scl] = 0;
  self[v_invulnerable] = true;
  self[v_image_alpha] = 0;
  self[v_delay_start] = 0;
  self[v_timer_start] = kTimerStart;
  self[v_base_light_alpha] = 1;
  self[v_delay_check_destroy] = 0;
  self[v_do_destroy_out_of_bounds] = true;
  self[v_do_destroy_inside_block] = true;
  self[v__lerp_in] = 0;
  self[v_lerp_in] = 0;
  self[v_appear_in] = 0;
  self[v_is_friendly_item] = false;
  self[v_entity_has_started] = false;
  self[v_delay_white_health_bar] = 0;
  self[v_delay_health_bar] = 0;
  self[v_bar_xoffset] = 0;
  self[v_bar_yoffset] = 0;
  self[v_entity_start] = tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_par_ocean_entity_Create_0, self);
  self[v_self_draw] = tsl::Method(tsl_Script_anon_40_2_40_tsl_Object_par_ocean_entity_Create_0, self);
  self[v_when_destroy_out_of_bounds] =
      tsl::Method(tsl_Script_anon_40_3_40_tsl_Object_par_ocean_entity_Create_0, self);
}

TSL_EVENT_IN(game::ocean_entity, par_ocean_entity, Step, 0) {
  if (global[v_pause]) {
    self[v_image_speed] = 0;
    return;
  }
  self[v_image_speed] = self[v_imagespeed];
  f_event_inherited();
  self[v__lerp_in] = f_lerp(self[v_appear_in] * 0.2, kArrivedScale, self[v_lerp_in]);
  self[v_scl] = self[v__lerp_in];
  self[v_is_collected] = IsCollected(self[v_state]);
  StepHealthBar(self);
  CheckDestroy(self);
  StepArrival(self);
}

}  // namespace game::ocean_entity
