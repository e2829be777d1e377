#pragma once
// The world's owner: one object holding every table of the world (objects and their per-event
// lists, the room table and the live rooms, the instance id map and deferred-change lists, the
// spatial index, the room flow, the game state and the random generator). Nothing of the world
// lives outside it, so a destroyed world leaves nothing behind and the next one starts from its
// defaults.
//
// Order: the script runtime exists first. The start-up code makes the world (held by the
// runner's state) before it installs the world's services; the shut-down code frees it after the
// final collection has deleted the instances (no instance may be left in the id map then). Tests
// make one per test.
//
// Threads: main thread only, like everything the world holds.

#include "runner/platform/Platform.h"

namespace world {

struct WorldState;

class World : public platform::SubsystemOwner<World, WorldState> {
 public:
  static constexpr const char kOwnerName[] = "the world";

  // Makes the world's tables and makes them the current ones. There must be no other world.
  World();
  // Withdraws the world's services from the script runtime (instance directory, room and object
  // names in errors) and releases its tables and the world itself. The instances must have been
  // deleted already (the shut-down's final collection does it).
  ~World();
};

}  // namespace world
