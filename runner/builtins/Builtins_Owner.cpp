/*
 * Defaults the constructor and destructor here, where the state the header only forward-declares
 * is complete.
 */
#include "runner/builtins/Builtins_Owner.h"

#include "runner/builtins/Builtins_State.h"
#include "runner/platform/Platform.h"

namespace builtins {

BuiltinsSystem::BuiltinsSystem() = default;

BuiltinsSystem::~BuiltinsSystem() = default;

}  // namespace builtins
