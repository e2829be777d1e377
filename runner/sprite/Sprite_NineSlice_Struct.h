#pragma once
// The nine-slice settings as a collected struct ("NineSlice"), inside the sprite subsystem:
// scripts read and write its members "left", "top", "right", "bottom", "enabled" and "tilemode"
// through accessor properties; every other member is an ordinary struct variable.
//
// A sprite linked to a struct draws with the struct's settings; the struct stays alive while any
// sprite links it (it sits in the global object container meanwhile). `changes` counts the
// setter calls that change the drawing (borders and tile modes), so that a drawing cache built
// for older settings is built again.
//
// Threads: main thread only.

#include <cstdint>

#include "runner/script/Script.h"
#include "runner/sprite/Sprite_Main.h"

namespace sprite {

// The object kind of nine-slice structs.
inline constexpr script::ObjectKind kNineSliceObjectKind = static_cast<script::ObjectKind>(20);

class CNineSliceData final : public script::VVObjectBase {
 public:
  // A new struct with p_settings (the defaults: borders 0, off, every mode stretch).
  explicit CNineSliceData(const NineSliceSettings& p_settings = {});
  void Free(bool p_keep_map) override;
  void ThreadFree(bool p_keep_map, script::GCFreeList* p_list) override;

  // A sprite links (or stops linking) the struct: the first link keeps it alive, the last
  // unlink lets the collector have it.
  void AddLink();
  void RemoveLink();

  NineSliceSettings settings;
  bool dirty = true;     // the drawing cache must be built again
  uint32_t changes = 0;  // setter calls that set `dirty`
  int32_t links = 0;
};

// sprite_get_nineslice, sprite_set_nineslice and sprite_nineslice_create.
void RegisterNineSliceBuiltins();

// The struct of a value, or null when it holds none.
[[nodiscard]] CNineSliceData* NineSliceOfValue(const script::RValue& p_value);

}  // namespace sprite
