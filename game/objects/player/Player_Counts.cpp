// The player's whole counts rounded within the runtime's tolerance (Player_Counts.h).

#include "game/objects/player/Player_Counts.h"

#include "game/Game_Names.h"

namespace game::player {

namespace {

// p_amount as the whole number it lies within the tolerance of, else unchanged.
Value SnapToWhole(const Value& p_amount) {
  const Value nearest = f_round(p_amount);
  return nearest == p_amount ? nearest : p_amount;
}

}  // namespace

tsl::Value CeilWithinTolerance(const tsl::Value& p_amount) {
  return f_ceil(SnapToWhole(p_amount));
}

tsl::Value FloorWithinTolerance(const tsl::Value& p_amount) {
  return f_floor(SnapToWhole(p_amount));
}

}  // namespace game::player
