// The interface upkeep of the player's Step: the interaction hint and the interface's fade, the
// rescue bubble's drifting texture, and the slide-ins and shakes of the oxygen icon and the two
// tool meters. The player's drawing only reads what these animate.
//
// The slide-ins run once per player instance: their delays count up to 90, 108 and 114 steps and
// stay there; each element's pop-in sound plays at most once.

#include "game/Game_Names.h"
#include "game/objects/player/Player_Step.h"

namespace {

// The slide-in spring's pull and damping, the base delay and the stagger between elements.
constexpr double kSpring = 0.5;
constexpr double kDamping = 0.2;
constexpr int32_t kBaseDelay = 90;
constexpr int32_t kStagger = 6;
// An element's pop-in sound: heard only once the interface shows this much; the icon's is lower.
constexpr double kPopInAudible = 0.25;
constexpr int32_t kPopInPriority = 0;
constexpr double kPopInPitchSpread = 0.05, kIconPopInPitch = 0.75;
constexpr int32_t kBubbleSlot = 3;
constexpr int32_t kPlasmaSlot = 4;
// Shakes below this are over; every shake fades by kShakeFade a step.
constexpr double kShakeRest = 0.01;
constexpr double kShakeFade = 0.1;
// The rescue bubble's texture drift per step.
constexpr double kTextureDrift = 0.2;
constexpr double kTextureTurn = 4;

// One element's shake: a random offset within its amount, or all at rest.
void Shake(tsl::Holder& self, const tsl::Variable& p_amount, const tsl::Variable& p_x, const tsl::Variable& p_y) {
  const Value amount = self[p_amount];
  if (amount > kShakeRest) {
    self[p_x] = f_random_range(-amount, amount);
    self[p_y] = f_random_range(-amount, amount);
  } else {
    self[p_amount] = 0;
    self[p_x] = 0;
    self[p_y] = 0;
  }
}

struct Element {
  const tsl::Variable& delay;
  const tsl::Variable& lerp;
  const tsl::Variable& speed;
  const tsl::Variable& play_sound;
  double sound_pitch;
};

// One element's slide-in once its delay has run: a damped spring toward 1, with its pop-in sound
// once (only when the interface is visible enough to hear it).
void SlideIn(tsl::Holder& self, const Element& p_element, int32_t p_delay) {
  if (self[p_element.delay] < p_delay) {
    self[p_element.delay] += 1;
    return;
  }
  self[p_element.speed] = f_lerp(self[p_element.speed], (1 - self[p_element.lerp]) * kSpring, kDamping);
  self[p_element.lerp] += self[p_element.speed];
  if (self[p_element.play_sound] && self[v_lerp_ui] > kPopInAudible) {
    f_audio_stop_sound(snd_ui_element_pop);
    play_sound(snd_ui_element_pop, kPopInPriority, p_element.sound_pitch, kPopInPitchSpread);
  }
  self[p_element.play_sound] = false;
}

}  // namespace

namespace game::player {

void FadeInterface(tsl::Holder& self, bool p_hint) {
  bool hint = p_hint;
  tsl::With(par_interactable, [&] { hint = hint || bool(self[v_is_selected]); });
  const Value h = self[v_lerp_int_hint];
  self[v_lerp_int_hint] = hint ? f_lerp(h, 1, 0.1 + 0.25 * h) : f_lerp(h, 0, 0.1 + 0.2 * (1 - h));
  const Value state = self[v_state];
  bool shown = state != "cutscene"_s && state != "dead"_s && state != "leave"_s && !global[v_in_cutscene];
  if (shown) {
    const Value delay = self[v_delay_lerp_ui];
    self[v_delay_lerp_ui] = delay - 1;
    shown = delay <= 0;
  }
  const Value ui = self[v_lerp_ui];
  self[v_lerp_ui] = shown ? f_lerp(ui, 1, 0.01 + 0.5 * ui) : f_lerp(ui, 0, 0.3);
  if (!self[v_do_draw_bubble]) return;
  self[v_bubble_texture_xoffset] += f_dcos(self[v_bubble_texture_time]) * kTextureDrift;
  self[v_bubble_texture_yoffset] += -f_dsin(self[v_bubble_texture_time]) * kTextureDrift;
  self[v_bubble_texture_time] += kTextureTurn * self[v_bubble_texture_time_side] * self[v_bubble_texture_time_vel];
}

void SlideInInterface(tsl::Holder& self) {
  if (!self[v_can_use_ui] || self[v_is_tired] || self[v_state] == "sleep"_s) return;
  Shake(self, v_shake_icon_amount, v_shake_icon_x, v_shake_icon_y);
  Shake(self, v_shake_bubble_amount, v_shake_bubble_x, v_shake_bubble_y);
  Shake(self, v_shake_plasma_amount, v_shake_plasma_x, v_shake_plasma_y);
  for (const tsl::Variable* amount : {&v_shake_icon_amount, &v_shake_bubble_amount, &v_shake_plasma_amount})
    self[*amount] = f_lerp(self[*amount], 0, kShakeFade);
  if (self[v_delay_icon_element] >= kBaseDelay)
    self[v_lerp_guide_inventory] = f_lerp(self[v_lerp_guide_inventory], 1, 0.1 + 0.3 * self[v_lerp_guide_inventory]);
  SlideIn(self, {v_delay_icon_element, v_lerp_icon_element, v_lerp_icon_element_spd, v_do_play_icon_element_sound, kIconPopInPitch},
          kBaseDelay);
  if (!self[v_is_underwater]) return;
  SlideIn(self,
          {v_delay_bubble_element, v_lerp_bubble_element, v_lerp_bubble_element_spd, v_do_play_bubble_element_sound, 1},
          kBaseDelay + kStagger * kBubbleSlot);
  if (global[v_is_plasma_tool_available])
    SlideIn(self,
            {v_delay_plasma_element, v_lerp_plasma_element, v_lerp_plasma_element_spd, v_do_play_plasma_element_sound, 1},
            kBaseDelay + kStagger * kPlasmaSlot);
}

}  // namespace game::player
