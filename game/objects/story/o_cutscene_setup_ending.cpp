// The story director's ending (Cutscene.h), after the first sleep: the camera pans 1600 pixels
// right and back, the island is transformed in twelve steps and the end credits roll, one at a
// time, alternating sides; when all three are done the player gets up, the game returns to the
// title menu and the story flag is set and saved.
//
// The transformation's pause counter rises twice in a Step event (once by the pan's test, once by
// the transformation's), so a pause lasts half as many Step events as its value.

#include "game/Game_Names.h"
#include "game/objects/story/Cutscene.h"

namespace game::cutscene::setup_ending {

// The transformation: the first pause and the pause between steps (counter values), normal and
// with the debug switch, which also speeds the pan and the steps tenfold.
constexpr double kFirstPause = 300, kFasterFirstPause = 30, kStepPause = 120, kFasterStepPause = 20;
constexpr double kFaster = 10;
constexpr double kStepSpeedLow = 0.002, kStepSpeedHigh = 0.008;
// The pan: out to 1600 at up to 0.8 a step, back at a target speed from -2.5 far out to -0.25,
// approached slowly; inside the last 160 pixels settling toward -0.25.
constexpr double kPanTurn = 1600, kPanBrake = 160, kPanOutSpeed = 0.8, kPanOutEase = 0.01;
constexpr double kPanBackFar = -2.5, kPanBackNear = -0.25, kPanBackEase = 0.001;
constexpr double kBrakeEaseBase = 0.01, kBrakeEaseGrowth = 0.02;
// The credits: gap and hold (10 each with the debug switch); a credit is over once faded to 0.01.
constexpr double kCreditGap = 180, kFasterCreditGap = 10, kCreditFadedOut = 0.01;
constexpr double kCreditMargin = 20, kCreditTop = 48, kCreditSlide = 24, kUnderTitle = 8;
constexpr int32_t kAlignTop = 0, kAlignCentre = 1, kAlignReset = -1;
// Getting up: the waits, and the get-up's last frame, held.
constexpr int32_t kBeforeGetUp = 120, kGetUpHold = 60;
constexpr double kLastGetUpFrame = 9;
constexpr int32_t kSilence = 0;

double Faster(double p_normal, double p_faster) {
  return IsFaster() ? p_faster : p_normal;
}

// One step of the pan; true once the camera is back at or left of its offset 0.
bool CutsceneSetupEndingPan(tsl::Holder& self) {
  const double m = Faster(1, kFaster);
  const Value state = self[v_camera_state];
  if (state == "in"_s) {
    self[v_camera_vel] = f_lerp(self[v_camera_vel], kPanOutSpeed * m, kPanOutEase);
    o_camera[v_xoffset] += self[v_camera_vel];
    if (o_camera[v_xoffset] >= kPanTurn) self[v_camera_state] = "out"_s;
    return false;
  }
  if (state != "out"_s) return false;
  const Value offset = o_camera[v_xoffset];
  if (offset > kPanBrake) {
    const Value goal = f_lerp(kPanBackNear, kPanBackFar * m, f_power(offset / kPanTurn, 0.5));
    self[v_camera_vel] = f_lerp(self[v_camera_vel], goal, kPanBackEase);
  } else {
    const Value k = kBrakeEaseBase + kBrakeEaseGrowth * f_power(1 - offset / kPanBrake, 2);
    self[v_camera_vel] = f_lerp(self[v_camera_vel], kPanBackNear, k);
  }
  o_camera[v_xoffset] = offset + self[v_camera_vel];
  return bool(o_camera[v_xoffset] <= 0);
}

// One call of the current transformation step, past its pause; a finished step starts the pause
// before the next.
void Transform(tsl::Holder& self) {
  const Value pause = self[v_island_transform_delay];
  self[v_island_transform_delay] = pause + 1;
  if (pause < 0) return;
  self[v_island_transform_functions][self[v_island_transform_index]](self[v_island_transform_progress]);
  self[v_island_function_first_step] = false;
  if (self[v_island_transform_progress] >= 1) {
    self[v_island_transform_index] += 1;
    self[v_island_function_first_step] = true;
    self[v_island_transform_progress] = 0;
    self[v_island_transform_delay] = -self[v_island_transform_timer];
  }
  const double m = Faster(1, kFaster);
  const Value speed = f_lerp(kStepSpeedLow * m, kStepSpeedHigh * m, self[v_island_transform_progress]);
  self[v_island_transform_progress] = f_min(self[v_island_transform_progress] + speed, 1);
}

// The shown credit fades by the count; once faded out the next one starts its gap.
void RollCredits(tsl::Holder& self) {
  const double gap = Faster(kCreditGap, kFasterCreditGap);
  FadeText(self, v_credit_lerp, gap, gap);
  if (self[v_delay] > gap + gap && self[v_credit_lerp] <= kCreditFadedOut) {
    self[v_credit_lerp] = 0;
    self[v_current_credit_index] += 1;
    self[v_delay] = 0;
  }
}

// The credits: the shown one's title and names, even ones at the left, odd ones at the right, the
// last centred and without the dash; each sinks into place as it fades in.
TSL_SCRIPT_IN(game::cutscene::setup_ending, anon_40_2539_40_tsl_Object_o_cutscene_setup_Step_0) {
  const Value credits = global[v_credits_end_game];
  const Value index = self[v_current_credit_index];
  const bool last = bool(index >= f_array_length(credits) - 1);
  if (index >= f_array_length(credits)) return;
  const Value credit = credits[index];
  const Value old = f_draw_get_font();
  if (!global[v_is_non_orthodox_language]) f_draw_set_font(fnt_title);
  const Value side = last ? Value(kAlignCentre) : (index % 2) * 2;
  draw_set_align(side, kAlignTop);
  const Value dir = -(side - 1);
  const Value v = f_power(self[v_credit_lerp], 2);
  Value title = f_ds_map_find_value(global[v_string_map], credit[v_title]);
  if (!last) title = "- "_s + title;
  const Value x = global[v_ui_width] / 2 - dir * (global[v_ui_width] / 2 - kCreditMargin);
  Value y = kCreditTop + kCreditSlide * (1 - v);
  DrawSceneText(x, y, title, v);
  y += real_string_height(title) + kUnderTitle;
  Value names = ""_s;
  const Value members = credit[v_members];
  for (Value i = 0; i < f_array_length(members); ++i) names += members[i] + "\n"_s;
  DrawSceneText(x, y, names, v);
  draw_set_align(kAlignReset, kAlignReset);
  f_draw_set_font(old);
}

}  // namespace game::cutscene::setup_ending

