// The skeleton built-ins that draw a skeleton sprite outside an instance's own draw: posed at a
// frame, at a time in seconds, or its collision shapes; and the lists of what a skeleton sprite
// holds.
#include "runner/data/Data.h"
#include "runner/script/Script.h"
#include "runner/sprite/Sprite_Main.h"
#include "runner/sprite/Sprite_Skeleton_Data.h"
#include "runner/sprite/Sprite_Skeleton_Draw.h"

namespace sprite {

namespace {

using script::RValue;

constexpr uint32_t kSkeletonSpriteTag = script::AssetTag(script::AssetKind::Sprite);

#define SKELETON_BUILTIN(name) \
  void name(RValue& r_result, script::VVObjectBase*, script::VVObjectBase*, int, RValue* p_args)

// The skeleton data of a sprite argument that names a skeleton sprite, else null.
const SkeletonSpriteData* SkeletonOf(const RValue* p_args, int32_t p_index,
                                     const CSprite** out_sprite = nullptr) {
  const int32_t index =
      script::ArgumentToRefIndexChecked(p_args, p_index, kSkeletonSpriteTag, SpriteExists, false, false);
  const CSprite* found = FindSpriteByIndex(index);
  if (!found || found->kind != SpriteKind::Skeleton || !found->skeleton || !found->skeleton->IsValid())
    return nullptr;
  if (out_sprite) *out_sprite = found;
  return found->skeleton.get();
}

// A name argument: a string names; anything else is none.
const char* OptionalName(const RValue* p_args, int32_t p_index) {
  return script::IsKind(p_args[p_index], script::ValueKind::String)
             ? script::ArgumentToString(p_args, p_index)
             : nullptr;
}

float SkeletonFloat(const RValue* p_args, int32_t p_index) {
  return float(script::ArgumentToReal(p_args, p_index));
}

SKELETON_BUILTIN(DrawSkeleton) {
  (void)r_result;
  const CSprite* owner = nullptr;
  const SkeletonSpriteData* data = SkeletonOf(p_args, 0, &owner);
  if (!data) return;
  DrawSkeletonSprite(*data, OptionalName(p_args, 1), OptionalName(p_args, 2), SkeletonFloat(p_args, 3),
                     SkeletonFloat(p_args, 4), SkeletonFloat(p_args, 5), SkeletonFloat(p_args, 6),
                     SkeletonFloat(p_args, 7), SkeletonFloat(p_args, 8), script::ArgumentToUInt32(p_args, 9),
                     SkeletonFloat(p_args, 10), owner);
}

SKELETON_BUILTIN(DrawSkeletonTime) {
  (void)r_result;
  const SkeletonSpriteData* data = SkeletonOf(p_args, 0);
  if (!data) return;
  DrawSkeletonAtTime(*data, OptionalName(p_args, 1), OptionalName(p_args, 2), SkeletonFloat(p_args, 3),
                     SkeletonFloat(p_args, 4), SkeletonFloat(p_args, 5), SkeletonFloat(p_args, 6),
                     SkeletonFloat(p_args, 7), SkeletonFloat(p_args, 8), script::ArgumentToUInt32(p_args, 9),
                     SkeletonFloat(p_args, 10));
}

// The colour argument is read and not used: the lines take the draw colour.
SKELETON_BUILTIN(DrawSkeletonCollisionBuiltin) {
  (void)r_result;
  const CSprite* owner = nullptr;
  const SkeletonSpriteData* data = SkeletonOf(p_args, 0, &owner);
  if (!data) return;
  DrawSkeletonCollision(*data, OptionalName(p_args, 1), SkeletonFloat(p_args, 2), SkeletonFloat(p_args, 3),
                        SkeletonFloat(p_args, 4), SkeletonFloat(p_args, 5), SkeletonFloat(p_args, 6),
                        SkeletonFloat(p_args, 7), owner);
}

// Appends the name of every item of the sprite's data that p_names gives to the list argument.
template <class Names>
void ListNames(RValue& r_result, const RValue* p_args, Names p_names) {
  script::RValueSetReal(&r_result, -1);
  const SkeletonSpriteData* data = SkeletonOf(p_args, 0);
  data::CDS_List* list = data::FindDsListByIndex(script::ArgumentToInt32(p_args, 1));
  if (!data || !list) return;
  for (const std::string& name : p_names(*data->Data())) {
    RValue text;
    script::RValueInitStringCopy(&text, name.c_str());
    list->Add(text);
    script::RValueFree(&text);
  }
}

template <class T>
std::vector<std::string> NamesOf(const std::vector<T>& p_items) {
  std::vector<std::string> names;
  for (const T& item : p_items) names.push_back(item.name);
  return names;
}

SKELETON_BUILTIN(SkeletonAnimationList) {
  ListNames(r_result, p_args, [](const skel::SkeletonData& p_data) { return NamesOf(p_data.animations); });
}
SKELETON_BUILTIN(SkeletonBoneList) {
  ListNames(r_result, p_args, [](const skel::SkeletonData& p_data) { return NamesOf(p_data.bones); });
}
SKELETON_BUILTIN(SkeletonSlotList) {
  ListNames(r_result, p_args, [](const skel::SkeletonData& p_data) { return NamesOf(p_data.slots); });
}
SKELETON_BUILTIN(SkeletonSkinList) {
  ListNames(r_result, p_args, [](const skel::SkeletonData& p_data) {
    std::vector<std::string> names;
    for (const auto& skin : p_data.skins) names.push_back(skin->name);
    return names;
  });
}

// Per slot of the sprite's data a new map {"name", "bone", "attachment" (its set-up attachment or
// "(none)")}, its index appended to the list as a number.
SKELETON_BUILTIN(SkeletonSlotData) {
  script::RValueSetReal(&r_result, -1);
  const SkeletonSpriteData* data = SkeletonOf(p_args, 0);
  data::CDS_List* list = data::FindDsListByIndex(script::ArgumentToInt32(p_args, 1));
  if (!data || !list) return;
  const skel::SkeletonData& skeleton = *data->Data();
  for (const skel::SlotData& slot : skeleton.slots) {
    const char* keys[] = {"name", "bone", "attachment"};
    const char* texts[] = {slot.name.c_str(), skeleton.bones[size_t(slot.bone)].name.c_str(),
                           slot.attachment.empty() ? "(none)" : slot.attachment.c_str()};
    const double reals[] = {0, 0, 0};
    RValue index;
    script::RValueInitReal(&index, double(data::CreateDsMapFromPairs(3, keys, reals, texts)));
    list->Add(index);
  }
}

struct SkeletonRow {
  const char* name;
  int32_t argument_count;
  script::BuiltinRoutine function;
};

constexpr SkeletonRow kSkeletonRows[] = {
    {"draw_skeleton", 11, DrawSkeleton},
    {"draw_skeleton_time", 11, DrawSkeletonTime},
    {"draw_skeleton_collision", 9, DrawSkeletonCollisionBuiltin},
    {"skeleton_animation_list", 2, SkeletonAnimationList},
    {"skeleton_bone_list", 2, SkeletonBoneList},
    {"skeleton_slot_list", 2, SkeletonSlotList},
    {"skeleton_skin_list", 2, SkeletonSkinList},
    {"skeleton_slot_data", 2, SkeletonSlotData},
};

}  // namespace

void RegisterSkeletonBuiltins() {
  for (const SkeletonRow& row : kSkeletonRows)
    script::RegisterBuiltinFunction(row.name, row.function, row.argument_count);
}

}  // namespace sprite
