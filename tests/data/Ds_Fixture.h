#pragma once
// The data-structure built-ins on a fresh runtime, with a world whose generator is the shuffles'
// source (seeded with 1). Tear-down destroys every container, then collects and checks that no
// collected object (a container's proxy included) is left.

#include <optional>

#include "runner/data/Ds_Table.h"
#include "runner/input/Input.h"
#include "runner/world/World.h"
#include "runner/world/World_Owner.h"
#include "tests/host/Log_Capture.h"
#include "tests/support/Builtin_Call.h"

namespace data::testing_support {

using script::RValue;

class DsTest : public ::testing_support::BuiltinCallTest {
 protected:
  void SetUp() override {
    BuiltinCallTest::SetUp();
    m_world_owner.emplace();
    RegisterDsFunctions();
    world::InstallWorldServices();
    world::RandomSetSeed(1);
    SetDsPrecision(1e-08);
  }

  void TearDown() override {
    DestroyAllDataStructures();
    m_world_owner.reset();
    BuiltinCallTest::TearDown();
  }

  static int32_t Index(const RValue& p_handle) { return int32_t(uint32_t(p_handle.v64)); }

  input::InputSystem m_input;                 // the world takes its input events back from it when it goes
  std::optional<world::World> m_world_owner;  // made in set-up, freed in tear-down
};

}  // namespace data::testing_support
