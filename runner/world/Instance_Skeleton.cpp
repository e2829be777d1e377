// Instances' own skeletons: made on first use from the skeleton sprite shown, remade when the
// sprite changes, rescaled when the track-0 frame count changes; the current skeleton owner and
// the animation events it receives.
#include "runner/world/Instance_Skeleton.h"

#include "runner/data/Data.h"
#include "runner/input/Input.h"
#include "runner/world/Event_Dispatch.h"
#include "runner/world/World_State.h"

namespace world {

namespace {

// The skeleton data of the sprite p_index when it is a skeleton sprite whose data read, else null.
const sprite::SkeletonSpriteData* SkeletonDataOf(int32_t p_index) {
  const sprite::CSprite* shown = sprite::FindSpriteByIndex(p_index);
  if (!shown || shown->kind != sprite::SpriteKind::Skeleton || !shown->skeleton ||
      !shown->skeleton->IsValid())
    return nullptr;
  return shown->skeleton.get();
}

}  // namespace

const sprite::CSprite* InstanceSkeleton::Sprite() const {
  return sprite::FindSpriteByIndex(m_instance.sprite_index);
}

void InstanceSkeleton::AnimationUpdate() {
  const BusySkeleton busy(this);
  (void)PerformEventSafe(&m_instance, &m_instance, EventKind::Other, kOtherAnimationUpdate);
}

sprite::Placement InstanceSkeleton::Transform() const {
  sprite::Placement at;
  at.x = m_instance.x;
  at.y = m_instance.y;
  at.xscale = m_instance.image_xscale;
  at.yscale = m_instance.image_yscale;
  at.angle = m_instance.image_angle;
  return at;
}

sprite::CSkeletonInstance* CInstance::GetSkeletonInstance() {
  const sprite::SkeletonSpriteData* data = SkeletonDataOf(sprite_index);
  if (skeleton_draw && skeleton_draw->data != data) {
    // Posing now: a later call drops it, once its pose has finished.
    if (skeleton_draw->busy > 0) return nullptr;
    skeleton_draw.reset();
  }
  if (!data) return nullptr;
  if (!skeleton_draw) skeleton_draw = std::make_unique<InstanceSkeleton>(*this, *data);
  // A new track-0 length keeps the image index at the same point of the animation.
  sprite::CSkeletonInstance& own = skeleton_draw->skeleton;
  const float count = own.GetTrackLength(skeleton_draw->Sprite(), 0);
  float& seen = skeleton_draw->frame_count;
  if (seen > 0 && count > 0 && count != seen) {
    const float ratio = count / seen;
    image_index *= ratio;
    own.last_frame *= ratio;
  }
  seen = count;
  return &own;
}

sprite::CSkeletonInstance* CInstance::SyncSkeleton() {
  sprite::CSkeletonInstance* own = GetSkeletonInstance();
  if (own) own->SyncToInstance(*skeleton_draw);
  return own;
}

void CInstance::CopySkeletonFrom(const CInstance& p_source) {
  if (skeleton_draw && skeleton_draw->busy > 0) return;
  skeleton_draw.reset();
  const InstanceSkeleton* from = p_source.skeleton_draw.get();
  if (!from) return;
  skeleton_draw = std::make_unique<InstanceSkeleton>(*this, *from->data);
  skeleton_draw->skeleton.CopyFrom(from->skeleton);
  skeleton_draw->frame_count = from->frame_count;
}

float CInstance::TakeImageFrame() {
  const float frame = image_index + image_wrap;
  image_wrap = 0;
  return frame;
}

CInstance* SkeletonOwner() {
  return World::State().skeleton_owner;
}

CInstance* SetSkeletonOwner(CInstance* p_owner) {
  CInstance*& owner = World::State().skeleton_owner;
  CInstance* previous = owner;
  owner = p_owner;
  return previous;
}

void RaiseSkeletonEvent(int32_t p_track, const sprite::skel::EventData& p_data,
                        const sprite::skel::Event& p_event) {
  CInstance* owner = SkeletonOwner();
  if (!owner) return;
  const char* keys[] = {"name", "track", "integer", "float", "string"};
  const std::string& text = p_event.has_string ? p_event.string_value : p_data.string_value;
  const double reals[] = {0, double(p_track), double(p_event.int_value), double(p_event.float_value), 0};
  const char* texts[] = {p_data.name.c_str(), nullptr, nullptr, nullptr, text.c_str()};
  const int32_t map = data::CreateDsMapFromPairs(5, keys, reals, texts);
  const int32_t before = input::CurrentEventData();
  input::SetCurrentEventData(map);
  {
    const BusySkeleton busy(owner->skeleton_draw.get());
    (void)PerformEventSafe(owner, owner, EventKind::Other, kOtherAnimationEvent);
  }
  data::DsMapDestroyIfExists(map);
  input::SetCurrentEventData(before);
}

}  // namespace world
