// Particle systems: the owner, the system table, placing systems on layers, the depth queue and
// the moves of systems from room to room.
#include "runner/layer/Particle_System.h"

#include <algorithm>
#include <memory>
#include <string>

#include "runner/layer/Particle_State.h"
#include "runner/layer/Particle_Types.h"
#include "runner/platform/Platform.h"

namespace layer {

namespace {

using world::CLayer;
using world::CLayerElement;
using world::CParticleSystemElement;
using world::CRoom;

SlotTable<CParticleSystem>& Systems() {
  return Particles::State().systems;
}

// Frees the emitters (and their particles) of p_system; existing ones leave the live count.
void FreeEmitters(CParticleSystem& p_system) {
  int32_t& live = Particles::State().live_emitters;
  for (const std::unique_ptr<CParticleEmitter>& emitter : p_system.emitters)
    if (emitter->exists) --live;
  p_system.emitters.clear();
}

// Names the system from the element and the element from the system.
void Bind(int32_t p_index, CParticleSystem& p_system, CParticleSystemElement* p_element) {
  p_system.element = p_element ? p_element->id : -1;
  if (p_element) p_element->system_instance = p_index;
}

// A new element for p_index on a runner-made layer at p_depth of the current room; without a
// room the system is left without one (the next room start places it).
void PlaceAtDepth(int32_t p_index, CParticleSystem& p_system, int32_t p_depth) {
  auto* element = world::TakeElement<CParticleSystemElement>();
  if (CRoom::AddElementAtDepth(world::CurrentRoom(), p_depth, element, true, true) < 0) {
    world::ReturnLayerElement(element);
    element = nullptr;
  }
  Bind(p_index, p_system, element);
}

// Adds a new element to p_layer of p_room (the current room); null when that fails.
CParticleSystemElement* AddToLayer(CRoom* p_room, CLayer* p_layer) {
  auto* element = world::TakeElement<CParticleSystemElement>();
  if (CRoom::AddElementToLayer(p_room, p_layer, element, true) >= 0) return element;
  world::ReturnLayerElement(element);
  return nullptr;
}

// Takes p_system's element out of the current room (an emptied runner-made layer goes with it).
void RemoveElement(CParticleSystem& p_system) {
  if (p_system.element >= 0) CRoom::RemoveElementById(world::CurrentRoom(), p_system.element, true, false);
  p_system.element = -1;
}

// What a new system is placed on, found before the system takes its slot.
struct Placement {
  bool ok = true;
  CParticleSystemElement* element = nullptr;
};

Placement PlaceNew(int32_t p_layer_id) {
  CRoom* current = world::CurrentRoom();
  if (p_layer_id == -1) {
    auto* element = world::TakeElement<CParticleSystemElement>();
    if (CRoom::AddElementAtDepth(current, 0, element, true, true) >= 0) return {true, element};
    world::ReturnLayerElement(element);
    return {true, nullptr};
  }
  CRoom* room = world::LayerTargetRoom();
  CLayer* layer = CRoom::FindLayerById(room, p_layer_id);
  if (!room || !layer) return {false, nullptr};
  if (room == current) {
    CParticleSystemElement* element = AddToLayer(room, layer);
    return {element != nullptr, element};
  }
  // A layer of another room: the system is drawn from depth 0 of the room being played.
  auto* element = world::TakeElement<CParticleSystemElement>();
  if (CRoom::AddElementAtDepth(current, 0, element, true, true) >= 0) return {true, element};
  world::ReturnLayerElement(element);
  return {true, nullptr};
}

// The layers and shared effects that name a destroyed system forget it, so that a later system
// in the same slot is not taken for theirs.
void ForgetEffectSystem(int32_t p_index) {
  EffectState& effects = Particles::State().effects;
  if (effects.below == p_index) effects.below = -1;
  if (effects.above == p_index) effects.above = -1;
  if (CRoom* room = world::CurrentRoom())
    for (CLayer* layer = room->layer_state.layers.first; layer; layer = layer->next)
      if (layer->effect_particle_system == p_index) layer->effect_particle_system = -1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The owner
// ---------------------------------------------------------------------------------------------

Particles::Particles() = default;

// The shape textures go while the tables are still the current ones; then the tables.
Particles::~Particles() {
  ParticleShapesRelease(m_state->shapes);
  m_state.reset();
}

// ---------------------------------------------------------------------------------------------
// Systems
// ---------------------------------------------------------------------------------------------

int32_t ParticleSystemCreate(int32_t p_layer_id, bool p_persistent) {
  const Placement placement = PlaceNew(p_layer_id);
  if (!placement.ok) return -1;
  return ParticleSystemInit(p_layer_id, p_persistent, placement.element);
}

int32_t ParticleSystemInit(int32_t p_layer_id, bool p_persistent, CParticleSystemElement* p_element) {
  const int32_t index = Systems().Add(std::make_unique<CParticleSystem>());
  CParticleSystem& system = *Systems().Get(index);
  Bind(index, system, p_element);
  system.not_persistent = !p_persistent;
  if (p_layer_id != -1)
    if (const CLayer* layer = CRoom::FindLayerById(world::LayerTargetRoom(), p_layer_id))
      system.depth = float(layer->depth);
  return index;
}

void ParticleSystemClear(int32_t p_index, bool p_replace) {
  CParticleSystem* system = Systems().Get(p_index);
  if (!system) return;
  FreeEmitters(*system);
  static_cast<SystemSettings&>(*system) = SystemSettings{};
  if (!p_replace) return;
  CLayer* layer = nullptr;
  const CLayerElement* element = CRoom::FindElementById(world::CurrentRoom(), system->element, &layer);
  if (element && layer && layer->depth == 0) return;
  RemoveElement(*system);
  PlaceAtDepth(p_index, *system, 0);
}

void ParticleSystemDestroy(int32_t p_index) {
  CParticleSystem* system = Systems().Get(p_index);
  if (!system) return;
  FreeEmitters(*system);
  RemoveElement(*system);
  Systems().Remove(p_index);
  ForgetEffectSystem(p_index);
}

void ParticleSystemDestroyAll() {
  for (int32_t i = 0; i < Systems().Count(); ++i) ParticleSystemDestroy(i);
  Systems().Clear();
  ParticleState& state = Particles::State();
  state.depth_queue.clear();
  state.remembered_layers.clear();
}

bool ParticleSystemExists(int32_t p_index) {
  return Particles::Exists() && Systems().Get(p_index) != nullptr;
}
CParticleSystem* ParticleSystemGet(int32_t p_index) {
  return Systems().Get(p_index);
}
int32_t ParticleSystemSlotCount() {
  return Systems().Count();
}

namespace {

template <typename Write>
void WithSystem(int32_t p_index, Write&& p_write) {
  if (CParticleSystem* system = Systems().Get(p_index)) p_write(*system);
}

}  // namespace

void ParticleSystemSetPosition(int32_t p_index, float p_x, float p_y) {
  WithSystem(p_index, [&](CParticleSystem& r_system) {
    r_system.x = p_x;
    r_system.y = p_y;
  });
}
void ParticleSystemSetColour(int32_t p_index, uint32_t p_colour, float p_alpha) {
  WithSystem(p_index, [&](CParticleSystem& r_system) {
    r_system.colour = p_colour;
    r_system.alpha = p_alpha;
  });
}
void ParticleSystemSetAngle(int32_t p_index, float p_angle) {
  WithSystem(p_index, [&](CParticleSystem& r_system) { r_system.angle = p_angle; });
}
void ParticleSystemSetAutomaticUpdate(int32_t p_index, bool p_on) {
  WithSystem(p_index, [&](CParticleSystem& r_system) { r_system.automatic_update = p_on; });
}
void ParticleSystemSetAutomaticDraw(int32_t p_index, bool p_on) {
  WithSystem(p_index, [&](CParticleSystem& r_system) { r_system.automatic_draw = p_on; });
}
void ParticleSystemSetDrawOrder(int32_t p_index, bool p_old_to_new) {
  WithSystem(p_index, [&](CParticleSystem& r_system) { r_system.old_to_new = p_old_to_new; });
}
void ParticleSystemSetGlobalSpace(int32_t p_index, bool p_on) {
  WithSystem(p_index, [&](CParticleSystem& r_system) { r_system.global_space = p_on; });
}
void ParticleSystemSetMatrix(int32_t p_index, const graphics::Matrix44& p_matrix) {
  WithSystem(p_index, [&](CParticleSystem& r_system) { r_system.transform = p_matrix; });
}

void ParticleSystemSetDepth(int32_t p_index, float p_depth) {
  CParticleSystem* system = Systems().Get(p_index);
  if (!system) return;
  system->depth = p_depth;
  std::vector<int32_t>& queue = Particles::State().depth_queue;
  if (std::find(queue.begin(), queue.end(), p_index) == queue.end()) queue.push_back(p_index);
}

void ParticleSystemApplyDepth() {
  std::vector<int32_t>& queue = Particles::State().depth_queue;
  for (size_t i = 0; i < queue.size(); ++i) {
    const int32_t index = queue[i];
    CParticleSystem* system = Systems().Get(index);
    if (!system) continue;
    RemoveElement(*system);
    PlaceAtDepth(index, *system, int32_t(system->depth));
  }
  queue.clear();
}

void ParticleSystemSetLayer(int32_t p_index, int32_t p_layer_id) {
  CParticleSystem* system = Systems().Get(p_index);
  if (!system) return;
  RemoveElement(*system);
  CRoom* room = world::LayerTargetRoom();
  CLayer* layer = CRoom::FindLayerById(room, p_layer_id);
  if (!layer) return;
  system->depth = float(layer->depth);
  if (room == world::CurrentRoom()) {
    Bind(p_index, *system, AddToLayer(room, layer));
    return;
  }
  // A layer of another room: drawn from a runner-made layer of that depth in the room played.
  PlaceAtDepth(p_index, *system, layer->depth);
}

int32_t ParticleSystemGetLayer(int32_t p_index) {
  const CParticleSystem* system = Systems().Get(p_index);
  if (!system) return -1;
  CLayer* layer = nullptr;
  if (!CRoom::FindElementById(world::CurrentRoom(), system->element, &layer) || !layer) return -1;
  return layer->id;
}

void ParticleSystemCounts(int32_t* out_live, int32_t* out_highest, int32_t* out_slots) {
  Systems().Counts(out_live, out_highest, out_slots);
}

int32_t ParticleEmitterLiveCount() {
  return Particles::State().live_emitters;
}

// ---------------------------------------------------------------------------------------------
// Room changes
// ---------------------------------------------------------------------------------------------

void ParticleSystemRoomEnd() {
  CRoom* room = world::CurrentRoom();
  ParticleState& state = Particles::State();
  for (int32_t index = 0; index < Systems().Count(); ++index) {
    CParticleSystem* system = Systems().Get(index);
    if (!system) continue;
    CLayer* layer = nullptr;
    CLayerElement* found = CRoom::FindElementById(room, system->element, &layer);
    auto* element = found && found->kind == CParticleSystemElement::kKind
                        ? static_cast<CParticleSystemElement*>(found)
                        : nullptr;
    const bool on_room_layer = element && layer && !layer->dynamic;
    if (system->not_persistent) {
      // An element the room defines stays where it is, naming no system.
      if (on_room_layer) {
        element->system_instance = -1;
        system->element = -1;
      }
      ParticleSystemDestroy(index);
      continue;
    }
    if (on_room_layer && !layer->name.empty()) state.remembered_layers.emplace_back(index, layer->name);
    RemoveElement(*system);
  }
}

void ParticleSystemRoomStart() {
  CRoom* room = world::CurrentRoom();
  ParticleState& state = Particles::State();
  for (int32_t index = 0; room && index < Systems().Count(); ++index) {
    CParticleSystem* system = Systems().Get(index);
    if (!system || system->element >= 0) continue;
    const auto remembered = std::find_if(state.remembered_layers.begin(), state.remembered_layers.end(),
                                         [&](const auto& p_entry) { return p_entry.first == index; });
    CParticleSystemElement* element = nullptr;
    if (remembered != state.remembered_layers.end()) {
      CLayer* layer = CRoom::FindLayerByName(room, remembered->second.c_str());
      if (!layer)
        layer = CRoom::CreateLayer(room, int32_t(system->depth), remembered->second.c_str(),
                                   world::LayerKind::kRoom);
      element = AddToLayer(room, layer);
    }
    if (element)
      Bind(index, *system, element);
    else
      PlaceAtDepth(index, *system, int32_t(system->depth));
  }
  state.remembered_layers.clear();
}

}  // namespace layer
