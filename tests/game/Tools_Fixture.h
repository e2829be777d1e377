#pragma once
// The player's tools in-process: the game's objects and start, empty particle systems at every
// index the shots and explosions fire, the sprites the tools measure and draw (the beam a thin
// strip from the muzzle, the plasma hit an eight-frame timer, the explosions 64 pixels wide), a
// bare player holding stat totals of the test's choosing, and targets of each entity kind.
//
// Threads: the test's own.

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "runner/layer/Layer.h"
#include "tests/gal/Gal_Fixture.h"
#include "tests/game/Builtin_Names.h"
#include "tests/game/Game_Fixture.h"
#include "tests/world/Collision_Fixture.h"
#include "tools/wad/Wad_Particles.h"

namespace game::testing_support {

class ToolsTest : public GameTestOn<world::testing_support::CollisionTest> {
 protected:
  // Entity kinds.
  static constexpr int32_t kPlayerKind = 0;
  static constexpr int32_t kBlockKind = 1;
  static constexpr int32_t kJellyfishKind = 2;
  // The plasma hit's frames, and its sprite's speed in frames a step (under one, as the timer needs).
  static constexpr int32_t kHitFrames = 8;
  static constexpr float kHitSpeed = 0.5f;

  ToolsTest();
  ~ToolsTest() override;
  void SetUp() override;
  void TearDown() override;

  // Empty particle systems at every index up to the highest the game names.
  void LoadParticleAssets();
  // Every sprite index of the game: 16-pixel boxes centred on their origin, except the beam (a
  // 16 x 4 strip from its origin at the left), the explosions' 64-pixel bodies and the plasma hit.
  void AddToolSprites();
  // A new instance in the room with the next id the game would give (the fixture's own Spawn
  // counts apart, and the game's instances would take the same ids), its Create not run.
  world::CInstance* Place(int32_t p_object, float p_x, float p_y);
  // The player: a bare instance holding the stat totals the tools read, all 0, and empty
  // callback lists.
  world::CInstance* MakePlayer();
  tsl::Value Player() const;
  void SetPlayer(const tsl::Variable& p_name, const tsl::Value& p_value);
  // A target of kind p_kind at (x, y): a 16-pixel box with life p_life of p_life, as the entity
  // parent's Create leaves it (not invulnerable, state "move", its box's size kept).
  world::CInstance* Target(int32_t p_object, int32_t p_kind, float p_x, float p_y, double p_life = 10);
  // A method body that does nothing.
  static script::RValue& Nothing(script::VVObjectBase*, script::VVObjectBase*, script::RValue& r_result, int,
                                 script::RValue**);

  // One event of one instance.
  static void Event(world::CInstance* p_instance, world::EventKind p_kind, int32_t p_subtype);
  static world::CInstance* At(const tsl::Value& p_id);
  static double Get(world::CInstance* p_instance, const tsl::Variable& p_name);
  static tsl::Value Var(world::CInstance* p_instance, const tsl::Variable& p_name);
  static void Set(world::CInstance* p_instance, const tsl::Variable& p_name, const tsl::Value& p_value);
  // Whether the instance of that id still exists (ids, since a destroyed instance's memory may go).
  static bool Exists(int32_t p_id);
  static int32_t Count(int32_t p_object);
  // The p_n-th instance of an object (0 first).
  static world::CInstance* Find(int32_t p_object, int32_t p_n = 0);

  std::unique_ptr<gal_test::Renderer> m_renderer;
  wad::WadFile m_particles;
  world::CInstance* m_player = nullptr;
  int32_t m_box = 0;
  std::optional<layer::Particles> m_particle_owner;  // made in set-up, freed in tear-down
};

}  // namespace game::testing_support
