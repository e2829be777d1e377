// o_turtle_player: the playable diver. Its Create gives the character's base statistics, the
// sizes of the inventories it owns, its animation sprites and the middle of its body, then runs
// the player parent's Create, which builds the rest on these values.
//
// The spawn markers: small objects placed in rooms whose number (spawn_location) the player's
// first step looks for.

#include "game/Game_Names.h"

TSL_EVENT(o_turtle_player, Create, 0) {
  self[v_base_oxygen] = 100;
  self[v_base_bubbles] = 36;
  self[v_base_plasma] = 30;
  self[v_base_bubble_capacity] = 12;
  self[v_base_plasma_capacity] = 30;
  self[v_walk_speed] = 2;
  self[v_swim_speed] = 1.5;
  self[v_jumps_available] = 1;
  self[v_air_friction] = 0.4;
  self[v_water_deceleration] = 0.03;
  self[v_inventory_hsize] = 2;
  self[v_all_inventory_slot_base_capacity] = 4;
  self[v_inventory_slot_base_number] = 1;
  self[v_inventory_slot_base_capacity] = 4;
  self[v_submarine_slot_base_number] = 4;
  self[v_submarine_slot_base_capacity] = 4;
  self[v_store_slot_base_number] = 1;
  self[v_store_slot_base_capacity] = 4;
  self[v_transmutator_slot_base_number] = 1;
  self[v_base_jellyfish_lost] = 0.9;
  self[v_sprites] = tsl::NewStruct({{v_ground_sleep, s_player_ground_sleep},
                                    {v_bed_jump, s_player_bed_jump},
                                    {v_idle_tired, s_player_idle_tired},
                                    {v_move_tired, s_player_move_tired},
                                    {v_idle_ground, s_player_idle_ground},
                                    {v_move_ground, s_player_move_ground},
                                    {v_wave_ground, s_player_wave_ground},
                                    {v_crouch_ground, s_player_crouch_ground},
                                    {v_shellphone_in, s_player_shellphone_in},
                                    {v_shellphone_out, s_player_shellphone_out},
                                    {v_jump_ground_in, s_player_jump_ground_in},
                                    {v_jump_ground, s_player_jump_ground},
                                    {v_jump_ground_out, s_player_jump_ground_out},
                                    {v_idle_water, s_player_idle_water},
                                    {v_swim_front_water, s_player_swim_front_water},
                                    {v_swim_back_water, s_player_swim_back_water},
                                    {v_hurt_water, s_player_hurt_water},
                                    {v_dead_water, s_player_dead_water},
                                    {v_hand, s_player_hand}});
  self[v_bonus_bubble_critical_damage] = 1;
  self[v_middle_xoffset] = 0;
  self[v_middle_yoffset] = -6;
  f_event_inherited();
}

// The markers' default number, which no value of global.player_spawn selects.
TSL_EVENT(par_player_spawn, PreCreate, 0) {
  f_event_inherited();
  self[v_spawn_location] = -1;
}

TSL_EVENT(o_turtle_player_spawn_fixed, PreCreate, 0) {
  f_event_inherited();
  self[v_spawn_location] = -1;
}

TSL_EVENT(o_turtle_player_spawn_debug, Create, 0) {
  self[v_spawn_location] = 2;
}
