#pragma once
// The sprites' owner: the sprite table (sprites by slot and by name), the collision settings, the
// texture debugging switches, the drawing settings, the slot of the sprites' users (the world's
// instances) and the nine-slice grids kept per sprite. A new owner starts with no sprite, no users
// installed, no grid and the default settings.
//
// Order: start-up makes it before the game data is loaded and shut-down frees it after the final
// collection (instances and their masks point at sprites); tests make one per test that reaches
// sprites or collisions.
//
// Threads: main thread only.

#include "runner/platform/Subsystem_Owner.h"

namespace sprite {

struct SpriteState;

class SpriteSystem : public platform::SubsystemOwner<SpriteSystem, SpriteState> {
 public:
  static constexpr const char kOwnerName[] = "the sprite table";

  // Makes an empty table. There must be no other owner.
  SpriteSystem();
  // Frees every sprite left, then the table.
  ~SpriteSystem();
};

}  // namespace sprite
