// o_alchemy_station's Step and Draw. The Step eases the springs, keeps the station broken while
// it is not available, deposits a flask price each time the held interact's delay is up (10 steps
// at first, 0.3 less a deposit down to 3), runs the worker (resting, starting up, working) and the
// station's look (work, and the finishing animation over the flask's last steps) and keeps the
// working sound going while it works. The Draw draws the body outlined, its flash, the coin
// counter with the flask's pie, the broken version and the worker.

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"
#include "game/objects/hub/Interactable.h"

namespace game::alchemy_station_step {

constexpr double kSlowDeposit = 10, kFastDeposit = 3, kDepositPitchRise = 0.25;
constexpr int32_t kSoundPriority = 2;
constexpr double kPitchSpread = 0.05;
constexpr int32_t kSoundThrottle = 2;
// A deposit: five coins from the player's middle, launched up, flying into the station.
constexpr int32_t kCoinsPerDeposit = 5;
constexpr int32_t kShellCoin = 1;
constexpr double kCoinSpread = 2, kBehindPlayer = 50, kLaunchUp = 90, kLaunchLean = 40;
constexpr int32_t kDelayLow = 4, kDelayHigh = 20;
constexpr double kFlightSpeedUp = 2, kLandAbove = -20, kCoinSpring = 1.1, kPlayerBump = 1.125;
constexpr double kShakeOffset = 1, kShakeDecrease = 0.8;
// The worker: its pop, the start-up frame from which it works, its paces, its sounds' place.
constexpr double kNpcPop = 1.1, kWorkingFrom = 11, kStartPace = 0.25, kRestPace = 0.1;
constexpr double kRestSoundFrame = 2, kStartSoundFrame = 1, kWorkerX = 60;
constexpr double kRestPitch = 0.8, kRestGain = 0.3;
// The finishing window over the flask's last steps, shortened for fast flasks.
constexpr double kFinishWindow = 120, kShortFlaskFactor = 1.2, kWindowSpeedShare = 0.5;
constexpr double kWorkPitch = 0.9, kWorkPitchByProgress = 0.15;
// The counter: above the station, its gap, its pie's green, its coins line above it.
constexpr double kCounterAbove = 86, kCounterGap = 4, kCoinsAbove = 16, kFlashFade = 12;
constexpr int32_t kPieGreen = 6094647, kWhiteAllBits = -1;
constexpr int32_t kPlayerShells = 1, kShellsWithChest = 2;
constexpr int32_t kAlignLeft = 0, kAlignCentre = 1, kAlignMiddle = 1, kAlignReset = -1;

// The player's coins of one deposit, flying into the station.
void SendCoins(tsl::Holder& self, const Value& p_worth) {
  // Inside the withs below, self is the player and then the coin.
  const Value station = self[v_id];
  tsl::With(par_player, [&] {
    tsl::Holder& player = tsl::Context::Innermost()->Self();
    const Value mx = player[v_x] + player[v_middle_xoffset], my = player[v_y] + player[v_middle_yoffset];
    for (int32_t i = 0; i < kCoinsPerDeposit; ++i) {
      const Value px = mx + f_random_range(-kCoinSpread, kCoinSpread),
                  py = my + f_random_range(-kCoinSpread, kCoinSpread);
      tsl::With(f_instance_create_depth(px, py, player[v_depth] + kBehindPlayer, par_collectable,
                                        tsl::NewStruct({{v_type, kShellCoin}, {v_non_collectable, false}})),
                [&] {
                  tsl::Holder& coin = tsl::Context::Innermost()->Self();
                  coin[v_sprite_index] = f_choose(s_coin_shell_01, s_coin_shell_02);
                  coin[v_value] = p_worth;
                  const Value lean = f_random_range(0, kLaunchLean);
                  coin[v_dir] = kLaunchUp + lean * f_choose(-1, 1);
                  coin[v_time_based_start] = true;
                  coin[v_delay_start] = f_irandom_range(kDelayLow, kDelayHigh);
                  coin[v_target] = station;
                  coin[v_vel] *= kFlightSpeedUp;
                  coin[v_player_xoffset] = 0;
                  coin[v_player_yoffset] = kLandAbove;
                  coin[v_spring_factor] = kCoinSpring;
                  coin[v_add_value] =
                      tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_o_alchemy_station_Step_0, coin);
                });
    }
    create_part_system(mx, my, player[v_depth] + kBehindPlayer, ps_chest_coin);
    player[v_springxscale] = kPlayerBump;
    player[v_springyscale] = 1 / kPlayerBump;
  });
}

