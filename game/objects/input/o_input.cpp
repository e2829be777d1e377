// o_input: the input manager, one persistent instance that serves player 0. Game objects read
// their input from its variables, which its Begin Step refreshes every frame.
//
// Create gives the instance its identity and every variable its starting value. The glyph sets,
// the pad list, the cursor, the default action maps and the saved bindings arrive with the
// sprites and input scripts they need; until then the player's maps stay empty.

#include <initializer_list>

#include "game/tsl/Tsl.h"

namespace {

tsl::Variable v_input_id{"input_id"};
tsl::Variable v_depth{"depth"};
tsl::Variable v_gamepad_deadzone{"gamepad_deadzone"};
tsl::Variable v_move_force{"move_force"};
tsl::Variable v_aim_force{"aim_force"};
tsl::Variable v_keyboard_and_mouse_map{"keyboard_and_mouse_map"};
tsl::Variable v_gamepad_map{"gamepad_map"};
tsl::Variable v_mouse_selecting{"mouse_selecting"};

// The scalars that start false or 0, in the order Create sets them (between them the three that
// start otherwise, set in their place below).
tsl::Variable v_just_switched_input_mode{"just_switched_input_mode"};
tsl::Variable v_invisible_frames{"invisible_frames"};
tsl::Variable v_is_swapping_inputs{"is_swapping_inputs"};
tsl::Variable v_is_moving_horizontal{"is_moving_horizontal"};
tsl::Variable v_is_moving_any{"is_moving_any"};
tsl::Variable v_move_ui{"move_ui"};
tsl::Variable v_dir_move{"dir_move"};
tsl::Variable v_dir_move_ui{"dir_move_ui"};
tsl::Variable v_aim_dir{"aim_dir"};
tsl::Variable v_skill_offset_dir{"skill_offset_dir"};
tsl::Variable v_dir_move_pressed{"dir_move_pressed"};
tsl::Variable v_dir_move_released{"dir_move_released"};
tsl::Variable v_was_dir_move_presssing{"was_dir_move_presssing"};
tsl::Variable v_open_skilltree{"open_skilltree"};
tsl::Variable v_aim_offset{"aim_offset"};
tsl::Variable v_is_aiming{"is_aiming"};

// The input flags, all false at the start except `mouse_selecting`, in the order Create sets them.
tsl::Variable v_mouse{"mouse"}, v_mouse_pressed{"mouse_pressed"}, v_mouse_released{"mouse_released"};
tsl::Variable v_enter{"enter"}, v_enter_pressed{"enter_pressed"}, v_enter_released{"enter_released"};
tsl::Variable v_scroll_up{"scroll_up"}, v_scroll_down{"scroll_down"}, v_hide_ui{"hide_ui"};
tsl::Variable v_zoom_in{"zoom_in"}, v_zoom_out{"zoom_out"};
tsl::Variable v_scroll_up_pressed{"scroll_up_pressed"}, v_scroll_down_pressed{"scroll_down_pressed"};
tsl::Variable v_back{"back"}, v_ui_back{"ui_back"}, v_unpause{"unpause"}, v_pause{"pause"};
tsl::Variable v_up_menu{"up_menu"}, v_left_menu{"left_menu"}, v_down_menu{"down_menu"},
    v_right_menu{"right_menu"};
tsl::Variable v_up_menu_pressed{"up_menu_pressed"}, v_left_menu_pressed{"left_menu_pressed"};
tsl::Variable v_down_menu_pressed{"down_menu_pressed"}, v_right_menu_pressed{"right_menu_pressed"};
tsl::Variable v_up{"up"}, v_down{"down"}, v_left{"left"}, v_right{"right"};
tsl::Variable v_crouch{"crouch"}, v_stats{"stats"}, v_interact{"interact"}, v_interact_hold{"interact_hold"};
tsl::Variable v_jl_horizontal{"jl_horizontal"}, v_jl_vertical{"jl_vertical"};
tsl::Variable v_jr_horizontal{"jr_horizontal"}, v_jr_vertical{"jr_vertical"};
tsl::Variable v_jl_up{"jl_up"}, v_jl_down{"jl_down"}, v_jl_left{"jl_left"}, v_jl_right{"jl_right"};
tsl::Variable v_jl_up_pressed{"jl_up_pressed"}, v_jl_down_pressed{"jl_down_pressed"};
tsl::Variable v_jl_left_pressed{"jl_left_pressed"}, v_jl_right_pressed{"jl_right_pressed"};
tsl::Variable v_jr_up{"jr_up"}, v_jr_down{"jr_down"}, v_jr_left{"jr_left"}, v_jr_right{"jr_right"};
tsl::Variable v_jr_up_pressed{"jr_up_pressed"}, v_jr_down_pressed{"jr_down_pressed"};
tsl::Variable v_jr_left_pressed{"jr_left_pressed"}, v_jr_right_pressed{"jr_right_pressed"};

void SetAll(const tsl::Self& p_me, std::initializer_list<const tsl::Variable*> p_variables,
            const tsl::Value& p_value) {
  for (const tsl::Variable* variable : p_variables) p_me[*variable] = p_value;
}

}  // namespace

