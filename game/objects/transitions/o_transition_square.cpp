// o_transition_square: covers the GUI layer with a grid of square tiles, each an animated sprite
// from empty to full, in a wave from the bottom row's middle spreading upwards and to both sides;
// after the change and a short hold the tiles empty in the same wave. The wave comes from
// `progress` alone in every Draw GUI End, so no tile keeps state.

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"
#include "game/objects/transitions/Transition_Effect.h"

namespace game::transition_square {

using namespace game::transition;

// Steps held at full cover in the new room before the tiles empty.
constexpr int32_t kHold = 10;
// Base change of the cover per step, and how much faster it gets as it moves from its start.
constexpr double kSquareSpeed = 0.028;
constexpr double kSpeedUp = 0.25;

// The tile grid's measures for the GUI area: an odd number of columns (a middle one), centred
// and overhanging equally on both sides.
struct TransitionSquareGrid {
  Value frames, tile_w, tile_h, cols, rows, ox, oy, span;
};

TransitionSquareGrid GridFor(const Value& p_w, const Value& p_h) {
  TransitionSquareGrid grid;
  grid.frames = f_sprite_get_number(s_transition_square);
  grid.tile_w = f_sprite_get_width(s_transition_square);
  grid.tile_h = f_sprite_get_height(s_transition_square);
  grid.cols = f_ceil(p_w / grid.tile_w);
  if (grid.cols.Int() % 2 == 0) grid.cols += 1;
  grid.rows = f_ceil(p_h / grid.tile_h);
  grid.ox = grid.tile_w / 2 + (p_w - grid.cols * grid.tile_w) / 2;
  grid.oy = grid.tile_h / 2 + (p_h - grid.rows * grid.tile_h) / 2;
  grid.span = (grid.cols - 1) * 0.5 + (grid.rows - 1) + grid.frames;
  return grid;
}

// when_change_sound: the opening sound.
TSL_SCRIPT_IN(game::transition_square, anon_40_1_40_tsl_Object_o_transition_square_Create_0) {
  play_sound(snd_transition_square_open, 0);
}

TSL_EVENT_IN(game::transition_square, o_transition_square, Create, 0) {
  f_event_inherited();
  self[v_timer_transition] = kHold;
  self[v_square_vel] = kSquareSpeed;
  self[v_square_color] = kBlack;
  self[v_when_change_sound] =
      tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_o_transition_square_Create_0, self);
  if (self[v_do_play_sound_in]) play_sound(snd_transition_square_close, 0);
}

// End Step: the cover moves while closing, and in the new room after the hold.
TSL_EVENT_IN(game::transition_square, o_transition_square, Step, 2) {
  if (self[v_transition] || CountReached(self, v_delay_transition, v_timer_transition)) {
    const Value direction = (self[v_transition] - 0.5) / 0.5;
    const Value moved = self[v_transition] ? Value(self[v_progress]) : 1 - self[v_progress];
    self[v_progress] += direction * self[v_square_vel] * (1 + moved * kSpeedUp);
  }
  f_event_inherited();
}

// Draw GUI End: every tile at the frame the wave gives it, scaled by the GUI scale.
TSL_EVENT_IN(game::transition_square, o_transition_square, Draw, 75) {
  const Value p = self[v_transition] ? self[v_progress] * self[v_progress] : f_sqrt(1 - self[v_progress]);
  const Value saved = f_matrix_get(kMatrixWorld);
  const Value s = global[v_ui_scale];
  f_matrix_set(kMatrixWorld, f_matrix_build(0, 0, 0, 0, 0, 0, s, s, 1));
  const TransitionSquareGrid grid = GridFor(global[v_ui_width] + 1 / s, global[v_ui_height] + 1 / s);
  const int32_t cols = grid.cols.Int(), rows = grid.rows.Int();
  for (int32_t i = 0; i < cols; ++i) {
    for (int32_t j = 0; j < rows; ++j) {
      const Value x = grid.ox + grid.tile_w * i;
      const Value y = grid.oy + grid.tile_h * j;
      const Value a = f_abs(i - (grid.cols - 1) / 2);
      Value b = ((grid.rows - 1) - j) + 2 * p;
      b = b * (1 + (1 - p * p) * 0.5);
      Value f = p * grid.span - a - b;
      if (!self[v_transition]) f = grid.frames - f;
      f = f_clamp(f, 0, grid.frames - 1);
      f_draw_sprite_ext(s_transition_square, f, x, y, 1, 1, 0, self[v_square_color], 1);
    }
  }
  f_matrix_set(kMatrixWorld, saved);
}

}  // namespace game::transition_square
