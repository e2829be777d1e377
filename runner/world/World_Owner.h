#pragma once
// The world's owner: one object holding every table of the world (objects and their per-event
// lists, the room table and the live rooms, the instance id map and deferred-change lists, the
// spatial index, the room flow, the game state and the random generator). Nothing of the world
// lives outside it, so a destroyed world leaves nothing behind and the next one starts from its
// defaults.
//
// Order: the script runtime exists first. The start-up code creates the world before it installs
// the world's services; the shut-down code destroys it after the final collection has deleted the
// instances (no instance may be left in the id map then). Tests create one per test.
//
// Threads: main thread only, like everything the world holds.

namespace world {

struct WorldState;

class World {
 public:
  // Makes the world. There must be none.
  static void Create();
  // Withdraws the world's services from the script runtime (instance directory, room and object
  // names in errors) and releases its tables and the world itself; nothing when there is none.
  // The instances must have been deleted already (the shut-down's final collection does it).
  static void Destroy();
  [[nodiscard]] static bool Exists() { return s_state != nullptr; }
  // The world's tables (world code only). There must be a world.
  [[nodiscard]] static WorldState& State() {
    if (!s_state) [[unlikely]]
      NoWorld();
    return *s_state;
  }

 private:
  [[noreturn]] static void NoWorld();
  static inline WorldState* s_state = nullptr;
};

}  // namespace world
