#pragma once
// The records of a room's layers: `CLayer`, the element header `CLayerElement` and the nine
// element kinds, as the room's layer list holds them (Room_Layers.h) and the pools hand them out
// (Layer_Pool.h). An element kind with a definition (Layer_Element_Defs.h) derives from it and
// adds only what belongs to the run.
//
// Invariants:
//   - a record is in exactly one place: its pool's free list (id -1, no layer, kind defaults),
//     one layer's element list (elements) or one room's layer list or the kept list (layers);
//     `next` / `prev` link whichever list holds it;
//   - an element's `layer` is the layer whose list holds it, and a layer's `elements.count` is
//     the length of that list;
//   - the script values a layer holds (begin and end scripts, effect) are released before the
//     record goes back to its pool (CLayer::Release).
//
// Threads: main thread only. The collector may free a Layer_GCProxy on its own thread; the proxy
// reaches its layer only through a pointer cleared before the layer is pooled.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runner/script/Script.h"
#include "runner/world/Layer_Element_Defs.h"

namespace world {

class CInstance;
struct CLayer;
class Layer_GCProxy;

enum class LayerElementKind : int32_t {
  kNone = 0,
  kBackground = 1,
  kInstance = 2,
  kOldTileGroup = 3,
  kSprite = 4,
  kTilemap = 5,
  kParticleSystem = 6,
  kTile = 7,
  kSequence = 8,
  kTextItem = 9,
};
inline constexpr int32_t kLayerElementKindCount = 10;  // slots 1 to 9 are kinds

// What a layer is; the room drawing selects layers by and-ing a mask of these with the kind.
enum class LayerKind : int32_t {
  kRoom = 1,    // an ordinary room layer
  kUiRoom = 2,  // a UI layer laid out in the room display
  kUiGui = 4,   // a UI layer laid out in GUI space
};
[[nodiscard]] inline bool IsRoomLayerKind(LayerKind p_kind) {
  return p_kind == LayerKind::kRoom;
}

// A clip rectangle a UI layer gives an element: left, top, right, bottom.
using ElementClipRect = std::array<float, 4>;

struct CLayerElement {
  LayerElementKind kind = LayerElementKind::kNone;
  int32_t id = -1;
  bool runtime_ready = false;  // the element's run-time part exists (CRoom::SetUpElement)
  int32_t order = 0;           // ordering key on layers that are not room layers
  std::string name;            // empty when unnamed; compared case-insensitively
  CLayer* layer = nullptr;
  std::unique_ptr<ElementClipRect> clip_rect;
  CLayerElement* next = nullptr;
  CLayerElement* prev = nullptr;

