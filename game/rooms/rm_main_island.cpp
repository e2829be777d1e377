// rm_main_island and rm_main_island_bkup: the island hub and its backup copy. Its creation code sets the
// island's camera offsets each time the room is entered (after every Create event of the room); its placed
// instances' pre-create codes name the two player spawn markers, set the two camera offset zones (32 pixels
// to the right as the player walks right through the one, 32 to the left as the player walks left through the
// other, both eased at 0.15) and keep the state of the island's five trees.

#include "game/Game_Names.h"

namespace game::main_island {

// The view's vertical offset while the camera follows the player, and the parallax backgrounds'.
constexpr double kCameraYOffset = -16;
constexpr double kParallaxYOffset = 220;
// The offset zones' easing, the same at both ends of a zone.
constexpr double kZoneEasing = 0.15;
constexpr double kBackupZoneEasing = 0.08;
// Spawn markers: where the player arrives back from a dive, and where a new game begins.
constexpr int64_t kSpawnFromDive = 0;
constexpr int64_t kSpawnNewGame = 1;
// A zone's full push, and how its progress is measured.
constexpr double kZonePush = 32;
constexpr double kRisingRight = -1;
constexpr double kFallingRight = 1;

// An offset zone pushing by xoffset, its progress measured by orientation, eased at min (and max).
void Zone(tsl::Holder& self, double p_xoffset, double p_orientation, double p_min) {
  self[v_xoffset] = p_xoffset;
  self[v_xorientation_progress] = p_orientation;
  self[v_lerp_progress_min] = p_min;
}

// The island's creation code, the same in both rooms.
void SetIslandOffsets() {
  global[v_room_camera_yoffset] = kCameraYOffset;
  global[v_parallax_camera_yoffset] = kParallaxYOffset;
}

TSL_ROOM_CREATION_IN(game::main_island, rm_main_island) {
  SetIslandOffsets();
}

TSL_INSTANCE_PRE_CREATE_IN(game::main_island, rm_main_island, 0) {
  self[v_spawn_location] = kSpawnFromDive;
}
TSL_INSTANCE_PRE_CREATE_IN(game::main_island, rm_main_island, 1) {
  self[v_spawn_location] = kSpawnNewGame;
}
TSL_INSTANCE_PRE_CREATE_IN(game::main_island, rm_main_island, 2) {
  Zone(self, kZonePush, kRisingRight, kZoneEasing);
  self[v_lerp_progress_max] = kZoneEasing;
}
TSL_INSTANCE_PRE_CREATE_IN(game::main_island, rm_main_island, 3) {
  Zone(self, -kZonePush, kFallingRight, kZoneEasing);
  self[v_lerp_progress_max] = kZoneEasing;
}
TSL_INSTANCE_PRE_CREATE_IN(game::main_island, rm_main_island, 4) {
  self[v_preserve_state] = true;
}
TSL_INSTANCE_PRE_CREATE_IN(game::main_island, rm_main_island, 5) {
  self[v_preserve_state] = true;
}
TSL_INSTANCE_PRE_CREATE_IN(game::main_island, rm_main_island, 6) {
  self[v_preserve_state] = true;
}
TSL_INSTANCE_PRE_CREATE_IN(game::main_island, rm_main_island, 7) {
  self[v_preserve_state] = true;
}
TSL_INSTANCE_PRE_CREATE_IN(game::main_island, rm_main_island, 8) {
  self[v_preserve_state] = true;
}

// rm_main_island_bkup: a backup copy of the island with fewer placed instances; the same creation
// code, and zones that ease more slowly at progress 0 and keep the default 0 at progress 1.
TSL_ROOM_CREATION_IN(game::main_island, rm_main_island_bkup) {
  SetIslandOffsets();
}

TSL_INSTANCE_PRE_CREATE_IN(game::main_island, rm_main_island_bkup, 0) {
  Zone(self, -kZonePush, kFallingRight, kBackupZoneEasing);
}
TSL_INSTANCE_PRE_CREATE_IN(game::main_island, rm_main_island_bkup, 1) {
  self[v_spawn_location] = kSpawnFromDive;
}
TSL_INSTANCE_PRE_CREATE_IN(game::main_island, rm_main_island_bkup, 2) {
  self[v_spawn_location] = kSpawnNewGame;
}
TSL_INSTANCE_PRE_CREATE_IN(game::main_island, rm_main_island_bkup, 3) {
  Zone(self, kZonePush, kRisingRight, kBackupZoneEasing);
}

}  // namespace game::main_island