// One deposit: its sound from the player (throttled), the price paid (what the player's coins
// lack from the store's), the coins sent, a shake and a save asked for.
void Deposit(tsl::Holder& self) {
  const Value pitch =
      1 + kDepositPitchRise * inverse_lerp(kSlowDeposit, kFastDeposit, self[v_timer_shell_store]);
  if (global[v_jellyfish_store_delay_sound] <= 0) {
    tsl::With(par_player, [&] {
      tsl::Holder& player = tsl::Context::Innermost()->Self();
      play_sound_at(player[v_x], player[v_y], snd_alchemy_deposit, kSoundPriority, pitch, kPitchSpread,
                    undefined, 1 - global[v_skill_tree_ui_lerp]);
    });
    global[v_jellyfish_store_delay_sound] = kSoundThrottle;
  }
  const Value currency = self[v_currency_name];
  f_variable_global_set(currency, f_variable_global_get(currency) - self[v_shell_flask_price]);
  if (global[v_shell_coins] < 0) {
    global[v_store_shell_coins] += global[v_shell_coins];
    global[v_shell_coins] = 0;
  }
  SendCoins(self, self[v_shell_flask_price] / kCoinsPerDeposit);
  screen_shake(kShakeOffset, kShakeDecrease);
  o_level_setup[v_save_state] = "save"_s;
}

void Select(tsl::Holder& self) {
  const bool in_range =
      f_is_numeric(self[v_dis]) && f_is_numeric(self[v_range]) && self[v_dis] <= self[v_range];
  const bool selectable = in_range && bool(self[v_can_interact]()) && !global[v_interactable_ui];
  game::hub::HoldToTransfer(self, selectable, v_delay_shell_store, v_timer_shell_store, kSlowDeposit,
                            [&] { Deposit(self); });
}

// The worker's animation: resting, or starting up (which sets the station working at frame 11),
// with its once-a-loop sounds.
void Worker(tsl::Holder& self) {
  const bool coins = global[v_alchemy_shell_coins] > 0 && !global[v_is_on_final_cutscene];
  Value wanted = s_alchemy_worker_rest;
  if (coins) {
    if (!self[v_is_working]) wanted = s_alchemy_worker_start;
  } else {
    self[v_is_working] = false;
    self[v_sprite_index] = self[v_sprites][v_idle];
  }
  if (self[v_npc_sprite] == s_alchemy_worker_start && self[v_npc_frame] > 0 &&
      self[v_npc_frame] < f_sprite_get_number(s_alchemy_worker_start))
    wanted = s_alchemy_worker_start;
  if (self[v_npc_sprite] != wanted) {
    self[v_npc_sprite] = wanted;
    self[v_npc_frame] = 0;
    self[v_npc_xscl] = kNpcPop;
    self[v_npc_yscl] = 1 / self[v_npc_xscl];
  }
  const bool starting = bool(self[v_npc_sprite] == s_alchemy_worker_start);
  if (!self[v_is_working] && starting && self[v_npc_frame] >= kWorkingFrom) self[v_is_working] = true;
  if (starting) {
    self[v_npc_frame] += kStartPace;
    if (f_audio_is_playing(snd_alchemy_worker_rest)) f_audio_stop_sound(snd_alchemy_worker_rest);
  } else {
    self[v_npc_frame] += kRestPace;
  }
  const bool resting = bool(self[v_npc_sprite] == s_alchemy_worker_rest);
  if (resting && self[v_npc_frame] >= kRestSoundFrame) {
    if (self[v_play_npc_sound])
      play_sound_at(self[v_x] - kWorkerX, self[v_y], snd_alchemy_worker_rest, kSoundPriority, kRestPitch,
                    kPitchSpread, undefined, (1 - global[v_skill_tree_ui_lerp]) * kRestGain);
    self[v_play_npc_sound] = false;
  } else {
    self[v_play_npc_sound] = true;
  }
  if (starting && self[v_npc_frame] <= kStartSoundFrame) {
    if (self[v_play_remote_sound])
      play_sound_at(self[v_x] - kWorkerX, self[v_y], snd_alchemy_worker_start, kSoundPriority, 1, 0,
                    undefined, 1);
    self[v_play_remote_sound] = false;
  } else {
    self[v_play_remote_sound] = true;
  }
  self[v_npc_frame] = self[v_npc_frame] % f_sprite_get_number(self[v_npc_sprite]);
}

