#include "runner/world/World_Owner.h"

#include <memory>

#include "runner/input/Input.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/world/World_State.h"

namespace world {

namespace {

std::unique_ptr<WorldState> g_owned;  // World::s_state points into it

void FreeDeferredList(DeferredInstanceList& r_list) {
  script::MemFree(r_list.items);
  r_list = DeferredInstanceList{};
}

// Leaves a work list without touching its members: they are gone when the world goes.
void DetachAll(detail::WorkList& r_list) {
  for (InstanceLink* link = r_list.head.next; link != &r_list.head;) {
    InstanceLink* next = link->next;
    link->next = link->previous = link;
    link->owner = nullptr;
    link = next;
  }
  r_list.head.next = r_list.head.previous = &r_list.head;
  r_list.count = 0;
}

}  // namespace

// The memory a part holds itself; the tables with their own free steps are emptied by Destroy.
WorldState::~WorldState() {
  FreeDeferredList(instances.pending_changes);
  FreeDeferredList(instances.activation_changes);
  script::MemFree(spatial.pairs.items);
  spatial.pairs = detail::PairList{};
  DetachAll(spatial.refresh);
  DetachAll(spatial.collision);
  for (script::RValue* caption :
       {&game.variables.caption_score, &game.variables.caption_lives, &game.variables.caption_health})
    script::RValueFree(caption);
}

void World::Create() {
  RUNNER_ASSERT(!s_state, "a world already exists");
  g_owned = std::make_unique<WorldState>();
  s_state = g_owned.get();
}

// In order: the services that call into the world, the per-event lists, the spatial trees and the
// object table (whose events the lists and trees name), then every part with the world.
void World::Destroy() {
  if (!s_state) return;
  RUNNER_ASSERT(s_state->instances.ids.Used() == 0, "instances outlive the world");
  script::SetInstanceDirectory(nullptr);
  input::GetInputServices().events = nullptr;
  script::ErrorServices& errors = script::GetErrorServices();
  errors.room_name = nullptr;
  errors.object_name = nullptr;
  errors.event_name = nullptr;
  ObjectListsFree();
  SpatialIndexFree();
  ObjectTableFree();
  g_owned.reset();
  s_state = nullptr;
}

void World::NoWorld() {
  platform::AssertFailed("World::Exists()", "the world is used before it is created or after it is destroyed",
                         __FILE__, __LINE__);
}

}  // namespace world
