// o_alchemy_station: the hub station that turns shell coins into flasks. Deposits (the Step, in
// o_alchemy_station_step.cpp) send one flask price of the player's coins flying in as five
// pick-ups credited to global.alchemy_shell_coins. Once its worker has started up, the station
// spends a price for each timer_work steps of work (3840 over the speed bonus) and sends the
// flask (two with the double chance) flying into the alchemy chest, which credits
// global.store_flask_coins; the level manager drives the work through get_store_work_time and
// store_work, in bulk (silent, no pick-ups, the chest credited directly, the worker not needed)
// while catching up the steps spent away. Broken until the station is available; its repair
// mends the chest too. The flask under way survives a dive through global.delay_create_flask.

#include "game/Game_Names.h"
#include "game/objects/hub/Interactable.h"

namespace game::alchemy_station {

// One flask price, in shell coins (a 64-bit whole number), and a flask's steps of work.
constexpr int64_t kFlaskPrice = 100000000000000;
constexpr double kFlaskTime = 3840;
constexpr double kRange = 50, kRangeXOffset = -16;
constexpr int32_t kPieRadius = 13, kPieHole = 7, kPieFrames = 128, kPieStart = 90;
constexpr int32_t kShellsRecord = 2;
constexpr double kTextBump = 1.15;
constexpr int32_t kTextFlash = 18;
constexpr int32_t kSoundPriority = 2;
constexpr double kPitchSpread = 0.05;
constexpr int32_t kSoundThrottle = 2;
constexpr int32_t kFlask = 7;
// A finished flask's pick-up: its place above the station, launch, delay and flight.
constexpr double kFlaskAbove = 12, kFlaskSpread = 2, kInFront = 50;
constexpr double kLaunchUp = 90, kLaunchLean = 40;
constexpr int32_t kDelayLow = 4, kDelayHigh = 20;
constexpr double kFlightSpeedUp = 2, kLandAbove = -12;
constexpr double kFlaskBump = 1.125;
constexpr double kShakeOffset = 1, kShakeDecrease = 0.8;

// A finished flask as the player sees it: its pick-ups flying into the chest, a burst, a squash
// and a shake.
void SendFlasks(tsl::Holder& self, const Value& p_flasks) {
  for (Value i = 0; i < f_floor(p_flasks); ++i) {
    const Value px = self[v_x] + f_random_range(-kFlaskSpread, kFlaskSpread);
    const Value py = self[v_y] - kFlaskAbove + f_random_range(-kFlaskSpread, kFlaskSpread);
    const Value flask =
        f_instance_create_depth(px, py, self[v_depth] - kInFront, par_collectable,
                                tsl::NewStruct({{v_type, kFlask}, {v_non_collectable, false}}));
    tsl::With(flask, [&] {
      tsl::Holder& made = tsl::Context::Innermost()->Self();
      made[v_sprite_index] = f_choose(s_coin_flask_01, s_coin_flask_02);
      made[v_value] = 1;
      const Value lean = f_random_range(0, kLaunchLean);
      made[v_dir] = kLaunchUp + lean * f_choose(-1, 1);
      made[v_time_based_start] = true;
      made[v_delay_start] = f_irandom_range(kDelayLow, kDelayHigh);
      made[v_target] = o_alchemy_chest[v_id];
      made[v_vel] *= kFlightSpeedUp;
      made[v_player_xoffset] = 0;
      made[v_player_yoffset] = kLandAbove;
      made[v_add_value] = tsl::Method(tsl_Script_anon_40_7_40_tsl_Object_o_alchemy_station_Create_0, made);
    });
  }
  create_part_system(self[v_x], self[v_y] - kFlaskAbove, self[v_depth] - kInFront, ps_chest_coin);
  self[v_springxscale] = kFlaskBump;
  self[v_springyscale] = 1 / kFlaskBump;
  screen_shake(kShakeOffset, kShakeDecrease);
}

// shell_text_effect(): the coin counter bounces and flashes.
TSL_SCRIPT_IN(game::alchemy_station, anon_40_1_40_tsl_Object_o_alchemy_station_Create_0) {
  self[v_text_spring_xscl] = kTextBump;
  self[v_text_spring_yscl] = 1 / self[v_text_spring_xscl];
  self[v_text_delay_white] = kTextFlash;
}

// can_interact(): the station usable, the player free to act, and a flask price to offer.
TSL_SCRIPT_IN(game::alchemy_station, anon_40_2_40_tsl_Object_o_alchemy_station_Create_0) {
  return bool(self[v_can_be_used]) && bool(par_player[v_can_interact]) &&
         global[v_all_collectables_info][kShellsRecord][v_get_value]() >= self[v_shell_flask_price];
}

// get_store_work_time(force): the steps of one flask at the current speed, or -1 while there are
// no coins inside or (unless forced) the worker has not started.
TSL_SCRIPT_IN(game::alchemy_station, anon_40_3_40_tsl_Object_o_alchemy_station_Create_0, force) {
  if (global[v_alchemy_shell_coins] <= 0 || (!self[v_is_working] && !force)) {
    self[v_timer_work] = -1;
    return self[v_timer_work];
  }
  self[v_extra_alchemy_speed] = 1 + par_player[v_total_bonus_alchemy_speed];
  self[v_timer_work] = f_ceil(self[v_shell_flask_time] / self[v_extra_alchemy_speed]);
  return self[v_timer_work];
}

// store_work(steps): the flask's work advanced; once done, a price is spent and the flask (or two)
// goes to the chest, flying, or straight into its store when catching up.
TSL_SCRIPT_IN(game::alchemy_station, anon_40_4_40_tsl_Object_o_alchemy_station_Create_0, steps)->Value {
  const bool simulated = steps > 1;
  if (self[v_timer_work] == -1 || global[v_is_on_final_cutscene]) return -1;
  if (self[v_delay_create_flask] < self[v_timer_work]) {
    self[v_delay_create_flask] = f_min(self[v_delay_create_flask] + steps, self[v_timer_work]);
    self[v_progress_create_flask] = self[v_delay_create_flask] / self[v_timer_work];
  }
  if (self[v_delay_create_flask] >= self[v_timer_work]) {
    for (const int32_t sound : {snd_alchemy_working, snd_alchemy_finish_02, snd_alchemy_finish_01})
      f_audio_stop_sound(sound);
    if (!simulated) {
      self[v_shell_text_effect]();
      if (global[v_flask_create_delay_sound] <= 0) {
        play_sound_at(self[v_x], self[v_y], snd_alchemy_flask, kSoundPriority, undefined, kPitchSpread,
                      undefined, 1 - global[v_skill_tree_ui_lerp]);
        global[v_flask_create_delay_sound] = kSoundThrottle;
      }
    }
    const Value doubled = bool(get_chance(par_player[v_total_bonus_alchemy_double_chance])) ? 1 : 0;
    const Value flasks = self[v_flask_value] * (1 + doubled);
    if (simulated)
      global[v_store_flask_coins] += flasks;
    else
      SendFlasks(self, flasks);
    global[v_alchemy_shell_coins] -= self[v_shell_flask_price];
    o_level_setup[v_save_state] = "save"_s;
    self[v_delay_create_flask] = 0;
    self[v_progress_create_flask] = 0;
  }
  self[v_progress_create_flask] = f_min(self[v_progress_create_flask], 1);
  return undefined;
}

// repair_self(): the station and its chest work again: sound, flash, squash, debris, and the
// player's flask counter shown from now on.
TSL_SCRIPT_IN(game::alchemy_station, anon_40_5_40_tsl_Object_o_alchemy_station_Create_0) {
  self[v_state] = "idle"_s;
  tsl::With(o_alchemy_chest, [] { tsl::Context::Innermost()->Self()[v_repair_self](); });
  game::hub::RepairShow(self);
  tsl::With(par_player, [] {
    tsl::Holder& player = tsl::Context::Innermost()->Self();
    player[v_flask_collectable][v_show_at_all_times] = true;
  });
}

}  // namespace game::alchemy_station

