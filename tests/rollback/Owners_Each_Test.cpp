// Every test of this program runs with owners of its own (tests/support/Owner_Listener.h).
#include "runner/builtins/Builtins.h"
#include "runner/host/Host.h"
#include "runner/input/Input.h"
#include "tests/support/Owner_Listener.h"

namespace {
const bool g_owners =
    testing_support::AddOwnersForEachTest<input::InputSystem, host::HostSystem, builtins::BuiltinsSystem>();
}  // namespace
