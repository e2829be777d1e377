// Flex-panel node records, their registry and the shared tree operations (Flex_Panel.h).
#include "runner/ui/Flex_Panel.h"

#include <algorithm>

#include "runner/script/Script_Host.h"
#include "runner/ui/Ui_Layer.h"
#include "runner/ui/Ui_Owner.h"
#include "runner/world/World.h"

namespace ui {

namespace {

UiState& PanelState() {
  return UiSystem::State();
}

// The registry's growth: half as much again, at least ten entries.
constexpr size_t kMinimumGrowth = 10;

}  // namespace

// A record's node points back at it; the container goes before the node it lays out.
FlexNodeInfo::FlexNodeInfo() {
  node.SetContext(this);
}

FlexNodeInfo::~FlexNodeInfo() {
  container.reset();
  if (data) script::RemoveFromObjectContainer(data);
}

FlexNodeRegistry::~FlexNodeRegistry() {
  Clear();
}

// Any order will do: a node going detaches from its owner and leaves its children without one.
void FlexNodeRegistry::Clear() {
  for (std::unique_ptr<FlexNodeInfo>& record : m_records) record.reset();
  std::fill(m_live.begin(), m_live.end(), nullptr);
}

FlexNodeInfo* FlexNodeRegistry::Add() {
  if (m_records.size() == m_records.capacity()) {
    const size_t grown = std::max(m_records.capacity() + m_records.capacity() / 2, kMinimumGrowth);
    m_records.reserve(grown);
    m_live.reserve(grown);
  }
  auto record = std::make_unique<FlexNodeInfo>();
  record->id = int32_t(m_records.size());
  FlexNodeInfo* info = record.get();
  m_records.push_back(std::move(record));
  m_live.push_back(info);
  return info;
}

void FlexNodeRegistry::Remove(FlexNodeInfo* p_info) {
  if (p_info == nullptr || p_info->id < 0 || size_t(p_info->id) >= m_records.size()) return;
  const size_t id = size_t(p_info->id);
  if (m_records[id].get() != p_info) return;
  m_live[id] = nullptr;
  m_records[id].reset();
}

FlexNodeInfo* FlexNodeRegistry::Find(int32_t p_id) const {
  if (p_id < 0 || size_t(p_id) >= m_records.size()) return nullptr;
  return m_records[size_t(p_id)].get();
}

FlexNodeInfo* FlexNodeCreate(std::unique_ptr<UILayerContainer> p_container) {
  UiState& state = PanelState();
  if (state.key_slots.empty()) InitFlexKeySlots();
  FlexNodeInfo* info = state.nodes.Add();
  if (p_container) {
    p_container->node = info;
    info->container = std::move(p_container);
  }
  return info;
}

void FlexNodeDestroy(FlexNodeInfo* p_info, bool p_recursive) {
  if (p_info == nullptr) return;
  if (p_recursive) {
    // Each child destroyed leaves its place, so the first child is always the next one.
    const size_t count = p_info->node.ChildCount();
    for (size_t i = 0; i < count; ++i)
      if (flex::Node* child = p_info->node.ChildAt(0)) FlexNodeDestroy(InfoOf(child), true);
  }
  std::erase(PanelState().layers, dynamic_cast<UILayer*>(p_info->container.get()));
  PanelState().nodes.Remove(p_info);
}

FlexNodeInfo* FlexNodeFind(FlexNodeInfo* p_info, const char* p_name, int32_t p_hash) {
  if (p_info == nullptr) return nullptr;
  const bool matches =
      p_name != nullptr ? p_info->name && *p_info->name == p_name : p_info->name_hash == p_hash;
  if (matches) return p_info;
  for (flex::Node* child : p_info->node.Children())
    if (FlexNodeInfo* found = FlexNodeFind(InfoOf(child), p_name, p_hash)) return found;
  return nullptr;
}

void FlexNodeSetName(FlexNodeInfo* p_info, const char* p_name) {
  if (p_info == nullptr) return;
  p_info->name = std::string(p_name ? p_name : "");
  p_info->name_hash = script::VariableSlotFromName(p_info->name->c_str());
}

void FlexNodeSetData(FlexNodeInfo* p_info, script::VVObjectBase* p_data) {
  if (p_info == nullptr || p_info->data == p_data) return;
  if (p_data) script::AddToObjectContainer(p_data);
  if (p_info->data) script::RemoveFromObjectContainer(p_info->data);
  p_info->data = p_data;
}

int32_t FlexNodeGetId(const FlexNodeInfo* p_info) {
  return p_info ? p_info->id : -1;
}

UILayerContainer* FlexNodeGetContainer(const FlexNodeInfo* p_info) {
  return p_info ? p_info->container.get() : nullptr;
}

FlexNodeInfo* FlexNodeById(int32_t p_id) {
  return UiSystem::Exists() ? PanelState().nodes.Find(p_id) : nullptr;
}

void SetNodeHandle(script::RValue* p_value, const FlexNodeInfo* p_info) {
  script::RValueFree(p_value);
  script::RValueInitRef(p_value, kRefTagFlexPanel, p_info ? p_info->id : -1);
}

// --- The owner -----------------------------------------------------------------------------------

UiSystem::UiSystem() = default;

// Nodes go while the owner still answers: their containers' elements and data reach the state.
UiSystem::~UiSystem() {
  // The consoles print to its log only while it lives.
  platform::ConsoleHearerSlot& hearer = platform::GetConsoleSettings().hearer;
  if (&hearer.Get() == &m_state->log) hearer.Remove();
  RemoveOverlayMasks(m_state->overlay_masks);
  if (layer::CameraSystem::Exists() && &layer::ScreenOverlayService().Get() == &m_state->screen_overlay)
    layer::ScreenOverlayService().Remove();
  m_state->overlay.reset();  // its flex-panel tester holds a node
  m_state->layers.clear();
  m_state->nodes.Clear();
}

}  // namespace ui
