// o_submarine_travel: the submarine moored at the hub, the way into a dive. The player uses it to
// open its travel screen (global.interactable_ui holds its id while the screen is open); a
// confirmed biome and depth sends it sailing off in state "travel" while the room transition
// loads the dive; back from a dive, a new instance sails in from the left in "enter" and moors
// at xstart. It plays the one-time reveal of the deeper depths (reveal_state "block",
// "revealing", "unlocking", "revealed"; global.depths_reveal_effected records its end) and bobs
// on the island's waves. The selection model is in o_submarine_travel_biomes.cpp, the dialog
// buttons in o_submarine_travel_buttons.cpp, the drawing in o_submarine_travel_draw.cpp and
// o_submarine_travel_info.cpp.
//
// state: "biome" (choosing), "confirm" (a slot confirmed, the dialog shown), "travel", "enter".

#include "game/Game_Names.h"
#include "game/objects/submarine/Submarine_Travel.h"

namespace game::submarine_travel {

constexpr double kPlacedDepthOffset = -50;
constexpr int32_t kRevealFrom = 3;
constexpr int32_t kUiScrollTimer = 12;
constexpr double kRange = 96;
constexpr int32_t kSoundPriority = 0;
constexpr int32_t kArriveSoundPriority = 2;
constexpr int32_t kGamepad = 1;
// The springs: the hull's squash, the panels' scales and angles.
constexpr double kHullSpring = 0.5, kHullSpringRate = 0.2;
constexpr double kPanelSpring = 0.6, kPanelSpringRate = 0.3;
constexpr double kAngleSpring = 0.5, kAngleSpringRate = 0.2;
// A wobble of the screen panel when it opens.
constexpr double kOpenWobble = 1.1, kOpenAngle = 20;
// The travel: the top speed, the heading from just below the horizon to a steep dive.
constexpr double kTopSpeed = 4;
constexpr double kTravelEase = 0.01;
constexpr double kAccelBase = 0.005, kAccelGrowth = 0.05;
constexpr double kStartHeading = 350, kDiveHeading = 300, kHeadingEase = 0.005;
// The arrival: the speed from 4.5 down to 0.2 near the mooring, the departure amount at its start.
constexpr double kArriveFast = 4.5, kArriveSlow = 0.2, kArriveEasing = 5, kFasterCutscenes = 0.5;
constexpr double kArriveTravel = 0.75;
constexpr double kMooredSquash = 1.1;
// The reveal: the waits (normal and with faster cutscenes), the slots' spacing, the stage's tail.
constexpr int32_t kRevealWait = 90, kRevealWaitFast = 10;
constexpr int32_t kUnlockingAfter = 120, kUnlockingAfterFast = 30;
constexpr int32_t kSlotsWait = 10;
constexpr int32_t kSlotSpacing = 6, kSlotSpacingFast = 2;
constexpr int32_t kRevealTail = 20;
constexpr double kRevealSoundAt = 0.4;
constexpr double kRevealSpring = 0.5, kRevealSpringRate = 0.25;
constexpr double kPitchStep = 0.02;
constexpr int32_t kUnlockSoundPriority = 2;
constexpr double kSlotKick = 1.4;
constexpr int32_t kSlotFlash = 24;
// The bobbing: the wave clock's scale, the sine's wave numbers and speeds, heights and turn.
constexpr double kWaveClock = 0.0035, kBobPhase = 10, kTurnPhase = 400;
constexpr double kWaveA = 0.02, kWaveB = 0.05, kSpeedA = 0.8, kSpeedB = 0.5;
constexpr double kBobHeight = 3, kBobTurn = -4, kTurnShift = -0.5;

// s ← lerp(s, (1 − v)·k, f); v ← v + s, the speed first, as every scale spring here.
void ScaleSpeed(tsl::Holder& self, const tsl::Variable& p_value, const tsl::Variable& p_speed, double p_k,
                double p_f) {
  self[p_speed] = f_lerp(self[p_speed], (1 - self[p_value]) * p_k, p_f);
}
void AngleSpeed(tsl::Holder& self, const tsl::Variable& p_value, const tsl::Variable& p_speed) {
  self[p_speed] = f_lerp(self[p_speed], -self[p_value] * kAngleSpring, kAngleSpringRate);
}

bool FasterCutscenes() {
  return bool(global[v_debug_cheats][v_faster_cutscenes]);
}

void SubmarineTravelSprings(tsl::Holder& self) {
  ScaleSpeed(self, v_springxscale, v_springxscale_spd, kHullSpring, kHullSpringRate);
  ScaleSpeed(self, v_springyscale, v_springyscale_spd, kHullSpring, kHullSpringRate);
  self[v_springxscale] += self[v_springxscale_spd];
  self[v_springyscale] += self[v_springyscale_spd];
  AngleSpeed(self, v_ui_spring_angle, v_ui_spring_angle_spd);
  ScaleSpeed(self, v_ui_spring_xscl, v_ui_spring_xscl_spd, kPanelSpring, kPanelSpringRate);
  ScaleSpeed(self, v_ui_spring_yscl, v_ui_spring_yscl_spd, kPanelSpring, kPanelSpringRate);
  AngleSpeed(self, v_confirm_ui_spring_angle, v_confirm_ui_spring_angle_spd);
  ScaleSpeed(self, v_confirm_ui_spring_xscl, v_confirm_ui_spring_xscl_spd, kPanelSpring, kPanelSpringRate);
  ScaleSpeed(self, v_confirm_ui_spring_yscl, v_confirm_ui_spring_yscl_spd, kPanelSpring, kPanelSpringRate);
  self[v_ui_spring_angle] += self[v_ui_spring_angle_spd];
  self[v_ui_spring_xscl] += self[v_ui_spring_xscl_spd];
  self[v_ui_spring_yscl] += self[v_ui_spring_yscl_spd];
  self[v_confirm_ui_spring_angle] += self[v_confirm_ui_spring_angle_spd];
  self[v_confirm_ui_spring_xscl] += self[v_confirm_ui_spring_xscl_spd];
  self[v_confirm_ui_spring_yscl] += self[v_confirm_ui_spring_yscl_spd];
}

void SubmarineTravelMove(tsl::Holder& self) {
  self[v_x] = self[v_x] + f_dcos(self[v_dir]) * self[v_vel];
  self[v_y] = self[v_y] - f_dsin(self[v_dir]) * self[v_vel];
}

// Off to the dive: faster and steeper every step.
void SubmarineTravelTravel(tsl::Holder& self) {
  self[v_lerp_travel] = f_lerp(self[v_lerp_travel], 1, kTravelEase);
  self[v_vel] =
      f_lerp(self[v_vel], kTopSpeed, kAccelBase + kAccelGrowth * inverse_lerp(0, kTopSpeed, self[v_vel]));
  self[v_dir_start] = kStartHeading;
  if (self[v_dir] == -1) self[v_dir] = self[v_dir_start];
  self[v_dir] = lerp_dir(self[v_dir], kDiveHeading, kHeadingEase);
  self[v_camera_distance_x] = o_camera[v_x] - self[v_x];
  self[v_camera_distance_y] = o_camera[v_y] - self[v_y];
  SubmarineTravelMove(self);
}

// Back from a dive: in from the left, slowing near the mooring, moored once past it.
void SubmarineTravelArrive(tsl::Holder& self) {
  self[v_enter_progress] = inverse_lerp(self[v_xtravel_start], self[v_xstart], self[v_x]);
  const double faster = FasterCutscenes() ? 1 : 0;
  self[v_vel] = f_lerp(kArriveFast, kArriveSlow,
                       f_power(self[v_enter_progress], kArriveEasing) - kFasterCutscenes * faster);
  self[v_dir] = 0;
  self[v_lerp_travel] = f_lerp(kArriveTravel, 0, self[v_enter_progress]);
  SubmarineTravelMove(self);
  if (self[v_x] > self[v_xstart]) {
    self[v_vel] = 0;
    self[v_springxscale] = kMooredSquash;
    self[v_springyscale] = 1 / self[v_springxscale];
    play_sound_at(self[v_x], self[v_y], snd_submarine_arrive, kArriveSoundPriority);
    self[v_x] = self[v_xstart];
    self[v_lerp_travel] = 0;
    self[v_state] = "biome"_s;
  }
}

// The blend of the biome and confirm views and the scroll between them.
void ViewBlend(tsl::Holder& self) {
  const Value state = self[v_state];
  if (state == "biome"_s) {
    self[v_lerp_state] = f_lerp(self[v_lerp_state], 0, 0.1 + 0.2 * (1 - self[v_lerp_state]));
    if (self[v_delay_ui_scroll] > 0)
      self[v_delay_ui_scroll] -= 1;
    else
      self[v_lerp_ui_scroll] = f_lerp(self[v_lerp_ui_scroll], 0, 0.1 + 0.2 * (1 - self[v_lerp_ui_scroll]));
  } else if (state != "enter"_s) {
    self[v_lerp_state] = f_lerp(self[v_lerp_state], 1, 0.1 + 0.25 * self[v_lerp_state]);
    self[v_lerp_ui_scroll] = self[v_lerp_state];
    self[v_delay_ui_scroll] = f_min(self[v_delay_ui_scroll] + 1, self[v_timer_ui_scroll]);
  }
}

// The back input of the open screen: the confirm view goes back to the biomes; otherwise the
// screen closes, though not while the reveal plays.
void BackInput(tsl::Holder& self) {
  const Value input = o_input;
  const bool back = bool(input[v_ui_back]) || (bool(input[v_interact]) && input[v_state] != kGamepad);
  if (!back) return;
  if (self[v_state] == "confirm"_s) {
    self[v_back_ui]();
  } else if (self[v_reveal_state] == "block"_s || self[v_reveal_state] == "revealed"_s) {
    self[v_close_ui]();
    input[v_pause] = false;
    input[v_interact] = false;
  }
}

void RevealSpring(tsl::Holder& self) {
  self[v_lerp_reveal_spd] =
      f_lerp(self[v_lerp_reveal_spd], (1 - self[v_lerp_reveal]) * kRevealSpring, kRevealSpringRate);
  self[v_lerp_reveal] += self[v_lerp_reveal_spd];
}

// "unlocking": the hidden slots appear one after another, each a little higher in pitch; the
// stage ends a while after the last.
void UnlockSlots(tsl::Holder& self) {
  const int32_t spacing = FasterCutscenes() ? kSlotSpacingFast : kSlotSpacing;
  Value threshold = kSlotsWait + spacing;
  Value pitch = 1;
  for (Value i = self[v_depths_to_start_revealing]; i < self[v_biome_slots_n]; ++i) {
    const Value slot = self[v_biome_slots][i];
    if (!slot[v_is_revealed] && self[v_delay_reveal] >= threshold) {
      f_audio_stop_sound(snd_depth_unlock);
      play_sound(snd_depth_unlock, kUnlockSoundPriority, pitch);
      slot[v_is_revealed] = true;
      slot[v_xscl] = kSlotKick;
      slot[v_yscl] = 1 / slot[v_xscl];
      slot[v_delay_white] = kSlotFlash;
      slot[v_unlock_particle] = create_part_system(0, 0, 0, ps_depth_unlock);
      f_part_system_automatic_draw(slot[v_unlock_particle], false);
      if (slot[v_depth_index] <= 0) {
        slot[v_biome_holder][v_confirm_effect] = 1;
        slot[v_biome_holder][v_delay_white] = kSlotFlash;
      }
    }
    pitch += kPitchStep;
    threshold += spacing;
  }
  if (self[v_delay_reveal] >= threshold + kRevealTail) {
    self[v_reveal_state] = "revealed"_s;
    global[v_depths_reveal_effected] = true;
    if (global[v_is_tutorial_finished]) save_game_progress();
  }
}

// The one-time reveal of the deeper depths, once the prestige level reaches them.
void RevealMachine(tsl::Holder& self, bool p_open) {
  const Value stage = self[v_reveal_state];
  if (stage == "block"_s) {
    self[v_lerp_reveal] = 0;
    self[v_lerp_reveal_spd] = 0;
    if (global[v_prestige_level] >= self[v_depths_to_start_revealing] && p_open) {
      self[v_reveal_state] = "revealing"_s;
      self[v_play_reveal_sound] = true;
    }
  } else if (stage == "revealing"_s) {
    const Value before = self[v_delay_reveal];
    self[v_delay_reveal] += 1;
    if (before < (FasterCutscenes() ? kRevealWaitFast : kRevealWait)) return;
    RevealSpring(self);
    if (self[v_play_reveal_sound] && self[v_lerp_reveal] > kRevealSoundAt) {
      play_sound(snd_depth_reveal, kSoundPriority);
      self[v_play_reveal_sound] = false;
    }
    if (self[v_delay_reveal] >= (FasterCutscenes() ? kUnlockingAfterFast : kUnlockingAfter)) {
      self[v_delay_reveal] = 0;
      self[v_reveal_state] = "unlocking"_s;
      self[v_lerp_reveal] = 1;
      self[v_lerp_reveal_spd] = 0;
    }
  } else if (stage == "unlocking"_s) {
    RevealSpring(self);
    const Value before = self[v_delay_reveal];
    self[v_delay_reveal] += 1;
    if (before >= kSlotsWait) UnlockSlots(self);
  } else if (stage == "revealed"_s) {
    self[v_lerp_reveal] = 1;
  }
}

// Rocking on the island's waves, less as the submarine leaves its mooring.
void Bob(tsl::Holder& self) {
  const Value water_time = f_instance_exists(o_island_water) ? o_island_water[v_time] : Value(0);
  const Value t = water_time * kWaveClock;
  const Value d = self[v_x] + kBobPhase;
  const Value calm = 1 - self[v_lerp_travel];
  self[v_yoffset] = kBobHeight * (f_sin(kWaveA * d + kSpeedA * t) + f_sin(kWaveB * d - kSpeedB * t)) * calm;
  self[v_angle_offset] =
      kBobTurn *
      (f_sin(kWaveA * d + kSpeedA * (t + kTurnPhase)) + f_sin(kWaveB * d - kSpeedB * (t + kTurnPhase))) *
      calm;
  self[v_xoffset] = kTurnShift * self[v_angle_offset];
}

// can_interact(): usable, past the first prestige, no screen open, no transition, the player free
// to act, and not sailing in.
TSL_SCRIPT_IN(game::submarine_travel, anon_40_1_40_tsl_Object_o_submarine_travel_Create_0) {
  return bool(self[v_can_be_used]) && global[v_prestige_level] >= 1 && global[v_interactable_ui] == noone &&
         !global[v_transitioning] && bool(par_player[v_can_interact]) && self[v_state] != "enter"_s;
}

// when_interact(): the screen opens.
TSL_SCRIPT_IN(game::submarine_travel, anon_40_2_40_tsl_Object_o_submarine_travel_Create_0) {
  self[v_open_ui]();
}

// open_ui(): the slots rebuilt, the last slot highlighted on a gamepad, the screen open.
TSL_SCRIPT_IN(game::submarine_travel, anon_40_3_40_tsl_Object_o_submarine_travel_Create_0) {
  self[v_set_biomes]();
  if (o_input[v_state] == kGamepad) {
    self[v_biome_slot_selected_index] = global[v_last_biome_slot_selected];
    self[v_select_biome_slot](self[v_biome_slot_selected_index]);
  }
  global[v_interactable_ui] = self[v_id];
  self[v_ui_spring_xscl] = kOpenWobble;
  self[v_ui_spring_yscl] = 1 / self[v_ui_spring_xscl];
  self[v_ui_spring_angle] = kOpenAngle;
  play_sound(snd_submarine_ui_open, kSoundPriority);
}

// back_ui(): from the confirm view to the biomes; the buttons reset and the confirmation undone.
TSL_SCRIPT_IN(game::submarine_travel, anon_40_4_40_tsl_Object_o_submarine_travel_Create_0) {
  self[v_state] = "biome"_s;
  for (const Value& button : {Value(self[v_confirm_button]), Value(self[v_cancel_button])}) {
    button[v_lerp_in] = 1;
    button[v_is_selected] = false;
  }
  play_sound(snd_submarine_ui_back, kSoundPriority);
  const Value slot = self[v_biome_slot_confirmed];
  if (slot != -1) {
    slot[v_is_confirmed] = false;
    slot[v_biome_holder][v_is_confirmed] = false;
    slot[v_biome_holder][v_lerp_confirmed] = 0;
    self[v_biome_slot_confirmed] = -1;
  }
}

// close_ui(): the screen closes; the state stays.
TSL_SCRIPT_IN(game::submarine_travel, anon_40_5_40_tsl_Object_o_submarine_travel_Create_0) {
  global[v_interactable_ui] = noone;
  play_sound(snd_submarine_ui_close, kSoundPriority);
}

TSL_EVENT_IN(game::submarine_travel, o_submarine_travel, Create, 0) {
  self[v_can_be_used] = true;
  self[v_can_interact] = tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_o_submarine_travel_Create_0, self);
  self[v_when_interact] = tsl::Method(tsl_Script_anon_40_2_40_tsl_Object_o_submarine_travel_Create_0, self);
  self[v_depth] = self[v_depth] + kPlacedDepthOffset;
  f_event_inherited();
  self[v_do_draw_self] = global[v_prestige_level] >= 1 || bool(global[v_debug_cheats][v_ignore_tutorial]);
  self[v_state] = "biome"_s;
  self[v_depths_to_start_revealing] = kRevealFrom;
  self[v_delay_reveal] = 0;
  self[v_reveal_state] = global[v_depths_reveal_effected] ? "revealed"_s : "block"_s;
  for (const tsl::Variable* zero :
       {&v_lerp_travel, &v_lerp_ui, &v_enter_progress, &v_lerp_state, &v_delay_ui_scroll})
    self[*zero] = 0;
  self[v_timer_ui_scroll] = kUiScrollTimer;
  self[v_lerp_ui_scroll] = 0;
  self[v_lerp_confirm] = 0;
  for (const tsl::Variable* one : {&v_springxscale, &v_springyscale}) self[*one] = 1;
  for (const tsl::Variable* zero : {&v_springxscale_spd, &v_springyscale_spd}) self[*zero] = 0;
  for (const tsl::Variable* angle : {&v_ui_spring_angle, &v_confirm_ui_spring_angle}) self[*angle] = 0;
  for (const tsl::Variable* one :
       {&v_ui_spring_xscl, &v_ui_spring_yscl, &v_confirm_ui_spring_xscl, &v_confirm_ui_spring_yscl})
    self[*one] = 1;
  for (const tsl::Variable* zero :
       {&v_ui_spring_angle_spd, &v_ui_spring_xscl_spd, &v_ui_spring_yscl_spd, &v_confirm_ui_spring_angle_spd,
        &v_confirm_ui_spring_xscl_spd, &v_confirm_ui_spring_yscl_spd})
    self[*zero] = 0;
  self[v_biome_slots_n] = 0;
  game::submarine::MakeTravelButtons(self);
  self[v_open_ui] = tsl::Method(tsl_Script_anon_40_3_40_tsl_Object_o_submarine_travel_Create_0, self);
  self[v_back_ui] = tsl::Method(tsl_Script_anon_40_4_40_tsl_Object_o_submarine_travel_Create_0, self);
  self[v_close_ui] = tsl::Method(tsl_Script_anon_40_5_40_tsl_Object_o_submarine_travel_Create_0, self);
  self[v_biome_slot_selected] = -1;
  self[v_biome_slot_selected_index] = -1;
  self[v_biome_slot_confirmed] = -1;
  self[v_biome_slot_desc_confirmed] = -1;
  self[v_area_info_surf] = -1;
  game::submarine::InstallSelection(self);
  self[v_receive_camera_focus] = false;
  self[v_angle_offset] = 0;
  self[v_xoffset] = 0;
  self[v_yoffset] = 0;
  self[v_range] = kRange;
  self[v_range_xoffset] = 0;
  self[v_range_yoffset] = 0;
}

