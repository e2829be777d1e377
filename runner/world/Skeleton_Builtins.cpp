// The skeleton-animation built-ins that work on the calling instance's own skeleton: animation
// tracks, frames and positions, slot colours and attachments, skins, bounds, the slot list and
// draw_skeleton_instance. Each requires an instance context and answers its default when the
// instance shows no skeleton sprite.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "runner/data/Data.h"
#include "runner/data/Ds_Containers.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/sprite/Sprite_Skeleton_Draw.h"
#include "runner/sprite/Sprite_Skeleton_Instance.h"
#include "runner/sprite/Sprite_Skeleton_Skin.h"
#include "runner/world/Instance_Skeleton.h"
#include "runner/world/World.h"
#include "runner/world/World_Builtin_Rows.h"
#include "runner/world/World_Builtins.h"

namespace world {

namespace {

using script::RValue;
using script::VVObjectBase;
using sprite::CSkeletonInstance;

// Gives the built-ins the one signature that the rows of kSkeletonRows hold. The second object is
// left unnamed because none of the bodies uses it, while p_argc and p_args are in scope even where
// a body ignores them.
#define SKELETON_SELF_BUILTIN(name) \
  void name(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int p_argc, RValue* p_args)

// The calling instance's own skeleton, or null (after the instance-context error for a caller
// that is no instance); r_result is first set to p_default.
CSkeletonInstance* SelfSkeleton(VVObjectBase* p_self, RValue& r_result, double p_default,
                                CInstance** out_instance = nullptr) {
  // The default is written before any check, so a caller may simply return when it gets null and
  // the script still receives a defined answer. Callers that answer with text, a boolean or an
  // array overwrite it afterwards.
  script::RValueSetReal(&r_result, p_default);
  // This check has to come before AsInstance, since p_self may be an object that is no instance.
  // out_instance is therefore filled only once the context is accepted, but it is also filled when
  // the instance turns out to have no skeleton, so callers test the returned pointer before they
  // use the instance.
  if (!script::RequireInstanceContext(p_self)) return nullptr;
  CInstance* instance = AsInstance(p_self);
  if (out_instance) *out_instance = instance;
  return instance->GetSkeletonInstance();
}

// A name argument: a string names; anything else is none.
const char* OptionalName(const RValue* p_args, int32_t p_index) {
  // Numbers are not turned into text: an argument of 0 gives null, not "0". The skeleton methods
  // called with this result must therefore accept a null name.
  return script::IsKind(p_args[p_index], script::ValueKind::String)
             ? script::ArgumentToString(p_args, p_index)
             : nullptr;
}

void SetText(RValue& r_result, const std::string& p_text) {
  script::RValueSetStringCopy(&r_result, p_text.c_str());
}

// r_result becomes an array of p_count numbers.
void SetRealArray(RValue& r_result, const float* p_values, int32_t p_count) {
  // Whatever r_result held is released before the new array takes its place.
  // SkeletonAnimationGetEventFrames depends on this, because it calls the function twice on the
  // same result and the first array has to go before the second is made.
  script::RValueFree(&r_result);
  script::RValueInitNewArray(&r_result, p_count);
  // An element that cannot be obtained for writing is skipped, and the remaining ones are still
  // filled.
  for (int32_t i = 0; i < p_count; ++i)
    if (RValue* element = script::ArrayGetElementForWrite(&r_result, i))
      script::RValueSetReal(element, double(p_values[i]));
}

// The pose's host: the instance's own skeleton record.
sprite::SkeletonInstanceHost* Host(CInstance* p_instance) {
  // The pointer is borrowed: the instance keeps ownership of the record, so it must not be deleted
  // or kept beyond the instance.
  return p_instance->skeleton_draw.get();
}

// A failed set on track 0 starts the animation from its first frame.
void RestartImage(CInstance* p_instance, CSkeletonInstance* p_skeleton) {
  // The instance's image counters and the skeleton's frame on track 0 are reset together, so that
  // both sides agree on where the animation stands.
  p_instance->image_index = 0;
  p_instance->image_wrap = 0;
  p_skeleton->SetAnimationFrame(0, 0);
}

// ---- Animation --------------------------------------------------------------------------------

SKELETON_SELF_BUILTIN(SkeletonAnimationSet) {
  CInstance* instance = nullptr;
  CSkeletonInstance* own = SelfSkeleton(p_self, r_result, 0, &instance);
  if (!own) return;
  // Looping is the default: only a call that passes a second argument can turn it off.
  const bool loop = p_argc < 2 || script::ArgumentToBool(p_args, 1);
  // A refused animation is not reported to the script. The image restarts instead, and the result
  // is 1 either way, so 1 means only that the instance has a skeleton.
  if (!own->SetAnimation(OptionalName(p_args, 0), loop, Host(instance))) RestartImage(instance, own);
  script::RValueSetReal(&r_result, 1);
}

// The form of SkeletonAnimationSet for a chosen track. Its default is -1 rather than 0, and the
// loop flag moves to the third argument because the second is the track.
SKELETON_SELF_BUILTIN(SkeletonAnimationSetExt) {
  CInstance* instance = nullptr;
  CSkeletonInstance* own = SelfSkeleton(p_self, r_result, -1, &instance);
  if (!own) return;
  const int32_t track = script::ArgumentToInt32(p_args, 1);
  const bool loop = p_argc < 3 || script::ArgumentToBool(p_args, 2);
  // RestartImage touches only the instance's image counters and track 0, so it runs only for a
  // failure there. A failed set on track 2 leaves image_index and the frame of track 0 as they
  // were.
  if (!own->SetAnimationExt(OptionalName(p_args, 0), track, loop, Host(instance)) && track == 0)
    RestartImage(instance, own);
  script::RValueSetReal(&r_result, 1);
}

// Serves both skeleton_animation_get and skeleton_animation_get_ext. With exactly one argument
// that argument is the track; with any other number of arguments track 0 is read.
SKELETON_SELF_BUILTIN(SkeletonAnimationGet) {
  CSkeletonInstance* own = SelfSkeleton(p_self, r_result, 0);
  // Replaces the numeric default by an empty text, so the result is a string even when the
  // instance has no skeleton.
  SetText(r_result, "");
  if (own) SetText(r_result, own->GetAnimationName(p_argc == 1 ? script::ArgumentToInt32(p_args, 0) : 0));
}

SKELETON_SELF_BUILTIN(SkeletonAnimationMix) {
  CSkeletonInstance* own = SelfSkeleton(p_self, r_result, -1);
  if (!own) return;
  // Either name may be null here. The 1 that follows says that the call was passed on, not that
  // both animations were found.
  own->SetMix(OptionalName(p_args, 0), OptionalName(p_args, 1), script::ArgumentToFloat(p_args, 2));
  script::RValueSetReal(&r_result, 1);
}

SKELETON_SELF_BUILTIN(SkeletonAnimationClear) {
  CSkeletonInstance* own = SelfSkeleton(p_self, r_result, 0);
  if (!own) return;
  // The last two arguments are optional and are read only when p_argc covers them: without them
  // the track is cleared with to_empty false and a mix of 0. The result stays 0 whether or not
  // there was a skeleton to clear.
  const bool to_empty = p_argc > 1 && script::ArgumentToBool(p_args, 1);
  const float mix = p_argc > 2 ? script::ArgumentToFloat(p_args, 2) : 0.0f;
  own->ClearTrack(script::ArgumentToInt32(p_args, 0), to_empty, mix);
}

SKELETON_SELF_BUILTIN(SkeletonAnimationGetFrame) {
  CInstance* instance = nullptr;
  // SelfSkeleton serves here only to check the context and that a skeleton exists. The frame is
  // read from the pointer SyncSkeleton returns, which may be null and is tested again; in that
  // case the answer stays -1.
  if (!SelfSkeleton(p_self, r_result, -1, &instance)) return;
  CSkeletonInstance* own = instance->SyncSkeleton();
  if (own) script::RValueSetReal(&r_result, own->GetAnimationFrame(script::ArgumentToInt32(p_args, 0)));
}

SKELETON_SELF_BUILTIN(SkeletonAnimationSetFrame) {
  CSkeletonInstance* own = SelfSkeleton(p_self, r_result, 0);
  if (own) own->SetAnimationFrame(script::ArgumentToInt32(p_args, 0), script::ArgumentToFloat(p_args, 1));
}

SKELETON_SELF_BUILTIN(SkeletonAnimationGetPosition) {
  CInstance* instance = nullptr;
  if (!SelfSkeleton(p_self, r_result, -1, &instance)) return;
  CSkeletonInstance* own = instance->SyncSkeleton();
  const int32_t track = script::ArgumentToInt32(p_args, 0);
  const float frames = own ? own->GetTrackLength(nullptr, track) : 0.0f;
  // Covers both a null skeleton, for which frames was set to 0, and a track without length. Past
  // this line own is not null and the division is defined; before it the answer remains -1.
  if (frames == 0) return;
  // Frame 15 of a track of 60 frames gives 0.25. The clamp keeps the answer within 0 to 1 when the
  // frame lies outside the track's length.
  script::RValueSetReal(&r_result, std::clamp(own->GetAnimationFrame(track) / frames, 0.0f, 1.0f));
}

SKELETON_SELF_BUILTIN(SkeletonAnimationSetPosition) {
  CSkeletonInstance* own = SelfSkeleton(p_self, r_result, 0);
  if (!own) return;
  const int32_t track = script::ArgumentToInt32(p_args, 0);
  const double position = script::ArgumentToReal(p_args, 1);
  // The fraction within one pass: 1.25 is a quarter of the way, -0.25 three quarters.
  double part = position - std::trunc(position);
  // The remainder of a negative position is negative, so one whole pass is added: -0.25 becomes
  // 0.75. A position of exactly 1 has no remainder and so selects the first frame, not the last.
  if (part < 0) part += 1;
  const float frames = own->GetTrackLength(nullptr, track);
  if (frames == 0) return;
  // With 40 frames, position 1.25 leaves 0.25 and selects frame 10. A fraction just below 1 can
  // round up to 1 when narrowed to float, which would give frame 40; the upper bound brings it
  // back to 39. The inner max keeps that bound from falling below 0 for a track shorter than one
  // frame, as std::clamp requires.
  const float frame = std::clamp(std::trunc(frames * float(part)), 0.0f, std::max(0.0f, frames - 1));
  own->SetAnimationFrame(track, frame);
}

SKELETON_SELF_BUILTIN(SkeletonAnimationIsFinished) {
  CInstance* instance = nullptr;
  const bool own_skeleton = SelfSkeleton(p_self, r_result, 0, &instance) != nullptr;
  // Turns the numeric default into a boolean, so that script code gets the same type on every
  // path, including those where no skeleton is found.
  script::RValueSetBool(&r_result, false);
  if (!own_skeleton) return;
  if (CSkeletonInstance* own = instance->SyncSkeleton())
    script::RValueSetBool(&r_result, own->IsAnimationFinished(script::ArgumentToInt32(p_args, 0)));
}

SKELETON_SELF_BUILTIN(SkeletonAnimationIsLooping) {
  CSkeletonInstance* own = SelfSkeleton(p_self, r_result, 0);
  // The track argument is converted only when there is a skeleton, because the && stops before it
  // otherwise.
  script::RValueSetBool(&r_result, own && own->IsAnimationLooping(script::ArgumentToInt32(p_args, 0)));
}

SKELETON_SELF_BUILTIN(SkeletonAnimationGetDuration) {
  if (CSkeletonInstance* own = SelfSkeleton(p_self, r_result, 0))
    script::RValueSetReal(&r_result, own->GetAnimationDuration(OptionalName(p_args, 0)));
}

SKELETON_SELF_BUILTIN(SkeletonAnimationGetFrames) {
  if (CSkeletonInstance* own = SelfSkeleton(p_self, r_result, 0))
    script::RValueSetReal(&r_result, own->GetAnimationFrameCount(OptionalName(p_args, 0)));
}

SKELETON_SELF_BUILTIN(SkeletonAnimationGetEventFrames) {
  // The answer for "no events" is an array holding the single number -1, not the bare number, so a
  // script can index the result without checking its type first.
  constexpr float kNone[] = {-1};
  CSkeletonInstance* own = SelfSkeleton(p_self, r_result, -1);
  SetRealArray(r_result, kNone, 1);
  if (!own) return;
  const auto frames = own->GetEventFrames(OptionalName(p_args, 0), OptionalName(p_args, 1));
  // The -1 array is replaced only when GetEventFrames gives a value. A value that holds no frames
  // would produce an array of length 0, which is distinct from the -1 array.
  if (frames) SetRealArray(r_result, frames->data(), int32_t(frames->size()));
}

// ---- Slots, attachments and skins ---------------------------------------------------------------

SKELETON_SELF_BUILTIN(SkeletonSlotColourGet) {
  if (CSkeletonInstance* own = SelfSkeleton(p_self, r_result, -1))
    script::RValueSetReal(&r_result, double(own->GetSlotColour(OptionalName(p_args, 0))));
}

SKELETON_SELF_BUILTIN(SkeletonSlotAlphaGet) {
  if (CSkeletonInstance* own = SelfSkeleton(p_self, r_result, -1))
    script::RValueSetReal(&r_result, own->GetSlotAlpha(OptionalName(p_args, 0)));
}

SKELETON_SELF_BUILTIN(SkeletonSlotColourSet) {
  CSkeletonInstance* own = SelfSkeleton(p_self, r_result, -1);
  if (!own) return;
  const char* slot = OptionalName(p_args, 0);
  // Colour and alpha are two separate settings of the same slot, so one call changes both. The
  // getters read them back one at a time, through SkeletonSlotColourGet and SkeletonSlotAlphaGet.
  own->SetSlotColour(slot, script::ArgumentToUInt32(p_args, 1));
  own->SetSlotAlpha(slot, script::ArgumentToFloat(p_args, 2));
  script::RValueSetReal(&r_result, 1);
}

SKELETON_SELF_BUILTIN(SkeletonAttachmentGet) {
  CSkeletonInstance* own = SelfSkeleton(p_self, r_result, 0);
  SetText(r_result, own ? own->GetSlotAttachmentName(OptionalName(p_args, 0)) : std::string());
}

constexpr uint32_t kAttachmentSpriteTag = script::AssetTag(script::AssetKind::Sprite);
// Goes together with an alpha of 1 wherever the script gives no colour, both in the uncoloured
// attachment built-ins and for attachments that SkeletonAttachmentSet makes itself.
constexpr uint32_t kWhiteWord = 0xFFFFFFFFu;

// A sprite argument naming a sprite, else null: a sprite that does not exist raises nothing (a
// value of another reference type does).
const sprite::CSprite* SpriteArgument(const RValue* p_args, int32_t p_index) {
  return sprite::FindSpriteByIndex(script::ArgumentToRefIndexChecked(p_args, p_index, kAttachmentSpriteTag,
                                                                     sprite::SpriteExists, true, false));
}

// A bitmap sprite for an attachment; any other kind is refused on the release console.
bool BitmapForAttachment(const sprite::CSprite& p_sprite) {
  if (p_sprite.kind == sprite::SpriteKind::Bitmap) return true;
  // A sprite without a name is printed as an empty text, since a null pointer must not reach the
  // %s conversion.
  platform::ReleaseConsole().Output(
      "ERROR: Sprite '%s' is not valid for use as an attachment (must be a bitmap)\n",
      p_sprite.name ? p_sprite.name : "");
  return false;
}

// The attachment built-ins' shared form: name, sprite, subimage, x and y offsets, scales,
// rotation, and (with colour) colour and alpha.
template <bool kColoured, bool kReplace>
void AttachmentFromSprite(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  CSkeletonInstance* own = SelfSkeleton(p_self, r_result, -1);
  if (!own) return;
  const sprite::CSprite* from = SpriteArgument(p_args, 1);
  const int32_t frame = script::ArgumentToInt32(p_args, 2);
  // The null test must come first because the last test dereferences the sprite. With the kind
  // checked last, the console message appears only for an existing sprite with a frame of 0 or
  // more; the other refusals are silent and leave -1.
  if (!from || frame < 0 || !BitmapForAttachment(*from)) return;
  // Arguments 8 and 9 exist only in the coloured forms, whose rows are registered with ten
  // arguments; the plain rows have eight, numbered 0 to 7. A row must therefore pair its argument
  // count with the matching kColoured value, or the function would read past what was passed.
  const uint32_t colour = kColoured ? script::ArgumentToUInt32(p_args, 8) : kWhiteWord;
  const float alpha = kColoured ? script::ArgumentToFloat(p_args, 9) : 1.0f;
  if (own->CreateAttachmentFromSprite(OptionalName(p_args, 0), *from, frame,
                                      script::ArgumentToFloat(p_args, 3), script::ArgumentToFloat(p_args, 4),
                                      script::ArgumentToFloat(p_args, 5), script::ArgumentToFloat(p_args, 6),
                                      script::ArgumentToFloat(p_args, 7), colour, alpha, kReplace))
    script::RValueSetReal(&r_result, 1);
}

SKELETON_SELF_BUILTIN(SkeletonAttachmentDestroy) {
  CSkeletonInstance* own = SelfSkeleton(p_self, r_result, 0);
  // Undefined replaces the number 0 and is the result on every path, so the script cannot tell
  // from it whether anything was destroyed. Only the debug console reports a name that was not
  // found.
  script::RValueSetUndefined(&r_result);
  const char* name = OptionalName(p_args, 0);
  if (own && !own->DestroyCustomAttachment(name))
    platform::DebugConsole().Output(
        "skeleton_attachment_destroy: Attempted to destroy non-existant attachment '%s'\n", name ? name : "");
}

SKELETON_SELF_BUILTIN(SkeletonAttachmentExists) {
  CSkeletonInstance* own = SelfSkeleton(p_self, r_result, 0);
  // Undefined remains the answer when the instance has no skeleton, which keeps that case apart
  // from a plain false for an unknown attachment.
  script::RValueSetUndefined(&r_result);
  if (own) script::RValueSetBool(&r_result, own->FindAttachment(nullptr, OptionalName(p_args, 0), true));
}

// The number -1 empties the slot; a name shows that attachment; a sprite shows the attachment
// named after it, made from its first frame at its origin the first time.
SKELETON_SELF_BUILTIN(SkeletonAttachmentSet) {
  CSkeletonInstance* own = SelfSkeleton(p_self, r_result, -1);
  if (!own) return;
  const char* slot = OptionalName(p_args, 0);
  const RValue& attachment = p_args[1];
  // The order of the tests decides the meaning: text is an attachment name, the number -1 clears
  // the slot, and whatever remains is tried as a sprite. A plain 5 thus reaches SpriteArgument as
  // a sprite index, while -1 never does.
  if (script::IsKind(attachment, script::ValueKind::String)) {
    own->SetSlotAttachment(slot, script::ArgumentToString(p_args, 1), false);
  } else if (script::IsNumberKind(attachment) && script::ArgumentToReal(p_args, 1) == -1) {
    own->SetSlotAttachment(slot, nullptr, false);
  } else if (const sprite::CSprite* from = SpriteArgument(p_args, 1)) {
    if (!BitmapForAttachment(*from)) return;
    // The search comes first, so a second call with the same sprite reuses the attachment already
    // made. If it has to be made and that fails, the function returns before the slot is touched:
    // the slot keeps what it showed and the result stays -1.
    if (!own->FindAttachment(slot, from->name, false) &&
        !own->CreateAttachmentFromSprite(from->name, *from, 0, float(from->x_origin), float(from->y_origin),
                                         1, 1, 0, kWhiteWord, 1, false))
      return;
    own->SetSlotAttachment(slot, from->name, false);
  } else {
    return;
  }
  script::RValueSetReal(&r_result, 1);
}

SKELETON_SELF_BUILTIN(SkeletonSkinGet) {
  CSkeletonInstance* own = SelfSkeleton(p_self, r_result, 0);
  SetText(r_result, own ? own->GetSkinName() : std::string());
}

// A skin struct made by skeleton_skin_create, or a skin's name.
SKELETON_SELF_BUILTIN(SkeletonSkinSet) {
  CSkeletonInstance* own = SelfSkeleton(p_self, r_result, -1);
  if (!own) return;
  // The struct form is tried before the text form, as SkeletonSkinOfValue gives null for a value
  // that is no skin.
  if (sprite::CSkeletonSkin* skin = sprite::SkeletonSkinOfValue(p_args[0])) {
    own->SetSkinObject(*skin);
    return;
  }
  // A value that is neither a skin struct nor a text leaves the skin unchanged and raises nothing;
  // the answer stays -1.
  if (!script::IsKind(p_args[0], script::ValueKind::String)) return;
  own->SetSkinByName(script::ArgumentToString(p_args, 0));
  script::RValueSetReal(&r_result, 1);
}

// A new skin struct of the named skins' attachments (the array's texts).
SKELETON_SELF_BUILTIN(SkeletonSkinCreate) {
  CSkeletonInstance* own = SelfSkeleton(p_self, r_result, 0);
  script::RValueSetUndefined(&r_result);
  if (!own) return;
  const RValue& names = p_args[1];
  // The kind has to be settled before the loop, which reaches into names.pArray directly. A wrong
  // kind is reported and the result stays undefined.
  if (!script::IsKind(names, script::ValueKind::Array)) {
    script::ReportRuntimeError("skeleton_skin_create argument 2 incorrect type (%s) expecting an Array",
                               script::KindName(names));
    return;
  }
  std::vector<std::string> skins;
  for (int32_t i = 0; i < script::ArrayLength(names); ++i) {
    const RValue& element = names.pArray->m_elements[i];
    // Each wrong element is reported with its position and then left out, so the skin can still be
    // built from the others: ["a", 5, "b"] passes on "a" and "b".
    if (!script::IsKind(element, script::ValueKind::String)) {
      script::ReportRuntimeError(
          "skeleton_skin_create argument 2 [array element %d] incorrect type (%s) expecting a String", i,
          script::KindName(element));
      continue;
    }
    skins.emplace_back(element.pString->Text());
  }
  script::RValueSetObject(&r_result, own->CreateSkin(OptionalName(p_args, 0), skins));
}

SKELETON_SELF_BUILTIN(SkeletonSlotDataInstance) {
  CSkeletonInstance* own = SelfSkeleton(p_self, r_result, -1);
  if (!own) return;
  // The script names the list by number. When no such list exists the result stays -1 and the
  // skeleton is not asked for anything.
  data::CDS_List* list = data::FindDsListByIndex(script::ArgumentToInt32(p_args, 0));
  if (!list) return;
  own->ListSlotState(*list);
  script::RValueSetReal(&r_result, 1);
}

// ---- Bones and slot picking ----------------------------------------------------------------------

SKELETON_SELF_BUILTIN(SkeletonBoneDataGet) {
  // The second argument is handed on as a plain integer. Unlike SkeletonSlotDataInstance, no
  // container is looked up here, so the method receiving the number has to deal with one that
  // names nothing.
  if (CSkeletonInstance* own = SelfSkeleton(p_self, r_result, -1))
    script::RValueSetReal(&r_result,
                          own->GetBoneData(OptionalName(p_args, 0), script::ArgumentToInt32(p_args, 1)));
}

SKELETON_SELF_BUILTIN(SkeletonBoneDataSet) {
  if (CSkeletonInstance* own = SelfSkeleton(p_self, r_result, -1))
    script::RValueSetReal(&r_result,
                          own->SetBoneData(OptionalName(p_args, 0), script::ArgumentToInt32(p_args, 1)));
}

SKELETON_SELF_BUILTIN(SkeletonBoneStateGet) {
  // The bone state calls also take the instance's image_angle, which is why these two need the
  // instance as well as its skeleton. The data calls above do without it.
  CInstance* instance = nullptr;
  if (CSkeletonInstance* own = SelfSkeleton(p_self, r_result, -1, &instance))
    script::RValueSetReal(&r_result, own->GetBoneState(OptionalName(p_args, 0), instance->image_angle,
                                                       script::ArgumentToInt32(p_args, 1)));
}

SKELETON_SELF_BUILTIN(SkeletonBoneStateSet) {
  CInstance* instance = nullptr;
  if (CSkeletonInstance* own = SelfSkeleton(p_self, r_result, -1, &instance))
    script::RValueSetReal(&r_result, own->SetBoneState(OptionalName(p_args, 0), instance->image_angle,
                                                       script::ArgumentToInt32(p_args, 1)));
}

// The slots under the point (x, y), topmost first, replace the list's contents; the result is
// their number.
SKELETON_SELF_BUILTIN(SkeletonFindSlot) {
  CInstance* instance = nullptr;
  CSkeletonInstance* own = SelfSkeleton(p_self, r_result, -1, &instance);
  if (!own) return;
  data::CDS_List* list = data::FindDsListByIndex(script::ArgumentToInt32(p_args, 2));
  if (!list) return;
  // The list is emptied only after both the skeleton and the list were found, so a failed call
  // leaves its contents alone. When no slot is hit the list ends up empty and the result is 0,
  // which a script can tell apart from the -1 of a failure.
  list->Clear();
  sprite::Placement at;
  // The slots are tested where the instance stands now, with its own scale and angle, so the point
  // is given in the same coordinates as the instance's x and y.
  at.x = instance->x;
  at.y = instance->y;
  at.xscale = instance->image_xscale;
  at.yscale = instance->image_yscale;
  at.angle = instance->image_angle;
  // image_index may lie beyond the number of images, so it is wrapped by that number before it is
  // used to pose the skeleton.
  const float frame = sprite::WrapFloat(instance->image_index, instance->GetImageNumber());
  std::vector<std::string> slots;
  own->FindSlotsAtPoint(frame, at, Host(instance), script::ArgumentToFloat(p_args, 0),
                        script::ArgumentToFloat(p_args, 1), &slots);
  // The names are appended in the order the search returned them, which is what keeps the topmost
  // slot first in the list. Each turn makes its own temporary value and releases it before the
  // next.
  for (const std::string& slot : slots) {
    RValue name;
    script::RValueInitStringCopy(&name, slot.c_str());
    list->Add(name);
    script::RValueFree(&name);
  }
  script::RValueSetReal(&r_result, double(slots.size()));
}

// ---- Bounds -------------------------------------------------------------------------------------

SKELETON_SELF_BUILTIN(SkeletonCollisionDrawSet) {
  CSkeletonInstance* own = SelfSkeleton(p_self, r_result, -1);
  if (!own) return;
  // The switch is kept on this instance's skeleton, not on the sprite, so other instances showing
  // the same sprite keep their own setting.
  own->draw_collision = script::ArgumentToBool(p_args, 0);
  script::RValueSetReal(&r_result, 1);
}

SKELETON_SELF_BUILTIN(SkeletonGetNumBounds) {
  if (CSkeletonInstance* own = SelfSkeleton(p_self, r_result, 0))
    script::RValueSetReal(&r_result, own->GetBoundsCount());
}

// [n, name, x1, y1, ..., xn, yn]; [0, ""] past the polygons.
SKELETON_SELF_BUILTIN(SkeletonGetBounds) {
  CSkeletonInstance* own = SelfSkeleton(p_self, r_result, 0);
  std::string name;
  std::vector<float> points;
  // The points are cleared when the index is refused, so that anything already written to them is
  // not counted. Without a skeleton nothing is asked, and both the name and the points are still
  // empty.
  if (own && !own->GetBoundsPolygon(script::ArgumentToInt32(p_args, 0), &name, &points)) points.clear();
  // The points lie flat as x, y, x, y, so six numbers make a triangle with a count of 3. The array
  // then has 2 + 6 = 8 elements: the count, the name, and the coordinates at 2 to 7.
  const int32_t count = int32_t(points.size() / 2);
  // The number that SelfSkeleton stored is released before the array is built in the same value.
  script::RValueFree(&r_result);
  script::RValueInitNewArray(&r_result, 2 + count * 2);
  script::RValueSetReal(script::ArrayGetElementForWrite(&r_result, 0), count);
  script::RValueSetStringCopy(script::ArrayGetElementForWrite(&r_result, 1), name.c_str());
  for (int32_t i = 0; i < count * 2; ++i)
    script::RValueSetReal(script::ArrayGetElementForWrite(&r_result, 2 + i), points[size_t(i)]);
}

SKELETON_SELF_BUILTIN(SkeletonGetMinMax) {
  CSkeletonInstance* own = SelfSkeleton(p_self, r_result, 0);
  sprite::RectF box;
  // Without a skeleton or a box the rectangle is set to zeros, so the script still gets an array
  // of four numbers in the order left, top, right, bottom.
  if (!own || !own->GetMinMax(&box)) box = {};
  const float values[] = {box.left, box.top, box.right, box.bottom};
  SetRealArray(r_result, values, 4);
}

// ---- Drawing ------------------------------------------------------------------------------------

// Registered with four arguments and reading eleven: the ones not given take the defaults of an
// unmoved, untinted draw at frame 0.
void DrawSkeletonInstance(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  // The result stays -1 on every path, also after a successful draw. This function does not use
  // SelfSkeleton: the first argument names the instance to draw, so the caller need not be an
  // instance.
  script::RValueSetReal(&r_result, -1);
  // Both helpers compare the index with p_argc before they touch p_args, so a short call never
  // reads an argument that was not passed.
  const auto real = [&](int32_t p_index, double p_default) {
    return p_index < p_argc ? script::ArgumentToReal(p_args, p_index) : p_default;
  };
  const auto name = [&](int32_t p_index) {
    return p_index < p_argc ? OptionalName(p_args, p_index) : nullptr;
  };
  const int32_t id = p_argc > 0 ? script::ArgumentToInt32(p_args, 0) : -1;
  CInstance* instance = FindInstanceById(id);
  if (!instance) {
    platform::DebugConsole().Output("skeleton_draw_instance: could not find specified instance %d\n", id);
    return;
  }
  // Asked before skeleton_draw is dereferenced for the draw below, so an instance without a
  // skeleton ends in a console message.
  const CSkeletonInstance* own = instance->GetSkeletonInstance();
  if (!own) {
    platform::DebugConsole().Output(
        "skeleton_draw_instance: specified instance %d does not have skeleton data\n", id);
    return;
  }
  // The colour is read as an unsigned integer, not through the real helper. A call with only the
  // first four arguments gets this white, y 0, both scales 1, rotation 0 and alpha 1.
  const uint32_t colour = p_argc > 9 ? script::ArgumentToUInt32(p_args, 9) : 0xFFFFFFu;
  sprite::DrawSkeletonInstanceCopy(*own, *instance->skeleton_draw->data, name(1), name(2), float(real(3, 0)),
                                   float(real(4, 0)), float(real(5, 0)), float(real(6, 1)), float(real(7, 1)),
                                   float(real(8, 0)), colour, float(real(10, 1)));
}

// Binds each script name to its argument count and handler. The colour and color spellings share
// one handler, and some handlers look for more arguments than their row states:
// skeleton_animation_set is listed with one but checks p_argc for a loop flag. Before changing a
// count, check which arguments the handler reads without such a test.
constexpr WorldBuiltinRow kSkeletonRows[] = {
    {"skeleton_animation_set", 1, SkeletonAnimationSet},
    {"skeleton_animation_get", 0, SkeletonAnimationGet},
    {"skeleton_animation_mix", 3, SkeletonAnimationMix},
    {"skeleton_animation_set_ext", 2, SkeletonAnimationSetExt},
    {"skeleton_animation_get_ext", 1, SkeletonAnimationGet},
    {"skeleton_animation_get_duration", 1, SkeletonAnimationGetDuration},
    {"skeleton_animation_get_frames", 1, SkeletonAnimationGetFrames},
    {"skeleton_animation_clear", 1, SkeletonAnimationClear},
    {"skeleton_skin_set", 2, SkeletonSkinSet},
    {"skeleton_skin_get", 2, SkeletonSkinGet},
    {"skeleton_skin_create", 2, SkeletonSkinCreate},
    {"skeleton_attachment_set", 2, SkeletonAttachmentSet},
    {"skeleton_attachment_get", 2, SkeletonAttachmentGet},
    {"skeleton_attachment_create", 8, AttachmentFromSprite<false, false>},
    {"skeleton_attachment_create_colour", 10, AttachmentFromSprite<true, false>},
    {"skeleton_attachment_create_color", 10, AttachmentFromSprite<true, false>},
    {"skeleton_attachment_replace", 8, AttachmentFromSprite<false, true>},
    {"skeleton_attachment_replace_colour", 10, AttachmentFromSprite<true, true>},
    {"skeleton_attachment_replace_color", 10, AttachmentFromSprite<true, true>},
    {"skeleton_attachment_destroy", 1, SkeletonAttachmentDestroy},
    {"skeleton_attachment_exists", 1, SkeletonAttachmentExists},
    {"skeleton_collision_draw_set", 1, SkeletonCollisionDrawSet},
    {"skeleton_bone_data_get", 2, SkeletonBoneDataGet},
    {"skeleton_bone_data_set", 2, SkeletonBoneDataSet},
    {"skeleton_bone_state_get", 2, SkeletonBoneStateGet},
    {"skeleton_bone_state_set", 2, SkeletonBoneStateSet},
    {"draw_skeleton_instance", 4, DrawSkeletonInstance},
    {"skeleton_slot_data_instance", 1, SkeletonSlotDataInstance},
    {"skeleton_slot_colour_set", 3, SkeletonSlotColourSet},
    {"skeleton_slot_color_set", 3, SkeletonSlotColourSet},
    {"skeleton_slot_colour_get", 1, SkeletonSlotColourGet},
    {"skeleton_slot_color_get", 1, SkeletonSlotColourGet},
    {"skeleton_slot_alpha_get", 1, SkeletonSlotAlphaGet},
    {"skeleton_animation_get_frame", 1, SkeletonAnimationGetFrame},
    {"skeleton_animation_set_frame", 2, SkeletonAnimationSetFrame},
    {"skeleton_animation_is_looping", 1, SkeletonAnimationIsLooping},
    {"skeleton_animation_is_finished", 1, SkeletonAnimationIsFinished},
    {"skeleton_animation_get_position", 1, SkeletonAnimationGetPosition},
    {"skeleton_animation_set_position", 2, SkeletonAnimationSetPosition},
    {"skeleton_animation_get_event_frames", 2, SkeletonAnimationGetEventFrames},
    {"skeleton_get_minmax", 0, SkeletonGetMinMax},
    {"skeleton_get_num_bounds", 0, SkeletonGetNumBounds},
    {"skeleton_get_bounds", 1, SkeletonGetBounds},
    {"skeleton_find_slot", 3, SkeletonFindSlot},
};

}  // namespace

// The only function here visible to other sources. The handlers and the table sit in the unnamed
// namespace, so a new built-in can be called from scripts only once it has a row in kSkeletonRows.
void RegisterInstanceSkeletonBuiltins() {
  RegisterWorldBuiltinRows(kSkeletonRows);
}

}  // namespace world
