// par_ocean: the sea layers, which follow the camera's vertical motion at 0.8 and repeat both
// ways; the ocean passes stagger them further by their rank.

#include "game/Game_Names.h"

namespace game::ocean {

constexpr double kVerticalFollow = 0.8;

TSL_EVENT_IN(game::ocean, par_ocean, Create, 0) {
  f_event_inherited();
  self[v_parallax_yfactor] = kVerticalFollow;
  self[v_repeat_horizontally] = true;
  self[v_repeat_vertically] = true;
}

}  // namespace game::ocean
