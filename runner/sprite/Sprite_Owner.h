#pragma once
// The sprites' owner: the sprite table (sprites by slot and by name), the collision settings and
// the texture debugging switches. A new owner starts with no sprite and the default settings.
//
// Order: start-up makes it before the game data is loaded and shut-down frees it after the final
// collection (instances and their masks point at sprites); tests make one per test that reaches
// sprites or collisions.
//
// Threads: main thread only.

#include "runner/platform/Platform.h"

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