// The station's look while it works: the finishing animation over the flask's last steps.
void WorkLook(tsl::Holder& self) {
  const Value left = self[v_timer_work] - self[v_delay_create_flask];
  Value window = kFinishWindow;
  if (self[v_timer_work] <= kFinishWindow * kShortFlaskFactor)
    window = f_ceil(kFinishWindow / (1 + (self[v_extra_alchemy_speed] - 1) * kWindowSpeedShare));
  if (!(left <= window && self[v_timer_work] != -1)) {
    self[v_sprite_index] = self[v_sprites][v_work];
    return;
  }
  if (self[v_sprite_index] != self[v_sprites][v_finish]) {
    for (const int32_t sound : {snd_alchemy_finish_01, snd_alchemy_finish_02, snd_alchemy_working})
      f_audio_stop_sound(sound);
    for (const int32_t sound : {snd_alchemy_finish_01, snd_alchemy_finish_02})
      play_sound_at(self[v_x], self[v_y], sound, kSoundPriority, undefined, undefined, undefined,
                    1 - global[v_skill_tree_ui_lerp]);
    self[v_sprite_index] = self[v_sprites][v_finish];
    self[v_image_index] = 0;
  }
  self[v_image_speed] = 0;
  self[v_image_index] += f_sprite_get_number(self[v_sprite_index]) / window;
}

void Idle(tsl::Holder& self) {
  self[v_can_be_used] = true;
  if (!self[v_is_working]) self[v_sprite_index] = self[v_sprites][v_idle];
  Worker(self);
  if (self[v_is_working]) WorkLook(self);
}

// The working sound: restarted whenever it has ended, rising as the flask fills; stopped when the
// station does not work.
void WorkingSound(tsl::Holder& self) {
  if (self[v_is_working] && self[v_sprite_index] == self[v_sprites][v_work]) {
    if (self[v_working_sound] == -1 || !f_audio_is_playing(self[v_working_sound]))
      self[v_working_sound] = play_sound_at(self[v_x], self[v_y], snd_alchemy_working, kSoundPriority);
    if (!f_audio_is_playing(self[v_working_sound])) return;
    f_audio_sound_pitch(self[v_working_sound],
                        kWorkPitch + kWorkPitchByProgress * self[v_progress_create_flask]);
    f_audio_sound_gain(self[v_working_sound], sound_get_volume(1 - global[v_skill_tree_ui_lerp]), 0);
    return;
  }
  if (self[v_working_sound] != -1 && f_audio_is_playing(self[v_working_sound])) {
    f_audio_stop_sound(self[v_working_sound]);
    self[v_working_sound] = -1;
  }
}

// Text outlined, with its white copy while the counter flashes.
void FlashedText(const Value& p_x, const Value& p_y, const Value& p_text, const Value& p_alpha,
                 const Value& p_white) {
  draw_text_outline(p_x, p_y, p_text, 1, 1, undefined, undefined, p_alpha);
  if (p_white > 0)
    draw_text_outline(p_x, p_y, p_text, 1, 1, kWhiteAllBits, kWhiteAllBits, p_white, undefined,
                      kWhiteAllBits);
}

