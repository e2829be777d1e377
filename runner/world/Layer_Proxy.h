#pragma once
// Layer_GCProxy: stands for a layer towards the collector. A layer makes one on the first struct
// or method stored in its begin script, end script or effect; the proxy sits in the object
// container (never collected) while the layer lives and marks those three values. When the
// layer is released it lets go (layer pointer null, out of the container) and the collector
// frees it once nothing refers to it.
//
// Threads: made and released on the main thread; the collector may free it on its own thread.

#include "runner/script/Script.h"

namespace world {

struct CLayer;

class Layer_GCProxy final : public script::VVObjectBase {
 public:
  explicit Layer_GCProxy(CLayer* p_layer);
  bool Mark(uint32_t* p_bitmap, int32_t p_bit_count) override;
  void Free(bool p_keep_map) override;
  void ThreadFree(bool p_keep_map, script::GCFreeList* p_list) override;

  // The layer lets the proxy go.
  void Release();
  [[nodiscard]] CLayer* Layer() const { return m_layer; }

 private:
  CLayer* m_layer;
};

}  // namespace world