 protected:
  explicit CLayerElement(LayerElementKind p_kind) : kind(p_kind) {}
};

struct CBackgroundElement : CLayerElement {
  static constexpr LayerElementKind kKind = LayerElementKind::kBackground;
  CBackgroundElement() : CLayerElement(kKind) {}
  std::unique_ptr<CLayerBackground> background;
};

struct CInstanceElement : CLayerElement {
  static constexpr LayerElementKind kKind = LayerElementKind::kInstance;
  CInstanceElement() : CLayerElement(kKind) {}
  int32_t instance_id = -1;
  CInstance* instance = nullptr;  // null for a placeholder read from room data
};

// One tile of an old-style tile group, as drawing reads it.
struct OldTileEntry {
  float x = 0;
  float y = 0;
  float sprite_index = 0;
  float left = 0;
  float top = 0;
  float width = 0;
  float height = 0;
  float unused[2] = {};
  float xscale = 1.0f;
  float yscale = 1.0f;
  float blend = 0;
  float alpha = 1.0f;
  bool visible = true;
};
// A tile as the group's source list holds it: twelve words (x, y, sprite, left, top, width,
// height, two unused, xscale, yscale, colour with alpha in the top byte).
using OldTileRecord = std::array<int32_t, 12>;

struct COldTileGroupElement : CLayerElement {
  static constexpr LayerElementKind kKind = LayerElementKind::kOldTileGroup;
  COldTileGroupElement() : CLayerElement(kKind) {}
  std::vector<OldTileRecord> source;
  int32_t tile_count = 0;
  std::vector<OldTileEntry> tiles;  // the drawable copies, made at set-up
};

struct CSpriteElement : CLayerElement, SpriteElementDef {
  static constexpr LayerElementKind kKind = LayerElementKind::kSprite;
  CSpriteElement() : CLayerElement(kKind) {}
  float frame_position = 0;  // the head in the sprite's own frame sequence
  float sequence_speed = 1;  // the head's direction there (a ping-pong turn sets it)
  bool htiled = false;
  bool vtiled = false;
  std::array<int32_t, 4> tiling_area{};
};

inline constexpr uint32_t kTilemapDefaultMask = 0x7FFFFFFFu;

struct CTilemapElement : CLayerElement, TilemapElementDef {
  static constexpr LayerElementKind kKind = LayerElementKind::kTilemap;
  CTilemapElement() : CLayerElement(kKind) {}
  uint32_t mask = kTilemapDefaultMask;
};

struct CParticleSystemElement : CLayerElement, ParticleSystemElementDef {
  static constexpr LayerElementKind kKind = LayerElementKind::kParticleSystem;
  CParticleSystemElement() : CLayerElement(kKind) {}
  int32_t system_instance = -1;
};

struct CTileElement : CLayerElement, TileElementDef {
  static constexpr LayerElementKind kKind = LayerElementKind::kTile;
  CTileElement() : CLayerElement(kKind) {}
  bool visible = false;  // its creators set it
};

// Change-mask bits of a sequence element: what a placement changed, so that the next update
// evaluates the element even while it is paused or finished.
inline constexpr uint64_t kSequenceChangedRotation = uint64_t{1} << 8;
inline constexpr uint64_t kSequenceChangedPosition = uint64_t{1} << 14;
inline constexpr uint64_t kSequenceChangedScale = uint64_t{1} << 15;
inline constexpr uint64_t kSequenceChangedHead = uint64_t{1} << 48;

struct CSequenceElement : CLayerElement, SequenceElementDef {
  static constexpr LayerElementKind kKind = LayerElementKind::kSequence;
  CSequenceElement() : CLayerElement(kKind) {}
  int32_t instance_index = -1;  // of its playing sequence instance, -1 until set up
  int32_t ui_value = 0;
  uint64_t changed = 0;
};

struct CTextItemElement : CLayerElement, TextItemElementDef {
  static constexpr LayerElementKind kKind = LayerElementKind::kTextItem;
  CTextItemElement() : CLayerElement(kKind) {}
};

// An effect parameter from the room data.
enum class LayerFxParamType : int32_t { kNone = 0, kFloat = 1, kInt = 2, kBool = 3, kText = 4 };
struct LayerFxParam {
  std::string name;
  LayerFxParamType type = LayerFxParamType::kNone;
  std::vector<double> numbers;     // kFloat, kInt, kBool
  std::vector<std::string> texts;  // kText
};
// The effect a layer carries from the room data.
struct LayerFxInfo {
  std::string type_name;
  std::vector<LayerFxParam> params;
  bool single_layer_only = true;
};

struct ElementList {
  CLayerElement* first = nullptr;
  CLayerElement* last = nullptr;
  int32_t count = 0;
};

struct CLayer {
  CLayer();
  ~CLayer();
  CLayer(const CLayer&) = delete;
  CLayer& operator=(const CLayer&) = delete;

  // Back to the defaults (id -1). Call Release first: the script values must be released.
  void Reset();
  // Frees what the layer owns (name, effect description) and releases its script values; cuts
  // the proxy loose. The element list must be empty.
  void Release();

  // The scripts run around the layer's drawing and its effect. The setters take a copy of the
  // value under the collector's write barrier, making the proxy on the first struct or method.
  // SetBeginScript / SetEndScript raise "<name> :: invalid script reference" for a value that is
  // no script.
  void SetBeginScript(const script::RValue& p_value);
  void SetEndScript(const script::RValue& p_value);
  void SetEffect(const script::RValue& p_value);
  [[nodiscard]] bool HasBeginScript() const;
  [[nodiscard]] bool HasEndScript() const;

  int32_t id = -1;
  int32_t depth = 0;
  float x_offset = 0;
  float y_offset = 0;
  float hspeed = 0;
  float vspeed = 0;
  bool visible = true;
  bool destroying = false;
  bool dynamic = false;
  LayerKind kind = LayerKind::kRoom;
  std::string name;             // empty when unnamed
  script::RValue begin_script;  // real -1: none
  script::RValue end_script;
  bool effect_enabled = true;
  bool effect_to_be_enabled = true;
  script::RValue effect;  // undefined: none
  std::unique_ptr<LayerFxInfo> fx_info;
  int32_t shader = -1;
  int32_t effect_particle_system = -1;  // the system the ready-made effects fire into on this layer
  ElementList elements;
  CLayer* next = nullptr;
  CLayer* prev = nullptr;
  Layer_GCProxy* proxy = nullptr;
  // Saved by the view-space drawing brackets of UI layers laid out in the room display.
  std::array<int32_t, 4> saved_viewport{};
  std::array<float, 4> saved_view{};

 private:
  void StoreValue(script::RValue* p_slot, const script::RValue& p_value);
};

// Accepts numbers, integers, booleans, callable methods and script references; raises
// "<p_builtin> :: invalid script reference" for anything else.
[[nodiscard]] bool ValidateScriptReference(const script::RValue& p_value, const char* p_builtin);

}  // namespace world
