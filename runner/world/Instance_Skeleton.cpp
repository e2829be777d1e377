// Instances' own skeletons: made on first use from the skeleton sprite shown, remade when the
// sprite changes, rescaled when the track-0 frame count changes; the current skeleton owner and
// the animation events it receives.
#include "runner/world/Instance_Skeleton.h"

#include "runner/data/Data.h"
#include "runner/input/Input.h"
#include "runner/sprite/Sprite_Skeleton_Data.h"
#include "runner/sprite/Sprite_Skeleton_Instance.h"
#include "runner/world/Event_Dispatch.h"
#include "runner/world/World_State.h"

namespace world {

namespace {

// The skeleton data of the sprite when it is a skeleton sprite whose data read, else null.
const sprite::SkeletonSpriteData* SkeletonDataOf(const sprite::CSprite* p_sprite) {
  // The null tests come first because the later ones read through the pointers. Plain sprites,
  // missing sprites and unreadable data all end as null, which callers treat alike.
  if (!p_sprite || p_sprite->kind != sprite::SpriteKind::Skeleton || !p_sprite->skeleton ||
      !p_sprite->skeleton->IsValid())
    return nullptr;
  // The sprite keeps ownership; the pointer is good only as long as the sprite holds this data.
  return p_sprite->skeleton.get();
}

const sprite::SkeletonSpriteData* SkeletonDataOf(int32_t p_index) {
  return SkeletonDataOf(sprite::FindSpriteByIndex(p_index));
}

// How a sprite collides is separate from its kind: a sprite drawn as a skeleton may still collide
// by another shape.
bool CollidesBySkeleton(const sprite::CSprite* p_sprite) {
  return p_sprite && p_sprite->collision_kind == sprite::CollisionKind::Skeleton;
}

}  // namespace

// Looks the sprite up anew on each call. While a busy skeleton can't be dropped, this may be
// another sprite than the one its data came from.
const sprite::CSprite* InstanceSkeleton::Sprite() const {
  return sprite::FindSpriteByIndex(m_instance.sprite_index);
}

void InstanceSkeleton::AnimationUpdate() {
  // The event's script may assign sprite_index, which leads through SetSpriteIndex to
  // GetSkeletonInstance. Without the busy mark that call would destroy this object while its own
  // method is still running.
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

// The instance owns the result. Don't keep the pointer across script code or a sprite change,
// since a later call may drop the skeleton.
sprite::CSkeletonInstance* CInstance::GetSkeletonInstance() {
  const sprite::SkeletonSpriteData* data = SkeletonDataOf(sprite_index);
  // The comparison is between data pointers. For a sprite that is no skeleton sprite data is null,
  // so changing to one drops the old skeleton here.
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
  // A new skeleton has seen -1, so its first length is only recorded. Requiring both lengths above
  // 0 avoids a division by zero and an index scaled to 0.
  if (seen > 0 && count > 0 && count != seen) {
    const float ratio = count / seen;
    // With 20 frames seen and 30 now, index 10 becomes 15, still halfway. last_frame is scaled by
    // the same ratio so that both stay measured in the new frames.
    image_index *= ratio;
    own.last_frame *= ratio;
  }
  // Stored even when it is 0; the next positive length is then only recorded, without rescaling.
  seen = count;
  return &own;
}

sprite::CSkeletonInstance* CInstance::SyncSkeleton() {
  sprite::CSkeletonInstance* own = GetSkeletonInstance();
  // A non-null own is the skeleton inside skeleton_draw, so the host can be dereferenced here.
  if (own) own->SyncToInstance(*skeleton_draw);
  return own;
}

// The source has to be another instance, because this one's mask skeleton is dropped before the
// source's is read. Both skeletons are made anew, and nothing is shared but their data.
void CInstance::CopySkeletonFrom(const CInstance& p_source) {
  skeleton_collision.reset();
  if (const sprite::CSkeletonInstance* mask = p_source.skeleton_collision.get()) {
    skeleton_collision = std::make_unique<sprite::CSkeletonInstance>(mask->Data());
    skeleton_collision->CopyFrom(*mask);
  }
  // A skeleton that is posing must survive, so the instance keeps its own drawn skeleton; the mask
  // skeleton has been replaced by then.
  if (skeleton_draw && skeleton_draw->busy > 0) return;
  skeleton_draw.reset();
  const InstanceSkeleton* from = p_source.skeleton_draw.get();
  if (!from) return;
  // The host is this instance, so frames and events come from the copy. The data is what the
  // source's skeleton was made from, even if the source has changed its sprite since.
  skeleton_draw = std::make_unique<InstanceSkeleton>(*this, *from->data);
  skeleton_draw->skeleton.CopyFrom(from->skeleton);
  // Carrying the count over lets the next GetSkeletonInstance still notice a changed length; the
  // initial -1 would make it skip the rescale.
  skeleton_draw->frame_count = from->frame_count;
}

sprite::CSkeletonInstance* CInstance::GetMaskSkeleton() {
  // A leftover skeleton with no mask set doesn't leave here: it goes on to be dropped below.
  if (mask_index < 0 && !skeleton_collision) return nullptr;
  const sprite::CSprite* mask = mask_index >= 0 ? sprite::FindSpriteByIndex(mask_index) : nullptr;
  const sprite::SkeletonSpriteData* wanted = CollidesBySkeleton(mask) ? SkeletonDataOf(mask) : nullptr;
  if (skeleton_collision && (!wanted || skeleton_collision->Data() != wanted->Data())) {
    skeleton_collision.reset();
    InvalidateBBox();
  }
  if (wanted && !skeleton_collision) {
    skeleton_collision = std::make_unique<sprite::CSkeletonInstance>(*wanted);
    // The box depends on the collision skeleton, so making one marks it out of date just as
    // dropping one does.
    InvalidateBBox();
  }
  return skeleton_collision.get();
}

// A mask replaces the sprite entirely: when the mask doesn't collide by skeleton the answer is
// null, even if the sprite would.
sprite::CSkeletonInstance* CInstance::GetCollisionSkeleton() {
  if (mask_index >= 0) return GetMaskSkeleton();
  return CollidesBySkeleton(sprite::FindSpriteByIndex(sprite_index)) ? GetSkeletonInstance() : nullptr;
}

// Answers without making anything. For the instance's own sprite it is therefore false until
// skeleton_draw exists, whereas GetCollisionSkeleton would make it.
bool CInstance::UsesSkeletonCollision() const {
  if (mask_index >= 0) return CollidesBySkeleton(sprite::FindSpriteByIndex(mask_index));
  return skeleton_draw && CollidesBySkeleton(sprite::FindSpriteByIndex(sprite_index));
}

// A skeleton mask is posed at frame 0 whatever the image index. Pass false to look at the index
// without using up the wrap offset.
float CInstance::GetCollisionFrame(bool p_consume) {
  if (mask_index >= 0 && CollidesBySkeleton(sprite::FindSpriteByIndex(mask_index))) return 0;
  return p_consume ? TakeImageFrame() : image_index;
}

// The skeleton is fetched before the frame is read, because GetSkeletonInstance may rescale
// image_index.
CollisionPose::CollisionPose(CInstance& r_instance) : skeleton(r_instance.GetCollisionSkeleton()) {
  if (!skeleton) return;
  if (r_instance.skeleton_draw && skeleton == &r_instance.skeleton_draw->skeleton) receiver = &r_instance;
  frame = r_instance.GetCollisionFrame(true);
  at.x = r_instance.x;
  at.y = r_instance.y;
  at.xscale = r_instance.image_xscale;
  at.yscale = r_instance.image_yscale;
  at.angle = r_instance.image_angle;
  sprite = r_instance.CollisionSprite();
}

bool CollisionPose::Pose() const {
  if (!skeleton) return false;
  // The scope is a named object so that it lasts until Update has returned and the events of the
  // pose find their receiver.
  const sprite::SkeletonOwnerScope owner(receiver);
  return skeleton->Update(frame, at.x, at.y, at.xscale, at.yscale, at.angle, nullptr, sprite);
}

bool CollisionPose::Bounds(sprite::RectF* out_box) const {
  if (!skeleton) return false;
  const sprite::SkeletonOwnerScope owner(receiver);
  return skeleton->GetBoundsRect(out_box, frame, at.x, at.y, at.xscale, at.yscale, at.angle, sprite);
}

// The offset counts for one reading only; a second call before it is set again returns the bare
// image index.
float CInstance::TakeImageFrame() {
  const float frame = image_index + image_wrap;
  image_wrap = 0;
  return frame;
}

CInstance* SkeletonOwner() {
  return World::State().skeleton_owner;
}

// Keep the returned owner and put it back afterwards, so that a pose started inside another one
// doesn't lose the outer owner.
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
  // The string falls back to the default in the event's data when the event has none of its own;
  // the integer and the float are taken from the event itself.
  const std::string& text = p_event.has_string ? p_event.string_value : p_data.string_value;
  // Runs parallel to keys and texts, five entries each. The entries for name and string carry
  // text, so their 0 here only fills the place.
  const double reals[] = {0, double(p_track), double(p_event.int_value), double(p_event.float_value), 0};
  const char* texts[] = {p_data.name.c_str(), nullptr, nullptr, nullptr, text.c_str()};
  const int32_t map = data::CreateDsMapFromPairs(5, keys, reals, texts);
  // This event may be raised while another one's data is current, so the earlier map is remembered
  // and put back at the end.
  const int32_t before = input::CurrentEventData();
  input::SetCurrentEventData(map);
  {
    // The script may change the owner's sprite, and the mark keeps the posing skeleton alive
    // through that. BusySkeleton accepts null, for an owner without its own skeleton.
    const BusySkeleton busy(owner->skeleton_draw.get());
    (void)PerformEventSafe(owner, owner, EventKind::Other, kOtherAnimationEvent);
  }
  // The script may have destroyed the map itself, hence the call that tolerates a missing one.
  data::DsMapDestroyIfExists(map);
  input::SetCurrentEventData(before);
}

}  // namespace world
