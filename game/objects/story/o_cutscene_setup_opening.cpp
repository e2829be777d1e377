// The story director's opening and repair scenes (Cutscene.h): the opening of a new game (the
// camera pans over the island to the player asleep in the hammock while two intro texts fade in
// and out, then the player gets up and the hammock breaks), the hammock's and a station's repair
// on camera, and the travel submarine's first arrival.

#include "game/Game_Names.h"
#include "game/objects/story/Cutscene.h"

namespace game::cutscene::setup_opening {

// The opening's pan: its start far left, full speed until the easing zone, end speed at 0; the
// debug switch pans four times as fast.
constexpr double kPanStart = -6400, kPanEase = -512, kPanSpeed = 8, kPanEndSpeed = 0.1, kFasterPan = 4;
// The intro texts: gap and hold of each, the second's window a gap after the first's; margins
// from the corners and the slide while faint.
constexpr double kTextGap = 180, kTextHold = 180;
constexpr double kSecondTextGap = kTextGap + kTextHold + kTextGap;
constexpr double kMarginX = 48, kMarginY = 64, kTextSlide = 24;
constexpr int32_t kAlignLeft = 0, kAlignRight = 2, kAlignReset = -1;
constexpr int32_t kStillAsleep = 180, kFasterStillAsleep = 30, kGetUpHold = 60;
constexpr int32_t kTiredAfterWaking = 160;
constexpr double kNoInstance = -4;
// The submarine's arrival: its first wait (shortened by the debug switch), its drive in, and the
// camera's pace following it.
constexpr int32_t kSubmarineWait = 120, kSubmarineFasterCut = 90, kSubmarineDriveWait = 60,
                  kSubmarineSettle = 45;
constexpr double kSubmarineCameraSpeed = 0.02;
// The repairs' waits: before closing the skill tree, before the camera moves, before the repair
// and before the release; the hammock's first two are longer.
constexpr int32_t kHammockTreeWait = 120, kHammockFocusWait = 150;
constexpr int32_t kStationTreeWait = 90, kStationFocusWait = 90;
constexpr int32_t kRepairWait = 60, kReleaseWait = 90;

// The save at the end of the hammock's repair.
void SaveProgress() {
  save_game_progress();
}

// The intro texts: the first at the top left, rising into place as it fades in (opacity the square
// of its driver); the second at the bottom right, sinking into place (opacity its driver).
TSL_SCRIPT_IN(game::cutscene::setup_opening, anon_40_16865_40_tsl_Object_o_cutscene_setup_Step_0) {
  const Value old = f_draw_get_font();
  if (!global[v_is_non_orthodox_language]) f_draw_set_font(fnt_title);
  const Value first = f_power(self[v_lerp_first_text], 2);
  draw_set_align(kAlignLeft, kAlignLeft);
  DrawSceneText(kMarginX, kMarginY + kTextSlide * (1 - first),
                f_ds_map_find_value(global[v_string_map], "intro_text_one"_s), first);
  const Value second = self[v_lerp_second_text];
  draw_set_align(kAlignRight, kAlignRight);
  DrawSceneText(global[v_ui_width] - kMarginX, global[v_ui_height] - kMarginY - kTextSlide * (1 - second),
                f_ds_map_find_value(global[v_string_map], "intro_text_two"_s), second);
  draw_set_align(kAlignReset, kAlignReset);
  f_draw_set_font(old);
}

}  // namespace game::cutscene::setup_opening

