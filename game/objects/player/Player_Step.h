#pragma once
// The sections of the player's Step event, one source per role: the step's order of phases and
// its small phases (par_player_step.cpp), the interface upkeep (par_player_interface.cpp), the
// state behaviours (par_player_states.cpp), walking and jumping on land (par_player_land.cpp),
// and swimming, oxygen, breath, the tools and the aim under water (par_player_water.cpp).
//
// Invariant: every section runs with the player as self and only inside the unpaused Step; the
// gates of a step are computed once, before the state behaviour, and read by the later phases.
//
// Threads: main thread only, like all game code.

#include "game/tsl/Tsl.h"

namespace game::player {

// The flags of one step that decide which inputs the player may use.
struct Gates {
  bool may_move = false;
  bool may_jump = false;
  bool may_crouch = false;
};

// The interaction hint (shown when p_hint, or when a station is selected), the interface's fade
// and the rescue bubble's texture drift (phase 8).
void FadeInterface(tsl::Holder& p_self, bool p_hint);
// The collectables' slide-in, the inventory panel's opening and closing, the side inventory at a
// store and the new-catch bubble (phase 11).
void KeepInventory(tsl::Holder& p_self);
// The slide-ins and shakes of the oxygen icon and the tool meters (phase 13.2).
void SlideInInterface(tsl::Holder& p_self);

// The wave and shellphone triggers (phase 7); returns whether a turtle is ready for a wave.
bool StartGestures(tsl::Holder& p_self);
// The behaviour of the player's current state (phase 12).
void RunState(tsl::Holder& p_self);
// On land: one snore a cycle of the sleeping sprites' animation (phase 13.4).
void Snore(tsl::Holder& p_self);

// On land: walking, gravity, jumping and crouching; returns the horizontal target speed.
tsl::Value MoveOnLand(tsl::Holder& p_self, const Gates& p_gates);

// Under water: the tool instances made once.
void CreateTools(tsl::Holder& p_self);
// Under water: the oxygen drain and regeneration, the warning and the breath bubbles.
void Breathe(tsl::Holder& p_self);
// Under water: swimming with the tools' recoil; returns the horizontal target speed.
tsl::Value Swim(tsl::Holder& p_self, const Gates& p_gates);
// Under water: the tools' availability, switching to the tool whose input is held, and the aim.
void HandleTools(tsl::Holder& p_self);

}  // namespace game::player
