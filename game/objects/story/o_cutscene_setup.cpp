// o_cutscene_setup: the story director. Created with the first step of a sequence in `state`
// ("start", "hammock", "repair", "submarine" or "sleep"), it runs one step a Step event, moves
// the player, the camera and the island meanwhile, draws the sequence's texts through
// draw_gui_function, and destroys itself at the end. While one exists global.in_cutscene is
// true; its Destroy clears that flag and the letterbox. A state that names no step leaves it idle.

#include <iterator>

#include "game/Game_Names.h"
#include "game/objects/story/Cutscene.h"

namespace game::cutscene::setup {

constexpr int32_t kNotArmed = -1;
constexpr double kFocusSpeed = 0.01;
// Arriving: the camera's speed eases toward 0.15 at 0.06 a step; within half a pixel it is there.
constexpr double kArriveSpeed = 0.15, kArriveEase = 0.06, kArrived = 0.5;
// Text fading: in at 0.1 + 0.2 x the driver a step, out at 0.3.
constexpr double kFadeInBase = 0.1, kFadeInGrowth = 0.2, kFadeOut = 0.3;

struct Step {
  const char* state;
  void (*run)(tsl::Holder&);
};
constexpr Step kSteps[] = {{"sleep", Sleep},
                           {"sleep_01", Sleep01},
                           {"sleep_02", Sleep02},
                           {"sleep_03", Sleep03},
                           {"sleep_04", Sleep04},
                           {"sleep_05", Sleep05},
                           {"sleep_06", Sleep06},
                           {"sleep_07", Sleep07},
                           {"sleep_08", Sleep08},
                           {"hammock", Hammock},
                           {"hammock_01", Hammock01},
                           {"hammock_02", Hammock02},
                           {"hammock_03", Hammock03},
                           {"hammock_04", Hammock04},
                           {"hammock_05", Hammock05},
                           {"repair", Repair},
                           {"repair_01", Repair01},
                           {"repair_02", Repair02},
                           {"repair_03", Repair03},
                           {"repair_04", Repair04},
                           {"repair_05", Repair05},
                           {"start", Start},
                           {"start_01", Start01},
                           {"start_02", Start02},
                           {"start_03", Start03},
                           {"submarine", Submarine},
                           {"submarine_01", Submarine01},
                           {"submarine_02", Submarine02},
                           {"submarine_03", Submarine03}};
static_assert(std::size(kSteps) == 29, "every step of the five sequences");

}  // namespace game::cutscene::setup

namespace game::cutscene {

void Arm(tsl::Holder& self, const Value& p_wait) {
  using namespace setup;
  if (self[v_delay] == kNotArmed) self[v_delay] = p_wait;
}

bool Expired(tsl::Holder& self) {
  const Value before = self[v_delay];
  self[v_delay] = before - 1;
  return bool(before <= 0);
}

void MoveOn(tsl::Holder& self, const char* p_next) {
  using namespace setup;
  self[v_delay] = kNotArmed;
  self[v_state] = Value(p_next);
}

bool IsFaster() {
  return bool(global[v_debug_cheats][v_faster_cutscenes]);
}

void TakePlayer(tsl::Holder& self, bool p_idle_sprite) {
  if (f_instance_exists(par_player)) {
    par_player[v_state] = "cutscene"_s;
    if (p_idle_sprite) par_player[v_sprite_index] = par_player[v_sprites][v_idle_ground];
  }
  tsl::With(o_upgrade_area, [&] { self[v_can_select_skills] = false; });
}

void CloseSkillTree(tsl::Holder& self, int32_t p_wait, const char* p_next) {
  Arm(self, p_wait);
  if (Expired(self) && global[v_skill_tree_ui]) tsl::With(o_upgrade_area, [&] { self[v_close_ui](); });
  if (!global[v_skill_tree_ui]) MoveOn(self, p_next);
}

void FocusCamera(tsl::Holder& self, const Value& p_target, int32_t p_wait, const char* p_next) {
  using namespace setup;
  Arm(self, p_wait);
  if (!Expired(self)) return;
  o_camera[v_state] = f_int64(kCameraTarget);
  o_camera[v_target] = p_target;
  o_camera[v_vel] = kFocusSpeed;
  MoveOn(self, p_next);
}

// Only the horizontal distance counts; the height is snapped at the arrival.
void Arrive(tsl::Holder& self, const char* p_next) {
  using namespace setup;
  o_camera[v_vel] = f_lerp(o_camera[v_vel], kArriveSpeed, kArriveEase);
  bool arrived = false;
  tsl::With(o_camera, [&] {
    const Value target = self[v_target];
    if (f_instance_exists(target) && f_abs(self[v_x] - target[v_x]) <= kArrived) {
      arrived = true;
      self[v_x] = target[v_x];
      self[v_y] = target[v_y];
    }
  });
  if (arrived) MoveOn(self, p_next);
}

void Release(tsl::Holder& self, int32_t p_wait, void (*p_closing)()) {
  Arm(self, p_wait);
  if (!Expired(self)) return;
  o_camera[v_state] = f_int64(kCameraPlayer);
  tsl::With(par_player, [&] {
    self[v_state] = "idle"_s;
    self[v_can_use_ui] = true;
  });
  if (p_closing) p_closing();
  f_instance_destroy();
}

void FadeText(tsl::Holder& self, const tsl::Variable& p_driver, const Value& p_gap, const Value& p_hold) {
  using namespace setup;
  const Value delay = self[v_delay];
  if (delay < p_gap) return;
  const Value v = self[p_driver];
  self[p_driver] =
      delay <= p_gap + p_hold ? f_lerp(v, 1, kFadeInBase + kFadeInGrowth * v) : f_lerp(v, 0, kFadeOut);
}

void PlayGetUpSound(tsl::Holder& p_player, tsl::Holder& p_director) {
  if (!p_director[v_do_play_sound] || p_player[v_image_index] < 1) return;
  play_sound(snd_player_get_up, kSoundPriority);
  p_director[v_do_play_sound] = false;
}

void DrawSceneText(const Value& p_x, const Value& p_y, const Value& p_text, const Value& p_alpha) {
  draw_text_outline(p_x, p_y, p_text, 1, undefined, undefined, undefined, p_alpha, undefined, undefined,
                    undefined);
}

}  // namespace game::cutscene

namespace game::cutscene::setup {

// The empty text drawing, until a sequence installs its own.
TSL_SCRIPT_IN(game::cutscene::setup, anon_40_74_40_tsl_Object_o_cutscene_setup_Create_0) {}

TSL_EVENT_IN(game::cutscene::setup, o_cutscene_setup, Create, 0) {
  global[v_in_cutscene] = true;
  self[v_delay] = kNotArmed;
  self[v_draw_gui_function] =
      tsl::Method(tsl_Script_anon_40_74_40_tsl_Object_o_cutscene_setup_Create_0, self);
}

TSL_EVENT_IN(game::cutscene::setup, o_cutscene_setup, Destroy, 0) {
  global[v_in_cutscene] = false;
  global[v_letterbox_goal] = 0;
}

TSL_EVENT_IN(game::cutscene::setup, o_cutscene_setup, Step, 0) {
  const Value state = self[v_state];
  for (const Step& step : kSteps)
    if (state == Value(step.state)) {
      step.run(self);
      return;
    }
}

TSL_EVENT_IN(game::cutscene::setup, o_cutscene_setup, Draw, 64) {
  self[v_draw_gui_function]();
}

}  // namespace game::cutscene::setup
