// The sequence engine's common base: change stamps, the struct faces' shared prototypes, and the
// owner.
#include "runner/sequence/Sequence_Object.h"

#include "runner/sequence/Sequence_Owner.h"

namespace sequence {

// Takes both stamps before advancing the counter, so the new object's checked stamp already lags
// by one and its first HasChangedSince refreshes it. With the counter at 5, both stamps become 5
// and the counter 6.
CSequenceBaseClass::CSequenceBaseClass() {
  RegisterObject();
  int32_t& counter = SequenceSystem::State().change_counter;
  checkedStamp = counter;
  changeStamp = counter;
  ++counter;
}

bool CSequenceBaseClass::HasChangedSince(int32_t p_stamp) {
  const int32_t& counter = SequenceSystem::State().change_counter;
  if (checkedStamp < counter) {
    RefreshChangeStamp();
    checkedStamp = counter;
  }
  // The test is strict: a stamp equal to changeStamp counts as already seen.
  return p_stamp < changeStamp;
}

// Leaves checkedStamp alone; since the counter moves past it, the next HasChangedSince refreshes
// once more.
void CSequenceBaseClass::MarkChanged() {
  int32_t& counter = SequenceSystem::State().change_counter;
  changeStamp = counter;
  ++counter;
}

int32_t ChangeCounter() {
  return SequenceSystem::State().change_counter;
}

namespace {

script::VVObjectBase* MakePrototype(const FaceDef& p_def) {
  script::VVObjectBase* prototype = script::VVObjectBase::AllocFromPool(
      0, uint32_t(script::ValueKind::Unset), script::ObjectKind::SharedPrototype, false);
  prototype->SetClassName(p_def.prototype_name);
  prototype->m_prototype = script::StructPrototype();
  script::GCWriteBarrier(prototype, prototype->m_prototype);
  for (const FaceProperty& property : p_def.properties) {
    script::RValue value;
    script::RValueInitObject(&value, script::CreatePropertyObject(nullptr, property.getter, property.setter));
    prototype->SetMemberRValue(property.name, &value);
  }
  script::AddToObjectContainer(prototype);
  return prototype;
}

}  // namespace

void InstallFace(script::VVObjectBase* p_object, Face p_face, const FaceDef& p_def) {
  script::RValue self;
  script::RValueInitObject(&self, p_object);
  script::InitStructObject(&self);
  p_object->SetClassName(p_def.class_name);
  script::VVObjectBase*& cell = SequenceSystem::State().prototypes[size_t(p_face)];
  // The cell is chosen by p_face alone, so the prototype name and property list of p_def count
  // only when the face's prototype is first made; later calls take just the class name from it.
  if (cell == nullptr) cell = MakePrototype(p_def);
  p_object->m_prototype = cell;
  script::GCWriteBarrier(p_object, cell);
}

// Looks at the low 32 bits of the index only. A true result means the error has already been
// reported, so the accessor has nothing left to report.
bool RefuseIndexedProperty(const script::RValue& p_index) {
  if (int32_t(p_index.v64) == script::kArrayWholeValue) return false;
  script::ReportRuntimeError("trying to index a property which is not an array");
  return true;
}

SequenceWorldSlot& SequenceWorldService() {
  return SequenceSystem::State().world;
}

SequenceSystem::SequenceSystem() = default;

// The objects the registries name are the collector's; by now it has freed them or will.
SequenceSystem::~SequenceSystem() = default;

}  // namespace sequence
