// par_npc_house: the island's houses, o_npc_house_01 to o_npc_house_03 (each with its ruins'
// sprite in `abandoned_sprite`), into which the turtles walk.
//
// A house's sprite is its door: frame 0 closed, the last frame open, moved by 0.2 frames a step
// while the house is "open" and a turtle of its own touches it (or a stored turtle is due), and
// back while it is "close". A turtle going in is destroyed and kept as a stored_npc {object_index,
// timer}; a record whose timer has run out leaves through the fully open door as a new instance of
// its kind, one at a time: each release holds every other record at 120 steps at least, and no
// timer runs while one is due. The house stays open 6 steps after an entry and 2 after an exit.
// While unusable, paused or under the skill-tree screen it stands still, its turtles kept inside.
// Its Draw can cross-fade into its ruins (draw_destroied_version, for the story's scenes).

#include "game/Game_Names.h"

namespace game::npc_house {

constexpr double kDoorSpeed = 0.2;
// The steps the house stays open after a turtle went in or came out.
constexpr int32_t kKeptOpenAfterEntry = 6, kKeptOpenAfterExit = 2;
// The least wait of the other records after a release.
constexpr int32_t kReleaseGap = 120;
constexpr double kVisitSquash = 1.2;
// Its sounds' priority and pitch spread.
constexpr int32_t kSoundPriority = 2;
constexpr double kPitchSpread = 0.05;
// The squash's easing and spring (pull, lerp factor).
constexpr double kSquashEase = 0.2, kSpringPull = 0.5, kSpringLerp = 0.15;

void HouseSound(tsl::Holder& self, int32_t p_sound) {
  play_sound_at(self[v_x], self[v_y], p_sound, kSoundPriority, undefined, kPitchSpread);
}

void Bulge(tsl::Holder& self) {
  self[v_springxscale] = kVisitSquash;
  self[v_springyscale] = 1 / self[v_springxscale];
}

Value LastFrame(tsl::Holder& self) {
  return self[v_image_number] - 1;
}

// Whether a turtle has chosen this house (walking there or waiting at its door).
bool TurtleComing(tsl::Holder& self) {
  const Value house = self[v_id];
  bool coming = false;
  tsl::With(par_npc, [&] {
    coming = bool(self[v_house_to_enter] == house);
    return !coming;
  });
  return coming;
}

// The stored turtles: the due ones leave one at a time through the fully open door; while none is
// due every timer runs. Returns whether one was due.
bool ReleaseDue(tsl::Holder& self) {
  bool due = false;
  for (Value i = 0; i < self[v_npcs_stored_n]; ++i) {
    const Value record = self[v_npcs_stored][i];
    if (record[v_timer] > 0) continue;
    due = true;
    if (!self[v_is_fully_open]) continue;
    self[v_exit_house](record);
    f_array_delete(self[v_npcs_stored], i, 1);
    self[v_npcs_stored_n] -= 1;
    --i;
    for (Value j = 0; j < f_array_length(self[v_npcs_stored]); ++j) {
      const Value waiting = self[v_npcs_stored][j];
      waiting[v_timer] = f_max(waiting[v_timer], kReleaseGap);
    }
  }
  if (!due)
    for (Value i = 0; i < f_array_length(self[v_npcs_stored]); ++i) self[v_npcs_stored][i][v_timer] -= 1;
  return due;
}

// The door: closing while "close"; opening while "open" for its own turtle at the door or a due one.
void MoveDoor(tsl::Holder& self, bool p_due) {
  if (self[v_state] == "close"_s) {
    self[v_is_fully_open] = false;
    if (self[v_image_index] >= LastFrame(self)) HouseSound(self, snd_npc_house_close);
    if (self[v_image_index] > 0) self[v_image_index] -= kDoorSpeed;
    self[v_image_index] = f_max(self[v_image_index], 0);
    return;
  }
  const Value at_door = f_instance_place(self[v_x], self[v_y], par_npc);
  const bool own_turtle = at_door != noone && at_door[v_house_to_enter] == self[v_id];
  if (!own_turtle && !p_due) return;
  if (self[v_image_index] <= 0) HouseSound(self, snd_npc_house_open);
  if (self[v_image_index] < LastFrame(self)) self[v_image_index] += kDoorSpeed;
  self[v_image_index] = f_min(self[v_image_index], LastFrame(self));
  if (self[v_image_index] >= LastFrame(self)) self[v_is_fully_open] = true;
}

void DrawHouse(tsl::Holder& self, const Value& p_sprite, const Value& p_alpha) {
  f_draw_sprite_ext(p_sprite, self[v_image_index], self[v_x], self[v_y],
                    self[v_imagexscale] * self[v_springxscale] * self[v_sidex],
                    self[v_imageyscale] * self[v_springyscale], self[v_imageangle], self[v_image_blend],
                    p_alpha);
}

}  // namespace game::npc_house

// stored_npc(object_index, timer): a turtle kept in a house.
TSL_CONSTRUCTOR(stored_npc, object_index, timer) {
  self[v_object_index] = object_index;
  self[v_timer] = timer;
}

