/*
 * Keeps a camera's script values alive for the collector: the constructor puts the proxy in the
 * object container, marking reaches the scripts through the camera pointer, and cutting loose
 * undoes both, so that freeing touches nothing of the camera.
 */
#include "runner/layer/Camera_Proxy.h"

#include "runner/layer/Camera_Main.h"
#include "runner/world/World.h"

namespace layer {

Camera_GCProxy::Camera_GCProxy(CCamera* p_camera)
    : VVObjectBase(uint32_t(script::ValueKind::Unset)), m_camera(p_camera) {
  m_kind = script::ObjectKind::ObjectContainer;
  RegisterObject();
  script::AddToObjectContainer(this);
}

void Camera_GCProxy::CutLoose() {
  m_camera = nullptr;
  script::RemoveFromObjectContainer(this);
}

bool Camera_GCProxy::Mark(uint32_t* p_bitmap, int32_t p_bit_count) {
  if (!VVObjectBase::Mark(p_bitmap, p_bit_count)) return false;
  // Null once cut loose, when the camera may already be freed.
  if (m_camera)
    for (const script::RValue& value : m_camera->scripts) script::RValueQueueForMark(value);
  return true;
}

void Camera_GCProxy::Free(bool p_keep_map) {
  FreeContents(p_keep_map, nullptr);
  delete this;
}

void Camera_GCProxy::ThreadFree(bool p_keep_map, script::GCFreeList* p_list) {
  FreeContents(p_keep_map, p_list);
  delete this;
}

}  // namespace layer
