// o_level_setup's Begin Step, before every object's Step: the music rotation of the room's biome
// (each track plays once or twice, the music falls silent for a while, and the next track comes
// from a shuffled bag that lives in the biome's record across visits and never repeats the track
// just played), the hub's ambience, the clearing of the jellyfish's per-frame speed modifiers,
// and, once, the handover of the travelling submarine's motion to the dive room's own submarine.
//
// A paused game still rotates the music; it skips the ambience, the modifiers and the handover.

#include "game/Game_Names.h"

namespace game::level_setup_music {

constexpr int32_t kHubMode = 0;
constexpr int32_t kSilence = 0;
// The sound of the silent entry's section.
constexpr int32_t kSilentSection = -1;
constexpr int32_t kNoVoice = -1;  // a music holder's voice before it plays
// The fall to silence: its fade, the wait before the next track (sometimes much longer), and the
// wait and the next track's fade after a track has played out.
constexpr int32_t kSilenceFade = 480;
constexpr int32_t kSilenceWait = 420, kLongSilenceExtra = 1200, kLongSilenceChance = 20;
constexpr int32_t kPlayedOutWait = 400, kNextTrackFade = 200;
constexpr int32_t kAmbiencePriority = 2;
constexpr double kAmbienceGain = 0.4;

// The pending change, once its delay has run out: the fall to silence, or the next track from the
// bag (refilled when it holds at most one track, never with the track left at its head).
void ChangeMusic(tsl::Holder& self) {
  const bool due = self[v_delay_update_music] <= 0;
  self[v_delay_update_music] -= 1;
  if (!due) return;
  if (self[v_do_music_goto_noone]) {
    music_play(kSilence, undefined, undefined, kSilenceFade);
    self[v_do_music_goto_noone] = false;
    self[v_delay_update_music] = kSilenceWait;
    if (get_chance(kLongSilenceChance)) self[v_delay_update_music] += kLongSilenceExtra;
    return;
  }
  const Value bag = self[v_current_music_options];
  if (f_array_length(bag) <= 1) {
    const Value head = f_array_length(bag) == 1 ? bag[0] : undefined;
    for (Value i = 0; i < f_array_length(self[v_music_options]); ++i)
      if (self[v_music_options][i] != head) f_array_push(bag, self[v_music_options][i]);
  }
  const Value track = bag[0];
  music_play(track, undefined, undefined, self[v_music_transition_delay]);
  self[v_last_music] = track;
  self[v_music_loops] = f_irandom_range(0, 1);
  f_array_delete(bag, 0, 1);
  const Value shuffled = f_array_shuffle(bag);
  self[v_current_music_options] = shuffled;
  global[v_biome_info][v_current_music_options] = shuffled;
  self[v_update_music] = false;
  self[v_delay_update_music] = 0;
  self[v_music_track_progress] = 0;
  self[v_last_music_track_progress] = 0;
}

// The playing track's position; when it wraps to its start it plays again while loops are left,
// else the fall to silence is scheduled.
void FollowTrack(tsl::Holder& self) {
  const Value holder = global[v_current_music_holder];
  // Silence asked for outside the rotation (the story's ending) has no track to follow.
  if (holder[v_music_audio] == kSilentSection) return;
  self[v_last_music_track_progress] = self[v_music_track_progress];
  // A new holder's voice (-1) starts at the controller's next End Step; until then the track is at
  // its start, and no voice that is not there is asked for its position.
  const Value voice = holder[v_audio];
  const Value position = voice == kNoVoice ? Value(0) : f_audio_sound_get_track_position(voice);
  self[v_music_track_progress] = position / f_audio_sound_length(holder[v_music_audio]);
  if (!(self[v_music_track_progress] < self[v_last_music_track_progress])) return;
  const bool loops_left = self[v_music_loops] > 0;
  self[v_music_loops] -= 1;
  if (loops_left) {
    self[v_music_track_progress] = 0;
    self[v_last_music_track_progress] = 0;
    return;
  }
  self[v_update_music] = true;
  self[v_delay_update_music] = kPlayedOutWait;
  self[v_music_transition_delay] = kNextTrackFade;
  self[v_do_music_goto_noone] = true;
}

// The hub's ambience, restarted whenever it has ended; only its first playback starts at the
// random offset.
void KeepAmbience(tsl::Holder& self) {
  if (self[v_ambience_sound] != -1 && f_audio_is_playing(self[v_ambience_sound])) return;
  self[v_ambience_sound] = play_sound(snd_ocean_ambience, kAmbiencePriority, undefined, 0, false,
                                      kAmbienceGain, self[v_ambience_sound_offset]);
  self[v_ambience_sound_offset] = 0;
}

// The travelling submarine, still present as a dive opens, hands its motion to the dive's own
// submarine, which takes its place; the camera keeps its distance to it.
void HandOverSubmarine() {
  if (!f_instance_exists(o_submarine_travel) || !f_instance_exists(o_submarine_leave)) return;
  const Value travel = f_instance_find(o_submarine_travel, 0);
  const Value leave = f_instance_find(o_submarine_leave, 0);
  tsl::With(o_submarine_storage, [&] { tsl::Context::Innermost()->Self()[v_unfollow_submarine](); });
  travel[v_x] = leave[v_x];
  travel[v_y] = leave[v_y];
  o_camera[v_x] = leave[v_x] + travel[v_camera_distance_x];
  o_camera[v_y] = leave[v_y] + travel[v_camera_distance_y];
  leave[v_state] = "move"_s;
  leave[v_vel_start] = travel[v_vel];
  leave[v_vel] = travel[v_vel];
  leave[v_dir] = travel[v_dir];
  leave[v_particles] = travel[v_particles];
  leave[v_particles_n] = travel[v_particles_n];
  leave[v_submarine_moving_sound] = travel[v_submarine_moving_sound];
  f_instance_destroy(travel);
}

TSL_EVENT_IN(game::level_setup_music, o_level_setup, Step, 1) {
  if (!global[v_is_on_final_cutscene] && global[v_auto_music_system] && self[v_update_music])
    ChangeMusic(self);
  if (!self[v_update_music]) FollowTrack(self);
  if (global[v_pause]) return;
  if (global[v_game_mode] == kHubMode) KeepAmbience(self);
  global[v_jellyfish_slow_increase] = 0;
  global[v_jellyfish_speed_increase] = 0;
  if (!self[v_change_submarine] || global[v_is_simulating]) return;
  HandOverSubmarine();
  self[v_change_submarine] = false;
}

}  // namespace game::level_setup_music
