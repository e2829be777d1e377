/*
 * Keeps the single AppState in a file-local pointer that Create fills, State dereferences and
 * Destroy empties.
 */
#include "runner/app/App_State.h"

#include "runner/platform/Platform.h"
#include "runner/world/World.h"

namespace app {

namespace {

std::unique_ptr<AppState> g_owned;

}  // namespace

void Runner::Create() {
  RUNNER_ASSERT(!g_owned, "the runner's state already exists");
  g_owned = std::make_unique<AppState>();
}

void Runner::Destroy() {
  // reset nulls the pointer before deleting the state, so the owners' destructors must not call
  // State.
  g_owned.reset();
}

AppState& Runner::State() {
  RUNNER_ASSERT(g_owned, "the runner's state is used outside RunnerMain");
  return *g_owned;
}

}  // namespace app
