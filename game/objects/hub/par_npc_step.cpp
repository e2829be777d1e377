// par_npc's Step and drawing: the turtles' life on the island.
//
// The Step runs a machine of five string states: the restart state "" (a random first frame, then
// standing or walking), "idle" (a pause, then a walk to a random spot, to a partner for a scene,
// or into a house), "move" (a few steps' hesitation, then the walk to point_goalx), "npc_interaction"
// (facing the partner while the leader plays the scene's bubbles) and "house_enter" (waiting at the
// house until it is open, then going in, which destroys the turtle). A state change is seen on the
// first Step whose `state` differs from `last_state`, whoever set it. While paused or under the
// skill-tree screen nothing runs. A player within 40 pixels of an idle or talking turtle turns it
// and holds its pause; between 8 and 40 pixels it may wave at it, and the turtle answers with its
// own picture 31 of its counted Steps after the wave.
//
// Draw: the body through par_entity's Draw; Draw End: the speech bubble above the turtle, fading
// through bubble_lerp. Neither draws while the skill tree covers the world.

#include "game/Game_Names.h"

namespace game::npc_step {

// The player's distances: near (turns the turtle, holds its pause), and the least for a wave.
constexpr double kReach = 40, kCloseLimit = 8;
// During a scene, a partner farther than this lets the turtle turn to the player.
constexpr double kPartnerRange = 128;
// Chances, in percent, at the end of a pause: a scene, a house.
constexpr double kSceneChance = 30, kHouseChance = 5;
// The answer to a wave holds the pause at least this much over its countdown.
constexpr int32_t kAnswerBase = 30;
// Scenes: the first step's delay, and the gap added to the longer bubble time.
constexpr int32_t kFirstSceneStep = 15;
// A house: the steps at its open door before going in, and the stop short of its x.
constexpr int32_t kHouseEntryDelay = 6;
constexpr double kHouseStop = 4;
// A leader stops this far from its partner (the player's reach).
constexpr double kSceneStop = kReach;
// Turning about while standing: the steps first, then the chance per step in percent.
constexpr int32_t kRandomTurnFrom = 10;
constexpr double kRandomTurnChance = 0.1;
// The bubble's easing and spring (target factor, lerp factor).
constexpr double kBubbleEase = 0.2, kBubblePull = 0.5, kBubbleSpring = 0.2;
// Walking: the speed's easing, the animation speed a new state draws, the footsteps' pace.
constexpr double kWalkEase = 0.2;
constexpr double kAnimationLow = 0.8, kAnimationHigh = 1;
constexpr double kFootstepPace = 45;
constexpr int32_t kFootstepPriority = 2;
constexpr double kFootstepPitchSpread = 0.1, kFootstepGain = 0.3;
// Breaks the tie when two x coordinates are equal (the goal goes to one side).
constexpr double kSideBias = 0.0001;
// The bubble's place over the turtle: sideways, above, and how far it sinks as it fades.
constexpr double kBubbleAside = 7, kBubbleAbove = 40, kBubbleSink = 8;
constexpr int32_t kNoPicture = -1;
constexpr int32_t kBlendWhite = -1;

// What one Step knows across its parts.
struct StepState {
  bool changed;
  bool turn_allowed = false;
  Value player_x;
  Value player_y;
};

// Test and count down: the value before 1 is taken off.
Value CountDown(tsl::Holder& self, const tsl::Variable& p_timer) {
  const Value noted = self[p_timer];
  self[p_timer] -= 1;
  return noted;
}

Value PlayerDistance(tsl::Holder& self, const StepState& p_step) {
  return f_point_distance(self[v_x], self[v_y], p_step.player_x, p_step.player_y);
}

void FacePlayer(tsl::Holder& self, const StepState& p_step) {
  self[v_sidex] = f_sign(f_dcos(f_point_direction(self[v_x], self[v_y], p_step.player_x, p_step.player_y)));
}

// The player near: turned to, no random turning, and marked close by beyond the least distance.
void NoticePlayer(tsl::Holder& self, StepState& r_step, const Value& p_distance) {
  r_step.turn_allowed = false;
  FacePlayer(self, r_step);
  if (p_distance > kCloseLimit) self[v_player_is_close_by] = true;
}

// The answer to a wave: counted down, then the turtle's own picture.
void CountAnswer(tsl::Holder& self) {
  if (self[v_player_response_delay] == -1) return;
  if (self[v_player_response_delay] > 0) {
    self[v_player_response_delay] -= 1;
    return;
  }
  self[v_bubble_speak](self[v_my_player_response]);
  self[v_player_response_delay] = -1;
}

// The ids of the instances of p_object (descendants included) that p_keep accepts, in visiting order.
template <typename Keep>
std::vector<Value> Collect(int32_t p_object, Keep&& p_keep) {
  std::vector<Value> found;
  tsl::Holder& self = tsl::Context::Innermost()->Self();
  tsl::With(p_object, [&] {
    if (p_keep(self)) found.push_back(self[v_id]);
  });
  return found;
}

// A scene with p_partner: the partner stops and waits, both know the leader, the leader takes a
// copy of one scene and walks to 40 pixels from the partner on its own side.
void StartScene(tsl::Holder& self, const Value& p_partner) {
  self[v_npc_to_interact] = p_partner;
  p_partner[v_state] = "npc_interaction"_s;
  p_partner[v_npc_to_interact] = self[v_id];
  self[v_interaction_leader] = self[v_id];
  p_partner[v_interaction_leader] = self[v_id];
  self[v_interaction] =
      f_variable_clone(self[v_all_interactions][f_irandom(f_array_length(self[v_all_interactions]) - 1)]);
  self[v_delay_interaction] = -1;
  const Value partner_x = p_partner[v_x];
  self[v_point_goalx] = partner_x + f_sign(self[v_x] - partner_x + kSideBias) * kSceneStop;
}

// The end of a pause: a scene with an idle turtle, a house, or a random spot.
void DecideNext(tsl::Holder& self, Value p_house_chance) {
  self[v_state] = "move"_s;
  const std::vector<Value> houses =
      Collect(par_npc_house, [](tsl::Holder& p_house) { return bool(p_house[v_can_be_used]); });
  if (houses.empty()) p_house_chance = 0;
  if (get_chance(kSceneChance)) {
    const Value me = self[v_id];
    const std::vector<Value> partners =
        Collect(par_npc, [&](tsl::Holder& p_npc) { return p_npc[v_id] != me && p_npc[v_state] == "idle"_s; });
    if (partners.empty()) {
      self[v_get_random_position]();
      return;
    }
    StartScene(self, partners[size_t(f_irandom(double(partners.size()) - 1).Int())]);
  } else if (p_house_chance > 0 && get_chance(p_house_chance)) {
    self[v_house_to_enter] = houses[size_t(f_irandom(double(houses.size()) - 1).Int())];
    const Value house_x = self[v_house_to_enter][v_x];
    self[v_point_goalx] = house_x + f_sign(house_x - self[v_x] + kSideBias) * -kHouseStop;
  } else {
    self[v_get_random_position]();
  }
}

void Restart(tsl::Holder& self, StepState&) {
  self[v_image_index] = f_random(self[v_image_number] - 1);
  self[v_state] = f_choose("idle"_s, "move"_s);
  if (self[v_just_exited_house]) self[v_state] = "idle"_s;
  self[v_npc_to_interact] = noone;
  self[v_house_to_enter] = noone;
  self[v_point_goalx] = self[v_x];
  if (self[v_state] == "move"_s) self[v_get_random_position]();
}

void NpcStepIdle(tsl::Holder& self, StepState& r_step) {
  self[v_sprite_index] = self[v_sprites][v_idle];
  self[v_point_goalx] = self[v_x];
  r_step.turn_allowed = true;
  const Value house_chance = self[v_just_exited_house] ? Value(0) : Value(kHouseChance);
  const Value answer_minimum = kAnswerBase + self[v_player_response_delay];
  if (r_step.changed) {
    const Value stand_for = f_choose(180, 240, 300, 360);
    self[v_timer_idle] = stand_for + f_irandom_range(0, 30);
    if (self[v_just_exited_house]) self[v_timer_idle] = 10 + f_choose(20, 30, 40);
  }
  const Value distance = PlayerDistance(self, r_step);
  if (distance > kReach) {
    if (CountDown(self, v_timer_idle) <= 0) DecideNext(self, house_chance);
  } else {
    NoticePlayer(self, r_step, distance);
    self[v_timer_idle] = f_max(self[v_timer_idle], answer_minimum);
  }
  CountAnswer(self);
  if (self[v_state] != "idle"_s && self[v_just_exited_house]) self[v_just_exited_house] = false;
}

// Arrived at the goal: facing the partner (and turning it), at a house, or standing.
void Arrive(tsl::Holder& self) {
  if (self[v_npc_to_interact]) {
    self[v_state] = "npc_interaction"_s;
    self[v_sidex] = f_sign(self[v_npc_to_interact][v_x] - self[v_x]);
    self[v_npc_to_interact][v_sidex] = -self[v_sidex];
  } else {
    self[v_state] = self[v_house_to_enter] ? "house_enter"_s : "idle"_s;
  }
}

// A footstep of the ground's sound every 45 / (speed + 1) steps, none where there is no ground.
void Footsteps(tsl::Holder& self) {
  self[v_timer_step_sound] = kFootstepPace / (f_abs(self[v_velh]) + 1);
  if (self[v_delay_step_sound] < self[v_timer_step_sound]) {
    self[v_delay_step_sound] += 1;
    return;
  }
  const Value sound = get_step_sound();
  if (sound != -1)
    play_sound_at(self[v_x], self[v_y], sound, kFootstepPriority, undefined, kFootstepPitchSpread, undefined,
                  kFootstepGain);
  self[v_delay_step_sound] = 0;
}

void Move(tsl::Holder& self, StepState& r_step) {
  if (r_step.changed) {
    self[v_velh] = 0;
    self[v_timer_idle] = f_irandom_range(4, 10);
  }
  if (CountDown(self, v_timer_idle) > 0) return;
  self[v_sprite_index] = self[v_sprites][v_move];
  const Value dir = f_sign(self[v_point_goalx] - self[v_x]);
  const Value dist = f_abs(self[v_point_goalx] - self[v_x]);
  self[v_velh] = f_lerp(self[v_velh], self[v_walk_speed] * dir * self[v_imagespeed], kWalkEase);
  const Value next = f_abs(self[v_point_goalx] - (self[v_x] + self[v_velh]));
  if (next < dist) {
    self[v_sidex] = dir;
    move_with_collision(self[v_velh], 0, global[v_all_collisions]);
  } else {
    self[v_x] = self[v_point_goalx];
    Arrive(self);
  }
  Footsteps(self);
}

// One scene step, on the leader's countdown: the leader's picture, then the partner's, then the
// step is gone for both; the next waits for the longer bubble and a gap.
void PlaySceneStep(tsl::Holder& self, const Value& p_steps) {
  if (self[v_delay_interaction] == -1) self[v_delay_interaction] = kFirstSceneStep;
  if (CountDown(self, v_delay_interaction) > 0) return;
  const Value step = p_steps[0];
  const Value partner = self[v_npc_to_interact];
  if (step[v_self_turtle] != kNoPicture) self[v_bubble_speak](step[v_self_turtle]);
  if (step[v_other_turtle] != kNoPicture) partner[v_bubble_speak](step[v_other_turtle]);
  f_array_delete(p_steps, 0, 1);
  self[v_delay_interaction] = f_max(self[v_delay_bubble], partner[v_delay_bubble]) + f_choose(30, 40, 45);
}

void Interaction(tsl::Holder& self, StepState& r_step) {
  self[v_sprite_index] = self[v_sprites][v_idle];
  self[v_point_goalx] = self[v_x];
  if (r_step.changed) self[v_timer_idle] = f_choose(180, 240, 300, 360);
  const Value partner = self[v_npc_to_interact];
  if (f_instance_exists(partner) && partner[v_state] == "npc_interaction"_s) {
    const bool is_leader = bool(self[v_interaction_leader] == self[v_id]);
    const Value steps = self[v_interaction_leader][v_interaction];
    if (f_array_length(steps) > 0) {
      if (is_leader) PlaySceneStep(self, steps);
    } else if (CountDown(self, v_timer_idle) <= 0) {
      self[v_state] = ""_s;
      if (f_instance_exists(partner)) {
        partner[v_npc_to_interact] = noone;
        self[v_npc_to_interact] = noone;
      }
    }
  } else {
    r_step.turn_allowed = true;
    if (!f_instance_exists(partner) && CountDown(self, v_timer_idle) <= 0) self[v_state] = ""_s;
  }
  const Value distance = PlayerDistance(self, r_step);
  const bool partner_far = !f_instance_exists(self[v_npc_to_interact]) ||
                           f_point_distance(self[v_x], self[v_y], self[v_npc_to_interact][v_x],
                                            self[v_npc_to_interact][v_y]) > kPartnerRange;
  if (distance <= kReach && partner_far) NoticePlayer(self, r_step, distance);
  CountAnswer(self);
}

void HouseEnter(tsl::Holder& self, StepState& r_step) {
  if (r_step.changed) self[v_delay_house_enter] = kHouseEntryDelay;
  self[v_sprite_index] = self[v_sprites][v_idle];
  self[v_point_goalx] = self[v_x];
  const Value house = self[v_house_to_enter];
  if (house[v_state] == "open"_s && CountDown(self, v_delay_house_enter) <= 0)
    house[v_enter_house](self[v_id]);
}

// Turning about at random while standing, from the 11th allowed step on.
void TurnAtRandom(tsl::Holder& self, const StepState& p_step) {
  if (!p_step.turn_allowed) {
    self[v_delay_random_side] = 0;
    return;
  }
  const Value noted = self[v_delay_random_side];
  self[v_delay_random_side] += 1;
  if (noted >= kRandomTurnFrom && get_chance(kRandomTurnChance)) {
    self[v_sidex] = -self[v_sidex];
    self[v_delay_random_side] = 0;
  }
}

struct StateHandler {
  const char* state;
  void (*run)(tsl::Holder&, StepState&);
};
constexpr StateHandler kStates[] = {
    {"", Restart},
    {"idle", NpcStepIdle},
    {"move", Move},
    {"npc_interaction", Interaction},
    {"house_enter", HouseEnter},
};

// The bubble's fade in and out, and its squash springing back to 1.
void StepBubble(tsl::Holder& self) {
  const bool shown = CountDown(self, v_delay_bubble) > 0;
  self[v_bubble_lerp] = f_lerp(self[v_bubble_lerp], shown ? 1 : 0, kBubbleEase);
  self[v_bubble_xscl_spd] =
      f_lerp(self[v_bubble_xscl_spd], (1 - self[v_bubble_xscl]) * kBubblePull, kBubbleSpring);
  self[v_bubble_yscl_spd] =
      f_lerp(self[v_bubble_yscl_spd], (1 - self[v_bubble_yscl]) * kBubblePull, kBubbleSpring);
  self[v_bubble_xscl] += self[v_bubble_xscl_spd];
  self[v_bubble_yscl] += self[v_bubble_yscl_spd];
}

TSL_EVENT_IN(game::npc_step, par_npc, Step, 0) {
  if (global[v_pause] || global[v_skill_tree_ui]) {
    self[v_image_speed] = 0;
    return;
  }
  self[v_image_speed] = self[v_imagespeed];
  f_event_inherited();
  StepState step{.changed = bool(self[v_last_state] != self[v_state]),
                 .player_x = par_player[v_x],
                 .player_y = par_player[v_y]};
  if (step.changed) self[v_imagespeed] = f_random_range(kAnimationLow, kAnimationHigh);
  self[v_last_state] = self[v_state];
  StepBubble(self);
  self[v_player_is_close_by] = false;
  const Value state = self[v_state];
  for (const StateHandler& handler : kStates)
    if (state == tsl::Value(handler.state)) {
      handler.run(self, step);
      break;
    }
  TurnAtRandom(self, step);
}

// The speech bubble: frame 0 facing right, 1 facing left, 40 pixels up and sinking as it fades.
TSL_EVENT_IN(game::npc_step, par_npc, Draw, 73) {
  if (self[v_bubble_sprite] == kNoPicture || global[v_skill_tree_disable_draw]) return;
  const Value frame = (1 - self[v_sidex]) / 2;
  const Value bubble_x = self[v_x] + kBubbleAside * self[v_sidex];
  const Value bubble_y = self[v_y] - kBubbleAbove + kBubbleSink * (1 - self[v_bubble_lerp]);
  const Value alpha = f_power(self[v_bubble_lerp], 2) * self[v_image_alpha];
  f_draw_sprite_ext(self[v_bubble_sprite], frame, bubble_x, bubble_y, self[v_bubble_xscl],
                    self[v_bubble_yscl], 0, kBlendWhite, alpha);
}

TSL_EVENT_IN(game::npc_step, par_npc, Draw, 0) {
  if (!global[v_skill_tree_disable_draw]) f_event_inherited();
}

}  // namespace game::npc_step
