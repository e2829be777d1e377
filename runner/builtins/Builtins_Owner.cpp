#include "runner/builtins/Builtins_Owner.h"

#include "runner/builtins/Builtins_State.h"
#include "runner/platform/Platform.h"

namespace builtins {

BuiltinsSystem::BuiltinsSystem() : m_state(std::make_unique<BuiltinsState>()) {
  RUNNER_ASSERT(!s_state, "the general built-ins' owner exists already");
  s_state = m_state.get();
}

BuiltinsSystem::~BuiltinsSystem() { s_state = nullptr; }

void BuiltinsSystem::NoOwner() {
  platform::AssertFailed("BuiltinsSystem::Exists()",
                         "the general built-ins' settings are used before their owner is made or after it is freed",
                         __FILE__, __LINE__);
}

}  // namespace builtins
