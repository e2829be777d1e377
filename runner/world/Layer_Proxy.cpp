/*
 * Keeps a layer's script values alive by queueing them when the collector marks the proxy, which
 * joins the object container on construction and leaves it on Release.
 */
#include "runner/world/Layer_Proxy.h"

#include "runner/world/Layer_Types.h"

namespace world {

Layer_GCProxy::Layer_GCProxy(CLayer* p_layer)
    : VVObjectBase(uint32_t(script::ValueKind::Unset)), m_layer(p_layer) {
  m_kind = script::ObjectKind::ObjectContainer;
  RegisterObject();
  script::AddToObjectContainer(this);
}

void Layer_GCProxy::Release() {
  m_layer = nullptr;
  script::RemoveFromObjectContainer(this);
}

bool Layer_GCProxy::Mark(uint32_t* p_bitmap, int32_t p_bit_count) {
  if (!VVObjectBase::Mark(p_bitmap, p_bit_count)) return false;
  // A released proxy can still be marked while something refers to it, and then has no layer to
  // read.
  if (m_layer) {
    script::RValueQueueForMark(m_layer->begin_script);
    script::RValueQueueForMark(m_layer->end_script);
    script::RValueQueueForMark(m_layer->effect);
  }
  return true;
}

void Layer_GCProxy::Free(bool p_keep_map) {
  FreeContents(p_keep_map, nullptr);
  delete this;
}

void Layer_GCProxy::ThreadFree(bool p_keep_map, script::GCFreeList* p_list) {
  FreeContents(p_keep_map, p_list);
  delete this;
}

}  // namespace world
