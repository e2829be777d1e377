#pragma once
// Camera_GCProxy: the collected object a camera makes when one of its script slots first holds
// a struct or method value, so that the collector marks the camera's script values.
//
// The proxy lives in the global object container while its camera holds it. Cutting it loose
// clears its camera pointer (it marks nothing from then on) and takes it out of the object
// container; the collector frees it later, possibly on its own thread, where it touches
// nothing of the camera.
//
// Threads: made and cut loose on the main thread; marked wherever the collector marks.

#include "runner/script/Script.h"

namespace layer {

class CCamera;

class Camera_GCProxy final : public script::VVObjectBase {
 public:
  explicit Camera_GCProxy(CCamera* p_camera);
  bool Mark(uint32_t* p_bitmap, int32_t p_bit_count) override;
  void Free(bool p_keep_map) override;
  void ThreadFree(bool p_keep_map, script::GCFreeList* p_list) override;

  // The camera lets the proxy go.
  void CutLoose();
  [[nodiscard]] CCamera* Camera() const { return m_camera; }

 private:
  CCamera* m_camera;
};

}  // namespace layer
