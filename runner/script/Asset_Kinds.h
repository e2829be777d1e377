#pragma once
// Asset kinds and the lookup of assets by kind and index or by name, across every kind.
//
// Each subsystem that owns an asset table registers its kind's two lookups at start-up (objects
// and rooms by the world, sprites by the sprites, ...); a kind nobody registered has no assets.
// Scripts and built-in functions (kind 5) are answered here, from the script and built-in tables.
// The registrations are plain function pointers and outlive a run.
//
// Threads: main thread only.

#include <cstdint>

namespace script {

enum class AssetKind : int32_t {
  Object = 0,
  Sprite = 1,
  Sound = 2,
  Room = 3,
  Path = 4,
  Script = 5,
  Font = 6,
  Timeline = 7,
  Shader = 8,
  Sequence = 9,
  AnimCurve = 10,
  ParticleSystem = 11,
  Tilemap = 12,  // a reference tag only: no table, no names
  Tileset = 13,
};
inline constexpr int32_t kAssetKindCount = 14;
inline constexpr uint32_t kAssetTagBase = 0x1000000;

[[nodiscard]] constexpr uint32_t AssetTag(AssetKind p_kind) {
  return kAssetTagBase | uint32_t(p_kind);
}
// The display name: "object", "sprite", ..., "animation curve", "tile set"; "unknown" otherwise.
[[nodiscard]] const char* AssetKindName(int32_t p_kind);

// The asset's name, or null when no asset of that kind has the index.
using AssetNameOf = const char* (*)(int32_t p_index);
// The index of the asset with exactly that name, or a negative number.
using AssetIndexOf = int32_t (*)(const char* p_name);
void RegisterAssetKind(AssetKind p_kind, AssetNameOf p_name_of, AssetIndexOf p_index_of);

// The asset's name, or null (a negative index, kind 12, an unknown kind, no such asset). For
// scripts: from 100000 a script's name, below the built-in count the built-in's name.
[[nodiscard]] const char* AssetGetName(int32_t p_index, int32_t p_kind);
// The first kind that knows the name wins, in the fixed order: object, sprite, sound, tile set,
// path, font, timeline, script (index with its 100000 offset), built-in function (reported as a
// script, with its table index), room, shader, sequence, animation curve, particle system.
// Returns the index and writes the kind; -1 (kind untouched) when nothing has that name.
[[nodiscard]] int32_t AssetFindByName(const char* p_name, int32_t* r_kind);

}  // namespace script
