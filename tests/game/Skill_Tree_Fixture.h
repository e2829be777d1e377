#pragma once
// The skill tree in-process: the game's world with 32-pixel sprites, a null renderer, the node
// particle systems, a level manager and a player; nodes and arrows placed by hand, the set-up
// that turns them into all_skills, and the upgrade station with its Step.
//
// Threads: the test's own.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/objects/skills/Upgrade_Area.h"
#include "runner/layer/Layer.h"
#include "runner/sprite/Sprite.h"
#include "runner/world/World.h"
#include "tests/game/Game_Fixture.h"

namespace game::testing_support {

using tsl::Value;
namespace assets = game::assets;

// The side of every sprite the fixture makes.
inline constexpr int32_t kSkillSpriteSide = 32;

inline double Num(const Value& p_value) {
  return p_value.Real();
}
// The numbers of an array, written as whole numbers: "[1,0]".
std::string List(const Value& p_array);
inline std::string Str(const Value& p_value) {
  return p_value.Text();
}
constexpr double kInside = 10;  // an arrow's tail lies this far inside its node's box

class SkillTreeTest : public GameTest {
 protected:
  SkillTreeTest();
  ~SkillTreeTest() override;
  void SetUp() override;
  // The particle systems go while their room is there, the sprites while their device is.
  void TearDown() override;

  // A node of the object at (x, y) whose skill has the test's currency, prices, type and
  // priority in place of its catalogue row's, completed by the parent's Create.
  world::CInstance* Node(int32_t p_object, double p_x, double p_y, int32_t p_currency, const char* p_prices,
                         int32_t p_type = 0, int32_t p_priority = 0);
  // An arrow from inside the tail node towards the angle, long enough to end inside the head node.
  void Arrow(int32_t p_object, world::CInstance* p_from, double p_angle, double p_reach);
  // The set-up's Create and first Begin Step.
  void SetUpTree();
  // root (0) -> a (1) -> b (2), root -> b, root -> c (3, above the root), a's arrow to nowhere.
  // The set-up meets the nodes newest first, so they are made from the last to the first.
  void BuildTree();
  world::CInstance* Station();
  // The station's Step, the player set aside (its counters are not what these tests look at).
  void StepStation(world::CInstance* p_station, int p_steps = 1);
  static Value Skill(int32_t p_index);
  static Value Var(world::CInstance* p_instance, const tsl::Variable& p_name);
  static Value Holder(world::CInstance* p_station, int32_t p_index);
  static Value Call(world::CInstance* p_station, const tsl::Variable& p_method,
                    const Value& p_argument = Value());

  std::unique_ptr<gal_test::Renderer> m_renderer;
  wad::WadFile m_particles;
  wad::WadFile m_shaders;
  world::CInstance* m_manager = nullptr;
  world::CInstance* m_player = nullptr;
  world::CInstance* m_setup = nullptr;
  std::optional<layer::Particles> m_particle_owner;  // made in set-up, freed in tear-down
};

}  // namespace game::testing_support
