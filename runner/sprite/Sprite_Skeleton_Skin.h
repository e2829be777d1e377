#pragma once
// `CSkeletonSkin`: a skin made at run time from skins of one skeleton sprite's data, as a
// collected object scripts hold (object kind 23). While skeleton instances show it, it stays in
// the global object container; when nothing shows it and nothing reaches it, the collector
// frees it with its skin.
//
// Threads: main thread; the collector thread may free one that nothing reaches.

#include <cstdint>
#include <memory>

#include "runner/script/Script.h"
#include "runner/sprite/Skeleton_Data.h"

namespace sprite {

inline constexpr script::ObjectKind kSkeletonSkinObjectKind = static_cast<script::ObjectKind>(23);

class CSkeletonSkin final : public script::VVObjectBase {
 public:
  // p_data: the skeleton data whose slots the skin's keys name.
  CSkeletonSkin(std::unique_ptr<skel::Skin> p_skin, const skel::SkeletonData* p_data);
  void Free(bool p_keep_map) override;
  void ThreadFree(bool p_keep_map, script::GCFreeList* p_list) override;

  // An instance starts or stops showing the skin.
  void Hold();
  void Release();

  std::unique_ptr<skel::Skin> skin;
  const skel::SkeletonData* data = nullptr;

 private:
  int32_t m_holders = 0;
  const script::GCObjectContainer* m_container = nullptr;  // where the first holder put it
};

// The skin object a value holds, or null.
[[nodiscard]] CSkeletonSkin* SkeletonSkinOfValue(const script::RValue& p_value);

}  // namespace sprite
