// scr_music: the game's music table and its playlist. The table global.musics holds, by music
// index, the sections of each music (sound assets, -1 for silence; entry 0 is silence, and the
// indices between the groups of three expedition musics have no entry). music_play never stops
// what plays: it appends a holder to global.playlist, and the controller's End Step starts the
// holders' sounds and cross-fades them, the newest fading in while the older ones fade out.

#include "game/Game_Names.h"

namespace game::music {

// A holder's fade-in length in steps when the caller gives none.
constexpr int32_t kDefaultFadeSteps = 60;
// The silent entry's one section.
constexpr int32_t kNoSound = -1;

// new music_holder(music index, section, fades itself in = true, fade-in steps = 60): one request
// to play one section of one music; the section is clamped to the music's sections and its sound
// looked up once.
TSL_CONSTRUCTOR_IN(game::music, music_holder, music_index, progress_index, automatic_progress, timer_base) {
  if (automatic_progress.IsUndefined()) automatic_progress = true;
  if (timer_base.IsUndefined()) timer_base = kDefaultFadeSteps;
  const Value sections = global[v_musics][music_index];
  self[v_music_index] = music_index;
  self[v_progress_index] = f_clamp(progress_index, 0, f_array_length(sections) - 1);
  self[v_audio] = -1;
  self[v_music_audio] = sections[self[v_progress_index]];
  self[v_automatic_progress] = automatic_progress;
  self[v_timer_base] = timer_base;
  self[v_progress_change] = 0;
}

// music_play(music index, section = 0, fades itself in = true, fade-in steps = 60): queues a new
// holder as the current music; the controller starts it and fades it in.
TSL_SCRIPT_IN(game::music, music_play, music_index, progress_index, automatic_progress, timer_base) {
  if (progress_index.IsUndefined()) progress_index = 0;
  const Value holder =
      tsl::New(tsl_Script_music_holder, music_index, progress_index, automatic_progress, timer_base);
  global[v_current_music_holder] = holder;
  global[v_current_music] = music_index;
  f_array_push(global[v_playlist], holder);
}

// music_progress(section, fades itself in = true, fade-in steps = 60): the current music moves to
// another of its sections.
TSL_SCRIPT_IN(game::music, music_progress, progress_index, automatic_progress, timer_base) {
  music_play(global[v_current_music], progress_index, automatic_progress, timer_base);
}

// The asset's top level: the music table (one section each; the five expedition groups of three
// lie between the unused indices 2, 6, 7, 11, 12, 16, 17, 21, 22 and 26), an empty playlist and
// silence as the current music.
TSL_GLOBAL_SCRIPT_IN(game::music, scr_music) {
  global[v_musics] = tsl::NewArray();
  global[v_musics][0] = tsl::NewArray({kNoSound});
  global[v_musics][1] = tsl::NewArray({mus_title});
  global[v_musics][3] = tsl::NewArray({mus_expedition_1a});
  global[v_musics][4] = tsl::NewArray({mus_expedition_1b});
  global[v_musics][5] = tsl::NewArray({mus_expedition_1c});
  global[v_musics][8] = tsl::NewArray({mus_expedition_2a});
  global[v_musics][9] = tsl::NewArray({mus_expedition_2b});
  global[v_musics][10] = tsl::NewArray({mus_expedition_2c});
  global[v_musics][13] = tsl::NewArray({mus_expedition_3a});
  global[v_musics][14] = tsl::NewArray({mus_expedition_3b});
  global[v_musics][15] = tsl::NewArray({mus_expedition_3c});
  global[v_musics][18] = tsl::NewArray({mus_expedition_4a});
  global[v_musics][19] = tsl::NewArray({mus_expedition_4b});
  global[v_musics][20] = tsl::NewArray({mus_expedition_4c});
  global[v_musics][23] = tsl::NewArray({mus_expedition_5a});
  global[v_musics][24] = tsl::NewArray({mus_expedition_5b});
  global[v_musics][25] = tsl::NewArray({mus_expedition_5c});
  global[v_musics][27] = tsl::NewArray({mus_ending});
  global[v_playlist] = tsl::NewArray();
  global[v_current_music] = 0;
  global[v_current_music_holder] = -1;
}

}  // namespace game::music
