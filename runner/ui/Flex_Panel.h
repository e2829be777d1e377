#pragma once
// Flex-panel nodes as scripts and UI layers see them: each layout node (Flex_Node.h) with its
// record (`FlexNodeInfo`: name, user data, id, the UI container whose elements it lays out), the
// registry that hands out ids, node handles, and the small tree operations the built-ins, the UI
// layers and the debugger share.
//
// Invariants:
//   - ids are handed out from 0 in increasing order and never reused; a destroyed node leaves its
//     registry entry empty (the live-entry table reads null there);
//   - a node's context pointer is its record; a record's container, when present, lays out the
//     elements of that same node;
//   - a node's data struct, while attached, is registered with the global object container.
//
// Threads: main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runner/script/Script.h"
#include "runner/ui/Flex_Node.h"

namespace ui {

class UILayerContainer;

// The reference tag of node handles (type name "flexpanel").
inline constexpr uint32_t kRefTagFlexPanel = 0x08000007;

struct FlexNodeInfo {
  FlexNodeInfo();
  ~FlexNodeInfo();
  FlexNodeInfo(const FlexNodeInfo&) = delete;
  FlexNodeInfo& operator=(const FlexNodeInfo&) = delete;

  flex::Node node;
  std::optional<std::string> name;
  script::VVObjectBase* data = nullptr;
  int32_t name_hash = 0;  // the variable slot id of the name; 0 without one
  int32_t id = -1;
  std::unique_ptr<UILayerContainer> container;
};

// The registry of every node scripts and UI layers made.
class FlexNodeRegistry {
 public:
  FlexNodeRegistry() = default;
  ~FlexNodeRegistry();
  FlexNodeRegistry(const FlexNodeRegistry&) = delete;
  FlexNodeRegistry& operator=(const FlexNodeRegistry&) = delete;

  // A new record with the next id, registered.
  FlexNodeInfo* Add();
  // Unregisters and frees p_info (its entry reads null from then on).
  void Remove(FlexNodeInfo* p_info);
  // Frees every record; the ids stay handed out.
  void Clear();
  // The live record of p_id, or null.
  [[nodiscard]] FlexNodeInfo* Find(int32_t p_id) const;
  // The number of ids handed out, and the live-entry table (null for destroyed nodes) over them.
  [[nodiscard]] int32_t Count() const { return int32_t(m_live.size()); }
  [[nodiscard]] const void* const* LiveEntries() const { return m_live.data(); }

 private:
  std::vector<std::unique_ptr<FlexNodeInfo>> m_records;
  std::vector<const void*> m_live;
};

// The record of a layout node (its context).
[[nodiscard]] inline FlexNodeInfo* InfoOf(const flex::Node* p_node) {
  return p_node ? static_cast<FlexNodeInfo*>(p_node->Context()) : nullptr;
}

// A new node with a fresh record, owning p_container when given (the container then lays out this
// node's elements). The first call caches the slot ids of the struct keys.
FlexNodeInfo* FlexNodeCreate(std::unique_ptr<UILayerContainer> p_container);
// Destroys a node: with p_recursive its children first (each left as a root otherwise); its
// container and the container's elements go with it, its data leaves the object container.
void FlexNodeDestroy(FlexNodeInfo* p_info, bool p_recursive);
// Depth first, the node before its children: the first node named p_name (when given), else the
// first whose name hash is p_hash.
[[nodiscard]] FlexNodeInfo* FlexNodeFind(FlexNodeInfo* p_info, const char* p_name, int32_t p_hash);
void FlexNodeSetName(FlexNodeInfo* p_info, const char* p_name);
// Replaces the data struct (null for none), moving the object container's hold to the new one.
void FlexNodeSetData(FlexNodeInfo* p_info, script::VVObjectBase* p_data);
[[nodiscard]] int32_t FlexNodeGetId(const FlexNodeInfo* p_info);
[[nodiscard]] UILayerContainer* FlexNodeGetContainer(const FlexNodeInfo* p_info);
// Looks up the slot ids of the struct keys (Flex_Struct.cpp); FlexNodeCreate calls it once.
void InitFlexKeySlots();
// The node of p_id, or null (out of range or destroyed).
[[nodiscard]] FlexNodeInfo* FlexNodeById(int32_t p_id);

// p_value (initialised) becomes the handle of p_info.
void SetNodeHandle(script::RValue* p_value, const FlexNodeInfo* p_info);

// --- The struct form (Flex_Struct.cpp) ------------------------------------------------------------

// Applies a struct of style keys, children ("nodes") and elements ("layerElements") to the node;
// false when any struct it read, its children's included, had a key it does not know (the last
// such message is LastFlexStyleKeyMessage). A value that is not a struct changes nothing. The
// malformed values raise their runtime errors.
[[nodiscard]] bool FlexNodeApplyStruct(FlexNodeInfo* p_info, const script::RValue& p_value);
// The text of the last unknown key met ("" before the first).
[[nodiscard]] const std::string& LastFlexStyleKeyMessage();
// r_result (initialised) becomes a new struct describing the node and its subtree.
void FlexNodeToStruct(const FlexNodeInfo* p_info, script::RValue* r_result);
// FlexNodeToStruct of the node of p_id; unset for an id of no live node.
void FlexNodeStructForDebugger(int32_t p_id, script::RValue* r_result);

}  // namespace ui
