#pragma once
// A room test with a live rollback owner, the rollback built-ins and variables registered, and
// the test's own runner frame pieces (Frame) installed while it runs; with p_layer, the
// "Instances" layer a sync test's start puts player objects on.
#include <gtest/gtest.h>

#include <optional>

#include "runner/rollback/Rollback.h"
#include "runner/world/World.h"
#include "tests/support/Builtin_Call.h"
#include "tests/world/Room_Fixture.h"

namespace rollback::testing_support {

template <class Frame, bool kLayer>
class RollbackOwnerTest : public ::testing_support::BuiltinCallTestOn<world::testing_support::RoomTest> {
 protected:
  void SetUp() override {
    BuiltinCallTestOn::SetUp();
    if (kLayer) {
      ASSERT_NE(world::CRoom::CreateLayer(world::CurrentRoom(), 0, "Instances", world::LayerKind::kRoom),
                nullptr);
    }
    m_owner.emplace();
    RegisterRollbackBuiltins();
    RegisterRollbackVariables();
    RunnerFrameService().Install(m_frame);
  }
  void TearDown() override {
    RunnerFrameService().Remove();
    m_owner.reset();  // a game still running ends while the world is there
    BuiltinCallTestOn::TearDown();
  }

  Frame m_frame;
  std::optional<RollbackSystem> m_owner;
};

}  // namespace rollback::testing_support