namespace game::cutscene {

// Without a player nothing is set up and the texts' drivers stay unassigned.
void Start(tsl::Holder& self) {
  using namespace setup_opening;
  self[v_state] = "start_01"_s;
  global[v_letterbox_goal] = 1;
  if (!f_instance_exists(par_player)) return;
  self[v_delay] = -1;
  par_player[v_can_use_ui] = false;
  par_player[v_is_tired] = true;
  par_player[v_state] = "cutscene"_s;
  par_player[v_sprite_index] = par_player[v_sprites][v_sleep_01];
  o_hammock[v_set_player]();
  o_camera[v_state] = f_int64(kCameraTarget);
  o_camera[v_target] = kNoInstance;
  o_camera[v_xoffset] = kPanStart;
  self[v_lerp_first_text] = 0;
  self[v_lerp_second_text] = 0;
  self[v_draw_gui_function] =
      tsl::Method(tsl_Script_anon_40_16865_40_tsl_Object_o_cutscene_setup_Step_0, self);
}

// Counting: the two texts fade by the count while the camera pans in, slowing over the last 512
// pixels with the square of the way done.
void Start01(tsl::Holder& self) {
  using namespace setup_opening;
  self[v_delay] += 1;
  FadeText(self, v_lerp_first_text, kTextGap, kTextHold);
  FadeText(self, v_lerp_second_text, kSecondTextGap, kTextHold);
  const Value k = f_max(inverse_lerp(kPanEase, 0, o_camera[v_xoffset]), 0);
  Value speed = f_lerp(kPanSpeed, kPanEndSpeed, f_power(k, 2));
  if (IsFaster()) speed *= kFasterPan;
  o_camera[v_xoffset] += speed;
  if (o_camera[v_xoffset] >= 0) {
    self[v_delay] = -1;
    o_camera[v_xoffset] = 0;
    self[v_state] = "start_02"_s;
  }
}

void Start02(tsl::Holder& self) {
  using namespace setup_opening;
  Arm(self, kStillAsleep);
  if (IsFaster()) self[v_delay] = f_min(self[v_delay], kFasterStillAsleep);
  if (!Expired(self)) return;
  self[v_state] = "start_03"_s;
  self[v_delay] = -1;
  self[v_has_finished_animation] = false;
  self[v_do_play_sound] = true;
  par_player[v_sprite_index] = par_player[v_sprites][v_get_up];
  par_player[v_image_index] = 0;
  f_audio_stop_sound(snd_player_snore);
}

// The get-up plays its sound from its second frame; at its last frame the hammock breaks and the
// player is free. The last wait counts only from then.
void Start03(tsl::Holder& self) {
  using namespace setup_opening;
  Arm(self, kGetUpHold);
  tsl::With(par_player, [&] {
    tsl::Holder& director = tsl::Context::Innermost()->Other();
    PlayGetUpSound(self, director);
    if (self[v_image_index] >= self[v_image_number] - 1) {
      o_hammock[v_reset_player]();
      o_hammock[v_state] = "destroy"_s;
      self[v_state] = "idle"_s;
      director[v_has_finished_animation] = true;
    }
  });
  if (!self[v_has_finished_animation] || !Expired(self)) return;
  o_camera[v_state] = f_int64(kCameraPlayer);
  par_player[v_can_use_ui] = true;
  par_player[v_timer_tired] = kTiredAfterWaking;
  global[v_letterbox_goal] = 0;
  f_instance_destroy();
}

void Hammock(tsl::Holder& self) {
  self[v_state] = "hammock_01"_s;
  TakePlayer(self, true);
}
void Hammock01(tsl::Holder& self) {
  using namespace setup_opening;
  CloseSkillTree(self, kHammockTreeWait, "hammock_02");
}
// The camera's target is the hammock's object: the first hammock.
void Hammock02(tsl::Holder& self) {
  using namespace setup_opening;
  FocusCamera(self, o_hammock, kHammockFocusWait, "hammock_03");
}
void Hammock03(tsl::Holder& self) {
  Arrive(self, "hammock_04");
}
void Hammock04(tsl::Holder& self) {
  using namespace setup_opening;
  Arm(self, kRepairWait);
  if (!Expired(self)) return;
  o_hammock[v_hammock_repair]();
  MoveOn(self, "hammock_05");
}
void Hammock05(tsl::Holder& self) {
  using namespace setup_opening;
  Release(self, kReleaseWait, SaveProgress);
}

void Repair(tsl::Holder& self) {
  self[v_state] = "repair_01"_s;
  TakePlayer(self, true);
}
void Repair01(tsl::Holder& self) {
  using namespace setup_opening;
  CloseSkillTree(self, kStationTreeWait, "repair_02");
}
void Repair02(tsl::Holder& self) {
  using namespace setup_opening;
  FocusCamera(self, self[v_repair_id], kStationFocusWait, "repair_03");
}
void Repair03(tsl::Holder& self) {
  Arrive(self, "repair_04");
}
void Repair04(tsl::Holder& self) {
  using namespace setup_opening;
  Arm(self, kRepairWait);
  if (!Expired(self)) return;
  self[v_repair_id][v_repair_self]();
  o_camera[v_vel] = 0;
  MoveOn(self, "repair_05");
}
// The station's upgrade saved the progress when it started the scene.
void Repair05(tsl::Holder& self) {
  using namespace setup_opening;
  Release(self, kReleaseWait);
}

void Submarine(tsl::Holder& self) {
  self[v_state] = "submarine_01"_s;
  TakePlayer(self, false);
}

// Closing the skill tree, the player standing idle once the tree is shut.
void Submarine01(tsl::Holder& self) {
  using namespace setup_opening;
  Arm(self, kSubmarineWait - kSubmarineFasterCut * (IsFaster() ? 1 : 0));
  if (Expired(self) && global[v_skill_tree_ui]) {
    tsl::With(o_upgrade_area, [&] { self[v_close_ui](); });
    tsl::With(par_player, [&] {
      if (self[v_is_on_floor]) self[v_sprite_index] = self[v_sprites][v_idle_ground];
    });
  }
  if (!global[v_skill_tree_ui]) MoveOn(self, "submarine_02");
}

// The submarine drives in from one view left of the player, the camera following it.
void Submarine02(tsl::Holder& self) {
  using namespace setup_opening;
  Arm(self, kSubmarineDriveWait);
  if (!Expired(self)) return;
  MoveOn(self, "submarine_03");
  tsl::With(o_submarine_travel, [&] {
    self[v_do_draw_self] = true;
    self[v_x] = par_player[v_x] - global[v_camera_width];
    self[v_xtravel_start] = self[v_x];
    self[v_state] = "enter"_s;
  });
  o_camera[v_state] = f_int64(kCameraSubmarine);
  o_camera[v_vel] = kSubmarineCameraSpeed;
}

// The last wait counts only while the submarine offers its biomes.
void Submarine03(tsl::Holder& self) {
  using namespace setup_opening;
  Arm(self, kSubmarineSettle);
  if (o_submarine_travel[v_state] != "biome"_s || !Expired(self)) return;
  o_camera[v_state] = f_int64(kCameraPlayer);
  tsl::With(par_player, [&] {
    self[v_state] = "idle"_s;
    self[v_can_use_ui] = true;
  });
  f_instance_destroy();
}

}  // namespace game::cutscene
