// o_level_setup's Step: once a frame, in this order, the hub's catch-up count, the save-request
// debouncer, in the hub its dressing and its stations' work (o_level_setup_hub.cpp), the catch
// transfer and leave transition after a results button, the results screen's inventory holders
// (once, in the room's first frame), the spawn scheduler, and the state
// machine: "idle" in the hub does nothing; "expedition" counts the dive time, grants the depth
// achievement once and pulses the low-oxygen and hurt looks; "results" eases those looks out and
// plays the results sequence (lead-in, title burst, rows popping in).
//
// A paused game stops the whole event, so the dive time taken after a pause includes it (the
// clock reference is not moved while paused).

#include <iterator>

#include "game/Game_Names.h"
#include "game/objects/expedition/Level_Hub.h"

namespace game::level_setup_step {

constexpr int32_t kHubMode = 0;
constexpr int32_t kDiveMode = 1;
// A save is written this many frames after the last request of a burst, or at this request.
constexpr int32_t kSaveDebounce = 45;
constexpr int32_t kSaveAttemptsMost = 16;
constexpr int32_t kDebugSpawn = 2;
constexpr int32_t kNormalSpawn = 0;
// The catch transfer: frames between slots by the inventory's size, and the tick's pitch.
constexpr int32_t kSlotDelay = 4, kSlotDelayMiddle = 3, kSlotDelayLarge = 2;
constexpr int32_t kMiddleInventory = 9, kLargeInventory = 12;
constexpr double kPitchStep = 0.02;
constexpr int32_t kTickPriority = 0;
constexpr double kTickPitchMost = 1.2, kTickPitchSpread = 0.1;
constexpr int32_t kGuideConsumedDelay = 30;
// The results screen's inventory panels: the frames each waits, and the size of an inventory made
// for a holder when none of its name exists.
constexpr int32_t kPlayerPanelDelay = 15, kStoragePanelDelay = 6;
constexpr int32_t kHolderSlots = 20, kHolderSlotCapacity = 1;
// The results sequence: the lead-in's easing, the title burst (when the screen has come a fifth
// of the way in), the rows' pacing, squash, flash and tones, and the grey, muffled level behind.
constexpr double kLeadInEase = 0.05;
constexpr double kBurstAt = 0.2;
constexpr int32_t kBurstFewest = 24, kBurstMost = 36;
constexpr double kBurstSlowDown = 0.08;
constexpr int32_t kFirstRowDelay = 10, kRowGap = 4, kRowWhite = 24;
constexpr double kRowEase = 0.2, kRowSquash = 1.2, kRowPitchStep = 0.15;
constexpr double kResultsSaturation = 0.1, kResultsMuffle = 0.3;

// The achievement each diving biome grants on its 61st frame.
constexpr const char* kDepthAchievements[] = {"ACH_DEPTH_01", "ACH_DEPTH_02", "ACH_DEPTH_03", "ACH_DEPTH_04"};

// Step 3: requests are dropped during the tutorial; a request starts or restarts the wait.
void SaveRequests(tsl::Holder& self) {
  if (!global[v_is_tutorial_finished]) {
    self[v_save_state] = ""_s;
    return;
  }
  if (self[v_save_state] == "save"_s) {
    self[v_save_attempts] += 1;
    self[v_delay_save] = kSaveDebounce;
    self[v_save_state] = "saving"_s;
  }
  if (self[v_save_state] != "saving"_s) return;
  const bool waited = self[v_delay_save] <= 0;
  self[v_delay_save] -= 1;
  if (!waited && self[v_save_attempts] < kSaveAttemptsMost) return;
  if (self[v_delay_save] <= 0) f_show_debug_message("saved_by_time"_s);
  if (self[v_save_attempts] >= kSaveAttemptsMost) f_show_debug_message("saved_by_attempt"_s);
  save_game_progress();
  self[v_save_attempts] = 0;
  self[v_delay_save] = 0;
  self[v_save_state] = ""_s;
}

// Step 6: the catch moves slot by slot (last first) into the submarine storage when the storage
// is owned and the action asked for it; then, after delay_restart, the recorded transition runs.
void CatchTransfer(tsl::Holder& self) {
  if (global[v_submarine_storage_available]) {
    const Value inventory = par_player[v_inventory];
    const bool had_catch = inventory[v_slots][0][v_jellyfish][v_quantity] > 0;
    if (self[v_inventory_filling_index] == -1) self[v_inventory_filling_index] = inventory[v_slot_number] - 1;
    const bool due = self[v_delay_inventory_filling] <= 0;
    self[v_delay_inventory_filling] -= 1;
    if (self[v_filling_inventory] && due) {
      const Value moved =
          inventory_slot_transfer(inventory[v_slots][Value(self[v_inventory_filling_index]).Int()],
                                  par_player[v_submarine_inventory]);
      self[v_inventory_filling_index] -= 1;
      self[v_delay_inventory_filling] = kSlotDelay;
      if (inventory[v_slot_number] >= kMiddleInventory) self[v_delay_inventory_filling] = kSlotDelayMiddle;
      if (inventory[v_slot_number] >= kLargeInventory) self[v_delay_inventory_filling] = kSlotDelayLarge;
      if (moved <= 0) {
        self[v_delay_inventory_filling] = 0;
      } else {
        f_audio_stop_sound(snd_inventory_tick);
        play_sound(snd_inventory_tick, kTickPriority,
                   f_min(1 + self[v_pitch_update_quantity], kTickPitchMost), kTickPitchSpread);
        self[v_pitch_update_quantity] += kPitchStep;
      }
    }
    if (self[v_inventory_filling_index] <= -1) {
      self[v_filling_inventory] = false;
      if (global[v_show_restart_button] && had_catch) {
        self[v_delay_restart] = kGuideConsumedDelay;
        global[v_show_restart_button] = false;
        save_game_progress();
      }
    }
  }
  if (self[v_filling_inventory] && global[v_submarine_storage_available]) return;
  const bool due = self[v_delay_restart] <= 0;
  self[v_delay_restart] -= 1;
  if (!due) return;
  self[v_transition_function]();
  self[v_start_transition] = false;
}

// State "expedition", steps 1 to 9.
void ExpeditionFrame(tsl::Holder& self) {
  if (self[v_check_depth_achievement]) {
    const bool due = self[v_delay_depth_achievement] <= 0;
    self[v_delay_depth_achievement] -= 1;
    if (due) {
      for (int32_t biome = 0; biome < int32_t(std::size(kDepthAchievements)); ++biome)
        if (global[v_ocean_biome] == biome) set_achievement(Value(kDepthAchievements[biome]));
      self[v_check_depth_achievement] = false;
    }
  }
  global[v_player_spawn] = global[v_debug_cheats][v_debug_spawn] ? kDebugSpawn : kNormalSpawn;
  global[v_completion_time] += global[v_current_time] - self[v_last_current_time];
  Value warn = 0;
  tsl::With(par_player, [&] {
    tsl::Holder& player = tsl::Context::Innermost()->Self();
    const Value state = player[v_state];
    if (state == "dead"_s || state == "cutscene"_s || state == "leave"_s) return false;
    warn += player[v_oxygen_warn_amount];
    return true;
  });
  const Value pulse =
      f_max(global[v_low_oxygen_lerp], global[v_on_hurt_lerp]) * (0.5 + 0.3 * f_dcos(global[v_time] / 4));
  global[v_low_oxygen_lerp] = f_lerp(global[v_low_oxygen_lerp], warn, 0.1);
  global[v_saturation] = f_lerp(global[v_saturation], 1 - pulse, 0.2);
  global[v_ef_hpf_amount] = pulse * 0.1;
  global[v_ef_lpf_amount] = pulse * 0.4;
  global[v_ef_reverb_amount] = pulse * 0.05;
  global[v_on_hurt_lerp] = f_lerp(global[v_on_hurt_lerp], 0, 0.001 + 0.25 * (1 - global[v_on_hurt_lerp]));
}

// The title burst: a sound and a spray of sparkles around the title's centre, whose positions are
// offsets from it (the results screen draws them).
void TitleBurst(tsl::Holder& self) {
  play_sound(snd_results_title, 0);
  const Value count = f_irandom_range(kBurstFewest, kBurstMost);
  const Value w = 2 * real_string_width(self[v_title_text]);
  const Value h = real_string_height(self[v_title_text]);
  for (Value i = 0; i < count; ++i) {
    const Value px = f_random_range(-w / 2, w / 2);
    const Value py = f_random_range(-h / 2, h / 2);
    const Value swerve = f_random(2);
    const Value side = f_choose(-1, 1);
    const Value dir = f_point_direction(0, 0, px, py) + swerve * side;
    const Value vfx = f_instance_create_depth(px, py, -global[v_room_height], o_vfx);
    vfx[v_sprite_index] = s_hud_title_sparkle;
    vfx[v_image_index] = f_choose(1, 1, 2, 2);
    vfx[v_imagespeed] = f_random_range(0.4, 0.6);
    vfx[v_direction] = dir;
    vfx[v_speed] = f_random_range(2, 3.5);
    vfx[v_desacelec] = kBurstSlowDown;
    vfx[v_do_draw_self] = false;
    f_array_push(self[v_title_particles], vfx);
    self[v_title_particles_n] += 1;
  }
  self[v_do_title_effect] = false;
}

// The rows pop in one after another after the lead-in, 4 frames apart, each with a squash, a
// white flash and a tone a step higher; spacers take no time.
void ResultRows(tsl::Holder& self) {
  Value row_delay = kFirstRowDelay;
  Value k = 0;
  for (Value i = 0; i < self[v_results_n]; ++i) {
    const Value entry = self[v_results][i];
    if (entry == -1) continue;
    tsl::With(entry, [&] {
      tsl::Holder& row = tsl::Context::Innermost()->Self();
      row[v_xscl] = f_lerp(row[v_xscl], 1, kRowEase);
      row[v_yscl] = f_lerp(row[v_yscl], 1, kRowEase);
      if (row[v_delay_white] > 0) row[v_delay_white] -= 1;
      if (row[v_delay_in] < row_delay) {
        row[v_delay_in] += 1;
      } else if (row[v_lerp_in] <= 0) {
        row[v_delay_white] = kRowWhite;
        row[v_lerp_in] = 1;
        row[v_xscl] = kRowSquash;
        row[v_yscl] = 1 / row[v_xscl];
        f_audio_stop_sound(snd_results_row);
        play_sound(snd_results_row, 0, 1 + k * kRowPitchStep, 0);
      }
    });
    row_delay += kRowGap;
    k += 1;
  }
}

// State "results": the looks ease out; after the lead-in the title bursts, the level behind
// turns grey and muffled, the screen comes in and the rows pop in.
void ResultsFrame(tsl::Holder& self) {
  global[v_low_oxygen_lerp] = f_lerp(global[v_low_oxygen_lerp], 0, 0.1);
  global[v_on_hurt_lerp] = f_lerp(global[v_on_hurt_lerp], 0, 0.1);
  global[v_is_showing_results] = true;
  self[v_title_text] = f_ds_map_find_value(global[v_string_map], "expedition_end"_s);
  for (Value i = 0; i < self[v_buttons_n]; ++i) self[v_button_step](self[v_buttons][i]);
  global[v_ef_hpf_amount] = f_lerp(global[v_ef_hpf_amount], 0, 0.2);
  if (self[v_delay_lerp_results] < self[v_timer_lerp_results]) {
    self[v_delay_lerp_results] += 1;
    global[v_saturation] = f_lerp(global[v_saturation], 1, kLeadInEase);
    global[v_ef_lpf_amount] = f_lerp(global[v_ef_lpf_amount], 0, kLeadInEase);
    global[v_ef_reverb_amount] = f_lerp(global[v_ef_reverb_amount], 0, kLeadInEase);
    return;
  }
  if (self[v_do_title_effect] && self[v_lerp_results] >= kBurstAt) TitleBurst(self);
  const Value t = 0.001 + 0.2 * self[v_lerp_results];
  global[v_saturation] = f_lerp(global[v_saturation], kResultsSaturation, t);
  global[v_ef_lpf_amount] = f_lerp(global[v_ef_lpf_amount], kResultsMuffle, t);
  global[v_ef_reverb_amount] = f_lerp(global[v_ef_reverb_amount], kResultsMuffle, t);
  self[v_lerp_results] = f_lerp(self[v_lerp_results], 1, 0.1 + 0.2 * self[v_lerp_results]);
  ResultRows(self);
}

// --- The spawn scheduler -------------------------------------------------------------------------
constexpr int32_t kJellyfishCap = 40, kResourceCap = 40, kFriendlyBubbleCap = 20;
// An arrival speed below this does not quicken the spawns.
constexpr double kArrivalFrom = 5;
// Spawn passes over the warm-up, spread over its frames.
constexpr double kSimulatedPasses = 1400;
constexpr double kResourceDepthSpread = 10;
constexpr int32_t kBubbleDepthOffset = -30;
constexpr double kRainbowLightScale = 1.1;
constexpr int32_t kRainbow = 3, kGolden = 2, kSilver = 1, kPlain = 0;

// The player's bonus that quickens each biome's resource blocks.
const tsl::Variable* const kResourceBonuses[] = {
    &v_total_bonus_player_scrap_frequency, &v_total_bonus_player_crystal_frequency,
    &v_total_bonus_player_mushroom_frequency, &v_total_bonus_player_obsidian_frequency};

// One kind's attempt: when its counter has reached the timer, a chance roll and, on success, the
// spawn; the attempt costs the interval either way. Nothing moves at the kind's cap.
template <typename Spawn>
void Attempt(tsl::Holder& self, const Value& p_parent, int32_t p_cap, const tsl::Variable& p_delay,
             const tsl::Variable& p_timer, const Value& p_chance, Spawn&& p_spawn) {
  if (f_instance_number(p_parent) >= p_cap) return;
  const bool due = self[p_delay] >= self[p_timer];
  self[p_delay] += 1;
  if (!due) return;
  if (get_chance(p_chance)) p_spawn();
  self[p_delay] -= self[p_timer] + 1;
}

// A new jellyfish of the level's list at a point of the jellyfish areas, its rarity rolled from
// the rarest down.
void SpawnJellyfish(tsl::Holder& self, const Value& p_player) {
  const Value point = self[v_get_random_area_position](self[v_jellyfish_areas]);
  const Value option = get_weighted_participant(self[v_jellyfish_options]);
  const Value jellyfish =
      f_instance_create_depth(point[0], point[1], self[v_behind_depth], option[v_jellyfish]);
  jellyfish[v_real_depth] = self[v_jellyfish_depth];
  jellyfish[v_jellyfish_multiply_amount] = p_player[v_total_bonus_jellyfish_multiply_amount];
  Value type = kPlain;
  if (get_chance(p_player[v_total_bonus_jellyfish_rainbow_chance]))
    type = kRainbow;
  else if (get_chance(p_player[v_total_bonus_jellyfish_golden_chance]))
    type = kGolden;
  else if (get_chance(p_player[v_total_bonus_jellyfish_silver_chance]))
    type = kSilver;
  jellyfish[v_jellyfish_type] = type;
  if (type == kRainbow) jellyfish[v_light_scale] = kRainbowLightScale;
}

void SpawnResource(tsl::Holder& self) {
  const Value point = self[v_get_random_area_position](self[v_resource_areas]);
  const Value option = get_weighted_participant(self[v_resource_options]);
  const Value block = f_instance_create_depth(point[0], point[1], self[v_behind_depth], option[v_resource]);
  block[v_real_depth] = self[v_resource_depth] + f_random_range(-kResourceDepthSpread, kResourceDepthSpread);
}

void SpawnFriendlyBubble(tsl::Holder& self) {
  const Value point = self[v_get_random_area_position](self[v_jellyfish_areas]);
  const Value bubble = f_instance_create_depth(point[0], point[1], self[v_behind_depth], o_friendly_bubble);
  bubble[v_real_depth] = self[v_jellyfish_depth] + kBubbleDepthOffset;
}

// While simulating, every ocean entity not yet started comes in at double speed.
void AdvanceStarts(const Value& p_sim) {
  tsl::With(par_ocean_entity, [&] {
    tsl::Holder& entity = tsl::Context::Innermost()->Self();
    if (entity[v_entity_has_started]) return;
    if (entity[v_delay_start] < entity[v_timer_start])
      entity[v_delay_start] += 1 + p_sim;
    else
      entity[v_entity_start]();
  });
}

// Steps 1 to 10: this frame's intervals and chances from the level, the bonuses and the warm-up.
struct SpawnRates {
  Value chance_jellyfish, chance_resource, chance_bubble, sim;
};
SpawnRates Rates(tsl::Holder& self, const Value& p_player) {
  global[v_entity_arrival_speed] = p_player[v_total_bonus_entity_arrival_speed];
  Value res_bonus = 0;
  for (int32_t biome = 0; biome < int32_t(std::size(kResourceBonuses)); ++biome)
    if (global[v_ocean_biome] == biome) res_bonus = p_player[*kResourceBonuses[biome]];
  const Value jelly_bonus = f_max(p_player[v_total_bonus_player_jellyfish_frequency] -
                                      global[v_level_info][v_jellyfish_frequency_decrease],
                                  0);
  Value arrival = 1 + global[v_entity_arrival_speed] / 2;
  if (global[v_entity_arrival_speed] < kArrivalFrom) arrival = 1;
  self[v_timer_jellyfish] = self[v_base_timer_jellyfish] / ((1 + jelly_bonus) * arrival);
  self[v_timer_resource] = self[v_base_timer_resource] / ((1 + res_bonus) * arrival);
  self[v_timer_friendly_bubble] = self[v_base_timer_friendly_bubble] / (1 + arrival);
  SpawnRates rates{self[v_base_chance_jellyfish], self[v_base_chance_resource],
                   p_player[v_total_bonus_friendly_bubble_chance], 0};
  global[v_is_simulating] = self[v_simulate_frames] > 0;
  self[v_simulate_frames] -= 1;
  self[v_simulate_steps] =
      global[v_is_simulating] ? kSimulatedPasses / self[v_simulate_frames_start] : Value(0);
  rates.sim = global[v_is_simulating] ? 1 : 0;
  const Value jf = global[v_tool_bonus][v_jellyfish_frequency];
  const Value rf = global[v_tool_bonus][v_resource_frequency];
  rates.chance_jellyfish *= 1 + rates.sim + jf;
  rates.chance_resource *= 1 + rates.sim + rf;
  self[v_timer_jellyfish] /= 1 + rates.sim + jf;
  self[v_timer_resource] /= 1 + rates.sim + rf;
  self[v_timer_friendly_bubble] /= 1 + rates.sim;
  return rates;
}

// The scheduler's frame: the particle props' warm-up, the counters' random start, and the
// spawn passes (47 a simulated frame, one an ordinary one).
void SpawnScheduler(tsl::Holder& self) {
  const Value player = f_instance_find(par_player, 0);
  SpawnRates rates = Rates(self, player);
  if (global[v_is_simulating]) {
    const Value steps = f_floor(self[v_simulate_steps]);
    tsl::With(par_particle_prop, [&] {
      tsl::Holder& prop = tsl::Context::Innermost()->Self();
      for (Value i = 0; i < steps; ++i) prop[v_particles_step]();
    });
  }
  if (self[v_delay_jellyfish] == -1) self[v_delay_jellyfish] = f_irandom(f_floor(self[v_timer_jellyfish]));
  if (self[v_delay_resource] == -1) self[v_delay_resource] = f_irandom(f_floor(self[v_timer_resource]));
  if (self[v_delay_friendly_bubble] == -1)
    self[v_delay_friendly_bubble] = f_irandom(f_floor(self[v_timer_friendly_bubble]));
  const Value passes = f_floor(self[v_simulate_steps] + 1);
  for (Value pass = 0; pass < passes; ++pass) {
    Attempt(self, par_jellyfish, kJellyfishCap, v_delay_jellyfish, v_timer_jellyfish, rates.chance_jellyfish,
            [&] { SpawnJellyfish(self, player); });
    Attempt(self, par_resource_block, kResourceCap, v_delay_resource, v_timer_resource, rates.chance_resource,
            [&] { SpawnResource(self); });
    Attempt(self, o_friendly_bubble, kFriendlyBubbleCap, v_delay_friendly_bubble, v_timer_friendly_bubble,
            rates.chance_bubble, [&] { SpawnFriendlyBubble(self); });
    if (global[v_is_simulating]) AdvanceStarts(rates.sim);
  }
}

// The results screen's inventory holders, once: the player's own, then the submarine storage's
// when it is owned; both inventories sorted.
void MakeInventoryHolders(tsl::Holder& self) {
  const Value holder = tsl::Method(tsl_Script_anon_40_11643_40_tsl_Object_o_level_setup_Step_0, self);
  self[v_inventory_holder_array] = tsl::NewArray({holder("player_inventory"_s, kPlayerPanelDelay)});
  if (global[v_submarine_storage_available])
    f_array_push(self[v_inventory_holder_array], holder("submarine_inventory"_s));
  tsl::With(par_player, [&] {
    inventory_sort(self[v_inventory]);
    inventory_sort(self[v_submarine_inventory]);
  });
  self[v_inventory_holder_array_n] = f_array_length(self[v_inventory_holder_array]);
  self[v_set_inventories] = false;
}

// An inventory holder of the results screen (name, delay = 6): the inventory registered under the
// name (a new one of 20 single slots when there is none), shown after delay drawn frames.
TSL_SCRIPT_IN(game::level_setup_step, anon_40_11643_40_tsl_Object_o_level_setup_Step_0, name, delay) {
  if (delay.IsUndefined()) delay = kStoragePanelDelay;
  return tsl::New(tsl_Script____struct___276_40_anon_40_11643_40_tsl_Object_o_level_setup_Step_0,
                  inventory_create(name, kHolderSlots, kHolderSlotCapacity), delay);
}

}  // namespace game::level_setup_step

TSL_CONSTRUCTOR(___struct___276_40_anon_40_11643_40_tsl_Object_o_level_setup_Step_0, inventory, delay) {
  self[v_inventory] = inventory;
  self[v_delay] = delay;
  self[v_lerp_in] = 0;
}

namespace game::level_setup_step {

TSL_EVENT_IN(game::level_setup_step, o_level_setup, Step, 0) {
  if (global[v_pause]) return;
  if (global[v_game_mode] == kDiveMode) global[v_island_simulate_frames] += 1;
  SaveRequests(self);
  if (global[v_game_mode] == kHubMode) {
    if (self[v_set_island_prestige]) game::level::DressHub(self);
    game::level::WorkStations();
  }
  if (self[v_start_transition]) CatchTransfer(self);
  if (self[v_set_inventories]) MakeInventoryHolders(self);
  if (self[v_state] == "expedition"_s && self[v_do_generate_entities] && global[v_game_mode] == kDiveMode)
    SpawnScheduler(self);
  else
    global[v_is_simulating] = false;
  if (self[v_state] == "expedition"_s) ExpeditionFrame(self);
  if (self[v_state] == "results"_s) ResultsFrame(self);
  self[v_last_current_time] = global[v_current_time];
}

}  // namespace game::level_setup_step