// The station's four looks.
TSL_CONSTRUCTOR(___struct___6_40_tsl_Object_o_alchemy_station_Create_0) {
  self[v_idle] = s_alchemy_station_idle;
  self[v_work] = s_alchemy_station_work;
  self[v_finish] = s_alchemy_station_finish;
  self[v_destroy] = s_alchemy_station_destroy;
}

namespace game::alchemy_station {

// A flask pick-up's add_value(): its value into the chest's store, and the chest pops.
TSL_SCRIPT_IN(game::alchemy_station, anon_40_7_40_tsl_Object_o_alchemy_station_Create_0) {
  global[v_store_flask_coins] += self[v_value];
  tsl::With(o_alchemy_chest, [] { tsl::Context::Innermost()->Self()[v_store_flasks](); });
}

TSL_EVENT_IN(game::alchemy_station, o_alchemy_station, Create, 0) {
  self[v_state] = "idle"_s;
  self[v_shell_flask_price] = kFlaskPrice;
  self[v_shell_flask_time] = kFlaskTime;
  // Coins still flying in when the hub was left count as arrived: whole prices inside.
  global[v_alchemy_shell_coins] =
      f_ceil(global[v_alchemy_shell_coins] / self[v_shell_flask_price]) * self[v_shell_flask_price];
  self[v_extra_alchemy_speed] = 1;
  self[v_flask_value] = 1;
  self[v_delay_shell_store] = 0;
  self[v_timer_shell_store] = 0;
  self[v_delay_create_flask] = global[v_delay_create_flask];
  global[v_delay_create_flask] = 0;
  self[v_progress_create_flask] = 0;
  self[v_is_working] = false;
  self[v_working_sound] = -1;
  game::hub::RestLabel(self);
  self[v_collect_sound] = -1;
  self[v_shell_text_effect] =
      tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_o_alchemy_station_Create_0, self);
  self[v_can_interact] = tsl::Method(tsl_Script_anon_40_2_40_tsl_Object_o_alchemy_station_Create_0, self);
  self[v_get_store_work_time] =
      tsl::Method(tsl_Script_anon_40_3_40_tsl_Object_o_alchemy_station_Create_0, self);
  self[v_currency_name] = global[v_all_collectables_info][kShellsRecord][v_name];
  self[v_store_work] = tsl::Method(tsl_Script_anon_40_4_40_tsl_Object_o_alchemy_station_Create_0, self);
  self[v_pie_ui_sprite] = create_pie_sprite(kPieRadius, kPieHole, kPieFrames, kPieStart);
  self[v_pie_ui_sprite_number] = f_sprite_get_number(self[v_pie_ui_sprite]);
  self[v_do_draw_npc] = true;
  self[v_play_npc_sound] = true;
  self[v_play_remote_sound] = true;
  self[v_npc_sprite] = s_station_worker;
  self[v_npc_frame] = 0;
  self[v_npc_xscl] = 1;
  self[v_npc_yscl] = 1;
  self[v_npc_xscl_spd] = 0;
  self[v_npc_yscl_spd] = 0;
  self[v_sprites] = tsl::New(tsl_Script____struct___6_40_tsl_Object_o_alchemy_station_Create_0);
  self[v_repair_self] = tsl::Method(tsl_Script_anon_40_5_40_tsl_Object_o_alchemy_station_Create_0, self);
  f_event_inherited();
  self[v_show_player_side_inventory] = false;
  self[v_destroied_sprite] = self[v_sprites][v_destroy];
  self[v_automatically_detect_if_store_has_jellyfish] = false;
  game::hub::RestSprings(self);
  self[v_range] = kRange;
  self[v_range_xoffset] = kRangeXOffset;
  self[v_range_yoffset] = 0;
}

// Clean Up: the progress pie made at run time and the station's sounds go with it.
TSL_EVENT_IN(game::alchemy_station, o_alchemy_station, CleanUp, 0) {
  if (f_sprite_exists(self[v_pie_ui_sprite])) f_sprite_delete(self[v_pie_ui_sprite]);
  for (const int32_t sound : {snd_alchemy_working, snd_alchemy_finish_01, snd_alchemy_finish_02})
    if (f_audio_is_playing(sound)) f_audio_stop_sound(sound);
}

}  // namespace game::alchemy_station