TSL_EVENT_IN(game::submarine_travel, o_submarine_travel, Step, 0) {
  if (global[v_pause]) {
    self[v_image_speed] = 0;
    return;
  }
  self[v_image_speed] = self[v_imagespeed];
  SubmarineTravelSprings(self);
  self[v_button_step](self[v_confirm_button]);
  self[v_button_step](self[v_cancel_button]);
  if (self[v_state] == "travel"_s) SubmarineTravelTravel(self);
  if (self[v_state] == "enter"_s) SubmarineTravelArrive(self);
  ViewBlend(self);
  self[v_lerp_confirm] = f_lerp(self[v_lerp_confirm], 1, 0.1 + 0.25 * self[v_lerp_confirm]);
  const bool open = global[v_interactable_ui] == self[v_id];
  if (open) {
    self[v_lerp_ui] = f_lerp(self[v_lerp_ui], 1, 0.1 + 0.25 * self[v_lerp_ui]);
    BackInput(self);
  } else {
    self[v_lerp_ui] = f_lerp(self[v_lerp_ui], 0, 0.1 + 0.2 * (1 - self[v_lerp_ui]));
    if (self[v_lerp_ui] < 0.01) self[v_lerp_ui] = 0;
  }
  f_event_inherited();
  const Value state = self[v_state];
  if (!global[v_transitioning] && self[v_dis] > self[v_range] && (state == "biome"_s || state == "confirm"_s))
    self[v_receive_camera_focus] = true;
  RevealMachine(self, open);
  if (global[v_game_mode] == 0) Bob(self);
}

TSL_EVENT_IN(game::submarine_travel, o_submarine_travel, CleanUp, 0) {
  f_event_inherited();
  for (Value i = 0; i < self[v_biome_slots_n]; ++i) {
    const Value system = self[v_biome_slots][i][v_unlock_particle];
    if (system != -1 && f_part_system_exists(system)) f_part_system_destroy(system);
  }
  if (f_surface_exists(self[v_area_info_surf])) f_surface_free(self[v_area_info_surf]);
  if (f_surface_exists(self[v_player_surface])) f_surface_free(self[v_player_surface]);
}

}  // namespace game::submarine_travel
