// The story director's sleep scene (Cutscene.h): once the player stands on the ground it walks to
// the hammock, jumps in (the rest achievement) and lies down. The first time this is the game's
// ending, which goes on in o_cutscene_setup_ending.cpp; every later time the director hands the
// player a wake-up handler and ends, the player lying in the hammock until it moves or jumps.

#include "game/Game_Names.h"
#include "game/objects/story/Cutscene.h"

namespace game::cutscene::setup_sleep {

// The waits of a first sleep and of a later one.
constexpr int32_t kStandFirst = 120, kStandLater = 60;
constexpr int32_t kBeforeJumpFirst = 240, kBeforeJumpLater = 30;
constexpr int32_t kLyingFirst = 180;
// The ending's music starts this many steps before the lying wait ends.
constexpr int32_t kMusicLead = 60;
constexpr int32_t kSilence = 0, kEndingMusic = 27, kEndingMusicTimerBase = 8;
// Walking to the hammock: within 1 pixel it is there; the speed eases at 0.1 toward the player's
// walking speed; the bias keeps the direction defined at a distance of 0.
constexpr double kArrivedAt = 1, kWalkEase = 0.1, kDirectionBias = 0.0001;
constexpr int32_t kFacingRight = 1;
constexpr int32_t kUiDelayAfterRest = 30;

bool IsFirstSleep() {
  return !global[v_has_played_hammock_cutscene];
}

// The wake-up handler's empty successor.
TSL_SCRIPT_IN(game::cutscene::setup_sleep,
              anon_40_4165_40_anon_40_4009_40_tsl_Object_o_cutscene_setup_Step_0) {}

// The wake-up handler (bound to the player, called in every step of its cutscene state): moving
// or jumping gets the player out of the hammock.
TSL_SCRIPT_IN(game::cutscene::setup_sleep, anon_40_4009_40_tsl_Object_o_cutscene_setup_Step_0) {
  if (!self[v_input][v_is_moving_horizontal] && !self[v_input][v_jump]) return;
  self[v_state] = "move"_s;
  o_hammock[v_do_draw_self] = true;
  self[v_cutscene_function] =
      tsl::Method(tsl_Script_anon_40_4165_40_anon_40_4009_40_tsl_Object_o_cutscene_setup_Step_0, self);
}

}  // namespace game::cutscene::setup_sleep

namespace game::cutscene {

// The first sleep silences the island and frames the scene, every Step event until the player
// stands on the ground.
void Sleep(tsl::Holder& self) {
  using namespace setup_sleep;
  if (IsFirstSleep()) {
    global[v_is_on_final_cutscene] = true;
    for (const int32_t sound : {snd_storage_working, snd_transmutator_working, snd_alchemy_finish_01,
                                snd_alchemy_working, snd_alchemy_finish_02})
      f_audio_stop_sound(sound);
    global[v_letterbox_goal] = 1;
    music_play(kSilence);
  }
  tsl::With(par_player, [&] {
    self[v_state] = "cutscene"_s;
    if (!self[v_is_on_floor]) return;
    self[v_sprite_index] = self[v_sprites][v_idle_ground];
    tsl::Context::Innermost()->Other()[v_state] = "sleep_01"_s;
  });
}

void Sleep01(tsl::Holder& self) {
  using namespace setup_sleep;
  if (self[v_delay] == -1) self[v_delay] = IsFirstSleep() ? kStandFirst : kStandLater;
  if (!Expired(self)) return;
  self[v_state] = "sleep_02"_s;
  self[v_velh] = 0;
  self[v_delay] = -1;
}

// The walk, its distance and direction taken once before the player moves.
void Sleep02(tsl::Holder& self) {
  using namespace setup_sleep;
  const Value tx = o_hammock[v_x];
  const Value px = par_player[v_x];
  const Value d = f_abs(px - tx);
  const Value dir = -f_sign(px - tx + kDirectionBias);
  tsl::With(par_player, [&] {
    tsl::Holder& director = tsl::Context::Innermost()->Other();
    if (d > kArrivedAt) {
      self[v_sprite_index] = self[v_sprites][v_move_ground];
      director[v_velh] = f_lerp(director[v_velh], self[v_walk_speed], kWalkEase);
      self[v_x] += director[v_velh] * dir;
      self[v_vel] = director[v_velh];
      self[v_vel_progress] = 1;
      self[v_sidex] = dir;
      self[v_step_action]();
    } else {
      self[v_sprite_index] = self[v_sprites][v_idle_ground];
      director[v_state] = "sleep_03"_s;
      self[v_x] = tx;
    }
  });
}

void Sleep03(tsl::Holder& self) {
  using namespace setup_sleep;
  if (self[v_delay] == -1) self[v_delay] = IsFirstSleep() ? kBeforeJumpFirst : kBeforeJumpLater;
  if (!Expired(self)) return;
  self[v_do_play_music] = true;
  self[v_state] = "sleep_04"_s;
  self[v_velh] = 0;
  self[v_delay] = -1;
}

// The jump into the hammock (whose own sprite hides: the jump shows it); at its last frame the
// player lies down and earns the rest.
void Sleep04(tsl::Holder& self) {
  using namespace setup_sleep;
  tsl::With(par_player, [&] {
    self[v_sidex] = kFacingRight;
    if (self[v_sprite_index] != self[v_sprites][v_bed_jump]) {
      play_sound(snd_hammock_jump, kSoundPriority);
      self[v_sprite_index] = self[v_sprites][v_bed_jump];
      o_hammock[v_do_draw_self] = false;
      self[v_image_index] = 0;
    } else if (self[v_image_index] >= self[v_image_number] - 1) {
      set_achievement("ACH_REST"_s);
      tsl::Context::Innermost()->Other()[v_state] = "sleep_05"_s;
      self[v_sprite_index] = self[v_sprites][v_sleep_02];
    }
  });
}

// Lying: the first sleep starts the ending music before the wait ends and then the ending; a
// later one hands the player its wake-up handler and ends here. The ending's state is set either
// way, after the director's destruction too.
void Sleep05(tsl::Holder& self) {
  using namespace setup_sleep;
  if (self[v_delay] == -1) self[v_delay] = kLyingFirst;
  if (self[v_do_play_music] && self[v_delay] <= kMusicLead) {
    if (IsFirstSleep()) music_play(kEndingMusic, undefined, undefined, kEndingMusicTimerBase);
    self[v_do_play_music] = false;
  }
  if (Expired(self)) {
    self[v_state] = "sleep_06"_s;
    self[v_delay] = -1;
    self[v_lerp_first_text] = 0;
    self[v_lerp_second_text] = 0;
    self[v_current_credit_index] = 0;
    self[v_credit_lerp] = 0;
    self[v_draw_gui_function] =
        tsl::Method(tsl_Script_anon_40_2539_40_tsl_Object_o_cutscene_setup_Step_0, self);
  }
  if (!IsFirstSleep()) {
    tsl::With(par_player, [&] {
      self[v_cutscene_function] =
          tsl::Method(tsl_Script_anon_40_4009_40_tsl_Object_o_cutscene_setup_Step_0, self);
      self[v_delay_lerp_ui] = kUiDelayAfterRest;
    });
    f_instance_destroy();
  }
  SetUpEnding(self);
}

}  // namespace game::cutscene
