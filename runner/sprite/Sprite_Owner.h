#pragma once
// The sprites' owner: the sprite table (sprites by slot and by name), the collision settings and
// the texture debugging switches. A new owner starts with no sprite and the default settings.
//
// Order: start-up makes it before the game data is loaded and shut-down frees it after the final
// collection (instances and their masks point at sprites); tests make one per test that reaches
// sprites or collisions.
//
// Threads: main thread only.

#include <memory>

namespace sprite {

struct SpriteState;

class SpriteSystem {
 public:
  // Makes an empty table. There must be no other owner.
  SpriteSystem();
  // Frees every sprite left, then the table.
  ~SpriteSystem();
  SpriteSystem(const SpriteSystem&) = delete;
  SpriteSystem& operator=(const SpriteSystem&) = delete;

  [[nodiscard]] static bool Exists() { return s_state != nullptr; }
  // The table and settings (sprite code only). There must be an owner.
  [[nodiscard]] static SpriteState& State() {
    if (!s_state) [[unlikely]]
      NoOwner();
    return *s_state;
  }

 private:
  [[noreturn]] static void NoOwner();

  std::unique_ptr<SpriteState> m_state;
  static inline SpriteState* s_state = nullptr;  // the live owner's table
};

}  // namespace sprite
