// The draw event passes over the room's layers and the layers' begin and end scripts.

#include <cstdint>

#include "runner/layer/Layer_Effects.h"
#include "runner/layer/Layer_Owner.h"
#include "runner/layer/Layer_Render.h"
#include "runner/layer/Layer_Scopes.h"
#include "runner/layer/Room_Render.h"
#include "runner/script/Script_Host.h"
#include "runner/world/World.h"

namespace layer {

namespace {

using graphics::Graphics;
using graphics::ViewBounds;
using world::CInstance;
using world::CLayer;
using world::EventKind;

// The layer-script instance runs on a layer for the guard's life.
class LayerScriptRunScope {
 public:
  LayerScriptRunScope(CInstance& p_instance, int32_t p_layer_id) : m_instance(p_instance) {
    p_instance.flags |= world::kInstanceOnLayer;
    p_instance.layer = p_layer_id;
  }
  ~LayerScriptRunScope() {
    m_instance.flags &= ~world::kInstanceOnLayer;
    m_instance.layer = -1;
  }
  LayerScriptRunScope(const LayerScriptRunScope&) = delete;
  LayerScriptRunScope& operator=(const LayerScriptRunScope&) = delete;

 private:
  CInstance& m_instance;
};

// Whether the instance is present (not deleted, no managed destroy pending).
bool IsPresent(const CInstance* p_instance) {
  return p_instance != nullptr && (p_instance->flags & world::kInstanceNotPresent) == 0;
}

enum class Shortcut { None, General, Candidate };

// The single-instance shortcut: when exactly one object with exactly one present instance has
// the event, that instance is the candidate. Taken only while no layer script is in use.
Shortcut FindSingleInstance(EventKind p_type, int32_t p_subtype, CInstance** out_instance) {
  int32_t count = 0;
  const int32_t* objects = world::EventObjectList(p_type, p_subtype, &count);
  if (count < 1) return Shortcut::None;
  CInstance* candidate = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    world::CObjectDef* object = world::FindObjectByIndex(objects[i]);
    if (object == nullptr) continue;
    const world::InstanceList::Node* head = object->own_instances.head;
    if (head == nullptr || !IsPresent(head->instance)) continue;
    const bool alone = head->next == nullptr || head->next->instance == nullptr;
    if (count != 1 || !alone || candidate != nullptr) return Shortcut::General;
    candidate = head->instance;
  }
  if (candidate == nullptr) return Shortcut::None;
  *out_instance = candidate;
  return Shortcut::Candidate;
}

// Whether any object has the event, with code or without (its own or inherited): once per
// pass, over the objects rather than their instances.
bool AnyObjectHasEvent(EventKind p_type, int32_t p_subtype) {
  bool found = false;
  world::ForEachObject([&](world::CObjectDef* p_object) {
    if (!found && p_object != nullptr && p_object->HasEvent(p_type, p_subtype)) found = true;
  });
  return found;
}

bool LayerInMask(const CLayer* p_layer, uint32_t p_mask) {
  return p_layer != nullptr && p_layer->visible && (p_mask & uint32_t(p_layer->kind)) != 0;
}

// What differs between the view passes and the Pre-Draw pass.
struct PassKind {
  uint32_t mask = 0;            // layer kinds walked
  bool set_depth = false;       // each layer sets the draw depth
  bool always_scripts = false;  // layer scripts run even while no layer-script instance exists
  bool clear = false;           // clear with the window colour before the first event
};

class EventPass {
 public:
  EventPass(EventKind p_type, int32_t p_subtype, const PassKind& p_kind)
      : m_type(p_type), m_subtype(p_subtype), m_kind(p_kind), m_lookup(p_type, p_subtype) {}

  // Runs the event on p_instance when it is drawable and its object has the event.
  void Perform(CInstance* p_instance) {
    if (!IsDrawable(*p_instance) || p_instance->object == nullptr) return;
    if (!m_lookup.Has(*p_instance->object)) return;
    if (m_kind.clear && !m_cleared) {
      ClearWithWindowColour();
      m_cleared = true;
    }
    (void)world::PerformEventSafe(p_instance, p_instance, m_type, m_subtype);
  }

  // The layer's effect hears of the pass around the layer's shader, scripts and instances.
  void Layer(CLayer& p_layer, bool p_scripts) {
    RunLayerEffect(p_layer, "layer_begin", m_type, m_subtype);
    LayerInstances(p_layer, p_scripts);
    RunLayerEffect(p_layer, "layer_end", m_type, m_subtype);
  }

