// o_tutorial_setup: walks a new player through the first cycle of the game with a list of tasks at
// the top left of the interface: move about the hub, board the hub submarine, catch a jellyfish
// in the first dive, end the dive, then put the catch in the jellyfish store and sell it. The
// level manager makes it in the hub while the tutorial is not finished; it is persistent, so it
// lives through the first dive's room changes.
//
// `tutorial_state` counts completed tasks: a whole number n means stage n waits to put up its
// task(s), n + 0.5 that they are on screen; every completed task raises it to the next whole
// number. Each task is a struct {task_text, task_check, delay, colour, springs, fades}: it comes
// in after its delay, its test (run with the task as self) completes it, and a completed line
// stays 61 steps, then slides out. Stages also open the hub's stations one after another. When
// the last line has gone, the finished flag is saved with the progress and the tutorial goes.
// Nothing happens while the game is paused; the list is drawn all the same.

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"

namespace game::tutorial_setup {

// A task line: its entrance delay, its colours, the length unit of its white flash.
constexpr int32_t kTaskDelay = 30;
constexpr int32_t kGreen = 0x22FF00;
constexpr int32_t kFlashUnit = 12;
constexpr double kFlashLength = 1.5;
// Steps a completed line stays before it slides out; the ease of its coming in and going out.
constexpr int32_t kCompletedRest = 60;
constexpr double kLineEase = 0.2;
// The line's spring, and the squash of a completion.
constexpr double kSpringStiffness = 0.8, kSpringDamping = 0.18;
constexpr double kPopX = 1.2, kPopY = 0.7;
constexpr int32_t kShakeOffset = 8;
constexpr double kShakeDecrease = 0.4;
// The stages' waits (a counter's old value compared, so one step more), and the tests' limits.
constexpr int32_t kFirstTaskWait = 30;
constexpr int32_t kSubmarineTaskWait = 60;
constexpr int32_t kDiveTaskWait = 300;
constexpr int32_t kStoreTaskWait = 60;
constexpr int32_t kMovingSteps = 60;
constexpr double kProtectedOxygen = 1.5;
constexpr double kLowOxygen = 0.5;
// The list's layout: margin, line spacing, centred text.
constexpr int32_t kMargin = 20;
constexpr int32_t kLineSpacing = 14;
constexpr int32_t kAlignCentre = 1, kAlignReset = -1;

bool InHub() {
  return global[v_room] == rm_main_island || global[v_room] == rm_main_island_bkup;
}

// The counter of the pending stage: counts this step, and says whether its old value reached p_wait.
bool StageWaited(tsl::Holder& self, int32_t p_wait) {
  const Value before = self[v_delay];
  self[v_delay] += 1;
  return before >= p_wait;
}

// A new task line on screen, with its test (one of this file's scripts).
void PutUp(tsl::Holder& self, const char* p_key, script::CompiledFunction p_check) {
  self[v_task_create](Value(p_key), tsl::Method(p_check, self));
}

// Every instance of p_object: whether it can be used, and (when asked) its guide arrow shown.
void SetUsable(const Value& p_object, bool p_usable, bool p_show_arrow = false) {
  tsl::With(p_object, [p_usable, p_show_arrow] {
    tsl::Holder target = tsl::Context::Innermost()->Self();
    target[v_can_be_used] = p_usable;
    if (p_show_arrow) target[v_lerp_guide_arrow_goal] = 1;
  });
}

// Whether some player's air has fallen halfway between its warning start and its warning maximum.
bool SomePlayerLowOnAir() {
  bool low = false;
  tsl::With(par_player, [&low] {
    tsl::Holder player = tsl::Context::Innermost()->Self();
    if (player[v_oxygen] / player[v_oxygen_max] <=
        f_lerp(player[v_oxygen_warn_start], player[v_oxygen_warn_max], kLowOxygen))
      low = true;
  });
  return low;
}

bool DiveResults() {
  return f_instance_exists(o_level_setup) && o_level_setup[v_state] == "results"_s;
}

// One task line's step (self the tutorial): the slide-out of a completed line (true once it has
// gone), the coming in of an open one, the spring, and the test.
bool StepTask(tsl::Holder& self, const Value& p_task) {
  if (p_task[v_completed]) {
    const Value before = p_task[v_delay];
    p_task[v_delay] += 1;
    if (before >= kCompletedRest) {
      p_task[v_lerp_out] = f_lerp(p_task[v_lerp_out], 1, kLineEase);
      if (p_task[v_lerp_out] >= 1) return true;
    }
  } else {
    const Value before = p_task[v_delay];
    p_task[v_delay] -= 1;
    if (before <= 0) {
      p_task[v_delay] = 0;
      if (p_task[v_lerp_in] == 0) {
        f_audio_stop_sound(snd_submarine_arrive);
        play_sound(snd_submarine_arrive, 0);
      }
      p_task[v_lerp_in] = f_lerp(p_task[v_lerp_in], 1, kLineEase);
      p_task[v_color] = kWhite;
    }
  }
  p_task[v_xscl_spd] = f_lerp(p_task[v_xscl_spd], (1 - p_task[v_xscl]) * kSpringStiffness, kSpringDamping);
  p_task[v_yscl_spd] = f_lerp(p_task[v_yscl_spd], (1 - p_task[v_yscl]) * kSpringStiffness, kSpringDamping);
  p_task[v_xscl] += p_task[v_xscl_spd];
  p_task[v_yscl] += p_task[v_yscl_spd];
  if (p_task[v_delay] > 0) return false;
  if (!bool(f_method(p_task, p_task[v_task_check])()) || p_task[v_completed]) return false;
  f_audio_stop_sound(snd_submarine_enter);
  play_sound(snd_submarine_enter, 0);
  self[v_tutorial_state] = f_floor(self[v_tutorial_state] + 1);
  p_task[v_lerp_in] = 1;
  p_task[v_completed] = true;
  p_task[v_xscl] = kPopX;
  p_task[v_yscl] = kPopY;
  p_task[v_color] = kGreen;
  screen_shake(kShakeOffset, kShakeDecrease);
  p_task[v_delay_white] = p_task[v_timer_white] * kFlashLength;
  return false;
}

// The stages, each once its conditions hold and its counter has run.
void RunStages(tsl::Holder& self) {
  if (!global[v_in_cutscene] && self[v_tutorial_state] == 0 && StageWaited(self, kFirstTaskWait)) {
    PutUp(self, "tutorial_task_01", tsl_Script_anon_40_2_40_tsl_Object_o_tutorial_setup_Create_0);
    self[v_delay] = 0;
    self[v_tutorial_state] += 0.5;
  }
  if (self[v_tutorial_state] == 1 && StageWaited(self, kSubmarineTaskWait)) {
    SetUsable(o_upgrade_area, true, true);
    PutUp(self, "tutorial_task_02", tsl_Script_anon_40_3_40_tsl_Object_o_tutorial_setup_Create_0);
    self[v_delay] = 0;
    self[v_tutorial_state] += 0.5;
  }
  if (self[v_tutorial_state] == 2 && !global[v_transitioning] && !InHub() &&
      StageWaited(self, kDiveTaskWait)) {
    PutUp(self, "tutorial_task_03", tsl_Script_anon_40_4_40_tsl_Object_o_tutorial_setup_Create_0);
    self[v_tutorial_state] += 0.5;
    self[v_delay] = 0;
  }
  if (self[v_tutorial_state] < 3 && f_instance_exists(o_submarine_leave)) SetUsable(o_submarine_leave, false);
  if (self[v_tutorial_state] == 3) {
    SetUsable(o_submarine_leave, true);
    if (SomePlayerLowOnAir() || DiveResults()) {
      PutUp(self, "tutorial_task_05", tsl_Script_anon_40_5_40_tsl_Object_o_tutorial_setup_Create_0);
      self[v_tutorial_state] += 0.5;
    }
  }
  if (self[v_tutorial_state] == 4 && !global[v_transitioning] && InHub() &&
      StageWaited(self, kStoreTaskWait)) {
    global[v_can_use_store] = true;
    SetUsable(o_submarine_travel, false);
    SetUsable(o_jellyfish_store, true, true);
    PutUp(self, "tutorial_task_06", tsl_Script_anon_40_6_40_tsl_Object_o_tutorial_setup_Create_0);
    PutUp(self, "tutorial_task_07", tsl_Script_anon_40_7_40_tsl_Object_o_tutorial_setup_Create_0);
    self[v_tutorial_state] += 0.5;
    self[v_delay] = 0;
  }
  if (self[v_tutorial_state] >= 6 && f_array_length(self[v_tasks]) == 0) {
    global[v_is_tutorial_finished] = true;
    save_game_progress();
    f_instance_destroy();
  }
}

// task_create(task_text, task_check): a new line at the end of the list.
TSL_SCRIPT_IN(game::tutorial_setup, anon_40_1_40_tsl_Object_o_tutorial_setup_Create_0, task_text,
              task_check) {
  const Value task = tsl::NewStruct({{v_completed, false},
                                     {v_task_text, task_text},
                                     {v_text_variables, tsl::NewArray()},
                                     {v_task_check, task_check},
                                     {v_delay, kTaskDelay},
                                     {v_color, kWhite},
                                     {v_xscl, 1},
                                     {v_yscl, 1},
                                     {v_xscl_spd, 0},
                                     {v_yscl_spd, 0},
                                     {v_lerp_in, 0},
                                     {v_lerp_out, 0},
                                     {v_delay_white, 0},
                                     {v_timer_white, kFlashUnit}});
  f_array_push(self[v_tasks], task);
  return task;
}

// Task 01, move about: steps in which the player walks, not tired, counted on the task.
TSL_SCRIPT_IN(game::tutorial_setup, anon_40_2_40_tsl_Object_o_tutorial_setup_Create_0) {
  if (!f_variable_struct_exists(self, "timer_moving"_s)) self[v_timer_moving] = 0;
  if (f_instance_exists(par_player) && par_player[v_is_moving] && !par_player[v_is_tired])
    self[v_timer_moving] += 1;
  return self[v_timer_moving] >= kMovingSteps;
}

// Task 02, the hub submarine: shown, and no cutscene playing.
TSL_SCRIPT_IN(game::tutorial_setup, anon_40_3_40_tsl_Object_o_tutorial_setup_Create_0) {
  return f_instance_exists(o_submarine_travel) && o_submarine_travel[v_do_draw_self] &&
         !global[v_in_cutscene];
}

// Task 03, catch a jellyfish; meanwhile a player running short of air cannot run out.
TSL_SCRIPT_IN(game::tutorial_setup, anon_40_4_40_tsl_Object_o_tutorial_setup_Create_0) {
  tsl::With(par_player, [] {
    tsl::Holder player = tsl::Context::Innermost()->Self();
    if (player[v_oxygen] / player[v_oxygen_max] <= player[v_oxygen_warn_start] * kProtectedOxygen)
      player[v_oxygen_invulnerable] = true;
  });
  return global[v_jellyfishes_collected] > 0;
}

// Task 05, end the dive; the player's air is protected until its results.
TSL_SCRIPT_IN(game::tutorial_setup, anon_40_5_40_tsl_Object_o_tutorial_setup_Create_0) {
  tsl::With(par_player, [] { tsl::Context::Innermost()->Self()[v_oxygen_invulnerable] = true; });
  return DiveResults();
}

// Task 06, a jellyfish in the store's first slot.
TSL_SCRIPT_IN(game::tutorial_setup, anon_40_6_40_tsl_Object_o_tutorial_setup_Create_0) {
  bool stored = false;
  tsl::With(o_jellyfish_store, [&stored] {
    const Value slot = tsl::Context::Innermost()->Self()[v_inventory][v_slots][0];
    if (slot[v_jellyfish][v_quantity] > 0 && slot[v_show_quantity] > 0) stored = true;
  });
  return stored;
}

// Task 07, shells earned: the hub submarine can be used again.
TSL_SCRIPT_IN(game::tutorial_setup, anon_40_7_40_tsl_Object_o_tutorial_setup_Create_0) {
  if (!(global[v_shell_coins] > 0)) return false;
  SetUsable(o_submarine_travel, true);
  return true;
}

TSL_EVENT_IN(game::tutorial_setup, o_tutorial_setup, Create, 0) {
  self[v_tutorial_state] = f_int64(0);
  self[v_delay] = 0;
  self[v_task_create] = tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_o_tutorial_setup_Create_0, self);
  self[v_tasks] = tsl::NewArray();
  f_instance_create_depth(0, 0, 0, o_cutscene_setup, tsl::NewStruct({{v_state, "start"_s}}));
}

