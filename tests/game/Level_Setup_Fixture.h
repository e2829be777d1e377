#pragma once
// The level manager's fixture: the game loaded and started in-process, sprites up to the area
// markers', two biomes' tables (and the island's) as the biome script makes them, and helpers that
// enter the hub's or a dive's room, make the manager and step it.
//
// Threads: the test's own.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runner/sprite/Sprite.h"
#include "runner/world/World.h"
#include "tests/game/Builtin_Names.h"
#include "tests/game/Game_Fixture.h"

namespace game::testing_support {

// The player's own bonuses, from which its Begin Step rebuilds the totals.
extern tsl::Variable t_rainbow_chance;
extern tsl::Variable t_golden_chance;

// The side of every sprite the fixture makes.
inline constexpr int32_t kLevelSpriteSide = 32;

class LevelSetupTest : public GameTest {
 protected:
  LevelSetupTest();
  ~LevelSetupTest() override;
  void SetUp() override;
  void TearDown() override;

  // A new instance of the object at (x, y); the area markers wear the demo's marker sprite.
  world::CInstance* Make(int32_t p_object, double p_x = 0, double p_y = 0);
  // The hub's room or a dive's, entered afresh, with the layers the manager reads.
  void EnterRoom(bool p_in_hub);
  // A manager made in a dive of the biome (or in the hub's room).
  world::CInstance* MakeManager(int32_t p_biome, bool p_in_hub = false);

  static tsl::Value Var(world::CInstance* p_instance, const tsl::Variable& p_name) {
    return tsl::Holder{p_instance}[p_name];
  }
  static void Step(world::CInstance* p_instance, int p_frames = 1);
  static int32_t Count(int32_t p_object) { return f_instance_number(p_object).Int(); }
  // The manager's Step after the player's Begin Step, which rebuilds the bonus totals it reads.
  static void PlayerAndManagerStep(world::CInstance* p_manager, int p_frames = 1);
};

}  // namespace game::testing_support
