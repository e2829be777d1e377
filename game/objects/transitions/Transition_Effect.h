#pragma once
// What the transition effects share beside their parent par_transition: the blend modes and
// matrix slot they draw with, the step counters they gate their movement on, and the surface of
// the GUI layer's size that the iris effects draw into.
//
// Invariant: a helper that targets a surface leaves the drawing target, the blend mode and the
// colour write mask as it found them; the game's drawing code leaves the draw colour white.
//
// Threads: main thread only, like all game code.

#include "game/objects/Draw_Constants.h"
#include "game/tsl/Tsl.h"

namespace game::transition {

// gpu_set_blendmode's modes: normal alpha blending, additive (source times its alpha, added), and
// subtract (the destination's colour times one minus the source's, its alpha likewise); matrix_get
// / matrix_set's slot of the world matrix, and the draw colours the effects use.
using game::kBlack;
using game::kBlendAdd;
using game::kBlendNormal;
using game::kBlendSubtract;
using game::kMatrixWorld;
using game::kWhite;

// `counter++ >= timer` of a variable of self: tests the value before the increase, then
// increases it.
bool CountReached(tsl::Holder& p_self, const tsl::Variable& p_counter, const tsl::Variable& p_timer);

// The effect's surface `surf`, as big as the GUI layer plus one pixel of the GUI scale: made when
// it does not exist, resized when the GUI's size changed (surfw, surfh keep the size).
void KeepGuiSurface(tsl::Holder& p_self);

// Clean Up of the effects that draw into `surf`: the surface is freed when it exists.
void FreeGuiSurface(tsl::Holder& p_self);

// A disc of radius p_radius at (p_x, p_y) that cuts a fully transparent hole into the target.
void CutDisc(const tsl::Value& p_x, const tsl::Value& p_y, const tsl::Value& p_radius);

}  // namespace game::transition

namespace game::transition {

// The iris of the circle effects: how fast the cover starts (its ease moves `progress` by
// p_start + 0.3 of the distance already covered, of the remaining distance each step), and the
// sound it plays as it starts closing.
struct Iris {
  double start;
  int32_t closing_sound;
};

// The values the iris effects give themselves after the parent's Create: the steps before the
// cover moves and before the change, the hold in the new room, no surface yet, and the opening
// sound p_opening_sound.
struct IrisTimers {
  int32_t start, change, hold;
};
void IrisStart(tsl::Holder& p_self, const IrisTimers& p_timers, const tsl::Value& p_opening_sound);
// The circle effects' movement (closing sound, ease and snap) when their gate opens.
void IrisMove(tsl::Holder& p_self, const Iris& p_iris);
// The circle effects' hold at full cover: the change waits `timer_transition` steps; in the new
// room the cover stays `timer_out` steps (longer while the island simulates).
void IrisAllowChange(tsl::Holder& p_self);
void IrisHold(tsl::Holder& p_self);
// The circle effects' cover: a black disc growing from the centre while closing, a hole growing
// from the centre while opening, drawn into `surf`, which stays the drawing target.
void IrisDrawCover(tsl::Holder& p_self);
// `surf` drawn over the GUI layer at the GUI scale, after the target is put back.
void PresentGuiSurface(tsl::Holder& p_self);

}  // namespace game::transition

namespace game::transition {

// The submarine effects' End Step before the parent's: a start wait, the cover sound, an ease
// that starts slowly and snaps at its ends, the wait at full cover before the change, and a hold
// in the new room while p_holding is true and for `timer_out` steps after it.
struct SubmarineDrive {
  int32_t cover_sound;  // the sound the cover starts with
  bool sound_at_half;   // the cover sound waits until the cover is half closed
  bool holding;         // the reveal is held back (the submarine's entry, the island's simulation)
};
void SubmarineStep(tsl::Holder& p_self, const SubmarineDrive& p_drive);

// The colour-ramp shader the submarine effects draw their figures with, made current.
void UseFigureRamp();

// A submarine (self of a with) as a ramp-coloured figure with its particles, at its place on the
// GUI layer; all four channels writable afterwards.
void DrawSubmarineFigure(tsl::Holder& p_submarine);

// Every storage crate that is not being removed, as a ramp-coloured figure on the effect's
// surface (alpha left as it is).
void DrawStorageCrates();

}  // namespace game::transition
