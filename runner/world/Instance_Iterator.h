#pragma once
// Iteration over the instances a target names.
//
// Targets: -1 self, -2 other, -3 all instances of the current room, -5 the global struct, an
// object index (its instances and its descendants'), or an instance id. An object target draws
// from the object's family list, then the pending object-change list, then the activation-change
// list, then (when asked) the room's deactivated list. The iterator only enumerates: each user
// decides whether a deleted or deactivated instance is acted on.
//
// Protocol: Current(); stop at null; Advance() before acting on the instance, which may then be
// destroyed, deactivated or changed.

#include <cstdint>

#include "runner/world/Object_Class.h"

namespace script {
class VVObjectBase;
}

namespace world {

class CInstance;

// True when p_instance's object is p_target or has it as an ancestor.
bool InstanceBelongsTo(const CInstance* p_instance, int32_t p_target);

class InstanceIterator {
 public:
  InstanceIterator(int32_t p_target, script::VVObjectBase* p_self, script::VVObjectBase* p_other,
                   bool p_include_deactivated);

  // The current instance or struct, or null at the end.
  script::VVObjectBase* Current();
  void Advance();

 private:
  InstanceList::Node* m_list_cursor = nullptr;
  CInstance* m_room_cursor = nullptr;
  CInstance* m_deactivated_cursor = nullptr;
  CObjectDef* m_object = nullptr;
  script::VVObjectBase* m_single = nullptr;
  int32_t m_target;
  int32_t m_mode = -1;
  int32_t m_index = 0;
  bool m_include_deactivated;
};

// The first instance a target names, or null.
script::VVObjectBase* FindFirstInstance(script::VVObjectBase* p_self, script::VVObjectBase* p_other,
                                        int32_t p_target);

}  // namespace world
