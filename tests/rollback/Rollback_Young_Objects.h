#pragma once
// A young array and a young struct held by an instance, for the tests that restore them into an
// old instance: what the instance is given, and the check that the collector remembers both and
// keeps them through a young collection; and an instance's variable by name (InstanceVar).

#include <gtest/gtest.h>

#include "runner/script/Script_Host.h"
#include "runner/world/World_Host.h"

namespace rollback::testing_support {

// The cell of p_instance's variable p_name, made unset when the instance has none.
inline script::RValue* InstanceVar(world::CInstance* p_instance, const char* p_name) {
  return p_instance->GetOrCreateVariable(script::VariableSlotFromName(p_name));
}

// "list": a new array whose element 1 is 5; "bag": a new struct whose hp is 3.
inline void HoldYoungListAndBag(world::CInstance* p_instance) {
  script::RValue list;
  script::RValueInitNewArray(&list, 2);
  script::RValue five;
  RValueInitReal(&five, 5);
  script::ArraySetElement(&list, &five, p_instance, 1);
  script::RValueCopyConstruct(InstanceVar(p_instance, "list"), &list);
  script::RValueFree(&list);
  script::RValue bag;
  script::CreateStructValue(&bag);
  bag.pObj->SetMemberReal("hp", 3);
  script::RValueCopyConstruct(InstanceVar(p_instance, "bag"), &bag);
  script::RValueFree(&bag);
}

// The list and the bag of p_instance (in the oldest generation) are remembered for the youngest
// and outlive a young collection. What the old instance remembers is forgotten after, as the
// instance goes with the test.
inline void ExpectListAndBagKeptThroughAYoungCollection(world::CInstance* p_instance) {
  const script::RValue* list = InstanceVar(p_instance, "list");
  ASSERT_TRUE(script::IsKind(*list, script::ValueKind::Array));
  script::VVObjectBase* holder = list->pArray->m_holder;
  EXPECT_TRUE(script::GCIsRemembered(0, holder)) << "the array is remembered";
  const script::RValue* bag = InstanceVar(p_instance, "bag");
  ASSERT_TRUE(script::IsKind(*bag, script::ValueKind::Object));
  script::VVObjectBase* bag_object = bag->pObj;
  EXPECT_TRUE(script::GCIsRemembered(0, bag_object)) << "the struct is remembered";
  script::GCRunCollection(0);
  EXPECT_EQ(InstanceVar(p_instance, "list")->pArray->m_elements[1].val, 5);
  EXPECT_EQ(InstanceVar(p_instance, "bag")->pObj->FindVariableByName("hp")->val, 3);
  for (script::VVObjectBase* object : {static_cast<script::VVObjectBase*>(p_instance), holder, bag_object})
    script::GCRemoveFromRememberedSets(object);
}

}  // namespace rollback::testing_support
