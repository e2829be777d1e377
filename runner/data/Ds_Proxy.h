#pragma once
// DS_GCProxy: the collected object a container makes when it first holds an array, struct or
// accessor, so that the collector traces everything the container holds.
//
// The proxy lives in the global object container while its container holds it. Releasing it
// sets its kind to Released (it marks nothing from then on), forgets the container and takes it
// out of the object container; the collector frees it later. A container may make and release
// many proxies over its life.
//
// Threads: made and released on the main thread; marked wherever the collector marks.

#include "runner/data/Ds_Containers.h"
#include "runner/script/Script.h"

namespace data {

class DS_GCProxy final : public script::VVObjectBase {
 public:
  DS_GCProxy(DsKind p_kind, void* p_container);
  bool Mark(uint32_t* p_bitmap, int32_t p_bit_count) override;
  void Free(bool p_keep_map) override;
  void ThreadFree(bool p_keep_map, script::GCFreeList* p_list) override;

  // The container lets the proxy go.
  void Release();
  [[nodiscard]] DsKind Kind() const { return m_ds_kind; }

 private:
  DsKind m_ds_kind;
  void* m_container;
};

}  // namespace data