// End Step: the lines (a gone line leaves the list), then the stages.
TSL_EVENT_IN(game::tutorial_setup, o_tutorial_setup, Step, 2) {
  if (global[v_pause]) return;
  int32_t count = f_array_length(self[v_tasks]).Int();
  for (int32_t i = 0; i < count; ++i) {
    if (!StepTask(self, self[v_tasks][i])) continue;
    f_array_delete(self[v_tasks], i, 1);
    --i;
    --count;
  }
  RunStages(self);
}

// Draw GUI: each line centred on its place, scaled by its spring, faded and slid out by its
// fades, with its white flash over it; a fading line gives up its place smoothly.
TSL_EVENT_IN(game::tutorial_setup, o_tutorial_setup, Draw, 64) {
  const Value s = global[v_ui_scale];
  const Value x0 = kMargin * s;
  Value y = kMargin * s;
  const Value tasks = self[v_tasks];
  const int32_t count = f_array_length(tasks).Int();
  for (int32_t i = 0; i < count; ++i) {
    const Value task = tasks[i];
    const Value a = task[v_lerp_in] * (1 - task[v_lerp_out]);
    const Value text = f_is_method(task[v_task_text])
                           ? f_method(task, task[v_task_text])()
                           : f_ds_map_find_value(global[v_string_map], task[v_task_text]);
    const Value xs = s * task[v_xscl];
    const Value ys = s * task[v_yscl];
    const Value w = text_mod_info(text, task[v_text_variables])[v_width];
    const Value h = real_string_height(text);
    const Value tx = x0 - w * (xs - s) / 2 - (w + kMargin) * s * task[v_lerp_out];
    const Value ty = y + (h / 2) * (2 - task[v_lerp_in]) * s;
    f_draw_set_halign(kAlignCentre);
    f_draw_set_valign(kAlignCentre);
    draw_text_mod(tx, ty, text, task[v_text_variables], undefined, undefined, xs, ys, task[v_color],
                  undefined, undefined, a);
    const Value flash = task[v_delay_white] / task[v_timer_white] * a;
    draw_text_mod(tx, ty, text, task[v_text_variables], undefined, undefined, xs, ys, kWhite, false, kWhite,
                  flash, undefined, kWhite);
    f_draw_set_halign(kAlignReset);
    f_draw_set_valign(kAlignReset);
    if (!global[v_pause] && task[v_delay_white] > 0) task[v_delay_white] -= 1;
    y += kLineSpacing * s * a;
  }
}

}  // namespace game::tutorial_setup