// The counter: the pie of the flask under way, the coin icon with "inside/price", and above it the
// coins the player has to offer.
void DrawCounter(tsl::Holder& self) {
  const Value ta = self[v_text_alpha];
  const Value wa = ta * self[v_text_delay_white] / kFlashFade;
  const Value text = f_string("{0}/{1}"_s, abbreviate_number(global[v_alchemy_shell_coins]),
                              abbreviate_number(self[v_shell_flask_price]));
  const Value iw = f_sprite_get_width(s_ui_shell);
  const Value total = real_string_width(text) + kCounterGap + iw;
  const Value ix = -total / 2 + iw / 2;
  const int32_t record = global[v_global_chest] ? kShellsWithChest : kPlayerShells;
  const Value coins =
      f_string("( {0} )"_s, abbreviate_number(global[v_all_collectables_info][record][v_get_value]()));
  const Value world = f_matrix_get(kMatrixWorld);
  f_matrix_set(kMatrixWorld, f_matrix_build(f_round(self[v_x]), f_round(self[v_y] - kCounterAbove), 0, 0, 0,
                                            0, self[v_text_spring_xscl], self[v_text_spring_yscl], 1));
  if (self[v_progress_create_flask] > 0)
    f_draw_sprite_ext(self[v_pie_ui_sprite],
                      self[v_progress_create_flask] * (self[v_pie_ui_sprite_number] - 1), 0, 1, 1, 1, 0,
                      kPieGreen, ta);
  f_draw_sprite_ext(s_ui_shell, 0, f_ceil(ix), 1, 1, 1, 0, kWhiteAllBits, ta);
  draw_set_align(kAlignLeft, kAlignMiddle);
  draw_text_outline(f_round(ix + iw / 2 + kCounterGap), 0, text, 1, 1, undefined, undefined, ta);
  if (wa > 0)
    draw_text_outline(ix + iw / 2 + kCounterGap, 0, text, 1, 1, kWhiteAllBits, kWhiteAllBits, wa, undefined,
                      kWhiteAllBits);
  draw_set_align(kAlignCentre, kAlignMiddle);
  FlashedText(0, -kCoinsAbove, coins, ta, wa);
  f_matrix_set(kMatrixWorld, world);
  draw_set_align(kAlignReset, kAlignReset);
}

// A deposited coin's add_value(): its worth into the station, whose counter bounces.
TSL_SCRIPT_IN(game::alchemy_station_step, anon_40_1_40_tsl_Object_o_alchemy_station_Step_0) {
  global[v_alchemy_shell_coins] += self[v_value];
  tsl::With(o_alchemy_station, [] { tsl::Context::Innermost()->Self()[v_shell_text_effect](); });
}

TSL_EVENT_IN(game::alchemy_station_step, o_alchemy_station, Step, 0) {
  if (global[v_pause]) {
    self[v_image_speed] = 0;
    return;
  }
  self[v_image_speed] = self[v_imagespeed];
  game::hub::StepSprings(self);
  game::hub::StepLabel(self);
  if (!global[v_alchemy_station_available]) self[v_state] = "destroy"_s;
  game::hub::StepPresence(self);
  self[v_timer_shell_store] = f_clamp(self[v_timer_shell_store], kFastDeposit, kSlowDeposit);
  if (global[v_alchemy_shell_coins] < 0) global[v_alchemy_shell_coins] = 0;
  Select(self);
  game::hub::EaseOutline(self);
  game::hub::StepSpring(self, v_npc_xscl, v_npc_xscl_spd);
  game::hub::StepSpring(self, v_npc_yscl, v_npc_yscl_spd);
  if (self[v_state] == "idle"_s) {
    Idle(self);
  } else if (self[v_state] == "destroy"_s) {
    self[v_can_be_used] = false;
    self[v_sprite_index] = self[v_sprites][v_destroy];
  }
  WorkingSound(self);
}

TSL_EVENT_IN(game::alchemy_station_step, o_alchemy_station, Draw, 0) {
  if (global[v_skill_tree_disable_draw]) return;
  const game::hub::SpriteDraw body{.sprite = self[v_sprite_index],
                                   .frame = self[v_image_index],
                                   .x = self[v_x],
                                   .y = self[v_y],
                                   .xscale = self[v_imagexscale] * self[v_springxscale],
                                   .yscale = self[v_imageyscale] * self[v_springyscale],
                                   .angle = self[v_image_angle],
                                   .colour = self[v_image_blend],
                                   .alpha = self[v_image_alpha]};
  game::hub::DrawOutlined(sh_outline, body, self[v_lerp_selected]);
  if (self[v_delay_white] > 0)
    game::hub::DrawWhite(body, self[v_image_alpha] * self[v_delay_white] / self[v_timer_white]);
  if (!global[v_dbg_hide_game_ui] && self[v_state] != "destroy"_s && par_player[v_can_use_ui])
    DrawCounter(self);
  game::hub::DrawBroken(self, self[v_image_index]);
  if (self[v_state] == "idle"_s && self[v_do_draw_npc])
    f_draw_sprite_ext(self[v_npc_sprite], self[v_npc_frame], self[v_x] - kWorkerX, self[v_y],
                      self[v_npc_xscl], self[v_npc_yscl], 0, kWhiteAllBits, self[v_image_alpha]);
}

}  // namespace game::alchemy_station_step
