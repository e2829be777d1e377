// The skeleton built-ins that draw a skeleton sprite outside an instance's own draw: posed at a
// frame, at a time in seconds, or its collision shapes; and the lists of what a skeleton sprite
// holds, and what sprite_get_info tells of one.
#include <algorithm>

#include "runner/data/Data.h"
#include "runner/data/Ds_Containers.h"
#include "runner/script/Script.h"
#include "runner/sprite/Sprite_Main.h"
#include "runner/sprite/Sprite_Skeleton_Data.h"
#include "runner/sprite/Sprite_Skeleton_Draw.h"
#include "runner/sprite/Sprite_Skeleton_Instance.h"

namespace sprite {

namespace {

using script::RValue;

constexpr uint32_t kSkeletonSpriteTag = script::AssetTag(script::AssetKind::Sprite);

// The signature of a built-in that needs only its result and arguments. The two objects and the
// count stay unnamed, so a body that needs the calling instance, as DrawSkeleton does, spells the
// signature out.
#define SKELETON_BUILTIN(name) \
  void name(RValue& r_result, script::VVObjectBase*, script::VVObjectBase*, int, RValue* p_args)

// The skeleton data of a sprite argument that names a skeleton sprite, else null (after the
// error p_refusal, when one is given). An index outside the sprite table, or of a deleted sprite,
// is refused there, with the table's size.
const SkeletonSpriteData* SkeletonOf(const RValue* p_args, int32_t p_index,
                                     const CSprite** out_sprite = nullptr, const char* p_refusal = nullptr) {
  const int32_t index = script::ArgumentToRefIndexLive(p_args, p_index, kSkeletonSpriteTag, SpriteCount(),
                                                       SpriteExists, false, false);
  const CSprite* found = FindSpriteByIndex(index);
  // The order matters: the kind is tested before the skeleton pointer, and the pointer before
  // IsValid is called through it. Callers can therefore use the returned data without testing it
  // again.
  if (!found || found->kind != SpriteKind::Skeleton || !found->skeleton || !found->skeleton->IsValid()) {
    if (p_refusal) script::ReportRuntimeError("%s", p_refusal);
    return nullptr;
  }
  // Set on success only, so callers start their pointer at null and use it after the returned data
  // has been tested.
  if (out_sprite) *out_sprite = found;
  return found->skeleton.get();
}

// Drawing built-ins answer -1, whether or not they drew.
constexpr double kDrawResult = -1;
constexpr const char* kNotSkeletonForAnimations = "skeleton_animation_list: Sprite is not a Skeleton";
// The skin, bone and slot lists share one text.
constexpr const char* kNotSkeletonForLists = "skeleton_skin_list: Sprite is not a Skeleton";
constexpr const char* kNotSkeletonForSlotData = "skeleton_slot_map: Sprite is not a Skeleton";

// A name argument: a string names; anything else is none.
const char* OptionalName(const RValue* p_args, int32_t p_index) {
  // A script passes any number, such as 0, to leave the name out; the draw call then receives
  // null.
  return script::IsKind(p_args[p_index], script::ValueKind::String)
             ? script::ArgumentToString(p_args, p_index)
             : nullptr;
}

// Script numbers are narrowed to the float the drawing code takes.
float SkeletonFloat(const RValue* p_args, int32_t p_index) {
  return float(script::ArgumentToReal(p_args, p_index));
}

void DrawSkeleton(RValue& r_result, script::VVObjectBase* p_self, script::VVObjectBase*, int,
                  RValue* p_args) {
  // The result is set before anything can refuse, so the early return below still answers -1.
  script::RValueSetReal(&r_result, kDrawResult);
  const CSprite* owner = nullptr;
  const SkeletonSpriteData* data = SkeletonOf(p_args, 0, &owner);
  if (!data) return;
  // The calling instance's own skeleton when it shows this sprite.
  SkeletonInstanceHost* host = nullptr;
  // The owner can be dereferenced here because SkeletonOf fills it whenever it returns data. The
  // host is only an output the lookup requires; nothing below uses it.
  CSkeletonInstance* own = Users().InstanceSkeleton(p_self, *owner, &host);
  DrawSkeletonSprite(*data, OptionalName(p_args, 1), OptionalName(p_args, 2), SkeletonFloat(p_args, 3),
                     SkeletonFloat(p_args, 4), SkeletonFloat(p_args, 5), SkeletonFloat(p_args, 6),
                     SkeletonFloat(p_args, 7), SkeletonFloat(p_args, 8), script::ArgumentToUInt32(p_args, 9),
                     SkeletonFloat(p_args, 10), own, owner);
}

// Poses from the sprite's data alone: unlike DrawSkeleton it neither looks up the calling
// instance's skeleton nor passes the sprite on, so it needs no owner.
SKELETON_BUILTIN(DrawSkeletonTime) {
  script::RValueSetReal(&r_result, kDrawResult);
  const SkeletonSpriteData* data = SkeletonOf(p_args, 0);
  if (!data) return;
  // Index 3 holds the time here, where draw_skeleton has the frame; the other arguments keep the
  // same places.
  DrawSkeletonAtTime(*data, OptionalName(p_args, 1), OptionalName(p_args, 2), SkeletonFloat(p_args, 3),
                     SkeletonFloat(p_args, 4), SkeletonFloat(p_args, 5), SkeletonFloat(p_args, 6),
                     SkeletonFloat(p_args, 7), SkeletonFloat(p_args, 8), script::ArgumentToUInt32(p_args, 9),
                     SkeletonFloat(p_args, 10));
}

// The colour argument is read and not used: the lines take the draw colour.
SKELETON_BUILTIN(DrawSkeletonCollisionBuiltin) {
  script::RValueSetReal(&r_result, kDrawResult);
  const CSprite* owner = nullptr;
  const SkeletonSpriteData* data = SkeletonOf(p_args, 0, &owner);
  if (!data) return;
  // The name is a single one here, so the numbers start at index 2, one earlier than in the other
  // two drawing built-ins.
  DrawSkeletonCollision(*data, OptionalName(p_args, 1), SkeletonFloat(p_args, 2), SkeletonFloat(p_args, 3),
                        SkeletonFloat(p_args, 4), SkeletonFloat(p_args, 5), SkeletonFloat(p_args, 6),
                        SkeletonFloat(p_args, 7), owner);
}

// Appends the name of every item of the sprite's data that p_names gives to the list argument.
template <class Names>
void ListNames(RValue& r_result, const RValue* p_args, const char* p_refusal, Names p_names) {
  // Stays -1 even when names were added, so a script learns of success from the list's size.
  // SkeletonSlotData differs and answers 1.
  script::RValueSetReal(&r_result, -1);
  // Both arguments are looked up before either is tested, so a sprite that is not a skeleton is
  // reported even when the list is missing too.
  const SkeletonSpriteData* data = SkeletonOf(p_args, 0, nullptr, p_refusal);
  data::CDS_List* list = data::FindDsListByIndex(script::ArgumentToInt32(p_args, 1));
  if (!data || !list) return;
  // The list is not cleared first: one with 2 entries, given 3 animations, ends with 5. The vector
  // p_names returns lives until the loop ends.
  for (const std::string& name : p_names(*data->Data())) {
    RValue text;
    script::RValueInitStringCopy(&text, name.c_str());
    list->Add(text);
    script::RValueFree(&text);
  }
}

// Works for items held by value with a name member, and keeps their order, so a name's position is
// the item's index. Skins are held by pointer and are gathered by loops of their own.
template <class T>
std::vector<std::string> NamesOf(const std::vector<T>& p_items) {
  std::vector<std::string> names;
  for (const T& item : p_items) names.push_back(item.name);
  return names;
}

SKELETON_BUILTIN(SkeletonAnimationList) {
  ListNames(r_result, p_args, kNotSkeletonForAnimations,
            [](const skel::SkeletonData& p_data) { return NamesOf(p_data.animations); });
}
SKELETON_BUILTIN(SkeletonBoneList) {
  ListNames(r_result, p_args, kNotSkeletonForLists,
            [](const skel::SkeletonData& p_data) { return NamesOf(p_data.bones); });
}
SKELETON_BUILTIN(SkeletonSlotList) {
  ListNames(r_result, p_args, kNotSkeletonForLists,
            [](const skel::SkeletonData& p_data) { return NamesOf(p_data.slots); });
}
SKELETON_BUILTIN(SkeletonSkinList) {
  // Skins are reached through pointers, so NamesOf does not fit them.
  ListNames(r_result, p_args, kNotSkeletonForLists, [](const skel::SkeletonData& p_data) {
    std::vector<std::string> names;
    for (const auto& skin : p_data.skins) names.push_back(skin->name);
    return names;
  });
}

// Per slot of the sprite's data a new map {"name", "bone", "attachment" (its set-up attachment or
// "(none)")}, its index appended to the list as a number; 1 when the list was filled.
SKELETON_BUILTIN(SkeletonSlotData) {
  // Replaced by 1 at the end only, so -1 means that the sprite or the list was refused and nothing
  // was appended.
  script::RValueSetReal(&r_result, -1);
  const SkeletonSpriteData* data = SkeletonOf(p_args, 0, nullptr, kNotSkeletonForSlotData);
  data::CDS_List* list = data::FindDsListByIndex(script::ArgumentToInt32(p_args, 1));
  if (!data || !list) return;
  const skel::SkeletonData& skeleton = *data->Data();
  for (const skel::SlotData& slot : skeleton.slots)
    AppendSlotMap(*list, slot.name, skeleton.bones[size_t(slot.bone)].name, slot.attachment);
  // Also reached when the skeleton has no slots: 1 then goes with an unchanged list.
  script::RValueSetReal(&r_result, 1);
}

// An array of texts.
void SetTextsMember(script::VVObjectBase* p_object, const char* p_key,
                    const std::vector<std::string>& p_texts) {
  RValue array;
  // The array is made at its full size, then each element is written in place; an empty vector
  // still gives the object an empty array rather than no member.
  script::RValueInitNewArray(&array, int32_t(p_texts.size()));
  for (size_t i = 0; i < p_texts.size(); ++i)
    script::RValueSetStringCopy(script::ArrayGetElementForWrite(&array, int32_t(i)), p_texts[i].c_str());
  p_object->SetMemberRValue(p_key, &array);
  script::RValueFree(&array);
}

// The array of one struct per item, each filled by p_fill.
template <class T, class Fill>
void SetStructsMember(script::VVObjectBase* p_object, const char* p_key, const std::vector<T>& p_items,
                      Fill p_fill) {
  RValue array;
  // Starts empty and grows by one with each index written, so the indices must run upwards from 0
  // without gaps to match the items' order.
  script::RValueInitNewArray(&array, 0);
  for (size_t i = 0; i < p_items.size(); ++i) {
    RValue item;
    script::CreateStructValue(&item);
    p_fill(item.pObj, p_items[i]);
    // The struct goes in without a copy and is not freed here, in contrast to the array itself,
    // which this function frees once the member is set.
    script::ArraySetElementNoCopy(&array, &item, nullptr, int32_t(i));
  }
  p_object->SetMemberRValue(p_key, &array);
  script::RValueFree(&array);
}

// The keys are a reference to an array of exactly four, so a longer list does not compile. They
// must be in the order red, green, blue, alpha to meet the channels.
void SetColourMembers(script::VVObjectBase* p_object, const char* const (&p_keys)[4],
                      const skel::Colour& p_colour) {
  const float channels[] = {p_colour.r, p_colour.g, p_colour.b, p_colour.a};
  for (int i = 0; i < 4; ++i) p_object->SetMemberReal(p_keys[i], channels[i]);
}

}  // namespace

// Gathers from every skin the names under which attachments are filed for one slot, each name once
// and in alphabetical order. An unknown slot gives an empty list. Each call scans all skins in
// full, and SetSkeletonInfoMembers makes one call per slot.
std::vector<std::string> GetSlotAttachmentNames(const skel::SkeletonData& p_data, std::string_view p_slot) {
  std::vector<std::string> names;
  const int32_t slot = p_data.FindSlot(p_slot);
  if (slot < 0) return names;
  for (const auto& skin : p_data.skins)
    for (const auto& [key, attachment] : skin->attachments)
      if (key.slot == slot) names.push_back(key.name);
  std::sort(names.begin(), names.end());
  // std::unique drops only equal neighbours, which is why the sort comes first. Skins holding
  // "head", "hat" and "head" sort to "hat", "head", "head" and end as "hat", "head".
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// Adds the skeleton's members to an info struct the caller already has. The atlas members come
// from the sprite data itself, the rest from the parsed skeleton, with bones and slots as arrays
// of structs.
void SetSkeletonInfoMembers(script::VVObjectBase* p_info, const SkeletonSpriteData& p_data) {
  const int32_t pages = p_data.GetPageCount();
  p_info->SetMemberReal("num_atlas", pages);
  RValue textures;
  script::RValueInitNewArray(&textures, pages);
  for (int32_t i = 0; i < pages; ++i)
    script::RValueSetReal(script::ArrayGetElementForWrite(&textures, i), p_data.GetPageTexture(i));
  p_info->SetMemberRValue("atlas_textures", &textures);
  script::RValueFree(&textures);
  p_info->SetMemberBool("premultiplied", p_data.IsPremultiplied());
  const skel::SkeletonData* data = p_data.Data();
  // The page members above are already set by now, so without skeleton data the struct still tells
  // of its atlas but has no names, bones or slots.
  if (!data) return;
  SetTextsMember(p_info, "animation_names", NamesOf(data->animations));
  std::vector<std::string> skins;
  for (const auto& skin : data->skins) skins.push_back(skin->name);
  SetTextsMember(p_info, "skin_names", skins);
  SetStructsMember(p_info, "bones", data->bones,
                   [data](script::VVObjectBase* p_bone, const skel::BoneData& p_data) {
                     // A negative index marks a root bone. Parents are given by name, looked up
                     // through the captured skeleton data; p_data inside this lambda is the bone
                     // and hides the function's parameter.
                     if (p_data.parent >= 0) {
                       p_bone->SetMemberString("parent", data->bones[size_t(p_data.parent)].name.c_str());
                     } else {
                       // A root still gets a "parent" member, holding undefined, so scripts can
                       // read it on every bone without first asking whether it exists.
                       RValue undefined;
                       script::RValueInitUndefined(&undefined);
                       p_bone->SetMemberRValue("parent", &undefined);
                     }
                     p_bone->SetMemberString("name", p_data.name.c_str());
                     p_bone->SetMemberReal("index", p_data.index);
                     const std::pair<const char*, float> values[] = {{"length", p_data.length},
                                                                     {"x", p_data.x},
                                                                     {"y", p_data.y},
                                                                     {"rotation", p_data.rotation},
                                                                     {"scale_x", p_data.scale_x},
                                                                     {"scale_y", p_data.scale_y},
                                                                     {"shear_x", p_data.shear_x},
                                                                     {"shear_y", p_data.shear_y}};
                     for (const auto& [key, value] : values) p_bone->SetMemberReal(key, value);
                     // The enum is handed out as its number, as is the blend mode of the slots, so
                     // changing the enumerators' values changes what scripts see.
                     p_bone->SetMemberReal("transform_mode", double(p_data.inherit));
                   });
  SetStructsMember(
      p_info, "slots", data->slots, [data](script::VVObjectBase* p_slot, const skel::SlotData& p_data) {
        p_slot->SetMemberString("name", p_data.name.c_str());
        p_slot->SetMemberReal("index", p_data.index);
        // The bone index is used without a test: every slot must name an existing bone.
        p_slot->SetMemberString("bone", data->bones[size_t(p_data.bone)].name.c_str());
        p_slot->SetMemberString("attachment", p_data.attachment.c_str());
        SetColourMembers(p_slot, {"red", "green", "blue", "alpha"}, p_data.colour);
        p_slot->SetMemberReal("blend_mode", double(p_data.blend));
        // The dark members exist only on slots that have a dark colour, so a script must check for
        // them before reading.
        if (p_data.has_dark)
          SetColourMembers(p_slot, {"dark_red", "dark_green", "dark_blue", "dark_alpha"}, p_data.dark);
        // Lists what any skin can put in the slot, while "attachment" above is the single one
        // named in its set-up.
        SetTextsMember(p_slot, "attachments", GetSlotAttachmentNames(*data, p_data.name));
      });
}

namespace {

// One built-in as scripts see it. The bodies index p_args without looking at a count, so
// argument_count must cover the highest index read: draw_skeleton reads up to index 10 and has 11.
struct SkeletonRow {
  const char* name;
  int32_t argument_count;
  script::BuiltinRoutine function;
};

// A new built-in needs its function above and a row here; the loop below picks it up. Renaming a
// row changes the name scripts call.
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

// The names handed over are string literals, so they last as long as the program does.
void RegisterSkeletonBuiltins() {
  for (const SkeletonRow& row : kSkeletonRows)
    script::RegisterBuiltinFunction(row.name, row.function, row.argument_count);
}

}  // namespace sprite
