#include "runner/world/With_Iterator.h"

#include <initializer_list>

#include "runner/script/Script.h"
#include "runner/world/Instance_Class.h"
#include "runner/world/Instance_Iterator.h"
#include "runner/world/Object_Class.h"
#include "runner/world/Room_Main.h"
#include "runner/world/World.h"
#include "runner/world/World_State.h"

namespace world {

namespace {

bool IsEligible(const CInstance* p_instance) {
  return (p_instance->flags & kInstanceCreateStarted) && p_instance->IsLive();
}

detail::WorkList& WithList() {
  return World::State().instances.with_list;
}

// Plans p_count passes: slot 0 null, slots 1..p_count-1 the first p_count-1 members that p_next
// gives in turn; the last one becomes self. One pass gets a list of one null slot, so that the
// first Next ends the block. Returns p_count, or 0 (no pass) when the memory manager gives no block.
template <typename NextMember>
int32_t StoreMembers(WithIterator* p_iterator, script::VVObjectBase** r_self, script::VVObjectBase** r_other,
                     int32_t p_count, NextMember p_next) {
  if (p_count <= 0) return 0;
  auto** list =
      static_cast<script::VVObjectBase**>(script::MemAlloc(sizeof(script::VVObjectBase*) * size_t(p_count)));
  if (!list) return 0;
  list[0] = nullptr;
  for (int32_t k = 1; k < p_count; ++k) list[k] = p_next();
  p_iterator->list = list;
  p_iterator->cursor = list + p_count;
  *r_other = p_iterator->saved_self;
  *r_self = p_next();
  return p_count;
}

int32_t OnePass(WithIterator* p_iterator, script::VVObjectBase** r_self, script::VVObjectBase** r_other,
                script::VVObjectBase* p_self) {
  return StoreMembers(p_iterator, r_self, r_other, 1, [p_self] { return p_self; });
}

// Plans a pass for each eligible instance of the current room. The room's list is walked twice,
// to count and then to take, so that the list block is the only memory the gathering asks for:
// its refusal is reported as every with's is, and nothing is left half built.
int32_t StoreRoomMembers(WithIterator* p_iterator, script::VVObjectBase** r_self,
                         script::VVObjectBase** r_other, WithPassOrder p_order) {
  CRoom* room = CurrentRoom();
  CInstance* next = room ? room->active.first : nullptr;
  int32_t count = 0;
  for (CInstance* instance = next; instance; instance = instance->room_list_next)
    if (IsEligible(instance)) ++count;
  auto take = [&next] {
    while (!IsEligible(next)) next = next->room_list_next;
    CInstance* taken = next;
    next = next->room_list_next;
    return taken;
  };
  if (p_order == WithPassOrder::FirstTwoAsGathered && count == 2) {
    // StoreMembers makes the last one it takes self: two in gathered order are taken reversed.
    CInstance* gathered[2] = {take(), take()};
    int32_t left = 2;
    return StoreMembers(p_iterator, r_self, r_other, count, [&] { return gathered[--left]; });
  }
  return StoreMembers(p_iterator, r_self, r_other, count, take);
}

// Takes the first member out of the with-list.
CInstance* TakeFirstListed() {
  CInstance* first = WithList().head.next->instance;
  WithListRemove(first);
  return first;
}

void EmptyWithList() {
  while (WithList().count > 0) TakeFirstListed();
}

// Empties the with-list when the gathering ends, however it ends (a failed list block throws).
struct WithListEmptier {
  WithListEmptier() = default;
  WithListEmptier(const WithListEmptier&) = delete;
  WithListEmptier& operator=(const WithListEmptier&) = delete;
  ~WithListEmptier() { EmptyWithList(); }
};

}  // namespace

WithIterator::~WithIterator() {
  script::MemFree(list);
}

void WithListAppend(CInstance* p_instance) {
  (void)WithListAppendCheck(p_instance);
}

void WithListRemove(CInstance* p_instance) {
  InstanceLink& link = p_instance->with_link;
  auto* list = static_cast<detail::WorkList*>(link.owner);  // a with link is only ever in a with-list
  if (!list) return;
  link.previous->next = link.next;
  link.next->previous = link.previous;
  link.next = link.previous = &link;
  link.owner = nullptr;
  --list->count;
}

bool WithListAppendCheck(CInstance* p_instance) {
  detail::WorkList& list = WithList();
  InstanceLink& link = p_instance->with_link;
  const bool listed = link.owner == &list;
  if (listed && link.next == &list.head) return true;  // already the tail
  WithListRemove(p_instance);
  link.owner = &list;
  link.previous = list.head.previous;
  link.next = &list.head;
  list.head.previous->next = &link;
  list.head.previous = &link;
  ++list.count;
  return listed;
}

int32_t WithIteratorCollectObject(WithIterator* p_iterator, script::VVObjectBase** r_self,
                                  script::VVObjectBase** r_other, int32_t p_object_index,
                                  WithPassOrder p_order) {
  CObjectDef* object = FindObjectByIndex(p_object_index);
  if (!object) return 0;
  EmptyWithList();
  const WithListEmptier emptier;
  // The first two members as they were first gathered, for the interpreter's order.
  CInstance* first_seen[2] = {nullptr, nullptr};
  int32_t seen = 0;
  auto add = [&](CInstance* p_instance) {
    if (!IsEligible(p_instance) || WithListAppendCheck(p_instance)) return;
    if (seen < 2) first_seen[seen] = p_instance;
    ++seen;
  };
  for (InstanceList::Node* node = object->family_instances.head; node; node = node->next) add(node->instance);
  for (const DeferredInstanceList* list : {&ActivationChanges(), &PendingObjectChanges()})
    for (int32_t i = 0; i < list->count; ++i)
      if (InstanceBelongsTo(list->items[i], p_object_index)) add(list->items[i]);
  const int32_t count = WithList().count;
  if (p_order == WithPassOrder::FirstTwoAsGathered && count <= 2) {
    EmptyWithList();
    int32_t next = count;
    return StoreMembers(p_iterator, r_self, r_other, count, [&] { return first_seen[--next]; });
  }
  return StoreMembers(p_iterator, r_self, r_other, count, [] { return TakeFirstListed(); });
}

int32_t WithIteratorBegin(WithIterator* p_iterator, script::VVObjectBase** r_self,
                          script::VVObjectBase** r_other, const script::RValue& p_target,
                          WithPassOrder p_order) {
  p_iterator->saved_self = *r_self;
  p_iterator->saved_other = *r_other;
  p_iterator->list = p_iterator->cursor = nullptr;
  script::ValueKind kind = script::KindOf(p_target);
  if (kind == script::ValueKind::Undefined) return -1;
  if (kind == script::ValueKind::Object) return OnePass(p_iterator, r_self, r_other, p_target.pObj);
  bool numeric =
      script::IsNumberKind(p_target) || kind == script::ValueKind::String || kind == script::ValueKind::Ref;
  if (!numeric) {
    // Kinds whose payload is no object run no pass.
    script::ReportRuntimeError("invalid with reference");
    return 0;
  }
  int32_t target = kind == script::ValueKind::Ref ? p_target.v32 : script::RValueAsInt32(p_target);
  switch (target) {
    case -1:
    case -6:
      return OnePass(p_iterator, r_self, r_other, p_iterator->saved_self);
    case -2: {
      int32_t passes = OnePass(p_iterator, r_self, r_other, p_iterator->saved_other);
      return passes;
    }
    case -3:
      return StoreRoomMembers(p_iterator, r_self, r_other, p_order);
    case -4:
    case -5:
    case -7:
      return -1;
    default:
      break;
  }
  if (target < 0) return 0;
  if (target < 100000) return WithIteratorCollectObject(p_iterator, r_self, r_other, target, p_order);
  CInstance* instance = FindInstanceById(target);
  if (!instance || !IsEligible(instance)) return 0;
  return OnePass(p_iterator, r_self, r_other, instance);
}

bool WithIteratorNext(WithIterator* p_iterator, script::VVObjectBase** r_self) {
  if (!p_iterator->list) return false;
  --p_iterator->cursor;
  if (!*p_iterator->cursor) return false;
  *r_self = *p_iterator->cursor;
  return true;
}

void WithIteratorEnd(WithIterator* p_iterator, script::VVObjectBase** r_self,
                     script::VVObjectBase** r_other) {
  script::MemFree(p_iterator->list);
  p_iterator->list = p_iterator->cursor = nullptr;
  *r_self = p_iterator->saved_self;
  *r_other = p_iterator->saved_other;
}

}  // namespace world
