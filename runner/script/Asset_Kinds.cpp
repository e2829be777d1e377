
/*
 * Translates between asset indices and names, in both directions, for every asset kind. Most kinds
 * go through a table of function-pointer pairs kept in the script system's shared state:
 * registration fills a kind's slot, and the two lookups read it. The script kind bypasses that
 * table and is answered from the script and built-in function tables. A kind must be registered
 * before its assets can be found, since an empty slot gives no name and no index.
 */
#include <array>
#include <cstring>

#include "runner/script/Script.h"
#include "runner/script/Script_Main.h"
#include "runner/script/Script_Owner.h"
#include "runner/script/Script_State.h"

namespace script {

namespace {

std::array<detail::AssetLookups, kAssetKindCount>& Lookups() {
  return ScriptSystem::State().asset_lookups;
}

// One index space covers both tables: 100002 asks for script 2, while 12 asks for built-in entry
// 12. An index between the built-in count and 100000 belongs to neither and gives null.
const char* ScriptOrBuiltinName(int32_t p_index) {
  if (p_index >= kFirstScriptFunction) return GetScriptName(p_index - kFirstScriptFunction);
  const BuiltinFunction* entry = p_index < BuiltinFunctionCount() ? BuiltinFunctionAt(p_index) : nullptr;
  return entry ? entry->name : nullptr;
}

int32_t BuiltinIndexByName(const char* p_name) {
  for (int32_t i = 0; i < BuiltinFunctionCount(); ++i) {
    const BuiltinFunction* entry = BuiltinFunctionAt(i);
    if (entry && entry->name && std::strcmp(entry->name, p_name) == 0) return i;
  }
  return -1;
}

int32_t RegisteredIndexOf(AssetKind p_kind, const char* p_name) {
  AssetIndexOf index_of = Lookups()[size_t(p_kind)].index_of;
  return index_of ? index_of(p_name) : -1;
}

}  // namespace

const char* AssetKindName(int32_t p_kind) {
  // Positions must match the AssetKind values. Slot 12 holds "unknown" so that "tile set" stays at
  // 13.
  static constexpr const char* kNames[kAssetKindCount] = {"object",
                                                          "sprite",
                                                          "sound",
                                                          "room",
                                                          "path",
                                                          "script",
                                                          "font",
                                                          "timeline",
                                                          "shader",
                                                          "sequence",
                                                          "animation curve",
                                                          "particle system",
                                                          "unknown",
                                                          "tile set"};
  return p_kind >= 0 && p_kind < kAssetKindCount ? kNames[p_kind] : "unknown";
}

void RegisterAssetKind(AssetKind p_kind, AssetNameOf p_name_of, AssetIndexOf p_index_of) {
  // Registering a kind again replaces both of its lookups.
  Lookups()[size_t(p_kind)] = {p_name_of, p_index_of};
}

const char* AssetGetName(int32_t p_index, int32_t p_kind) {
  // The kind is checked before it is used to index the table.
  if (p_index < 0 || p_kind < 0 || p_kind >= kAssetKindCount || p_kind == int32_t(AssetKind::Tilemap))
    return nullptr;
  if (p_kind == int32_t(AssetKind::Script)) return ScriptOrBuiltinName(p_index);
  AssetNameOf name_of = Lookups()[size_t(p_kind)].name_of;
  return name_of ? name_of(p_index) : nullptr;
}

int32_t AssetFindByName(const char* p_name, int32_t* r_kind) {
  if (!p_name) return -1;
  // Index 0 is a hit; r_kind is written only on one.
  auto found = [&](int32_t p_index, AssetKind p_kind) {
    if (p_index < 0) return false;
    *r_kind = int32_t(p_kind);
    return true;
  };
  // The order settles names shared between kinds: a sprite and a room with the same name give the
  // sprite.
  for (AssetKind kind : {AssetKind::Object, AssetKind::Sprite, AssetKind::Sound, AssetKind::Tileset,
                         AssetKind::Path, AssetKind::Font, AssetKind::Timeline}) {
    int32_t index = RegisteredIndexOf(kind, p_name);
    if (found(index, kind)) return index;
  }
  int32_t script = FindScriptIndexByName(p_name);
  if (found(script, AssetKind::Script)) return script;
  // Scripts were tried first, so a script hides a built-in of the same name.
  int32_t builtin = BuiltinIndexByName(p_name);
  if (found(builtin, AssetKind::Script)) return builtin;
  for (AssetKind kind : {AssetKind::Room, AssetKind::Shader, AssetKind::Sequence, AssetKind::AnimCurve,
                         AssetKind::ParticleSystem}) {
    int32_t index = RegisteredIndexOf(kind, p_name);
    if (found(index, kind)) return index;
  }
  return -1;
}

}  // namespace script