void tsl_Object_o_input_Create_0(script::VVObjectBase* self, script::VVObjectBase* other) {
  tsl::Scope scope("tsl_Object_o_input_Create_0", 1);
  tsl::Self me(self);
  me[v_input_id] = 0;
  me[v_depth] = -15100;
  scope.Line(2);
  me[v_just_switched_input_mode] = false;
  me[v_invisible_frames] = 0;
  me[v_gamepad_deadzone] = 0.25;
  me[v_is_swapping_inputs] = false;
  me[v_move_force] = 1;
  me[v_aim_force] = 1;
  SetAll(me, {&v_is_moving_horizontal, &v_is_moving_any, &v_move_ui}, false);
  SetAll(me, {&v_dir_move, &v_dir_move_ui, &v_aim_dir, &v_skill_offset_dir}, 0);
  SetAll(me, {&v_dir_move_pressed, &v_dir_move_released, &v_was_dir_move_presssing, &v_open_skilltree},
         false);
  me[v_aim_offset] = 0;
  me[v_is_aiming] = false;
  scope.Line(3);
  me[v_keyboard_and_mouse_map] = tsl::NewStruct();
  me[v_gamepad_map] = tsl::NewStruct();
  scope.Line(4);
  SetAll(me,
         {&v_mouse,
          &v_mouse_pressed,
          &v_mouse_released,
          &v_enter,
          &v_enter_pressed,
          &v_enter_released,
          &v_scroll_up,
          &v_scroll_down,
          &v_hide_ui,
          &v_zoom_in,
          &v_zoom_out,
          &v_scroll_up_pressed,
          &v_scroll_down_pressed,
          &v_back,
          &v_ui_back,
          &v_unpause,
          &v_pause,
          &v_up_menu,
          &v_left_menu,
          &v_down_menu,
          &v_right_menu,
          &v_up_menu_pressed,
          &v_left_menu_pressed,
          &v_down_menu_pressed,
          &v_right_menu_pressed,
          &v_up,
          &v_down,
          &v_left,
          &v_right,
          &v_crouch,
          &v_stats,
          &v_interact,
          &v_interact_hold},
         false);
  me[v_mouse_selecting] = true;
  SetAll(me, {&v_jl_horizontal, &v_jl_vertical,     &v_jr_horizontal,   &v_jr_vertical,
              &v_jl_up,         &v_jl_down,         &v_jl_left,         &v_jl_right,
              &v_jl_up_pressed, &v_jl_down_pressed, &v_jl_left_pressed, &v_jl_right_pressed,
              &v_jr_up,         &v_jr_down,         &v_jr_left,         &v_jr_right,
              &v_jr_up_pressed, &v_jr_down_pressed, &v_jr_left_pressed, &v_jr_right_pressed},
         false);
}
