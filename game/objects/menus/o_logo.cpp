// o_logo: the start-up logo, placed in the logo room. It draws the current logo in the middle of
// the interface, counts 90 frames in which no transition runs (none with the skip_intro cheat),
// and then leaves for the next logo or, after the last, for the title screen. The title music
// starts 15 frames after it appears.

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"

namespace game::logo {

constexpr int32_t kFrames = 90;      // how long a logo shows once no transition runs
constexpr int32_t kMusicDelay = 15;  // frames from creation to the title music
constexpr int32_t kTitleMusic = 1;   // the music table's entry of the title music

// The delayed start of the title music.
TSL_SCRIPT_IN(game::logo, anon_40_1_40_tsl_Object_o_logo_Create_0) {
  music_play(kTitleMusic);
}

// The room-change callback between two logos: the next one.
TSL_SCRIPT_IN(game::logo, anon_40_1_40_tsl_Object_o_logo_Draw_64) {
  self[v_logo] += 1;
}

TSL_EVENT_IN(game::logo, o_logo, Create, 0) {
  self[v_logo] = 0;
  self[v_logos] = tsl::NewArray({s_logo});
  self[v_delay_logo] = 0;
  f_call_later(kMusicDelay, time_source_units_frames,
               tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_o_logo_Create_0, self));
}

// Draw GUI: the logo, then the count of its frames, and the way on once it has shown long enough.
TSL_EVENT_IN(game::logo, o_logo, Draw, 64) {
  const Value scale = global[v_ui_scale];
  f_draw_sprite_ext(self[v_logos][self[v_logo]], 0, global[v_ui_width] / 2, global[v_ui_height] / 2, scale,
                    scale, 0, kWhite, 1);
  if (global[v_transitioning]) return;
  if (self[v_delay_logo] < kFrames && !global[v_debug_cheats][v_skip_intro]) {
    self[v_delay_logo] += 1;
    return;
  }
  if (self[v_logo] < f_array_length(self[v_logos]) - 1) {
    const Value next_logo = tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_o_logo_Draw_64, self);
    room_transition(rm_logo, o_transition_fade, next_logo, false, false);
  } else {
    room_transition(rm_title, o_transition_fade, undefined, false, true);
  }
  self[v_delay_logo] = 0;
}

}  // namespace game::logo
