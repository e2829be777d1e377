#pragma once
// What every layer built-in shares: the row its table is made of, the argument-count check and
// its error text, the resolution of a layer argument (a name or a layer reference) and of an
// element id in the target room, the reference tags these built-ins hand out, and the generic
// members of the element families (creator add-on, destroyer, existence test, name lookup,
// field setters and getters).
//
// The element families keep their fields in the records of runner/world/Layer_Types.h; a
// setter or getter names a field by member pointer. Background fields live in the element's
// own picture record, which an element may lack: such an element is passed over by setters and
// getters alike.
//
// Every member starts by giving its result a real value (-1 unless the member says otherwise),
// then checks its argument count; a wrong count is reported as "<name>() - wrong number of
// arguments" and nothing else happens. A missing room, element or element of another kind is
// silent: setters change nothing, getters answer their fallback.
//
// Threads: main thread only.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

#include "runner/script/Script.h"
#include "runner/world/World.h"

namespace layer {

using script::RValue;
using script::VVObjectBase;

using world::kRefTagLayer;
inline constexpr uint32_t kRefTagFlexPanel = 0x8000007;
inline constexpr uint32_t kRefTagTilemap = script::AssetTag(script::AssetKind::Tilemap);
inline constexpr uint32_t kRefTagShader = script::AssetTag(script::AssetKind::Shader);
inline constexpr uint32_t kRefTagFont = script::AssetTag(script::AssetKind::Font);
inline constexpr int32_t kNoInstanceIndex = -4;

struct LayerBuiltinRow {
  const char* name;
  int32_t argument_count;  // as registered
  script::BuiltinRoutine function;
};

// A built-in's name as a template argument, so that generated members word their own errors.
template <size_t N>
struct BuiltinName {
  char text[N];
  constexpr BuiltinName(const char (&p_text)[N]) {
    std::copy_n(p_text, N, text);
  }  // NOLINT: implicit by design
};

// --- Results -----------------------------------------------------------------------------------

inline void SetRef(RValue& r_result, uint32_t p_tag, int32_t p_index) {
  script::RValueFree(&r_result);
  script::RValueInitRef(&r_result, p_tag, p_index);
}

// Every draw depth is kept within the range of platform::kDrawDepthLimit.
[[nodiscard]] inline float ClampDepth(float p_depth) {
  return std::clamp(p_depth, -platform::kDrawDepthLimit, platform::kDrawDepthLimit);
}

// --- Argument counts ---------------------------------------------------------------------------

// False, after reporting "<p_name>() - wrong number of arguments", unless p_argc is p_expected.
[[nodiscard]] bool CheckArgumentCount(const char* p_name, int p_argc, int p_expected);
// False, after reporting p_text as it is, unless p_argc is p_expected.
[[nodiscard]] bool CheckArgumentCountWith(const char* p_text, int p_argc, int p_expected);

// --- Layers and elements -----------------------------------------------------------------------

// The layer a layer argument names in p_room: a string is a name, compared without case (a null
// room finds nothing); any other value is a layer reference or id, converted first (undefined, a
// struct or a reference of another tag is reported by the converter).
[[nodiscard]] world::CLayer* ResolveLayer(world::CRoom* p_room, const RValue* p_args, int32_t p_index);

// The element whose id argument p_index holds, in p_room; the id is converted even without a room.
[[nodiscard]] world::CLayerElement* ResolveElement(world::CRoom* p_room, const RValue* p_args,
                                                   int32_t p_index);
template <typename Element>
[[nodiscard]] Element* ResolveElementOfKind(world::CRoom* p_room, const RValue* p_args, int32_t p_index) {
  world::CLayerElement* element = ResolveElement(p_room, p_args, p_index);
  return element && element->kind == Element::kKind ? static_cast<Element*>(element) : nullptr;
}

// The first element of p_layer with that id decides: true when it is of p_kind.
[[nodiscard]] bool LayerHoldsElementOfKind(const world::CLayer* p_layer, int32_t p_id,
                                           world::LayerElementKind p_kind);
// The first element of p_layer named p_name (without case) decides: its id when it is of p_kind,
// else -1.
[[nodiscard]] int32_t FindElementIdByName(const world::CLayer* p_layer, const char* p_name,
                                          world::LayerElementKind p_kind);

// The layer a creator adds to, resolved from argument 0 in p_room. None found: p_missing is
// reported as a runtime error, or with p_warn_only printed on the debug console.
[[nodiscard]] world::CLayer* CreatorLayer(world::CRoom* p_room, const RValue* p_args, const char* p_missing,
                                          bool p_warn_only = false);

// Adds a new element to p_layer of p_room with the next element id, set up only when p_room is
// the current room (another room sets it up when it starts); the id.
int32_t AddCreatedElement(world::CRoom* p_room, world::CLayer* p_layer, world::CLayerElement* p_element);

// --- Generic family members --------------------------------------------------------------------

// Where a field lives: in the element itself (or the definition it derives from), or in a
// background's picture record.
template <typename Record, typename Element>
Record* RecordOf(Element* p_element) {
  if constexpr (std::is_base_of_v<Record, Element>)
    return p_element;
  else
    return p_element->background.get();
}

template <typename T>
struct FieldOf;
template <typename Record, typename Value>
struct FieldOf<Value Record::*> {
  using RecordType = Record;
  using ValueType = Value;
};

// The setter's value argument converted for the field's type: floats, 32-bit integers, colours
// (all 32 bits of the integer) and flags.
template <typename Value>
Value ConvertFieldArgument(const RValue* p_args, int32_t p_index) {
  if constexpr (std::is_same_v<Value, float>)
    return script::ArgumentToFloat(p_args, p_index);
  else if constexpr (std::is_same_v<Value, bool>)
    return script::ArgumentToBool(p_args, p_index);
  else if constexpr (std::is_same_v<Value, uint32_t>)
    return static_cast<uint32_t>(script::ArgumentToInt32(p_args, p_index));
  else
    return script::ArgumentToInt32(p_args, p_index);
}

// layer_<family>_<field>(id, value); result -1.
template <BuiltinName kName, typename Element, auto kField>
void SetElementField(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  using Field = FieldOf<decltype(kField)>;
  script::RValueSetReal(&r_result, -1);
  if (!CheckArgumentCount(kName.text, p_argc, 2)) return;
  Element* element = ResolveElementOfKind<Element>(world::LayerTargetRoom(), p_args, 0);
  if (!element) return;
  if (auto* record = RecordOf<typename Field::RecordType>(element))
    record->*kField = ConvertFieldArgument<typename Field::ValueType>(p_args, 1);
}

// layer_<family>_get_<field>(id): the field as a real (flags 1 or 0, colours unsigned), or
// kFallback when the element is missing; -1 after a wrong argument count. (kFallback is an
// integer: clang 14 takes no floating-point template arguments.)
template <BuiltinName kName, typename Element, auto kField, int64_t kFallback>
void GetElementField(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  using Field = FieldOf<decltype(kField)>;
  script::RValueSetReal(&r_result, -1);
  if (!CheckArgumentCount(kName.text, p_argc, 1)) return;
  script::RValueSetReal(&r_result, static_cast<double>(kFallback));
  Element* element = ResolveElementOfKind<Element>(world::LayerTargetRoom(), p_args, 0);
  if (!element) return;
  if (const auto* record = RecordOf<typename Field::RecordType>(element))
    script::RValueSetReal(&r_result, static_cast<double>(record->*kField));
}

// layer_<family>_destroy(id): removes whatever element has that id; an emptied dynamic layer goes
// too. Always -1.
template <BuiltinName kName>
void DestroyElement(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  script::RValueSetReal(&r_result, -1);
  if (!CheckArgumentCount(kName.text, p_argc, 1)) return;
  world::CRoom::RemoveElementById(world::LayerTargetRoom(), script::ArgumentToInt32(p_args, 0), true, false);
}

// layer_<family>_exists(layer, id): 1 when the layer's first element with that id is of the kind.
template <BuiltinName kName, world::LayerElementKind kKind>
void ElementExists(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  script::RValueSetReal(&r_result, 0);
  if (!CheckArgumentCount(kName.text, p_argc, 2)) return;
  const world::CLayer* layer = ResolveLayer(world::LayerTargetRoom(), p_args, 0);
  if (!layer) return;
  script::RValueSetReal(&r_result, LayerHoldsElementOfKind(layer, script::ArgumentToInt32(p_args, 1), kKind));
}

// layer_<family>_get_id(layer, name): the id of the layer's first element of that name when it
// is of the kind, else -1.
template <BuiltinName kName, world::LayerElementKind kKind>
void ElementIdByName(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  script::RValueSetReal(&r_result, -1);
  if (!CheckArgumentCount(kName.text, p_argc, 2)) return;
  const world::CLayer* layer = ResolveLayer(world::LayerTargetRoom(), p_args, 0);
  if (!layer) return;
  script::RValueSetReal(&r_result, FindElementIdByName(layer, script::ArgumentToString(p_args, 1), kKind));
}

// --- The tables --------------------------------------------------------------------------------

// The rows of each module; RegisterLayerBuiltins registers them in the group's fixed order.
std::span<const LayerBuiltinRow> LayerGeneralBuiltins();  // layers, target room, draw depth
std::span<const LayerBuiltinRow> LayerContentBuiltins();  // elements, instances, tilemap elements
std::span<const LayerBuiltinRow> BackgroundElementBuiltins();
std::span<const LayerBuiltinRow> SpriteElementBuiltins();
std::span<const LayerBuiltinRow> SequenceElementBuiltins();
std::span<const LayerBuiltinRow> TextItemElementBuiltins();
std::span<const LayerBuiltinRow> TileElementBuiltins();
std::span<const LayerBuiltinRow> TilemapBuiltins();  // tilemaps, tile words, draw_tile, draw_tilemap

}  // namespace layer
