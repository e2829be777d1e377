#include "runner/data/Ds_Proxy.h"

#include <cmath>

#include "runner/data/Ds_Grid.h"
#include "runner/data/Ds_Sequence.h"
#include "runner/data/Ds_Table.h"
#include "runner/script/Script.h"

namespace data {

using script::RValueQueueForMark;

double DsPrecision() {
  return Ds().precision;
}
void SetDsPrecision(double p_precision) {
  Ds().precision = std::fabs(p_precision);
}

// ---------------------------------------------------------------------------------------------
// Proxy ownership and stores
// ---------------------------------------------------------------------------------------------

void ProxyHolder::NoteValue(const RValue& p_value, DsKind p_kind, void* p_container) {
  if (m_proxy || !script::KindIn(p_value.kind, script::kCollectorNotifyKinds)) return;
  m_proxy = new DS_GCProxy(p_kind, p_container);
}

void ProxyHolder::Follow(const ProxyHolder& p_other, DsKind p_kind, void* p_container) {
  if (!m_proxy && p_other.m_proxy) m_proxy = new DS_GCProxy(p_kind, p_container);
}

void ProxyHolder::Release() {
  if (!m_proxy) return;
  m_proxy->Release();
  m_proxy = nullptr;
}

StoreScope::StoreScope(const ProxyHolder& p_proxy) {
  script::GCContextStackPush(p_proxy.Get());
}

namespace {
bool RunsBarrier(const RValue& p_value) {
  return script::IsKind(p_value, script::ValueKind::Array) ||
         script::IsKind(p_value, script::ValueKind::Object);
}
}  // namespace

StoreScope::StoreScope(const ProxyHolder& p_proxy, const RValue& p_value) : m_pushed(RunsBarrier(p_value)) {
  if (m_pushed) script::GCContextStackPush(p_proxy.Get());
}

StoreScope::StoreScope(const ProxyHolder& p_proxy, const RValue& p_key, const RValue& p_value)
    : m_pushed(RunsBarrier(p_key) || RunsBarrier(p_value)) {
  if (m_pushed) script::GCContextStackPush(p_proxy.Get());
}

StoreScope::~StoreScope() {
  if (m_pushed) script::GCContextStackPopN(1);
}

// ---------------------------------------------------------------------------------------------
// The collected proxy
// ---------------------------------------------------------------------------------------------

DS_GCProxy::DS_GCProxy(DsKind p_kind, void* p_container)
    : VVObjectBase(uint32_t(script::ValueKind::Unset)), m_ds_kind(p_kind), m_container(p_container) {
  m_kind = script::ObjectKind::ObjectContainer;
  RegisterObject();
  script::AddToObjectContainer(this);
}

void DS_GCProxy::Release() {
  m_ds_kind = DsKind::Released;
  m_container = nullptr;
  script::RemoveFromObjectContainer(this);
}

namespace {

void MarkValues(const RValue* p_values, int32_t p_first, int32_t p_end) {
  if (!p_values) return;
  for (int32_t i = p_first; i < p_end; ++i) RValueQueueForMark(p_values[i]);
}

}  // namespace

bool DS_GCProxy::Mark(uint32_t* p_bitmap, int32_t p_bit_count) {
  if (!VVObjectBase::Mark(p_bitmap, p_bit_count)) return false;
  switch (m_ds_kind) {
    case DsKind::Map:
      static_cast<CDS_Map*>(m_container)->ForEach([](const DsMapEntry& p_entry) {
        RValueQueueForMark(p_entry.key);
        RValueQueueForMark(p_entry.value);
      });
      break;
    case DsKind::List: {
      auto* list = static_cast<CDS_List*>(m_container);
      MarkValues(list->Elements(), 0, list->GetSize());
      break;
    }
    case DsKind::Stack: {
      auto* stack = static_cast<CDS_Stack*>(m_container);
      MarkValues(stack->Slots(), 0, stack->GetSize());
      break;
    }
    case DsKind::Queue: {
      auto* queue = static_cast<CDS_Queue*>(m_container);
      MarkValues(queue->Slots(), queue->HeadIndex(), queue->TailIndex());
      break;
    }
    case DsKind::Grid: {
      auto* grid = static_cast<CDS_Grid*>(m_container);
      if (grid->HasCells()) MarkValues(grid->Cells(), 0, grid->Width() * grid->Height());
      break;
    }
    case DsKind::Priority: {
      auto* priority = static_cast<CDS_Priority*>(m_container);
      MarkValues(priority->Values(), 0, priority->GetSize());
      MarkValues(priority->Priorities(), 0, priority->GetSize());
      break;
    }
    case DsKind::Released:
      break;
  }
  return true;
}

void DS_GCProxy::Free(bool p_keep_map) {
  FreeContents(p_keep_map, nullptr);
  delete this;
}

void DS_GCProxy::ThreadFree(bool p_keep_map, script::GCFreeList* p_list) {
  FreeContents(p_keep_map, p_list);
  delete this;
}

}  // namespace data
