#pragma once
// What the upgrade station's sources share: a node's pop effect, the values its Draw GUI takes
// once per frame, and the steps of that event that live in their own sources (backdrop and frame,
// lines and nodes with the buy action, the description card, the prestige header and experience
// bar, and the overlay particles). Every step runs with the station as self.
//
// Threads: main thread only, like all game code.

#include <functional>

#include "game/tsl/Tsl.h"

namespace game::skills {

// A node's pop effect (a particle system the screen draws over the node itself).
tsl::Value NewOverlayParticle();

// The debug refund of one level (right mouse button, with debug_cheats.downgrade_skills; the shown
// price comes back in the node's currency, nothing for a free node), then
// the purchase of the next level with the confirm input: refused with a wobble when the currency
// does not allow it, otherwise skill_upgrade and the price paid (shells the player lacks come out
// of the store's chest). The confirm press is used up either way; a node at its maximum ignores it.
void BuyOrRefund(tsl::Holder& p_station, const tsl::Value& p_holder);
// Its two halves, between which the screen decides the node's colour.
void DebugRefund(const tsl::Value& p_holder);
void BuyNextLevel(tsl::Holder& p_station, const tsl::Value& p_holder);

// The values of one frame of the skill-tree screen. A tree point (x, y) is drawn at
// (ox + x * s, oy + y * s); (dx, dy) is the draw offset, (zx, zy) how far this frame's zoom moved
// the view.
struct ScreenFrame {
  bool mouse_mode = true;
  tsl::Value fade, w, h, clock, font, world;
  tsl::Value holders, rainbow, rainbow_n;
  tsl::Value dx, dy, ox, oy, s;
  tsl::Value zx = 0, zy = 0;
};

// One shader uniform of one to four reals, looked up by name on the shader.
void SetUniform(const tsl::Value& p_shader, const char* p_name, const tsl::Value& p_a);
void SetUniform(const tsl::Value& p_shader, const char* p_name, const tsl::Value& p_a, const tsl::Value& p_b);
void SetUniform(const tsl::Value& p_shader, const char* p_name, const tsl::Value& p_a, const tsl::Value& p_b,
                const tsl::Value& p_c, const tsl::Value& p_d);
// A sprite frame's texel size ("u_texel") and its bounds on its page (the given uniform).
void SetTexel(const tsl::Value& p_shader, const tsl::Value& p_sprite);
void SetUvs(const tsl::Value& p_shader, const char* p_name, const tsl::Value& p_sprite);

// Runs the body for each live instance in the owner's particle array (p_list, counted by
// p_count), in order; an entry whose instance is gone is removed, index and count stepping back.
void ForEachLive(const tsl::Value& p_owner, const tsl::Variable& p_list, const tsl::Variable& p_count,
                 const std::function<void(const tsl::Value&)>& p_body);

// The colour channels that later drawing writes: all, colour only, alpha only.
void WriteAll();
void WriteColour();
void WriteAlpha();

// The backdrop, opening edge, shadow, borders and foreground frame, into the GUI surface.
void DrawBackdrop(tsl::Holder& self, const ScreenFrame& p_frame);
// The prerequisite lines (writing every holder's screen position), then the nodes with the buy
// action on the selected one.
void DrawLines(tsl::Holder& self, const ScreenFrame& p_frame);
void DrawNodes(tsl::Holder& self, const ScreenFrame& p_frame);
// The description card's opening and closing, the description particles and the card itself.
void DrawDescription(tsl::Holder& self, const ScreenFrame& p_frame);
// The currency counters while the header shows (into the GUI surface), and the prestige title,
// experience bar and badge with their particles (onto the GUI).
void DrawCounters(tsl::Holder& self, const ScreenFrame& p_frame);
void DrawHeader(tsl::Holder& self, const ScreenFrame& p_frame);

// The particle families the screen draws itself, each relative to its panel.
enum class ParticleFamily { Description, Experience, Bubble, Prestige, Sparkle };
// pa is the header's opacity (the families of the header are drawn with it).
void DrawParticles(tsl::Holder& self, ParticleFamily p_family, const ScreenFrame& p_frame,
                   const tsl::Value& p_pa);
// The experience bar's spark and the header's sparkle, while the bar is full.
void SpawnBarParticles(tsl::Holder& self);

// A purchase's bursts: staggered sparkles at the node's maximum, stars and crumbs around the node
// (more and hue-cycling with a colour factor above 0), and the description card's burst.
void MaxLevelSparkles(const tsl::Value& p_holder);
void NodeBurst(const tsl::Value& p_holder, double p_colour_factor);
void DescriptionBurst(tsl::Holder& self, bool p_on_max);
// A hue-cycling spark near the origin, for a rare node's sparkles and the rainbow sparks.
tsl::Value NewColourSpark();
// The Step's particles: a rainbow spark every 16 steps, bubbles while the screen is open, and the
// pruning of both arrays.
void StepRainbowSparks(tsl::Holder& self);
void StepBubbles(tsl::Holder& self);
// The station as a sprite in the room: its spring, idle frame holds, flash and antenna.
void StepInRoom(tsl::Holder& self);

}  // namespace game::skills
