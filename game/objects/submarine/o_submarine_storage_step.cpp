// o_submarine_storage's per-frame events. The Step eases the crate's springs, keeps it broken while
// the storage is not owned, runs the station panel of par_store_interactable, hands one jellyfish
// over each time the held interact's delay is up (the delay shrinking by 0.3 a jellyfish from 10 /
// (1 + bonus) steps to its floor), curves the crate towards its goal, bobs it, keeps its working
// sound going and handles its state: "idle" at its home spot, "submarine" riding beside the
// submarine (persistent across the room change), "submarine_leave", "destroy". The End Step
// carries a following crate with the submarine; Draw draws it outlined with its hub panel, Draw
// End the guide arrow and the panel during a dive.

#include "game/Game_Names.h"
#include "game/objects/hub/Interactable.h"

namespace game::submarine_storage_step {

constexpr int32_t kIslandMode = 0, kDiveMode = 1;
constexpr int32_t kSoundPriority = 2;
// The travel: a new goal is set off 10 to 30 degrees to a side; the target speed is the distance
// over 32 between 0.25 and 8, eased by 0.1; the heading turns by 0.06; within 16 pixels the crate
// lands on the goal once it has passed its closest point.
constexpr double kNoGoalYet = 99999, kSideLow = 10, kSideHigh = 30;
constexpr double kSpeedDivisor = 32, kSlowest = 0.25, kFastest = 8, kSpeedEase = 0.1, kTurn = 0.06;
constexpr double kNear = 16, kLanded = 0.2;
// The bob: 2 pixels on the game clock over 5.
constexpr double kBob = 2, kBobDivisor = 5;
constexpr double kAnimationDivisor = 3;
// The working sound's falloff (shares of the game's emitter ranges) and its pitch by speed.
constexpr double kFalloffIn = 0.25, kFalloffOut = 0.5, kWorkPitch = 0.9, kWorkPitchBySpeed = 0.04;
// Beside the submarine: left of it and above, and drawn in front of it; at rest, in front of the
// room's back props.
constexpr double kBesideX = 96, kBesideY = 64, kInFrontOfSubmarine = 10, kInFrontOfProps = 50;
// The panel: its bottom edge 28 above the crate, rising 16 as it opens; four columns, or two rows
// of three for six slots; the storage style.
constexpr double kPanelAbove = 28, kPanelRise = 16;
constexpr int32_t kColumns = 4, kSixSlots = 6, kColumnsOfSix = 3, kRowsFollow = -1;
constexpr int32_t kPanelCentred = 0, kPanelAboveAnchor = 1, kStorageStyle = 3;

// The selection and the held interact's hand-overs (saved on the island only).
void SubmarineStorageStepSelect(tsl::Holder& self) {
  const bool selectable = self[v_dis] <= self[v_range] && !self[v_is_moving] &&
                          bool(self[v_can_interact]()) && !global[v_interactable_ui];
  game::hub::HoldToHandOver(self, selectable,
                            {.delay = v_delay_jellyfish_take,
                             .timer = v_timer_jellyfish_take,
                             .speed = 1 + par_player[v_total_bonus_jellyfish_store],
                             .save = !self[v_is_underwater]},
                            [&] { self[v_take_jellyfish](); });
}

// The travel towards the goal by the previous step's heading and speed, curving in.
void Travel(tsl::Holder& self) {
  self[v_is_moving] = false;
  if (self[v_state] == "destroy"_s) return;
  if (self[v_x] == self[v_goal_x] && self[v_y] == self[v_goal_y]) return;
  self[v_is_moving] = true;
  self[v_x] += self[v_vel] * f_dcos(self[v_goal_dir]);
  self[v_y] += self[v_vel] * -f_dsin(self[v_goal_dir]);
  const Value d = f_point_distance(self[v_x], self[v_y], self[v_goal_x], self[v_goal_y]);
  if (self[v_goal_dis] == -1) self[v_goal_dis] = kNoGoalYet;
  const Value dir = f_point_direction(self[v_x], self[v_y], self[v_goal_x], self[v_goal_y]);
  if (self[v_goal_dir] == -1) {
    const Value side = f_choose(-1, 1);
    self[v_goal_dir] = dir + side * f_random_range(kSideLow, kSideHigh);
  }
  self[v_vel] = f_lerp(self[v_vel], f_clamp(d / kSpeedDivisor, kSlowest, kFastest), kSpeedEase);
  self[v_goal_dir] = lerp_dir(self[v_goal_dir], dir, kTurn);
  if (!(d < kNear)) return;
  if (d > self[v_goal_dis] && d > kLanded) {
    self[v_x] = self[v_goal_x];
    self[v_y] = self[v_goal_y];
  } else {
    self[v_goal_dis] = d;
  }
}

// The working sound: started again on a new emitter whenever it has ended (the old one freed),
// pitched by the speed.
void SubmarineStorageStepWorkingSound(tsl::Holder& self) {
  if (self[v_emitter_sound] != -1) f_audio_emitter_position(self[v_emitter_sound], self[v_x], self[v_y], 0);
  if (self[v_working_sound] == -1 || !f_audio_is_playing(self[v_working_sound])) {
    // The ended sound's emitter is let go: the engine keeps every emitter until it is freed.
    if (self[v_emitter_sound] != -1) f_audio_emitter_free(self[v_emitter_sound]);
    self[v_emitter_sound] = f_audio_emitter_create();
    self[v_working_sound] =
        play_sound_at(self[v_x], self[v_y], snd_storage_working, kSoundPriority, undefined, undefined,
                      undefined, undefined, self[v_emitter_sound], undefined,
                      global[v_emitter_range_in] * kFalloffIn, global[v_emitter_range_out] * kFalloffOut);
  }
  if (!f_audio_is_playing(self[v_working_sound])) return;
  f_audio_sound_pitch(self[v_working_sound], kWorkPitch + self[v_vel] * kWorkPitchBySpeed);
  f_audio_sound_gain(self[v_working_sound], sound_get_volume(1 - global[v_skill_tree_ui_lerp]), 0);
}

void SubmarineStorageStepIdle(tsl::Holder& self) {
  self[v_depth] = self[v_start_depth];
  self[v_show_inventory] = self[v_dis] <= self[v_range] || !self[v_is_underwater];
  if (self[v_slot_id_inventory_to_add] != -1) self[v_store_has_jellyfish] = true;
  self[v_can_be_used] = !self[v_is_moving];
  self[v_sprite_index] = self[v_sprites][v_idle];
  if (self[v_goal_x] != global[v_storage_position_x] || self[v_goal_y] != global[v_storage_position_y]) {
    self[v_goal_dis] = -1;
    self[v_goal_dir] = -1;
    self[v_goal_x] = global[v_storage_position_x];
    self[v_goal_y] = global[v_storage_position_y];
  }
  if (!self[v_snap_position]) return;
  self[v_x] = self[v_goal_x];
  self[v_y] = self[v_goal_y];
  self[v_snap_position] = false;
}

// Riding beside the submarine (the hub's, or the dive site's when the hub's is gone). Without
// either the crate keeps its place and its offsets.
void FollowSubmarine(tsl::Holder& self) {
  self[v_start_depth] = f_layer_get_depth(f_layer_get_id("inst_props_back"_s)) - kInFrontOfProps;
  self[v_can_be_used] = false;
  self[v_delay_lerp_inventory] = 0;
  self[v_play_inventory_sound] = true;
  self[v_show_inventory] = false;
  self[v_persistent] = true;
  // In front of the submarine (the last one visited; unchanged without one). Inside the with,
  // self is the submarine.
  Value depth = self[v_depth];
  tsl::With(par_submarine, [&] { depth = tsl::Context::Innermost()->Self()[v_depth] - kInFrontOfSubmarine; });
  self[v_depth] = depth;
  self[v_submarine] = bool(f_instance_exists(o_submarine_travel)) ? o_submarine_travel : o_submarine_leave;
  if (!f_instance_exists(self[v_submarine])) return;
  const Value submarine = self[v_submarine];
  self[v_goal_x] = submarine[v_x] - kBesideX;
  self[v_goal_y] = submarine[v_y] - kBesideY;
  if (self[v_snap_position]) {
    self[v_x] = self[v_goal_x];
    self[v_y] = self[v_goal_y];
    self[v_goal_dis] = -1;
    self[v_goal_dir] = -1;
    self[v_snap_position] = false;
    self[v_state] = "idle"_s;
  }
  self[v_submarine_xoffset] = self[v_x] - submarine[v_x];
  self[v_submarine_yoffset] = self[v_y] - submarine[v_y];
}

void Broken(tsl::Holder& self) {
  self[v_snap_position] = false;
  self[v_show_inventory] = false;
  self[v_can_be_used] = false;
  self[v_sprite_index] = self[v_sprites][v_destroy];
  self[v_float_xoffset] = 0;
  self[v_float_yoffset] = 0;
}

void HandleState(tsl::Holder& self) {
  const Value state = self[v_state];
  if (state == "idle"_s) {
    SubmarineStorageStepIdle(self);
  } else if (state == "submarine"_s) {
    FollowSubmarine(self);
  } else if (state == "submarine_leave"_s) {
    self[v_persistent] = true;
    if (self[v_snap_position]) self[v_state] = "submarine"_s;
  } else if (state == "destroy"_s) {
    Broken(self);
  }
}

// The crate's inventory panel above it, sliding up as it opens.
void SubmarineStorageStepDrawPanel(tsl::Holder& self) {
  const Value opening = f_power(self[v_lerp_inventory], 2);
  const Value columns = self[v_inventory][v_slot_number] == kSixSlots ? kColumnsOfSix : kColumns;
  inventory_draw(self[v_inventory], self[v_x], self[v_y] - kPanelAbove + kPanelRise * (1 - opening), columns,
                 kRowsFollow, kPanelCentred, kPanelAboveAnchor, 1, opening, kStorageStyle);
}

TSL_EVENT_IN(game::submarine_storage_step, o_submarine_storage, Step, 0) {
  if (global[v_pause]) {
    self[v_image_speed] = 0;
    return;
  }
  self[v_image_speed] = self[v_imagespeed];
  self[v_is_underwater] = global[v_game_mode] == kDiveMode;
  game::hub::StepSprings(self);
  if (!global[v_submarine_storage_available]) self[v_state] = "destroy"_s;
  game::hub::StepStation(self, SubmarineStorageStepSelect);
  Travel(self);
  if (self[v_state] != "destroy"_s) {
    self[v_float_xoffset] = 0;
    self[v_float_yoffset] = f_dcos(global[v_time] / kBobDivisor) * kBob;
  }
  self[v_imagespeed] = f_max(1, self[v_vel] / kAnimationDivisor);
  SubmarineStorageStepWorkingSound(self);
  self[v_persistent] = false;
  HandleState(self);
}

// A following crate rides with its submarine (all of its instances' positions added).
TSL_EVENT_IN(game::submarine_storage_step, o_submarine_storage, Step, 2) {
  if (global[v_pause] || self[v_state] != "submarine"_s) return;
  if (!f_instance_exists(self[v_submarine])) return;
  Value x = self[v_submarine_xoffset], y = self[v_submarine_yoffset];
  tsl::With(self[v_submarine], [&] {
    x += tsl::Context::Innermost()->Self()[v_x];
    y += tsl::Context::Innermost()->Self()[v_y];
  });
  self[v_x] = x;
  self[v_y] = y;
}

// The hub panel, then the crate outlined with its springs twice over, its flash, its broken
// version.
TSL_EVENT_IN(game::submarine_storage_step, o_submarine_storage, Draw, 0) {
  if (global[v_skill_tree_disable_draw]) return;
  if (global[v_game_mode] == kIslandMode && !global[v_dbg_hide_game_ui]) SubmarineStorageStepDrawPanel(self);
  const game::hub::SpriteDraw body{
      .sprite = self[v_sprite_index],
      .frame = self[v_image_index],
      .x = self[v_x] + self[v_float_xoffset],
      .y = self[v_y] + self[v_float_yoffset],
      .xscale = self[v_imagexscale] * self[v_springxscale] * self[v_springxscale],
      .yscale = self[v_imageyscale] * self[v_springyscale] * self[v_springyscale],
      .angle = self[v_image_angle],
      .colour = self[v_image_blend],
      .alpha = self[v_image_alpha]};
  game::hub::DrawBody(self, body);
}

// The guide arrow, and during a dive the panel above the world.
TSL_EVENT_IN(game::submarine_storage_step, o_submarine_storage, Draw, 73) {
  f_event_inherited();
  if (!global[v_skill_tree_disable_draw] && global[v_game_mode] == kDiveMode && !global[v_dbg_hide_game_ui])
    SubmarineStorageStepDrawPanel(self);
}

}  // namespace game::submarine_storage_step
