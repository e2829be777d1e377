// The hub chests' shared set-up, step upkeep, pay-out, lid animation and drawing (Chest.h).
#include "game/objects/hub/Chest.h"

#include "game/Game_Names.h"

namespace game::hub::chest {

constexpr int32_t kSoundPriority = 2;
// The clink's pitch runs from 1 at pace 0 to 1.25 at pace 1, before the random spread.
constexpr double kPitchRise = 0.25, kPitchSpread = 0.04;
// A pick-up's place above the chest, its launch and the delay before it flies.
constexpr double kCoinX = 2, kCoinSpreadX = 6, kCoinAbove = 14, kCoinSpreadY = 2;
constexpr double kLaunchUp = 90, kLaunchLow = -10, kLaunchHigh = 40;
// Keeps the side from being 0: with the player exactly at the chest's x, the sign is taken of
// 0.00001 and gives 1.
constexpr double kToTheLeft = 0.00001;
constexpr int32_t kLaunchDelayLow = 3, kLaunchDelayHigh = 8;
constexpr double kBurstInFront = 50;
constexpr double kCoinBump = 1.125;
constexpr double kShakeOffset = 1, kShakeDecrease = 0.8;
constexpr double kIntervalStep = 0.1;
constexpr double kFrameStep = 0.1;

}  // namespace game::hub::chest

namespace game::hub {

void SetUpChest(tsl::Holder& self, const ChestSetUp& p_set_up) {
  RestLabel(self);
  self[v_delay_create_coin] = 0;
  self[v_timer_create_coin] = 0;
  self[p_set_up.store] = tsl::Method(p_set_up.store_method, self);
  self[v_repair_self] = tsl::Method(p_set_up.repair_method, self);
  // What is set above is there for the inherited Create to read; what is set below replaces any
  // value it gave the same variables.
  f_event_inherited();
  self[v_destroied_sprite] = p_set_up.destroyed_sprite;
  RestSprings(self);
  self[v_range] = p_set_up.range;
  self[v_range_xoffset] = 0;
  self[v_range_yoffset] = 0;
  self[v_imagespeed] = 0;
}

void StepChest(tsl::Holder& self) {
  // The 0 from SetUpChest is copied each step, so the engine advances no frames and AnimateLid
  // alone moves them.
  self[v_image_speed] = self[v_imagespeed];
  StepSprings(self);
  StepPresence(self);
  StepLabel(self);
}

void PayOut(tsl::Holder& self, const ChestPayout& p_payout) {
  using namespace chest;
  // This only marks a request, which o_level_setup's Step writes later, so the save already
  // includes the currency lowered at the end. A quick run of pick-ups shares one write.
  o_level_setup[v_save_state] = "save"_s;
  for (const int32_t sound : {snd_chest_coin_01, snd_chest_coin_02, snd_chest_coin_03})
    f_audio_stop_sound(sound);
  play_sound_at(self[v_x], self[v_y], f_choose(snd_chest_coin_01, snd_chest_coin_02, snd_chest_coin_03),
                kSoundPriority, 1 + kPitchRise * p_payout.pace, kPitchSpread);
  const Value px = self[v_x] + kCoinX + f_random_range(-kCoinSpreadX, kCoinSpreadX) - p_payout.x_shift;
  const Value py = self[v_y] - kCoinAbove + f_random_range(-kCoinSpreadY, kCoinSpreadY);
  const Value coin =
      f_instance_create_layer(px, py, "inst_background_front"_s, par_collectable,
                              tsl::NewStruct({{v_type, p_payout.type}, {v_non_collectable, false}}));
  // 1 when the player is to the left, -1 to the right. Angles grow counter-clockwise from 90,
  // straight up, so the launch spans 80 to 130 degrees on the left and 50 to 100 on the right.
  const Value side = f_sign(self[v_x] - par_player[v_x] + kToTheLeft);
  tsl::With(coin, [&] {
    tsl::Holder& made = tsl::Context::Innermost()->Self();
    made[v_sprite_index] = f_choose(p_payout.sprite_a, p_payout.sprite_b);
    made[v_value] = p_payout.value;
    made[v_dir] = kLaunchUp + side * f_random_range(kLaunchLow, kLaunchHigh);
    made[v_time_based_start] = false;
    made[v_delay_start] = f_irandom_range(kLaunchDelayLow, kLaunchDelayHigh);
  });
  create_part_system(px, py, self[v_depth] - kBurstInFront, ps_chest_coin);
  self[v_springxscale] = kCoinBump;
  self[v_springyscale] = 1 / kCoinBump;
  screen_shake(kShakeOffset, kShakeDecrease);
  // The current wait is used before it is shortened: a timer of 6 with a floor of 2 waits 6, then
  // 5.9, and so on to 2. From SetUpChest's 0, the first wait is 0 and the next is the floor.
  self[v_delay_create_coin] = self[v_timer_create_coin];
  self[v_timer_create_coin] = f_max(self[v_timer_create_coin] - kIntervalStep, p_payout.floor);
  // No balance is checked here, so the caller must make sure the global covers the value.
  global[*p_payout.currency] -= p_payout.value;
}

void AnimateLid(tsl::Holder& self, const tsl::Value& p_target, int32_t p_open_sound, int32_t p_close_sound) {
  using namespace chest;
  const Value last = self[v_image_number] - 1;
  // A target changed midway waits for the last frame. Five frames take about 40 calls at 0.1 each.
  if (self[v_image_index] < last) {
    self[v_image_index] += kFrameStep;
    return;
  }
  // Takes back any overshoot from the fractional steps, such as 4.05 to 4.
  self[v_image_index] = last;
  if (self[v_sprite_index] == p_target) return;
  const bool opening = bool(p_target == self[v_sprites][v_open]);
  play_sound_at(self[v_x], self[v_y], opening ? p_open_sound : p_close_sound, kSoundPriority);
  self[v_sprite_index] = p_target;
  self[v_image_index] = 0;
}

void DrawChest(tsl::Holder& self, bool p_show_counter, const CounterLabel& p_counter) {
  // Only the sign of image_xscale counts, for mirroring; the size comes from imagexscale and the
  // spring.
  const SpriteDraw body{.sprite = self[v_sprite_index],
                        .frame = self[v_image_index],
                        .x = self[v_x],
                        .y = self[v_y],
                        .xscale = self[v_imagexscale] * self[v_springxscale] * f_sign(self[v_image_xscale]),
                        .yscale = self[v_imageyscale] * self[v_springyscale],
                        .angle = self[v_image_angle],
                        .colour = self[v_image_blend],
                        .alpha = self[v_image_alpha]};
  DrawOutlined(sh_outline, body, self[v_lerp_selected]);
  // The flash fades in proportion to the frames left: 6 of 24 gives a quarter of the chest's
  // alpha.
  if (self[v_delay_white] > 0)
    DrawWhite(body, self[v_image_alpha] * self[v_delay_white] / self[v_timer_white]);
  if (p_show_counter && par_player[v_can_use_ui] && !global[v_dbg_hide_game_ui]) DrawCounterLabel(p_counter);
  DrawBroken(self, self[v_image_index]);
}

}  // namespace game::hub
