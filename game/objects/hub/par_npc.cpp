// par_npc: the island's turtles, the seven kinds o_npc_01 to o_npc_07 differing only in their two
// body sprites (`sprites`, set by each kind's Create before its parents' run).
//
// The Create sets the turtle's state (the Step of par_npc_step.cpp drives it), builds its own copy
// of the scenes two turtles can play (`all_interactions`, each an array of interaction_step
// {self_turtle, other_turtle}: the bubble the leader and the partner show, -1 for none), and binds
// three methods: bubble_speak (show a bubble picture at once, for 80 steps), get_random_position
// (a walking goal on the 16-pixel grid, away from every turtle's place or goal) and self_draw.
// The table is never changed after the Create: a leader plays a deep copy of one entry.

#include "game/Game_Names.h"

namespace game::npc {

// The entity kind of the island's inhabitants, and their life.
constexpr int32_t kType = 3;
constexpr int32_t kLife = 10;
constexpr int32_t kNoPicture = -1;
// A bubble: its sound's priority and pitch spread, how long it stays up, the body's and the
// bubble's squash when it appears.
constexpr int32_t kSpeakPriority = 2;
constexpr double kSpeakPitchSpread = 0.2;
constexpr int32_t kBubbleSteps = 80;
constexpr double kSpeakSquash = 1.2, kBubbleSquash = 1.4;
// A walking goal: the tries, the grid it lies on, and how close to a turtle's place is too close.
constexpr int32_t kGoalTries = 10;
constexpr double kGoalGrid = 16, kGoalSpacing = 24;

// The scenes: each a list of {leader's picture, partner's picture}, played first to last.
struct SceneStep {
  int32_t self_turtle;
  int32_t other_turtle;
};
struct Scene {
  int32_t length;
  SceneStep steps[5];
};
constexpr int32_t kNone = kNoPicture;
constexpr Scene kScenes[] = {
    {2, {{s_npc_bubble_04, kNone}, {kNone, s_npc_bubble_04}}},
    {3, {{s_npc_bubble_02, kNone}, {s_npc_bubble_05, kNone}, {kNone, s_npc_bubble_11}}},
    {3, {{s_npc_bubble_03, kNone}, {kNone, s_npc_bubble_09}, {s_npc_bubble_09, kNone}}},
    {3, {{s_npc_bubble_03, kNone}, {kNone, s_npc_bubble_04}, {s_npc_bubble_04, s_npc_bubble_04}}},
    {3, {{s_npc_bubble_05, kNone}, {kNone, s_npc_bubble_07}, {s_npc_bubble_09, kNone}}},
    {3, {{s_npc_bubble_08, kNone}, {kNone, s_npc_bubble_02}, {s_npc_bubble_12, kNone}}},
    {3, {{s_npc_bubble_08, kNone}, {kNone, s_npc_bubble_02}, {s_npc_bubble_14, kNone}}},
    {5,
     {{s_npc_bubble_02, kNone},
      {kNone, s_npc_bubble_15},
      {kNone, s_npc_bubble_14},
      {kNone, s_npc_bubble_13},
      {s_npc_bubble_01, kNone}}},
    {3, {{s_npc_bubble_02, kNone}, {kNone, s_npc_bubble_01}, {s_npc_bubble_06, kNone}}},
    {2, {{s_npc_bubble_05, kNone}, {kNone, s_npc_bubble_05}}},
};

// The turtle's x that a goal must keep away from: its goal while it walks, its place otherwise.
Value ReferenceX(tsl::Holder& p_npc) {
  return p_npc[v_state] == "move"_s ? p_npc[v_point_goalx] : p_npc[v_x];
}

}  // namespace game::npc

// interaction_step(self_turtle, other_turtle): one step of a scene.
TSL_CONSTRUCTOR(interaction_step, self_turtle, other_turtle) {
  self[v_self_turtle] = self_turtle;
  self[v_other_turtle] = other_turtle;
}

