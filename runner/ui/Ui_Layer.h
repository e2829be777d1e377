#pragma once
// UI layers: flex-panel trees whose nodes carry layer elements (instances, sequences, sprites,
// texts). A `UILayer` is the container of a tree's root node, a `UILayerFlexPanel` that of any
// other node; both hold the node's elements in element order. At the first room start each UI
// layer makes a room layer of its space (display space: laid out in the GUI pass; view space:
// once per view) and attaches its elements to it; each pass of its space lays the tree out and
// places every element in its node's box.
//
// Ownership: a container is owned by its node's record (Flex_Panel.h) and goes with the node; an
// element is owned by its container. The UI layer list only names the layers, in chunk order.
//
// Threads: main thread only (loading at game start, attaching at room start, layout in the draw).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runner/script/Script.h"
#include "runner/ui/Flex_Panel.h"

namespace world {
struct CLayer;
}

namespace ui {

// A rectangle with inclusive integer-like sides, as the placing walk passes them.
struct UiRect {
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;
};

// Where an element sits in its box.
enum class Origin : int32_t {
  TopLeft = 0,
  TopCentre = 1,
  TopRight = 2,
  MiddleLeft = 3,
  MiddleCentre = 4,
  MiddleRight = 5,
  BottomLeft = 6,
  BottomCentre = 7,
  BottomRight = 8,
  Custom = 9,
};

struct FlexElementProperties {
  bool visible = true;
  Origin anchor = Origin::TopLeft;
  bool stretch_width = false;
  bool stretch_height = false;
  bool tile_horizontal = false;
  bool tile_vertical = false;
  bool keep_aspect = false;
};

// The content of a box. Attach makes the room layer's element; apply-layout moves and scales it
// into the box; destroying an attached element removes its room layer element.
class UILayerElement {
 public:
  virtual ~UILayerElement() = default;
  UILayerElement(const UILayerElement&) = delete;
  UILayerElement& operator=(const UILayerElement&) = delete;

  // Makes the element on p_layer (nothing when attached already); with p_perform_events a new
  // instance gets its Pre-Create and Create events.
  virtual void Attach(world::CLayer* p_layer, bool p_perform_events) = 0;
  // Its natural size within the available size (undefined: no limit).
  [[nodiscard]] virtual flex::Size Measure(const FlexNodeInfo& p_node, float p_width, float p_height) = 0;
  // Places it in the node rectangle, clipped to p_clip when p_clip_on.
  virtual void ApplyLayout(const FlexNodeInfo& p_node, const UiRect& p_rect, const UiRect& p_clip,
                           bool p_clip_on) = 0;
  // r_result (initialised) becomes its struct form.
  virtual void ToStruct(script::RValue* r_result) const = 0;

  int32_t element_order = 0;
  int32_t element_id = -1;  // of the room layer element, -1 until attached
  FlexElementProperties flex;

 protected:
  UILayerElement() = default;
};

// The elements of one node.
class UILayerContainer {
 public:
  virtual ~UILayerContainer();
  UILayerContainer(const UILayerContainer&) = delete;
  UILayerContainer& operator=(const UILayerContainer&) = delete;

  [[nodiscard]] virtual bool IsRoot() const = 0;

  // Every descendant container first (depth first), then the own elements in order.
  void AttachElements(world::CLayer* p_layer, bool p_perform_events);
  // Leaves measure themselves: a node none of whose children has a container gets the elements'
  // measure function and is marked dirty; any other loses it. Descendants first.
  void UpdateMeasureFunctions();
  // The walk that places every element of the subtree in its node's box.
  void PlaceElements(const UiRect& p_origin, const UiRect& p_clip, bool p_clip_on);
  [[nodiscard]] int32_t MaxElementOrder() const;
  void ShiftElementOrder(int32_t p_delta);
  // r_result (initialised) becomes an array of the elements' structs.
  void ElementsToArray(script::RValue* r_result) const;

  FlexNodeInfo* node = nullptr;
  std::vector<std::unique_ptr<UILayerElement>> elements;
  bool clip = false;