namespace game::cutscene {

void SetUpEnding(tsl::Holder& self) {
  using namespace setup_ending;
  self[v_island_transform_timer] = kStepPause;
  self[v_island_transform_delay] = -kFirstPause;
  if (IsFaster()) {
    self[v_island_transform_delay] = -kFasterFirstPause;
    self[v_island_transform_timer] = kFasterStepPause;
  }
  self[v_island_transform_index] = 0;
  self[v_island_transform_progress] = 0;
  self[v_island_transform_functions] = IslandTransformSteps(self);
  self[v_island_transform_length] = f_array_length(self[v_island_transform_functions]);
  self[v_island_function_first_step] = true;
  self[v_camera_state] = "in"_s;
  o_camera[v_state] = f_int64(kCameraTarget);
  self[v_camera_vel] = 0;
}

// Counting: the stations are shut on the first sleep; after the first pause the camera pans and
// the island changes step by step while the credits roll; all three done, the player gets ready
// to get up.
void Sleep06(tsl::Holder& self) {
  using namespace setup_ending;
  self[v_delay] += 1;
  if (!global[v_has_played_hammock_cutscene])
    tsl::With(par_store_interactable, [&] { self[v_can_be_used] = false; });
  bool pan_done = false;
  const Value pause = self[v_island_transform_delay];
  self[v_island_transform_delay] = pause + 1;
  if (pause >= 0 || self[v_island_transform_index] > 0) pan_done = CutsceneSetupEndingPan(self);
  const bool done = !bool(self[v_island_transform_index] < self[v_island_transform_length]);
  if (!done) Transform(self);
  RollCredits(self);
  if (!(self[v_current_credit_index] >= f_array_length(global[v_credits_end_game])) || !done || !pan_done)
    return;
  self[v_has_finished_animation] = false;
  self[v_do_play_sound] = true;
  self[v_state] = "sleep_07"_s;
  self[v_delay] = -1;
  par_player[v_can_use_ui] = false;
  par_player[v_is_tired] = true;
  par_player[v_sprite_index] = par_player[v_sprites][v_sleep_01];
  par_player[v_image_index] = 0;
  o_hammock[v_set_player]();
}

void Sleep07(tsl::Holder& self) {
  using namespace setup_ending;
  Arm(self, kBeforeGetUp);
  if (!Expired(self)) return;
  self[v_delay] = -1;
  self[v_state] = "sleep_08"_s;
  par_player[v_sprite_index] = par_player[v_sprites][v_get_up];
  par_player[v_image_index] = 0;
  music_play(kSilence);
  f_audio_stop_sound(snd_player_snore);
}

// The get-up, held on its tenth frame; then back to the title menu with the story flag saved.
void Sleep08(tsl::Holder& self) {
  using namespace setup_ending;
  Arm(self, kGetUpHold);
  tsl::With(par_player, [&] {
    tsl::Holder& director = tsl::Context::Innermost()->Other();
    PlayGetUpSound(self, director);
    if (self[v_image_index] >= kLastGetUpFrame) {
      self[v_image_speed] = 0;
      self[v_imagespeed] = 0;
      if (!director[v_has_finished_animation]) f_audio_stop_sound(snd_player_get_up);
      director[v_has_finished_animation] = true;
    }
  });
  if (!self[v_has_finished_animation]) return;
  par_player[v_image_index] = kLastGetUpFrame;
  if (!Expired(self)) return;
  global[v_parallax_menu_offset_position] = -1;
  set_menu_pages();
  room_transition(rm_title, o_transition_circle_end);
  global[v_has_played_hammock_cutscene] = true;
  save_game_progress();
  f_instance_destroy();
}

}  // namespace game::cutscene
