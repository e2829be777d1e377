// scr_inventory's transfer: inventory_swap moves one jellyfish from one inventory to another at
// once and launches its picture, a flying jellyfish (an o_vfx) that pops out upwards, drifts and
// slows ("stop"), then homes in on a random point of the receiver's box ("store") and on arrival
// raises the receiving slots' shown counts, squashes the receiver and plays its sound, burst and
// shake.
//
// Invariants: the inventories' contents are final at launch; only the receiving slots'
// text_quantity waits for the arrival. A flying jellyfish goes from "stop" to "store" once. A
// flight whose receiver is gone ends at its next step, its numbers raised as on an arrival.
//
// Threads: main thread only, like all game code.

#include "game/Game_Names.h"

namespace game::inventory_swap {

constexpr double kScale = 0.5;
constexpr double kBubbleMargin = 3;
constexpr double kHeadingUp = 90, kHeadingSpread = 40;
constexpr double kSpeedMin = 4.5, kSpeedMax = 5.5;
constexpr double kStartDamping = 0.01;
// Drift: the damping rises towards 0.7; at this speed the jellyfish turns to its receiver.
constexpr double kDampingGoal = 0.7, kDampingRise = 0.04, kHomingSpeed = 1;
// Homing: the turning rate's start and rise, the acceleration (negative damping), the top speed,
// the trail's period and the arrival distance.
constexpr double kTurnStart = 0.12, kTurnRise = 0.2, kAccelerate = -0.2, kTopSpeed = 7;
constexpr double kTrailPeriod = 10, kArrival = 5;
constexpr double kSpin = 3;
// Arrival: the sound's priority and pitch spread, the shake.
constexpr int32_t kArrivalPriority = 2;
constexpr double kArrivalPitchSpread = 0.05;
constexpr double kShake = 1, kShakeDecrease = 0.6;
// The rainbow overlay, as on the panels.
constexpr int32_t kRainbowType = 3;
constexpr double kRainbowStamp = 0.9, kRainbowFramePeriod = 24;
constexpr int32_t kBlendOne = 2, kBlendSrcAlpha = 5, kBlendInvSrcAlpha = 6, kBlendInvDestAlpha = 8;

// The receiving slots' numbers raised by the jellyfish that reached them.
void InventorySwapShowArrived(tsl::Holder& self) {
  const Value added = self[v_slots_added];
  if (f_is_array(added))
    for (int32_t i = 0; i < f_array_length(added).Int(); ++i) Value(added[i][0])[v_text_quantity] += 1;
}

// The arrival: the receiving numbers raised, the receiver squashed with its sound, a burst, and a
// shake where it is seen.
void InventorySwapArrive(tsl::Holder& self) {
  InventorySwapShowArrived(self);
  const Value receiver = self[v_instance_to];
  receiver[v_springxscale] = self[v_spring_factor];
  receiver[v_springyscale] = 1 / Value(receiver[v_springxscale]);
  f_audio_stop_sound(snd_inventory_arrive);
  play_sound_at(receiver[v_x], receiver[v_y], snd_inventory_arrive, kArrivalPriority, 1, kArrivalPitchSpread,
                undefined, 1 - global[v_skill_tree_ui_lerp]);
  create_part_system(self[v_x], self[v_y], self[v_depth], ps_inventory_arrive);
  if (!global[v_skill_tree_ui] && inside_camera(self[v_x], self[v_y])) screen_shake(kShake, kShakeDecrease);
  f_instance_destroy();
}

// Homing in on the landing point, turning harder and flying faster each step, with a trail.
void InventorySwapHome(tsl::Holder& self) {
  const Value receiver = self[v_instance_to];
  self[v_goalx] = receiver[v_bbox_left] + self[v_goalx_offset];
  self[v_goaly] = receiver[v_bbox_top] + self[v_goaly_offset];
  const Value target = f_point_direction(self[v_x], self[v_y], self[v_goalx], self[v_goaly]);
  self[v_direction] = lerp_dir(self[v_direction], target, self[v_dir_lerp_speed]);
  self[v_dir_lerp_speed] += (1 - self[v_dir_lerp_speed]) * kTurnRise;
  self[v_desacelec] = kAccelerate;
  self[v_speed] = f_min(self[v_speed], kTopSpeed);
  const Value period = kTrailPeriod / (self[v_speed] + 1);
  if (self[v_delay_trail_vfx] < period) {
    self[v_delay_trail_vfx] += 1;
  } else {
    const Value hsp = f_dcos(self[v_direction]) * self[v_speed];
    const Value vsp = -f_dsin(self[v_direction]) * self[v_speed];
    const Value trail = create_part_system(self[v_x], self[v_y], self[v_depth] + 1, ps_trail_puff);
    f_part_system_angle(trail, f_point_direction(0, 0, hsp, vsp) + 90);
    self[v_delay_trail_vfx] = 0;
  }
  if (f_point_distance(self[v_x], self[v_y], self[v_goalx], self[v_goaly]) <= kArrival)
    InventorySwapArrive(self);
}

// step of a flying jellyfish: drift and slow, then home in; it spins with its speed.
TSL_SCRIPT_IN(game::inventory_swap, anon_40_1_40_tsl_Script_inventory_swap) {
  // A receiver gone before the arrival has nothing left to home in on: the flight ends, and the
  // numbers show the jellyfish, which the inventory holds since the launch.
  if (!f_instance_exists(self[v_instance_to])) {
    InventorySwapShowArrived(self);
    f_instance_destroy();
    return;
  }
  if (self[v_state] == "stop"_s) {
    self[v_desacelec] += (kDampingGoal - self[v_desacelec]) * kDampingRise;
    if (self[v_speed] <= kHomingSpeed) {
      const Value receiver = self[v_instance_to];
      self[v_state] = "store"_s;
      self[v_goalx_offset] +=
          f_random_range(receiver[v_bbox_left], receiver[v_bbox_right] + 1) - receiver[v_bbox_left];
      self[v_goaly_offset] +=
          f_random_range(receiver[v_bbox_top], receiver[v_bbox_bottom] + 1) - receiver[v_bbox_top];
      self[v_dir_lerp_speed] = kTurnStart;
    }
  } else if (self[v_state] == "store"_s) {
    InventorySwapHome(self);
  }
  self[v_image_angle] += self[v_angle_side] * self[v_speed] * kSpin;
}

// begin_draw of a flying jellyfish: its rarity's recolouring.
TSL_SCRIPT_IN(game::inventory_swap, anon_40_2_40_tsl_Script_inventory_swap) {
  jellyfish_set_shader(self[v_jellyfish_type]);
}

// end_draw of a flying jellyfish: the recolouring ended, a rainbow one's overlay added over it
// only, and its spinning bubble.
TSL_SCRIPT_IN(game::inventory_swap, anon_40_3_40_tsl_Script_inventory_swap) {
  jellyfish_reset_shader();
  const Value xs = self[v_image_xscale], ys = self[v_image_yscale];
  if (self[v_jellyfish_type] == kRainbowType) {
    f_gpu_set_colorwriteenable(false, false, false, true);
    f_gpu_set_blendenable(false);
    f_gpu_set_alphatestenable(true);
    f_draw_sprite_ext(self[v_sprite_index], self[v_image_index], self[v_x], self[v_y], xs, ys,
                      self[v_image_angle], self[v_image_blend],
                      1 - self[v_image_alpha] * kRainbowStamp + 0.01);
    f_gpu_set_colorwriteenable(true, true, true, true);
    f_gpu_set_alphatestenable(false);
    f_gpu_set_blendenable(true);
    f_gpu_set_blendmode_ext(kBlendInvDestAlpha, kBlendOne);
    f_gpu_set_alphatestenable(true);
    f_draw_sprite_ext(global[v_rainbow_jellyfish_sprite], f_floor(global[v_time] / kRainbowFramePeriod),
                      self[v_x], self[v_y], xs, ys, self[v_image_angle], self[v_image_blend], 1);
    f_gpu_set_alphatestenable(false);
    f_gpu_set_blendmode_ext(kBlendSrcAlpha, kBlendInvSrcAlpha);
  }
  f_draw_sprite_ext(s_player_bubble, 0, self[v_x], self[v_y],
                    self[v_bubble_size] / f_sprite_get_width(s_player_bubble) * xs,
                    self[v_bubble_size] / f_sprite_get_height(s_player_bubble) * ys, self[v_image_angle],
                    self[v_image_blend], self[v_image_alpha]);
}

// inventory_swap(x, y, depth, instance_to, spring_factor, inventory_from, inventory_to,
// direction = 1, filter = -1, slot = -1): one jellyfish moved at once from a giving slot (chosen
// when slot is -1) into inventory_to, and its flight launched from (x, y) towards instance_to;
// the flying jellyfish, or -1 when no slot can give. A slot passed in must hold jellyfish that
// inventory_to can take.
TSL_SCRIPT_IN(game::inventory_swap, inventory_swap, x, y, depth, instance_to, spring_factor, inventory_from,
              inventory_to, direction, filter, slot)
    ->Value {
  if (direction.IsUndefined()) direction = 1;
  if (filter.IsUndefined()) filter = -1;
  if (slot.IsUndefined()) slot = -1;
  if (slot == -1) slot = inventory_slot_to_swap(inventory_from, inventory_to, direction, filter);
  if (slot == -1) return -1;
  const Value stack = slot[v_jellyfish];
  const Value sprite = stack[v_sprite];
  const Value flying = f_instance_create_depth(x, y, depth, o_vfx);
  const Value added = inventory_add(inventory_to, stack[v_id], stack[v_type], 1);
  flying[v_state] = "stop"_s;
  flying[v_sprite_index] = sprite;
  flying[v_mask_index] = sprite;
  flying[v_bubble_size] = f_max(f_sprite_get_width(sprite), f_sprite_get_height(sprite)) + kBubbleMargin;
  flying[v_image_xscale] = kScale;
  flying[v_image_yscale] = kScale;
  const Value side = f_choose(-1, 1);
  flying[v_direction] = kHeadingUp + side * f_random(kHeadingSpread);
  flying[v_speed] = f_random_range(kSpeedMin, kSpeedMax);
  flying[v_desacelec] = kStartDamping;
  flying[v_angle_side] = f_choose(-1, 1);
  flying[v_delay_trail_vfx] = 0;
  flying[v_instance_to] = instance_to;
  flying[v_goalx_offset] = 0;
  flying[v_goaly_offset] = 0;
  flying[v_spring_factor] = spring_factor;
  flying[v_slots_added] = added;
  flying[v_jellyfish_type] = stack[v_type];
  // The flight must outlive the sprite's animation: it ends only on arrival.
  flying[v_animation_kills] = false;
  flying[v_step] = f_method(flying, tsl::Method(tsl_Script_anon_40_1_40_tsl_Script_inventory_swap, nullptr));
  flying[v_begin_draw] =
      f_method(flying, tsl::Method(tsl_Script_anon_40_2_40_tsl_Script_inventory_swap, nullptr));
  flying[v_end_draw] =
      f_method(flying, tsl::Method(tsl_Script_anon_40_3_40_tsl_Script_inventory_swap, nullptr));
  inventory_slot_id_remove(slot, 1, true);
  return flying;
}

}  // namespace game::inventory_swap
