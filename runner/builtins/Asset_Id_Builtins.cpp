// asset_get_ids: the references of every existing asset of one kind, each kind listed from its
// own table (objects in the table's order without the runner's internal ones, scripts as every
// slot from 100000, sounds as the audio engine lists them, the others in ascending index without
// empty slots).
#include <vector>

#include "runner/audio/Audio.h"
#include "runner/builtins/Builtins_Table.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/layer/Layer.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"
#include "runner/sequence/Sequence.h"
#include "runner/sprite/Sprite.h"
#include "runner/world/Path_Class.h"
#include "runner/world/Timeline.h"
#include "runner/world/World.h"

namespace builtins {

namespace {

using script::AssetKind;
using script::RValue;
using script::VVObjectBase;

// Appends every index below p_count that p_exists accepts.
template <typename Exists>
void AppendExisting(std::vector<int32_t>& r_ids, int32_t p_count, Exists&& p_exists) {
  // p_count is the table's size including empty slots, not the number of assets, so p_exists must
  // accept each index below it.
  for (int32_t i = 0; i < p_count; ++i)
    if (p_exists(i)) r_ids.push_back(i);
}

std::vector<int32_t> AssetIds(AssetKind p_kind) {
  std::vector<int32_t> ids;
  // May be null; fonts and shaders, whose tables it owns, are then listed as empty.
  graphics::Graphics* graphics = graphics::Graphics::Get();
  switch (p_kind) {
    case AssetKind::Object:
      // The list is sized for the full table first, then cut to the number of ids really written.
      // With 10 objects of which 2 are left out, 8 are written and the list shrinks to 8; without
      // the second resize two trailing zeros would pass for object 0.
      ids.resize(size_t(world::ObjectCount()));
      ids.resize(size_t(world::ObjectCollectIds(ids.data(), int32_t(ids.size()))));
      break;
    case AssetKind::Sprite:
      sprite::Sprite_ListIndices(ids);
      break;
    case AssetKind::Room:
      AppendExisting(ids, world::RoomCount(), world::RoomExists);
      break;
    case AssetKind::Path:
      world::PathCollectIds(ids);
      break;
    case AssetKind::Script:
      // Same two steps as for objects: room for the full count, then cut to what was listed.
      ids.resize(size_t(script::GetScriptCount()));
      ids.resize(size_t(script::ListScriptIndices(ids.data(), int32_t(ids.size()))));
      break;
    case AssetKind::Font:
      if (graphics)
        AppendExisting(ids, graphics->fonts.Count(), [&](int32_t i) { return graphics->fonts.Exists(i); });
      break;
    case AssetKind::Timeline:
      AppendExisting(ids, world::TimeLineCount(), world::TimeLineExists);
      break;
    case AssetKind::Shader:
      if (graphics)
        AppendExisting(ids, graphics->shaders.Count(),
                       [&](int32_t i) { return graphics->shaders.Exists(i); });
      break;
    case AssetKind::Tileset:
      AppendExisting(ids, world::BackgroundCount(), world::BackgroundExists);
      break;
    case AssetKind::Sequence:
      // Tested before Sequences() is called; without the system the list stays empty. The curves
      // below follow the same rule.
      if (!sequence::SequenceSystem::Exists()) break;
      AppendExisting(ids, sequence::Sequences().SequenceCapacity(),
                     [](int32_t i) { return sequence::Sequences().GetSequence(i) != nullptr; });
      break;
    case AssetKind::AnimCurve:
      if (!sequence::SequenceSystem::Exists()) break;
      AppendExisting(ids, sequence::Curves().Capacity(), sequence::AnimCurveExists);
      break;
    case AssetKind::Sound:
      audio::Audio_SoundList(ids);
      break;
    case AssetKind::ParticleSystem:
      layer::ParticleSystemAssetIds(ids);
      break;
    // The tilemap kind has no table by design.
    case AssetKind::Tilemap:
      break;
  }
  return ids;
}

void AssetGetIds(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  // Kept as a plain integer until its range is checked, because the cast to AssetKind below
  // accepts a number that names no kind.
  const int32_t kind = script::ArgumentToInt32(p_args, 0);
  script::RValueFree(&r_result);
  // Made before the check, so an unknown kind gives an empty array just as a kind without assets
  // does.
  script::RValueInitNewArray(&r_result, 0);
  if (kind < 0 || kind >= script::kAssetKindCount) return;
  const std::vector<int32_t> ids = AssetIds(AssetKind(kind));
  for (size_t i = 0; i < ids.size(); ++i) {
    RValue reference;
    // A reference packs the kind into its tag and keeps the index apart: kind 3 has the tag
    // kAssetTagBase | 3. Index 5 of two kinds therefore gives two different references.
    script::RValueInitRef(&reference, script::kAssetTagBase | uint32_t(kind), ids[i]);
    script::ArraySetElementNoCopy(&r_result, &reference, nullptr, int32_t(i));
  }
}

constexpr BuiltinRow kAssetIdBuiltins[] = {
    {"asset_get_ids", 1, AssetGetIds},
};

}  // namespace

std::span<const BuiltinRow> AssetIdBuiltins() {
  // The span refers to a table with static storage, so callers may keep it for the whole run.
  return kAssetIdBuiltins;
}

}  // namespace builtins
