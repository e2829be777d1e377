// UI layers and their containers (Ui_Layer.h): attaching to the room, laying out, measuring leaves
// and placing elements.
#include "runner/ui/Ui_Layer.h"

#include <algorithm>

#include "runner/graphics/Graphics_Host.h"
#include "runner/layer/Layer.h"
#include "runner/ui/Ui_Element.h"
#include "runner/ui/Ui_Owner.h"
#include "runner/world/World.h"

namespace ui {

namespace {

// Passed to Measure as the available space on an axis that has no limit; it is the largest finite
// float.
constexpr float kNoLimit = 3.4028235e38f;

// Null for a node without a record as well as for a record without a container. The walks below
// skip such a child together with everything under it, so a gap in the containers hides the whole
// branch.
UILayerContainer* ContainerOf(const flex::Node* p_node) {
  FlexNodeInfo* info = InfoOf(p_node);
  return info ? info->container.get() : nullptr;
}

// A leaf's size: the largest of its elements' in the space given (no limit where none is given),
// then the exact size where the mode says so and at most the size given where it bounds.
flex::Size MeasureLeafPanel(flex::Node* p_node, float p_width, flex::MeasureMode p_width_mode, float p_height,
                            flex::MeasureMode p_height_mode) {
  FlexNodeInfo* info = InfoOf(p_node);
  UILayerContainer* container = info ? info->container.get() : nullptr;
  const float width = p_width_mode == flex::MeasureMode::Undefined ? kNoLimit : p_width;
  const float height = p_height_mode == flex::MeasureMode::Undefined ? kNoLimit : p_height;
  flex::Size size;
  if (container)
    for (const std::unique_ptr<UILayerElement>& element : container->elements) {
      // The elements of a node share one box instead of stacking, so each axis takes its own
      // maximum: 60 x 20 and 40 x 50 give 60 x 50.
      const flex::Size measured = element->Measure(*info, width, height);
      size.width = std::max(size.width, measured.width);
      size.height = std::max(size.height, measured.height);
    }
  // The modes are applied after the elements and have the last word. With 100 given, a measured
  // 140 becomes 100 under Exactly and under AtMost, while a measured 60 becomes 100 under Exactly
  // and stays 60 under AtMost. Undefined leaves the measured size as it is.
  if (p_width_mode == flex::MeasureMode::Exactly) size.width = p_width;
  if (p_width_mode == flex::MeasureMode::AtMost) size.width = std::min(size.width, p_width);
  if (p_height_mode == flex::MeasureMode::Exactly) size.height = p_height;
  if (p_height_mode == flex::MeasureMode::AtMost) size.height = std::min(size.height, p_height);
  return size;
}

// A space that is neither the display nor the view, such as UILayer's default 0, gets the ordinary
// room kind.
world::LayerKind KindOfSpace(int32_t p_space) {
  if (p_space == kSpaceDisplay) return world::LayerKind::kUiGui;
  if (p_space == kSpaceView) return world::LayerKind::kUiRoom;
  return world::LayerKind::kRoom;
}

}  // namespace

UILayerContainer::~UILayerContainer() = default;

void UILayerContainer::AttachElements(world::CLayer* p_layer, bool p_perform_events) {
  if (node == nullptr) return;
  // The recursion goes through containers only: a child that has none ends the walk on its branch.
  // FlexSubtreeEnsureContainers fills such gaps.
  for (flex::Node* child : node->node.Children())
    if (UILayerContainer* container = ContainerOf(child))
      container->AttachElements(p_layer, p_perform_events);
  for (std::unique_ptr<UILayerElement>& element : elements) element->Attach(p_layer, p_perform_events);
}

void UILayerContainer::UpdateMeasureFunctions() {
  if (node == nullptr) return;
  bool any_child_container = false;
  for (flex::Node* child : node->node.Children())
    if (UILayerContainer* container = ContainerOf(child)) {
      container->UpdateMeasureFunctions();
      any_child_container = true;
    }
  // With child containers the children decide the node's size, and its own elements are merely
  // placed in the resulting box. The function is cleared explicitly because the node may have been
  // a leaf in an earlier pass.
  if (any_child_container) {
    node->node.SetMeasureFunction(nullptr);
    return;
  }
  node->node.SetMeasureFunction(MeasureLeafPanel);
  // Elements can change size without the tree knowing: leaves measure again each pass.
  node->node.MarkDirty();
}

void UILayerContainer::PlaceElements(const UiRect& p_origin, const UiRect& p_clip, bool p_clip_on) {
  if (node == nullptr) return;
  const flex::LayoutResults& layout = node->node.Layout();
  UiRect rect;
  // The layout's position is relative to the parent's box, so the parent's corner is added at each
  // level. The far sides are inclusive: an origin of 100, a left of 10 and a width of 50 give 110
  // to 159.
  rect.left = p_origin.left + layout.left;
  rect.top = p_origin.top + layout.top;
  rect.right = rect.left + layout.width - 1;
  rect.bottom = rect.top + layout.height - 1;
  UiRect clip_rect = p_clip;
  bool clip_on = p_clip_on;
  if (clip) {
    // The node's box is cut by the inherited rectangle even if clipping was off so far, so a
    // clipping panel never reaches past the rectangle Layout started with. An inherited 0 to 99
    // and a box of 80 to 149 leave 80 to 99, for the children and the node's own elements alike.
    clip_rect = {std::max(rect.left, p_clip.left), std::max(rect.top, p_clip.top),
                 std::min(rect.right, p_clip.right), std::min(rect.bottom, p_clip.bottom)};
    clip_on = true;
  }
  for (flex::Node* child : node->node.Children())
    if (UILayerContainer* container = ContainerOf(child)) container->PlaceElements(rect, clip_rect, clip_on);
  for (std::unique_ptr<UILayerElement>& element : elements)
    element->ApplyLayout(*node, rect, clip_rect, clip_on);
}

int32_t UILayerContainer::MaxElementOrder() const {
  // Starting at 0 makes 0 the answer for an empty container, and also when all orders are
  // negative.
  int32_t max = 0;
  for (const std::unique_ptr<UILayerElement>& element : elements) max = std::max(max, element->element_order);
  return max;
}

void UILayerContainer::ShiftElementOrder(int32_t p_delta) {
  for (std::unique_ptr<UILayerElement>& element : elements) element->element_order += p_delta;
}

void UILayerContainer::ElementsToArray(script::RValue* r_result) const {
  script::RValueFree(r_result);
  script::RValueInitNewArray(r_result, 0);
  int32_t index = 0;
  for (const std::unique_ptr<UILayerElement>& element : elements) {
    script::RValue value;
    // ToStruct needs an initialised result, so each element gets a fresh undefined value, which is
    // released again before the next one.
    script::RValueInitUndefined(&value);
    element->ToStruct(&value);
    script::ArraySetElement(r_result, &value, nullptr, index++);
    script::RValueFree(&value);
  }
}

// --- UI layers -------------------------------------------------------------------------------------

world::CLayer* UILayer::RoomLayer() const {
  if (room_layer_id < 0) return nullptr;
  // Only the id is kept, so the layer is looked up afresh in whichever room is current at the time
  // of the call.
  return world::CRoom::FindLayerById(world::CurrentRoom(), room_layer_id);
}

void UILayer::Attach(int32_t p_depth) {
  world::CRoom* room = world::CurrentRoom();
  // An id that is already set makes a second call do nothing, so a UI layer does not make two room
  // layers.
  if (room == nullptr || room_layer_id >= 0) return;
  world::CLayer* layer = world::CRoom::CreateLayer(room, p_depth, name.c_str(), KindOfSpace(space));
  if (layer == nullptr) return;
  layer->visible = visible;
  room_layer_id = layer->id;
  AttachElements(layer, false);
}

void UILayer::Layout(const UiRect& p_rect, int32_t p_pass) {
  const world::CLayer* layer = RoomLayer();
  // The room layer's kind is compared with the pass by number, so the values of kPassView and
  // kPassDisplay must stay equal to those of the kinds KindOfSpace picks.
  if (layer == nullptr || !layer->visible || int32_t(layer->kind) != p_pass || node == nullptr) return;
  // The order matters: the leaves need their measure functions before the tree is calculated, and
  // the boxes can be placed only from its results.
  UpdateMeasureFunctions();
  node->node.CalculateLayout(p_rect.right - p_rect.left, p_rect.bottom - p_rect.top,
                             flex::Direction(properties.direction));
  // The offsets move the placed boxes but do not enter the calculation. A rectangle of 0, 0, 640,
  // 360 with offsets 10 and 20 is laid out as 640 x 360 and placed from 10, 20.
  const UiRect moved{p_rect.left + x_offset, p_rect.top + y_offset, p_rect.right + x_offset,
                     p_rect.bottom + y_offset};
  PlaceElements(moved, moved, false);
}

// --- Trees ----------------------------------------------------------------------------------------

UILayer* UILayerOfNode(FlexNodeInfo* p_info) {
  for (FlexNodeInfo* info = p_info; info != nullptr; info = InfoOf(info->node.Owner()))
    if (info->container && info->container->IsRoot()) return static_cast<UILayer*>(info->container.get());
  return nullptr;
}

void FlexSubtreeEnsureContainers(FlexNodeInfo* p_info) {
  if (p_info == nullptr) return;
  // A container that is already there keeps its elements and properties; a new panel has default
  // fields and leaves the node's style untouched.
  if (!p_info->container) {
    p_info->container = std::make_unique<UILayerFlexPanel>();
    p_info->container->node = p_info;
  }
  for (flex::Node* child : p_info->node.Children()) FlexSubtreeEnsureContainers(InfoOf(child));
}

int32_t FlexSubtreeMaxElementOrder(const FlexNodeInfo* p_info, int32_t p_max) {
  if (p_info == nullptr) return p_max;
  for (flex::Node* child : p_info->node.Children()) {
    const FlexNodeInfo* info = InfoOf(child);
    p_max = FlexSubtreeMaxElementOrder(info, p_max);
    // Only children's containers are counted, so a caller that needs p_info's own elements must
    // add its MaxElementOrder.
    if (info && info->container) p_max = std::max(p_max, info->container->MaxElementOrder());
  }
  return p_max;
}

UiRect GetGuiVisibleRect() {
  if (graphics::Graphics::Get() == nullptr) return {};
  const graphics::ViewBounds bounds = layer::GuiVisibleArea();
  return {bounds.left, bounds.top, bounds.right, bounds.bottom};
}

UiRect GetViewLayoutRect() {
  const world::CRoom* room = world::CurrentRoom();
  if (room == nullptr) return {};
  if (room->views_enabled)
    for (const world::RoomView& view : room->views) {
      if (!view.visible) continue;
      float width = 0, height = 0;
      if (layer::CameraViewSize(view.camera_id, &width, &height)) return {0, 0, width, height};
      graphics::Graphics* graphics = graphics::Graphics::Get();
      if (graphics && view.surface_id >= 0 && graphics->surfaces.Exists(view.surface_id))
        return {0, 0, float(graphics->surfaces.GetWidth(view.surface_id)),
                float(graphics->surfaces.GetHeight(view.surface_id))};
      return {0, 0, float(view.port_width), float(view.port_height)};
    }
  // Also reached when views are enabled but none of them is visible.
  return {0, 0, float(room->width), float(room->height)};
}

void LayoutUILayerNow(UILayer* p_layer) {
  if (p_layer == nullptr) return;
  if (p_layer->space == kSpaceDisplay) p_layer->Layout(GetGuiVisibleRect(), kPassDisplay);
  if (p_layer->space == kSpaceView) p_layer->Layout(GetViewLayoutRect(), kPassView);
}

void AttachUILayers() {
  UiState& state = UiSystem::State();
  if (state.layers_attached) return;
  // Set before the loop, so a further call returns at once.
  state.layers_attached = true;
  int32_t depth = 1;
  // Attaching runs no script code: the list stays as it is while it is walked.
  for (UILayer* layer : state.layers) {
    layer->Attach(depth++);
    // Has to follow Attach, since Layout does nothing for a layer that has no room layer.
    LayoutUILayerNow(layer);
  }
}

void LayoutUILayersForPass(const UiRect& p_rect, int32_t p_pass) {
  if (!UiSystem::Exists()) return;
  for (UILayer* layer : UiSystem::State().layers) layer->Layout(p_rect, p_pass);
}

UILayer* FindUILayerByName(std::string_view p_name) {
  for (UILayer* layer : UiSystem::State().layers)
    if (layer->name == p_name) return layer;
  return nullptr;
}

UILayer* FindUILayerForLayer(const world::CLayer& p_layer) {
  for (UILayer* layer : UiSystem::State().layers)
    if (layer->room_layer_id == p_layer.id) return layer;
  return nullptr;
}

}  // namespace ui