  void LayerInstances(CLayer& p_layer, bool p_scripts) {
    const LayerShaderScope shader(p_layer.shader);
    if (p_scripts) RunLayerScript(p_layer.id, p_layer.begin_script, m_type, m_subtype);
    if (m_kind.set_depth) Graphics::Get()->SetCurrentDrawDepth(LayerDrawDepth(p_layer));
    const bool room_layer = p_layer.kind == world::LayerKind::kRoom;
    for (world::CLayerElement* element = m_walk_instances ? p_layer.elements.first : nullptr;
         element != nullptr;) {
      world::CLayerElement* next = element->next;
      if (element->kind != world::LayerElementKind::kInstance) {
        if (room_layer) break;  // instances come first on room layers
      } else if (CInstance* instance = static_cast<world::CInstanceElement*>(element)->instance) {
        if ((instance->flags & world::kInstanceDeactivated) != 0) {
          if (room_layer) break;  // deactivated ones are last
        } else {
          Perform(instance);
        }
      }
      element = next != nullptr && next->layer == &p_layer ? next : nullptr;
    }
    if (p_scripts) RunLayerScript(p_layer.id, p_layer.end_script, m_type, m_subtype);
  }

  void Candidate(world::CRoom* p_room, CInstance* p_instance) {
    CLayer* layer = world::CRoom::FindLayerById(p_room, p_instance->layer);
    if (!LayerInMask(layer, m_kind.mask)) return;
    RunLayerEffect(*layer, "layer_begin", m_type, m_subtype);
    {
      const LayerShaderScope shader(layer->shader);
      if (m_kind.set_depth) Graphics::Get()->SetCurrentDrawDepth(LayerDrawDepth(*layer));
      Perform(p_instance);
    }
    RunLayerEffect(*layer, "layer_end", m_type, m_subtype);
  }

  void Run(const ViewBounds& p_cull) {
    Graphics::Get()->view_bounds = p_cull;
    world::CRoom* room = world::CurrentRoom();
    if (room == nullptr) return;
    const bool scripts_in_use = world::LayerScriptInstance() != nullptr;
    if (!scripts_in_use) {
      CInstance* candidate = nullptr;
      switch (FindSingleInstance(m_type, m_subtype, &candidate)) {
        case Shortcut::None:
          return;
        case Shortcut::Candidate:
          return Candidate(room, candidate);
        case Shortcut::General:
          break;
      }
    }
    const bool scripts = scripts_in_use || m_kind.always_scripts;
    // When no object has the event with code, no instance has anything to run; the pass that
    // clears at its first event walks them still when an object has the event without code,
    // since that clears too.
    int32_t with_code = 0;
    (void)world::EventObjectList(m_type, m_subtype, &with_code);
    m_walk_instances = with_code > 0 || (m_kind.clear && AnyObjectHasEvent(m_type, m_subtype));
    for (CLayer* layer = room->layer_state.layers.last; layer != nullptr; layer = layer->prev)
      if (LayerInMask(layer, m_kind.mask)) Layer(*layer, scripts);
  }

  [[nodiscard]] bool Cleared() const { return m_cleared; }

 private:
  EventKind m_type;
  int32_t m_subtype;
  PassKind m_kind;
  ObjectEventLookup m_lookup;
  bool m_walk_instances = true;
  bool m_cleared = false;
};

}  // namespace

RoomRenderState& GetRoomRenderState() {
  return CameraSystem::State().room_render;
}

void NoRenderFrame::DeferredChanges() {
  (void)world::ApplyDeferredInstanceChanges();
}

RenderFrameSlot& RenderFrameService() {
  return CameraSystem::State().render_frame;
}

UiLayersSlot& UiLayersService() {
  return CameraSystem::State().ui_layers;
}

ScreenOverlaySlot& ScreenOverlayService() {
  return CameraSystem::State().screen_overlay;
}

void DrawEventPass(const ViewBounds& p_cull, EventKind p_type, int32_t p_subtype, uint32_t p_mask) {
  EventPass pass(p_type, p_subtype, PassKind{.mask = p_mask, .set_depth = true});
  pass.Run(p_cull);
}

bool PreDrawEventPass(const ViewBounds& p_cull, EventKind p_type, int32_t p_subtype, bool p_clear) {
  const uint32_t every_kind = uint32_t(world::LayerKind::kRoom) | uint32_t(world::LayerKind::kUiRoom) |
                              uint32_t(world::LayerKind::kUiGui);
  EventPass pass(p_type, p_subtype, PassKind{.mask = every_kind, .always_scripts = true, .clear = p_clear});
  pass.Run(p_cull);
  return pass.Cleared();
}

void RunLayerScript(int32_t p_layer_id, const script::RValue& p_script, EventKind p_type, int32_t p_subtype) {
  const LayerEventScope current(p_layer_id, world::EventTypeNumber(p_type), p_subtype);
  script::ScopedRValue result;
  if (script::IsKind(p_script, script::ValueKind::Object)) {
    (void)script::InvokeMethodOnSelf(script::GCGlobalStruct(), result.Get(), p_script, 0, nullptr);
    return;
  }
  if (!script::IsNumberKind(p_script)) return;
  int32_t index = script::RValueToInt32(p_script);
  if (index == -1) return;
  if (index < 100000) index += 100000;
  CInstance* runner = world::EnsureLayerScriptInstance();
  if (runner == nullptr) return;
  const LayerScriptRunScope on_layer(*runner, p_layer_id);
  (void)script::CallFunctionByIndex(index, runner, runner, 0, result.Get(), nullptr);
}

}  // namespace layer
