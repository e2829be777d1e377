// The setters of an instance's built-in fields. Speed and direction are kept consistent with the
// two speed components; geometry changes mark the box out of date (flag 0x8 and the refresh
// queue); a new sprite rewinds the image when the old image index is past its frames. All
// arithmetic is single precision.
#include <cmath>

#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/sequence/Sequence.h"
#include "runner/sprite/Sprite.h"
#include "runner/sprite/Sprite_Skeleton_Instance.h"
#include "runner/world/Instance_Class.h"
#include "runner/world/World_Services.h"

namespace world {

namespace {

// Snap compares strictly below this distance, so 2.99995 becomes 3 while 2.999 stays as it is.
// Without the snapping, cosines and roots would leave residues that the exact zero and equality
// tests in the setters can't match.
constexpr float kSnapDistance = 0.0001f;
constexpr int32_t kAlarmCount = 12;

// The nearest integer (ties to even) when p_value is within 0.0001 of it, else p_value.
float Snap(float p_value) {
  float nearest = std::nearbyint(p_value);
  return std::fabs(p_value - nearest) < kSnapDistance ? nearest : p_value;
}

// NaN fails both comparisons and comes back unchanged; infinities end at 0 or 1.
float ClampUnit(float p_value) {
  return p_value < 0 ? 0.0f : p_value > 1 ? 1.0f : p_value;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Motion
// ---------------------------------------------------------------------------------------------

void CInstance::SetSpeedFromComponents() {
  const float h = hspeed;
  const float v = vspeed;
  // A purely vertical motion gets an exact angle without trigonometry. When both components are 0
  // neither branch runs, so a stopped instance keeps its last direction.
  if (h == 0) {
    if (v > 0)
      direction = 270;
    else if (v < 0)
      direction = 90;
  } else {
    // y grows downwards while direction turns counter-clockwise, so the angle of atan2 is
    // mirrored. For h = 1, v = -1 it is -45 and direction becomes 45; for h = 1, v = 1 it is 45
    // and direction becomes 315.
    float angle = platform::RadiansToDegrees(std::atan2(v, h));
    direction = angle <= 0 ? -angle : 360.0f - angle;
  }
  // Snapping has to come before the wrap: 359.99997 snaps to 360 and then wraps to 0, while the
  // other order would leave 360 in the field.
  direction = std::fmod(Snap(direction), 360.0f);
  // A speed derived here has no sign: components 3 and -4 give 5. A negative speed can only come
  // from SetSpeed.
  speed = Snap(std::sqrt(h * h + v * v));
  InvalidateBBox();
}

// The inverse of SetSpeedFromComponents. It leaves speed and direction themselves alone, so a
// negative speed keeps its sign and yields components pointing backwards, and speed 0 clears both
// components without losing the direction.
void CInstance::SetComponentsFromSpeed() {
  float radians = platform::DegreesToRadians(direction);
  // The cosine of 90 degrees is not exactly 0 in single precision. With speed 4 the product is a
  // tiny residue that Snap turns into 0, which lets the h == 0 case of SetSpeedFromComponents
  // apply later.
  hspeed = Snap(std::cos(radians) * speed);
  vspeed = Snap(-std::sin(radians) * speed);
  InvalidateBBox();
}

// Writing the value already held changes nothing, which also protects a negative speed:
// recomputing from the components would turn a speed of -5 into 5.
void CInstance::SetHSpeed(float p_value) {
  if (p_value == hspeed) return;  // NaN on either side differs
  hspeed = p_value;
  SetSpeedFromComponents();
}

void CInstance::SetVSpeed(float p_value) {
  if (p_value == vspeed) return;
  vspeed = p_value;
  SetSpeedFromComponents();
}

void CInstance::SetSpeed(float p_value) {
  if (p_value == speed) return;
  speed = p_value;
  SetComponentsFromSpeed();
}

void CInstance::SetDirection(float p_value) {
  // fmod keeps the sign of its first argument, so -90 stays -90 and needs the extra turn to become
  // 270; 450 becomes 90 directly.
  float wrapped = std::fmod(p_value, 360.0f);
  if (wrapped < 0) wrapped += 360.0f;
  direction = wrapped;
  SetComponentsFromSpeed();
}

void CInstance::SetPosition(float p_x, float p_y) {
  // An instance with its own skeleton goes on even when the position is the same, so its box is
  // marked and physics is told on every call.
  if (!skeleton_draw && p_x == x && p_y == y) return;
  InvalidateBBox();
  x = p_x;
  y = p_y;
  ReportMoveToPhysics();
}

// Call this after the fields are written: the physics side gets the instance itself, not the new
// values.
void CInstance::ReportMoveToPhysics() {
  if (physics_body) Physics().InstanceMoved(*this);
}

// ---------------------------------------------------------------------------------------------
// Image
// ---------------------------------------------------------------------------------------------

void CInstance::UpdateSimpleDrawFlag() {
  // The comparisons are exact, and a single field off its default clears the flag. Code that
  // writes one of these five fields has to call this afterwards, as the alpha and blend setters of
  // Instance_Variables.cpp do.
  bool simple = image_xscale == 1 && image_yscale == 1 && image_angle == 0 && image_blend == 0xFFFFFF &&
                image_alpha == 1;
  if (simple)
    flags |= kInstanceSimpleDraw;
  else
    flags &= ~kInstanceSimpleDraw;
}

void CInstance::SetImageXScale(float p_value) {
  if (p_value == image_xscale) return;
  image_xscale = p_value;
  UpdateSimpleDrawFlag();
  InvalidateBBox();
}

void CInstance::SetImageYScale(float p_value) {
  if (p_value == image_yscale) return;
  image_yscale = p_value;
  UpdateSimpleDrawFlag();
  InvalidateBBox();
}

void CInstance::SetImageAngle(float p_value) {
  if (p_value == image_angle) return;
  // NaN is unequal to everything, so it passes the equality test above and reaches this check
  // before the field is written.
  if (std::isnan(p_value)) script::ReportRuntimeError("Attempting to set image angle to NaN");
  image_angle = p_value;
  UpdateSimpleDrawFlag();
  InvalidateBBox();
  ReportMoveToPhysics();
}

void CInstance::SetSpriteIndex(int32_t p_sprite) {
  if (p_sprite == sprite_index) return;
  last_frame_count = -1.0f;
  sprite_index = p_sprite;
  const sprite::CSprite* sprite = sprite::FindSpriteByIndex(p_sprite);
  // An index without a sprite counts as 0 frames, so an image index of 0 or more is rewound then.
  int32_t frames = sprite ? sprite->frame_count : 0;
  // Truncation compares whole frames: with 4 frames an index of 3.7 is kept, and 4.2 is rewound.
  if (std::trunc(image_index) >= float(frames)) {
    // The frames declared here is the keyframe store and hides the count above. The sequence
    // position goes to the first key so that it agrees with image index 0.
    if (const sequence::IKeyframeStore* frames =
            sequence::SpriteFramesStore(sprite ? sprite->sequence : nullptr))
      sprite_sequence_position = frames->At(0)->frame;
    image_index = 0;
  }
  // TakeImageFrame adds this offset to the image index; left over from the old sprite, it would
  // shift the first frame taken from the new one.
  image_wrap = 0;
  // A skeleton sprite's skeleton is there from the start (so that skeleton collision sees it),
  // and one the sprite no longer shows goes.
  if (skeleton_draw || (sprite && sprite->kind == sprite::SpriteKind::Skeleton)) (void)GetSkeletonInstance();
  InvalidateBBox();
}

// The mask's skeleton is not touched here: GetMaskSkeleton drops or makes it when it is next asked
// for.
void CInstance::SetMaskIndex(int32_t p_mask) {
  if (p_mask == mask_index) return;
  InvalidateBBox();
  mask_index = p_mask;
}

// Although const, the call can change the instance for a skeleton sprite: GetSkeletonInstance may
// make or drop the skeleton and rescale image_index.
float CInstance::GetImageNumber() const {
  const sprite::CSprite* sprite = sprite::FindSpriteByIndex(sprite_index);
  if (!sprite) return 0.0f;
  if (sprite->kind != sprite::SpriteKind::Skeleton) return float(sprite->frame_count);
  // A skeleton sprite counts the frames of its track-0 animation; the skeleton is made on the
  // first reading, as on the first draw.
  const sprite::CSkeletonInstance* own = const_cast<CInstance*>(this)->GetSkeletonInstance();
  // No skeleton comes back when the sprite's data is not valid, or while the skeleton of an
  // earlier sprite is still posing; the count reads 0 then.
  return own ? own->GetTrackLength(sprite, 0) : 0.0f;
}

// Accepts a null or non-instance self and answers 0, so script getters can call it without a
// check. The wrap offset is neither added nor consumed.
float CInstance::GetImageIndex(const script::VVObjectBase* p_self) {
  if (!p_self || p_self->m_kind != script::ObjectKind::Instance) return 0;
  return static_cast<const CInstance*>(p_self)->image_index;
}

// Reading the frame consumes the wrap offset: with image_index 0.5 and image_wrap 4, the first
// call gives 4.5 and a second one 0.5. On false, out_sprite is left untouched.
bool CInstance::TakeSelfSprite(script::VVObjectBase* p_self, sprite::SelfSprite* out_sprite) {
  CInstance* instance = AsInstance(p_self);
  if (instance == nullptr) return false;
  *out_sprite = {.sprite = instance->sprite_index,
                 .sub_image = instance->TakeImageFrame(),
                 .x = instance->x,
                 .y = instance->y,
                 .xscale = instance->image_xscale,
                 .yscale = instance->image_yscale,
                 .angle = instance->image_angle,
                 .blend = instance->image_blend,
                 .alpha = instance->image_alpha};
  return true;
}

// ---------------------------------------------------------------------------------------------
// Alarms
// ---------------------------------------------------------------------------------------------

int32_t CInstance::GetAlarm(int32_t p_index) const {
  return p_index >= 0 && p_index < kAlarmCount ? alarm[p_index] : -1;
}

// An index outside 0 to 11 is ignored here and reads as -1 in GetAlarm. Script indices are folded
// into the range by AlarmIndex before they get here.
void CInstance::SetAlarm(int32_t p_index, int32_t p_value) {
  if (p_index >= 0 && p_index < kAlarmCount) alarm[p_index] = p_value;
}

// ---------------------------------------------------------------------------------------------
// Path and timeline
// ---------------------------------------------------------------------------------------------

void CInstance::SetPathIndex(int32_t p_value) {
  EnsurePathState().path_index = p_value;
}
void CInstance::SetPathPosition(float p_value) {
  // Kept within 0 and 1, so 1.25 is stored as 1. The timeline positions below are stored without
  // such a limit.
  EnsurePathState().path_position = ClampUnit(p_value);
}
void CInstance::SetPathPositionPrevious(float p_value) {
  EnsurePathState().path_positionprevious = ClampUnit(p_value);
}
void CInstance::SetPathSpeed(float p_value) {
  EnsurePathState().path_speed = p_value;
}
void CInstance::SetPathScale(float p_value) {
  EnsurePathState().path_scale = p_value;
}
void CInstance::SetPathOrientation(float p_value) {
  EnsurePathState().path_orientation = p_value;
}
void CInstance::SetPathEndAction(int32_t p_value) {
  // The number is stored unchecked, so it need not be one of the PathEndAction values.
  EnsurePathState().path_endaction = p_value;
}
void CInstance::SetPathOriginX(float p_value) {
  EnsurePathState().path_origin_x = p_value;
}
void CInstance::SetPathOriginY(float p_value) {
  EnsurePathState().path_origin_y = p_value;
}
void CInstance::SetTimelineIndex(int32_t p_value) {
  EnsurePathState().timeline_index = p_value;
}
void CInstance::SetTimelinePosition(float p_value) {
  EnsurePathState().timeline_position = p_value;
}
void CInstance::SetTimelinePreviousPosition(float p_value) {
  EnsurePathState().timeline_previous = p_value;
}
void CInstance::SetTimelineSpeed(float p_value) {
  EnsurePathState().timeline_speed = p_value;
}

}  // namespace world