namespace game::npc {

// bubble_speak(sprite): the picture shown at once for 80 steps, with the speech sound and a squash
// of body and bubble; a later call replaces it.
TSL_SCRIPT_IN(game::npc, anon_40_1_40_tsl_Object_par_npc_Create_0, sprite) {
  play_sound_at(self[v_x], self[v_y], snd_npc_speak, kSpeakPriority, undefined, kSpeakPitchSpread);
  self[v_springxscale] = kSpeakSquash;
  self[v_springyscale] = 1 / self[v_springxscale];
  self[v_delay_bubble] = kBubbleSteps;
  self[v_bubble_sprite] = sprite;
  self[v_bubble_lerp] = 1;
  self[v_bubble_xscl] = kBubbleSquash;
  self[v_bubble_yscl] = 1 / self[v_bubble_xscl];
}

// get_random_position(): point_goalx on the grid at a random spot of the turtles' areas, at most
// ten tries to find one more than 24 pixels from every turtle; the last try stands otherwise.
TSL_SCRIPT_IN(game::npc, anon_40_2_40_tsl_Object_par_npc_Create_0) {
  Value candidate = 0;
  for (int32_t attempt = 0; attempt < kGoalTries; ++attempt) {
    candidate = o_level_setup[v_get_random_area_position](o_level_setup[v_npc_areas])[0];
    candidate = f_floor(candidate / kGoalGrid) * kGoalGrid;
    bool too_close = false;
    tsl::With(par_npc, [&] {
      too_close = f_abs(ReferenceX(self) - candidate) <= kGoalSpacing;
      return !too_close;
    });
    if (!too_close) break;
  }
  self[v_point_goalx] = candidate;
}

// self_draw(alpha = image_alpha): the body with its squash and spring.
TSL_SCRIPT_IN(game::npc, anon_40_3_40_tsl_Object_par_npc_Create_0, alpha) {
  if (alpha.IsUndefined()) alpha = self[v_image_alpha];
  f_draw_sprite_ext(self[v_sprite_index], self[v_image_index], self[v_x], self[v_y],
                    self[v_imagexscale] * self[v_springxscale], self[v_imageyscale] * self[v_springyscale],
                    self[v_imageangle], self[v_image_blend], alpha);
}

TSL_EVENT_IN(game::npc, par_npc, Create, 0) {
  f_event_inherited();
  self[v_sidex] = f_choose(-1, 1);
  self[v_type] = kType;
  self[v_life] = kLife;
  self[v_just_exited_house] = false;
  self[v_last_state] = ""_s;
  self[v_walk_speed] = 1;
  self[v_delay_step_sound] = 0;
  self[v_timer_idle] = -1;
  self[v_house_to_enter] = noone;
  self[v_my_player_response] = f_choose(s_npc_bubble_05, s_npc_bubble_04, s_npc_bubble_04, s_npc_bubble_04,
                                        s_npc_bubble_09, s_npc_bubble_01, s_npc_bubble_15, s_npc_bubble_03);
  self[v_player_response_delay] = -1;
  self[v_player_is_close_by] = false;
  self[v_interaction_leader] = noone;
  self[v_all_interactions] = tsl::NewArray();
  for (const Scene& scene : kScenes) {
    const Value steps = tsl::NewArray();
    for (int32_t i = 0; i < scene.length; ++i)
      f_array_push(steps, tsl::New(tsl_Script_interaction_step, scene.steps[i].self_turtle,
                                   scene.steps[i].other_turtle));
    f_array_push(self[v_all_interactions], steps);
  }
  self[v_bubble_sprite] = kNoPicture;
  self[v_bubble_lerp] = 0;
  self[v_delay_bubble] = 0;
  self[v_bubble_xscl] = 1;
  self[v_bubble_yscl] = 1;
  self[v_bubble_xscl_spd] = 0;
  self[v_bubble_yscl_spd] = 0;
  self[v_bubble_speak] = tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_par_npc_Create_0, self);
  self[v_get_random_position] = tsl::Method(tsl_Script_anon_40_2_40_tsl_Object_par_npc_Create_0, self);
  self[v_self_draw] = tsl::Method(tsl_Script_anon_40_3_40_tsl_Object_par_npc_Create_0, self);
}

// A kind's Create: its two body sprites, then its parents'.
void NpcKind(tsl::Holder& self, int32_t p_idle, int32_t p_move) {
  self[v_sprites] = tsl::NewStruct({{v_idle, p_idle}, {v_move, p_move}});
  f_event_inherited();
}

TSL_EVENT_IN(game::npc, o_npc_01, Create, 0) {
  NpcKind(self, s_npc_01_idle, s_npc_01_move);
}
TSL_EVENT_IN(game::npc, o_npc_02, Create, 0) {
  NpcKind(self, s_npc_02_idle, s_npc_02_move);
}
TSL_EVENT_IN(game::npc, o_npc_03, Create, 0) {
  NpcKind(self, s_npc_03_idle, s_npc_03_move);
}
TSL_EVENT_IN(game::npc, o_npc_04, Create, 0) {
  NpcKind(self, s_npc_04_idle, s_npc_04_move);
}
TSL_EVENT_IN(game::npc, o_npc_05, Create, 0) {
  NpcKind(self, s_npc_05_idle, s_npc_05_move);
}
TSL_EVENT_IN(game::npc, o_npc_06, Create, 0) {
  NpcKind(self, s_npc_06_idle, s_npc_06_move);
}
TSL_EVENT_IN(game::npc, o_npc_07, Create, 0) {
  NpcKind(self, s_npc_07_idle, s_npc_07_move);
}

}  // namespace game::npc