 protected:
  UILayerContainer() = default;
};

// The length values of the chunk: a value and a unit (0 undefined, 1 points, 2 percent, 3 auto).
struct ChunkLength {
  float value = 0;
  uint32_t unit = 0;
};

struct ContainerFlexProperties {
  int32_t align_items = 0;
  int32_t flex_direction = 0;
  int32_t flex_wrap = 0;
  int32_t align_content = 0;
  float gap_row = 0;
  float gap_column = 0;
  ChunkLength padding_left;
  ChunkLength padding_right;
  ChunkLength padding_top;
  ChunkLength padding_bottom;
  int32_t justify_content = 0;
  int32_t direction = 0;
};

// Spaces of UI layers and the room layer kind of each.
inline constexpr int32_t kSpaceDisplay = 1;
inline constexpr int32_t kSpaceView = 2;
// Layout passes: each view's, and the display's (the GUI).
inline constexpr int32_t kPassView = 2;
inline constexpr int32_t kPassDisplay = 4;

class UILayer final : public UILayerContainer {
 public:
  UILayer() = default;
  [[nodiscard]] bool IsRoot() const override { return true; }

  // Makes the room layer in the current room at p_depth and attaches the elements.
  void Attach(int32_t p_depth);
  // Lays the tree out in p_rect when the room layer is visible and of p_pass's kind, then places
  // the elements (moved by the layer's offsets).
  void Layout(const UiRect& p_rect, int32_t p_pass);
  // The room layer in the current room, or null before attach.
  [[nodiscard]] world::CLayer* RoomLayer() const;

  std::string name;
  int32_t space = 0;
  bool visible = true;
  int32_t room_layer_id = -1;
  float x_offset = 0;
  float y_offset = 0;
  ContainerFlexProperties properties;
};

class UILayerFlexPanel final : public UILayerContainer {
 public:
  UILayerFlexPanel() = default;
  [[nodiscard]] bool IsRoot() const override { return false; }

  ChunkLength width, height, min_width, min_height, max_width, max_height;
  ChunkLength left, right, top, bottom;
  int32_t position_type = 0;
  int32_t align_self = 0;
  ChunkLength margin_left, margin_right, margin_top, margin_bottom;
  float flex_grow = 0;
  float flex_shrink = 0;
};

// --- The UI layers of the game ----------------------------------------------------------------

// The UI layer whose node is p_info or an ancestor of it, walking up to the first root; null when
// the tree is no UI layer's.
[[nodiscard]] UILayer* UILayerOfNode(FlexNodeInfo* p_info);
// Gives the node and every descendant an empty panel container where it has none.
void FlexSubtreeEnsureContainers(FlexNodeInfo* p_info);
// The largest element order in the containers of p_info's descendants, or p_max when larger.
[[nodiscard]] int32_t FlexSubtreeMaxElementOrder(const FlexNodeInfo* p_info, int32_t p_max);
// Lays one UI layer out as its space is laid out outside the passes: the GUI rectangle for a
// display-space layer, the view layout rectangle for a view-space one.
void LayoutUILayerNow(UILayer* p_layer);
// The rectangle view-space layers use outside the per-view pass: the first visible view's size
// (its camera's, its surface's or its port's) when views are on, else the room's.
[[nodiscard]] UiRect GetViewLayoutRect();
// The visible GUI rectangle.
[[nodiscard]] UiRect GetGuiVisibleRect();
// At the first room start (once a run): each UI layer makes its room layer at its place in the list
// (depths 1, 2, ...), attaches its elements without their events and is laid out.
void AttachUILayers();
// Lays out every UI layer of pass p_pass (kPassView with a view's rectangle, kPassDisplay with the
// GUI's) in p_rect.
void LayoutUILayersForPass(const UiRect& p_rect, int32_t p_pass);
// The first UI layer of that name (exactly), or the one whose room layer is p_layer; null for none.
[[nodiscard]] UILayer* FindUILayerByName(std::string_view p_name);
[[nodiscard]] UILayer* FindUILayerForLayer(const world::CLayer& p_layer);

}  // namespace ui
