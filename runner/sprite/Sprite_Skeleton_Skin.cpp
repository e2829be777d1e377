// Run-time skin objects: made, held by the instances that show them, freed by the collector.
#include "runner/sprite/Sprite_Skeleton_Skin.h"

namespace sprite {

CSkeletonSkin::CSkeletonSkin(std::unique_ptr<skel::Skin> p_skin, const skel::SkeletonData* p_data)
    : skin(std::move(p_skin)), data(p_data) {
  m_kind = kSkeletonSkinObjectKind;
  RegisterObject();
  script::RValue self;
  script::RValueInitObject(&self, this);
  script::InitStructObject(&self);
  SetClassName("SkeletonSkin");
}

void CSkeletonSkin::Free(bool p_keep_map) {
  PreFree();
  FreeContents(p_keep_map, nullptr);
  delete this;
}

void CSkeletonSkin::ThreadFree(bool p_keep_map, script::GCFreeList* p_list) {
  FreeContents(p_keep_map, p_list);
  delete this;
}

void CSkeletonSkin::Hold() {
  if (m_holders++ == 0) {
    script::AddToObjectContainer(this);
    m_container = script::GlobalObjectContainer();
  }
}

// A hold taken in an earlier run went with that run's objects: it is only forgotten.
void CSkeletonSkin::Release() {
  if (m_holders > 0 && --m_holders == 0 && m_container == script::GlobalObjectContainer())
    script::RemoveFromObjectContainer(this);
}

CSkeletonSkin* SkeletonSkinOfValue(const script::RValue& p_value) {
  if (!script::IsKind(p_value, script::ValueKind::Object) || !p_value.pObj) return nullptr;
  return p_value.pObj->m_kind == kSkeletonSkinObjectKind ? static_cast<CSkeletonSkin*>(p_value.pObj)
                                                         : nullptr;
}

}  // namespace sprite
