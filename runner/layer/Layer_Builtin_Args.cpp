// The conventions every layer built-in shares: argument counts, layer and element arguments.
#include "runner/layer/Layer_Builtin_Args.h"

#include <strings.h>

namespace layer {

// Gives the layer built-ins a common way to vet and decode their arguments. A caller checks the
// count first, because the resolvers index p_args without knowing how many values it holds; only
// then does it turn an argument into a layer or element pointer. The resolvers answer null when
// nothing matches and leave the reaction to the caller, while CreatorLayer also emits the caller's
// message.
bool CheckArgumentCount(const char* p_name, int p_argc, int p_expected) {
  if (p_argc == p_expected) return true;
  script::ReportRuntimeError("%s() - wrong number of arguments", p_name);
  return false;
}

bool CheckArgumentCountWith(const char* p_text, int p_argc, int p_expected) {
  if (p_argc == p_expected) return true;
  // The text goes through "%s", so a percent sign inside it is printed rather than read as a
  // format.
  script::ReportRuntimeError("%s", p_text);
  return false;
}

world::CLayer* ResolveLayer(world::CRoom* p_room, const RValue* p_args, int32_t p_index) {
  if (script::IsKind(p_args[p_index], script::ValueKind::String)) {
    const char* name = script::ArgumentToString(p_args, p_index);
    // A conversion that yields no text counts as "not found", so the lookup and its comparison get
    // a real string.
    return name ? world::CRoom::FindLayerByName(p_room, name) : nullptr;
  }
  const int32_t id =
      script::ArgumentToRefIndexInRange(p_args, p_index, kRefTagLayer, -1, nullptr, true, false);
  return world::CRoom::FindLayerById(p_room, id);
}

world::CLayerElement* ResolveElement(world::CRoom* p_room, const RValue* p_args, int32_t p_index) {
  const int32_t id = script::ArgumentToInt32(p_args, p_index);
  return p_room ? world::CRoom::FindElementById(p_room, id) : nullptr;
}

bool LayerHoldsElementOfKind(const world::CLayer* p_layer, int32_t p_id, world::LayerElementKind p_kind) {
  for (const world::CLayerElement* element = p_layer->elements.first; element; element = element->next)
    if (element->id == p_id) return element->kind == p_kind;
  return false;
}

int32_t FindElementIdByName(const world::CLayer* p_layer, const char* p_name,
                            world::LayerElementKind p_kind) {
  if (!p_name) return -1;
  for (const world::CLayerElement* element = p_layer->elements.first; element; element = element->next) {
    // Unnamed elements are skipped before comparing, so an empty p_name matches nothing.
    if (element->name.empty() || strcasecmp(element->name.c_str(), p_name) != 0) continue;
    // The search ends at the first name match even if the kind is wrong: with a sprite "a" ahead
    // of a background "a", asking for the background gives -1.
    return element->kind == p_kind ? element->id : -1;
  }
  return -1;
}

world::CLayer* CreatorLayer(world::CRoom* p_room, const RValue* p_args, const char* p_missing,
                            bool p_warn_only) {
  world::CLayer* layer = ResolveLayer(p_room, p_args, 0);
  if (layer) return layer;
  if (p_warn_only)
    script::DebugConsolePrintf("%s", p_missing);
  else
    script::ReportRuntimeError("%s", p_missing);
  return nullptr;
}

int32_t AddCreatedElement(world::CRoom* p_room, world::CLayer* p_layer, world::CLayerElement* p_element) {
  return world::CRoom::AddElementToLayer(p_room, p_layer, p_element, p_room == world::CurrentRoom());
}

}  // namespace layer
