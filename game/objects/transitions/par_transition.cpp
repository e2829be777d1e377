// par_transition: the parent of every room-transition effect. It owns the two phases (closing
// while `transition` is true, opening after the room change), the change itself with the resets
// that go with it, and the instance's end once the screen is clear again. A child moves
// `progress` (0 clear, 1 covered) at its own pace in its End Step, may hold the change with
// `can_transition`, runs this End Step through event_inherited and draws the cover in its Draw
// GUI End event. The instances are persistent: they make the room change and finish in the new
// room.

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"
#include "game/objects/transitions/Transition_Effect.h"

namespace game::transition::transition {

// Steps a child waits at full cover by default before it allows the change.
constexpr int32_t kDefaultHold = 30;
// Share of the lowered music, lowered sounds and aberration that goes each step of a transition.
constexpr double kCalmDown = 0.08;

// The shown counts of every inventory brought level with the real ones.
void LevelInventoryCounts() {
  // The inventories arrive with the inventory module; until then there is nothing to level.
  if (!f_is_struct(global[v_all_inventories])) return;
  const Value names = f_struct_get_names(global[v_all_inventories]);
  const int32_t count = f_array_length(names).Int();
  for (int32_t i = 0; i < count; ++i) {
    const Value inventory = f_variable_struct_get(global[v_all_inventories], names[i]);
    for (int32_t j = 0; inventory[v_slot_number] > j; ++j) {
      const Value slot = inventory[v_slots][j];
      slot[v_text_quantity] = slot[v_jellyfish][v_quantity];
      slot[v_show_quantity] = slot[v_jellyfish][v_quantity];
    }
  }
}

}  // namespace game::transition::transition

namespace game::transition {

bool CountReached(tsl::Holder& p_self, const tsl::Variable& p_counter, const tsl::Variable& p_timer) {
  const Value before = p_self[p_counter];
  p_self[p_counter] = before + 1;
  return before >= p_self[p_timer];
}

void KeepGuiSurface(tsl::Holder& p_self) {
  const Value w = global[v_ui_width] + 1 / global[v_ui_scale];
  const Value h = global[v_ui_height] + 1 / global[v_ui_scale];
  if (!f_surface_exists(p_self[v_surf])) {
    p_self[v_surfw] = w;
    p_self[v_surfh] = h;
    p_self[v_surf] = f_surface_create(p_self[v_surfw], p_self[v_surfh]);
  } else if (p_self[v_surfw] != w || p_self[v_surfh] != h) {
    p_self[v_surfw] = w;
    p_self[v_surfh] = h;
    f_surface_resize(p_self[v_surf], p_self[v_surfw], p_self[v_surfh]);
  }
}

void FreeGuiSurface(tsl::Holder& p_self) {
  if (f_surface_exists(p_self[v_surf])) f_surface_free(p_self[v_surf]);
}

void CutDisc(const Value& p_x, const Value& p_y, const Value& p_radius) {
  f_gpu_set_blendmode(kBlendSubtract);
  f_draw_circle(p_x, p_y, p_radius, false);
  f_gpu_set_blendmode(kBlendNormal);
}

}  // namespace game::transition

namespace game::transition::transition {

// next_room: the room change at full cover (requested now, made at the end of the frame, so all
// below still runs in the old room), the run state's resets, the caller's callback, and the
// start of the opening phase.
TSL_SCRIPT_IN(game::transition::transition, anon_40_1_40_tsl_Object_par_transition_Create_0) {
  if (self[v_destination] != noone) {
    f_room_goto(self[v_destination]);
  } else {
    f_room_restart();
  }
  // in_game first: restart_game reads it.
  try_in_game(self[v_destination]);
  restart_game();
  adjust_camera();
  global[v_all_reset]();
  LevelInventoryCounts();
  self[v_when_change]();
  self[v_transition] = false;
}

TSL_EVENT_IN(game::transition::transition, par_transition, Create, 0) {
  global[v_transitioning] = true;
  self[v_progress] = 0;
  self[v_transition] = true;
  self[v_delay_transition] = 0;
  self[v_delay_start] = 0;
  self[v_timer_start] = 0;
  self[v_timer_transition] = kDefaultHold;
  self[v_can_transition] = true;
  self[v_next_room] = tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_par_transition_Create_0, self);
}

// End Step, run by each child's End Step after it moved `progress`: the change at full cover,
// the end once clear again, and the opening sound at the first opening step below full cover.
TSL_EVENT_IN(game::transition::transition, par_transition, Step, 2) {
  global[v_game_music_lowered] = f_lerp(global[v_game_music_lowered], 0, kCalmDown);
  global[v_game_sfx_lowered] = f_lerp(global[v_game_sfx_lowered], 0, kCalmDown);
  global[v_aberration] = f_lerp(global[v_aberration], 0, kCalmDown);
  global[v_audio_effect_lerp_reset]();
  const bool skip = bool(global[v_debug_cheats][v_skip_transition]);
  if (self[v_transition] && (self[v_progress] >= 1 || skip)) {
    if (self[v_can_transition]) self[v_next_room]();
    self[v_progress] = 1;
  }
  if (!self[v_transition] && (self[v_progress] <= 0 || skip)) {
    global[v_transitioning] = false;
    f_instance_destroy();
    self[v_progress] = 0;
  }
  if (self[v_do_play_sound_out] && !self[v_transition] && self[v_progress] < 1) {
    self[v_when_change_sound]();
    self[v_do_play_sound_out] = false;
  }
}

}  // namespace game::transition::transition