namespace game::npc_house {

// enter_house(npc): the turtle goes in (its sound cut short and started again), is destroyed and
// kept for 300 to 600 steps; the house bulges and stays open a little.
TSL_SCRIPT_IN(game::npc_house, anon_40_1_40_tsl_Object_par_npc_house_Create_0, npc) {
  f_audio_stop_sound(snd_npc_house_enter);
  HouseSound(self, snd_npc_house_enter);
  self[v_delay_house_kept_open] = kKeptOpenAfterEntry;
  const Value record = tsl::New(tsl_Script_stored_npc, npc[v_object_index], f_choose(300, 400, 500, 600));
  f_instance_destroy(npc);
  f_array_push(self[v_npcs_stored], record);
  self[v_npcs_stored_n] += 1;
  Bulge(self);
}

// exit_house(record): a new turtle of the record's kind at the door, on the ground line of the
// turtles' areas, just out of a house.
TSL_SCRIPT_IN(game::npc_house, anon_40_2_40_tsl_Object_par_npc_house_Create_0, record) {
  self[v_delay_house_kept_open] = kKeptOpenAfterExit;
  f_audio_stop_sound(snd_npc_house_exit);
  HouseSound(self, snd_npc_house_exit);
  const Value point = o_level_setup[v_get_random_area_position](o_level_setup[v_npc_areas]);
  const Value npc =
      f_instance_create_depth(self[v_x], point[1], o_level_setup[v_npc_depth], record[v_object_index]);
  npc[v_just_exited_house] = true;
  Bulge(self);
}

// self_draw(alpha = image_alpha): the house, mirrored by its placement.
TSL_SCRIPT_IN(game::npc_house, anon_40_3_40_tsl_Object_par_npc_house_Create_0, alpha) {
  if (alpha.IsUndefined()) alpha = self[v_image_alpha];
  DrawHouse(self, self[v_sprite_index], alpha);
}

TSL_EVENT_IN(game::npc_house, par_npc_house, Create, 0) {
  self[v_state] = "close"_s;
  self[v_can_be_used] = true;
  self[v_is_fully_open] = false;
  self[v_draw_destroied_version] = false;
  self[v_imagespeed] = 0;
  self[v_imageangle] = 0;
  self[v_sidex] = self[v_image_xscale];
  self[v_imagexscale] = 1;
  self[v_imageyscale] = 1;
  self[v_springxscale] = 1;
  self[v_springyscale] = 1;
  self[v_springxscale_spd] = 0;
  self[v_springyscale_spd] = 0;
  self[v_npcs_stored] = tsl::NewArray();
  self[v_npcs_stored_n] = 0;
  self[v_delay_house_kept_open] = 0;
  self[v_enter_house] = tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_par_npc_house_Create_0, self);
  self[v_exit_house] = tsl::Method(tsl_Script_anon_40_2_40_tsl_Object_par_npc_house_Create_0, self);
  self[v_self_draw] = tsl::Method(tsl_Script_anon_40_3_40_tsl_Object_par_npc_house_Create_0, self);
}

TSL_EVENT_IN(game::npc_house, par_npc_house, Step, 0) {
  if (global[v_pause] || global[v_skill_tree_ui]) {
    self[v_image_speed] = 0;
    return;
  }
  self[v_image_speed] = self[v_imagespeed];
  bool due = false;
  if (self[v_can_be_used]) {
    const bool coming = TurtleComing(self);
    due = ReleaseDue(self);
    if (coming || due) {
      self[v_state] = "open"_s;
    } else {
      const Value noted = self[v_delay_house_kept_open];
      self[v_delay_house_kept_open] -= 1;
      self[v_state] = noted > 0 ? "open"_s : "close"_s;
    }
    MoveDoor(self, due);
  }
  self[v_imagexscale] = f_lerp(self[v_imagexscale], f_sign(self[v_imagexscale]), kSquashEase);
  self[v_imageyscale] = f_lerp(self[v_imageyscale], f_sign(self[v_imageyscale]), kSquashEase);
  self[v_springxscale_spd] =
      f_lerp(self[v_springxscale_spd], (1 - self[v_springxscale]) * kSpringPull, kSpringLerp);
  self[v_springyscale_spd] =
      f_lerp(self[v_springyscale_spd], (1 - self[v_springyscale]) * kSpringPull, kSpringLerp);
  self[v_springxscale] += self[v_springxscale_spd];
  self[v_springyscale] += self[v_springyscale_spd];
}

// The house, and over it its ruins fading in as the house fades out.
TSL_EVENT_IN(game::npc_house, par_npc_house, Draw, 0) {
  if (!global[v_skill_tree_disable_draw]) self[v_self_draw]();
  if (self[v_draw_destroied_version]) DrawHouse(self, self[v_abandoned_sprite], 1 - self[v_image_alpha]);
}

// A house's Create: the parent's, then its ruins' sprite.
void HouseKind(tsl::Holder& self, int32_t p_abandoned) {
  f_event_inherited();
  self[v_abandoned_sprite] = p_abandoned;
}

TSL_EVENT_IN(game::npc_house, o_npc_house_01, Create, 0) {
  HouseKind(self, s_npc_house_01_abandoned);
}
TSL_EVENT_IN(game::npc_house, o_npc_house_02, Create, 0) {
  HouseKind(self, s_npc_house_02_abandoned);
}
TSL_EVENT_IN(game::npc_house, o_npc_house_03, Create, 0) {
  HouseKind(self, s_npc_house_03_abandoned);
}

}  // namespace game::npc_house
