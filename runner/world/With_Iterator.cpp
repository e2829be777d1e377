#include "runner/world/With_Iterator.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "runner/script/Script.h"
#include "runner/world/Instance_Class.h"
#include "runner/world/Instance_Iterator.h"
#include "runner/world/Object_Class.h"
#include "runner/world/Room_Main.h"
#include "runner/world/World.h"

namespace world {

namespace {

bool IsEligible(const CInstance* p_instance) {
  return (p_instance->flags & kInstanceCreateStarted) && p_instance->IsLive();
}

// Stores the members: slot 0 null, slots 1..n-1 the first n-1 members; the last one becomes
// self. Returns n.
int32_t StoreMembers(WithIterator* p_iterator, script::VVObjectBase** r_self, script::VVObjectBase** r_other,
                     const std::vector<CInstance*>& p_members) {
  if (p_members.empty()) return 0;
  size_t count = p_members.size();
  auto** list = static_cast<script::VVObjectBase**>(script::MemAlloc(sizeof(script::VVObjectBase*) * count));
  list[0] = nullptr;
  for (size_t k = 1; k < count; ++k) list[k] = p_members[k - 1];
  p_iterator->list = list;
  p_iterator->cursor = list + count;
  *r_other = p_iterator->saved_self;
  *r_self = p_members.back();
  return int32_t(count);
}

// One pass with p_self: a list of one null slot, so that the first Next ends the block.
int32_t OnePass(WithIterator* p_iterator, script::VVObjectBase** r_self, script::VVObjectBase** r_other,
                script::VVObjectBase* p_self) {
  auto** list = static_cast<script::VVObjectBase**>(script::MemAlloc(sizeof(script::VVObjectBase*)));
  list[0] = nullptr;
  p_iterator->list = list;
  p_iterator->cursor = list + 1;
  *r_other = p_iterator->saved_self;
  *r_self = p_self;
  return 1;
}

}  // namespace

WithIterator::~WithIterator() {
  script::MemFree(list);
}

int32_t WithIteratorCollectObject(WithIterator* p_iterator, script::VVObjectBase** r_self,
                                  script::VVObjectBase** r_other, int32_t p_object_index) {
  CObjectDef* object = FindObjectByIndex(p_object_index);
  if (!object) return 0;
  // Gathered in order, each instance once (a later sighting moves it to the end).
  // Each instance's with link marks it as gathered; gathering it again moves it to the end.
  std::vector<CInstance*> members;
  auto add = [&](CInstance* p_instance) {
    if (!IsEligible(p_instance)) return;
    if (p_instance->with_link.owner == &members)
      members.erase(std::find(members.begin(), members.end(), p_instance));
    p_instance->with_link.owner = &members;
    members.push_back(p_instance);
  };
  for (InstanceList::Node* node = object->family_instances.head; node; node = node->next) add(node->instance);
  for (const DeferredInstanceList* list : {&ActivationChanges(), &PendingObjectChanges()})
    for (int32_t i = 0; i < list->count; ++i)
      if (InstanceBelongsTo(list->items[i], p_object_index)) add(list->items[i]);
  for (CInstance* member : members) member->with_link.owner = nullptr;
  return StoreMembers(p_iterator, r_self, r_other, members);
}

int32_t WithIteratorBegin(WithIterator* p_iterator, script::VVObjectBase** r_self,
                          script::VVObjectBase** r_other, const script::RValue& p_target) {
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
    case -3: {
      std::vector<CInstance*> members;
      if (CRoom* room = CurrentRoom())
        for (CInstance* instance = room->active.first; instance; instance = instance->room_list_next)
          if (IsEligible(instance)) members.push_back(instance);
      return StoreMembers(p_iterator, r_self, r_other, members);
    }
    case -4:
    case -5:
    case -7:
      return -1;
    default:
      break;
  }
  if (target < 0) return 0;
  if (target < 100000) return WithIteratorCollectObject(p_iterator, r_self, r_other, target);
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
