#include "runner/world/World_Owner.h"

#include "runner/data/Data.h"
#include "runner/input/Input.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/sprite/Sprite.h"
#include "runner/world/World_State.h"

namespace world {

namespace {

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

World::World() = default;

// In order: the services that call into the world, the per-event lists, the spatial trees and the
// object table (whose events the lists and trees name), then every part while the world is still
// the current one.
World::~World() {
  RUNNER_ASSERT(State().instances.ids.Used() == 0, "instances outlive the world");
  script::InstanceDirectoryService().Remove();
  if (sprite::SpriteSystem::Exists()) sprite::SpriteUsersService().Remove();
  if (data::DataSystem::Exists()) data::DsWorldService().Remove();
  input::EventWorldService().Remove();
  ObjectListsFree();
  SpatialIndexFree();
  ObjectTableFree();
  m_state.reset();
}

}  // namespace world
