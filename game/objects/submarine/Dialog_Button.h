#pragma once
// What the two submarines' yes/no dialog buttons share, and the most of it with the results
// screen's buttons: the dialog_button record's fields, one step of a button's easing and
// appearance (it slides in once its owner is in "confirm", after its own timer, and shrinks away
// otherwise once a press's hold has run out), the drawing of a button after its input (its
// sparks' shadows, its shadow, its lifted face, its flash, its selection frame and its sparks),
// and the burst of sparks of a press. Each owner adds its own select, action_effect and input.
//
// Threads: main thread only, like all game code.

#include "game/tsl/Tsl.h"

namespace game::submarine {

// A dialog_button record with its starting values and an empty spark list (no methods yet).
[[nodiscard]] tsl::Value NewDialogButton();

// One step of p_button of an owner whose state is p_owner_state.
void StepDialogButton(const tsl::Value& p_owner_state, const tsl::Value& p_button);

// What every step of a button starts and ends with: its squash, selection kick and lift eased
// and its flash counted down; its spring's swing.
void EaseDialogButton(const tsl::Value& p_button);
void SwingDialogButton(const tsl::Value& p_button);

// How a button is drawn: its angle, and the sprite of the frame round it while selected.
struct DialogButtonLook {
  tsl::Value angle;
  int32_t frame;
};

// The button drawn about (p_x, p_y) at the dialog's opacity p_alpha.
void DrawDialogButton(const tsl::Value& p_button, const tsl::Value& p_x, const tsl::Value& p_y,
                      const tsl::Value& p_alpha, const DialogButtonLook& p_look);

// A press's sparks of sprite p_spark: 8 to 12 o_vfx whose places are offsets from the button's
// centre; p_button is the running method's self, the button.
void BurstDialogButton(tsl::Holder& p_button, int32_t p_spark);

}  // namespace game::submarine
