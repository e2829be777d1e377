#pragma once
// What the hub's usable objects share in their drawing: the selection outline (a shader whose
// "u_alpha" is the outline's strength and "u_texel" the texel size of the page holding the frame)
// and the white flash (the frame drawn again under white fog). Each helper leaves the shader and
// fog as it found them: no shader, fog off.
//
// Threads: main thread only, like all game code.

#include <functional>

#include "game/objects/Draw_Constants.h"
#include "game/tsl/Tsl.h"

namespace game::hub {

using game::kBlack;
using game::kWhite;

// The outline shader set, its strength p_alpha, its texel size that of frame p_frame of p_sprite.
void SetOutlineShader(const tsl::Value& p_shader, const tsl::Value& p_sprite, const tsl::Value& p_frame,
                      const tsl::Value& p_alpha);

// One sprite drawing: frame, place, scale, angle, colour and opacity, as draw_sprite_ext takes them.
struct SpriteDraw {
  tsl::Value sprite;
  tsl::Value frame;
  tsl::Value x;
  tsl::Value y;
  tsl::Value xscale = 1;
  tsl::Value yscale = 1;
  tsl::Value angle = 0;
  tsl::Value colour = kWhite;
  tsl::Value alpha = 1;
};
void Draw(const SpriteDraw& p_draw);

// The drawing again in solid white at opacity p_alpha (fog on from 0 to 1, then off).
void DrawWhite(SpriteDraw p_draw, const tsl::Value& p_alpha);

// The drawing through the outline shader at strength p_outline, then reset.
void DrawOutlined(const tsl::Value& p_shader, const SpriteDraw& p_draw, const tsl::Value& p_outline);

// The upkeep a usable station's Step starts with: player taken from the room's player, the
// scales (imagexscale, imageyscale) eased back to 1, the white flash counted down, and dis
// measured from the reference point (x + range_xoffset, y + range_yoffset) to the player.
void StepPresence(tsl::Holder& self);

// The selection outline's strength lerp_selected eased towards is_selected: in faster as it
// grows, out at a fixed rate.
void EaseOutline(tsl::Holder& self);

// The squash-and-stretch factors (springxscale, springyscale) at rest, and one step of their
// spring back toward 1 (stiffness 0.5, rate 0.2).
void RestSprings(tsl::Holder& self);
void StepSprings(tsl::Holder& self);

// One step of any spring pair: the speed eased toward the pull back to 1, then the value moved.
void StepSpring(tsl::Holder& self, const tsl::Variable& p_value, const tsl::Variable& p_speed);

// A repair's show: its sound, a white flash, a squash and a shower of debris (every repair's
// debris is the same two sprites).
void RepairShow(tsl::Holder& self);

// A station's body drawn: outlined at strength lerp_selected, its white flash (delay_white over
// timer_white) and its broken version.
void DrawBody(tsl::Holder& self, const SpriteDraw& p_body);

// The broken version alone: frame p_frame of destroied_sprite at xstart, ystart, unsquashed, at the
// complementary opacity, while draw_destroied_version holds.
void DrawBroken(tsl::Holder& self, const tsl::Value& p_frame);

// A counter label centred on (x, y) in its own scaled frame: the icon, a gap and the text, the text
// flashing white over the last 12 of `white` steps.
struct CounterLabel {
  tsl::Value x;
  tsl::Value y;
  int32_t icon;
  tsl::Value text;
  tsl::Value xscale;
  tsl::Value yscale;
  tsl::Value alpha;
  tsl::Value white;
};
void DrawCounterLabel(const CounterLabel& p_label);

// A counter label at rest: unsquashed, not flashing, fully opaque.
void RestLabel(tsl::Holder& self);

// A counter label's upkeep every step: its springs (text_spring_xscl, text_spring_yscl) stepped,
// its white flash text_delay_white counted down, and its opacity text_alpha fading out during the
// final cutscene.
void StepLabel(tsl::Holder& self);

// The held interact's rhythm of a station that moves things one at a time: while selectable, the
// steps are counted in p_delay; once they reach p_timer and interact is held, p_transfer runs,
// the count restarts and the timer shrinks by 0.3; letting go, or not being selectable, restores
// p_slow. Sets is_selected.
void HoldToTransfer(tsl::Holder& self, bool p_selectable, const tsl::Variable& p_delay,
                    const tsl::Variable& p_timer, const tsl::Value& p_slow,
                    const std::function<void()>& p_transfer);

// The jellyfish hand-over of a station with an inventory, on that rhythm: the delay starts at
// 10 / speed steps and is held between that and max(ceil(3 / speed), 2), speed being 1 + the
// player's total_bonus_jellyfish_store. Each hand-over plays one of the three hand-over sounds at
// the player (at most one start every 2 steps, its pitch rising from 1 to 1.25 as the delay
// shrinks), runs p_hand_over and, with p_save, asks the level manager for a save.
struct JellyfishHandOver {
  const tsl::Variable& delay;
  const tsl::Variable& timer;
  tsl::Value speed;
  bool save = true;
};
void HoldToHandOver(tsl::Holder& self, bool p_selectable, const JellyfishHandOver& p_rhythm,
                    const std::function<void()>& p_hand_over);

// The selection of a station that takes the player's jellyfish in (the store, the transmutator):
// selectable while the player is within range, can_interact() holds and no interface screen is
// open; then each held hand-over runs the station's store_jellyfish(), the pace quickening with
// the player's total_bonus_jellyfish_store.
void SelectToStore(tsl::Holder& self);

// The Step upkeep of a station with a panel of its own (a child of par_store_interactable): its
// presence, the panel parent's Step, p_select (the station's selection and held hand-overs,
// which read dis), and its outline eased. Runs inside the station's Step event.
void StepStation(tsl::Holder& self, void (*p_select)(tsl::Holder&));

}  // namespace game::hub
