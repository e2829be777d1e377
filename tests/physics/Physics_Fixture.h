#pragma once
// Physics tests: a world test with the physics owner and its room service, the physics built-ins
// registered, and a physics world in the test's room (0.1 metres a pixel, 60 updates a second, no
// gravity unless a test sets it). Objects 0 o_ball and 1 o_wall have Collision events with each
// other, whose calls are recorded; 2 o_loner has none. Code index 0 records a Collision event, 1 an
// End Of Path event.

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "runner/physics/Physics.h"
#include "runner/physics/Physics_Fixture.h"
#include "runner/physics/Physics_Instance.h"
#include "runner/physics/Physics_State.h"
#include "tests/support/Builtin_Call.h"
#include "tests/support/Link_Record.h"
#include "tests/world/Collision_Fixture.h"

namespace physics::testing_support {

inline constexpr float kScale = 0.1f;

class PhysicsTest : public ::testing_support::BuiltinCallTestOn<world::testing_support::CollisionTest> {
 public:
  // The Collision events so far: (self id, other id).
  static std::vector<std::pair<int32_t, int32_t>>& Collisions();
  // The instances whose End Of Path event ran, in order.
  static std::vector<int32_t>& PathEnds();

 protected:
  void SetUp() override;
  void TearDown() override;

  // Loads the objects (the three above when none are given), builds the collision pairs and the
  // room's world.
  void LoadPhysicsObjects(std::vector<std::optional<wad::ObjectDesc>> p_objects = {});
  [[nodiscard]] PhysicsWorld& World() { return *static_cast<PhysicsWorld*>(m_room.physics.get()); }

  // A new instance of p_object at (x, y) pixels with a fixture of radius p_radius (pixels) bound.
  world::CInstance* Ball(int32_t p_object, float p_x, float p_y, float p_radius, float p_density);
  // A new instance with a box of half extents (pixels) bound.
  world::CInstance* Box(int32_t p_object, float p_x, float p_y, float p_half_width, float p_half_height,
                        float p_density);
  static InstancePhysicsBody& BodyOf(world::CInstance* p_instance) { return *RecordOf(*p_instance); }
  // One frame's update at p_fps.
  void Frame(int32_t p_fps = 60) { World().Update(p_fps, false); }
  // The built-in called with self as self.
  const script::RValue& SelfCall(world::CInstance* p_self, const char* p_name,
                                 std::initializer_list<script::RValue> p_args = {}) {
    return CallAs(p_self, p_self, p_name, p_args);
  }

 private:
  std::optional<PhysicsSystem> m_owner;
  script::CallSite m_sites[2];
  ::testing_support::TestLinkRecord m_link;
};

}  // namespace physics::testing_support
