#pragma once
// An instance's own skeleton: the skeleton instance of the skeleton sprite it shows, with the
// instance as its host (image speed, sprite, frame, transform, the Animation Update event), and
// the world's side of skeleton animation: the current skeleton owner and the animation events
// it receives as Other events with `event_data`, and the pose a skeleton collision test takes.
//
// Invariants: an own skeleton is made from the data of the sprite its instance showed when it
// was made; while it is busy (posing: its Animation Update or an animation event runs script
// code) it is never dropped, so that the pose in progress keeps its skeleton.
//
// Threads: main thread only.

#include <cstdint>

#include "runner/sprite/Sprite.h"
#include "runner/sprite/Sprite_Skeleton_Instance.h"
#include "runner/world/Instance_Class.h"

namespace world {

class InstanceSkeleton final : public sprite::SkeletonInstanceHost {
 public:
  InstanceSkeleton(CInstance& r_instance, const sprite::SkeletonSpriteData& p_data)
      : skeleton(p_data), data(&p_data), m_instance(r_instance) {}

  [[nodiscard]] float ImageSpeed() const override { return m_instance.image_speed; }
  [[nodiscard]] const sprite::CSprite* Sprite() const override;
  void AnimationUpdate() override;
  [[nodiscard]] float TakeFrame() override { return m_instance.TakeImageFrame(); }
  [[nodiscard]] sprite::Placement Transform() const override;
  [[nodiscard]] script::VVObjectBase* Owner() override { return &m_instance; }

  sprite::CSkeletonInstance skeleton;
  const sprite::SkeletonSpriteData* data;
  int32_t busy = 0;        // script code of this skeleton's pose is running
  float frame_count = -1;  // the track-0 frame count the instance saw last; -1 before any

 private:
  CInstance& m_instance;
};

// Marks an own skeleton busy for the scope.
class BusySkeleton {
 public:
  explicit BusySkeleton(InstanceSkeleton* p_skeleton) : m_skeleton(p_skeleton) {
    if (m_skeleton) ++m_skeleton->busy;
  }
  ~BusySkeleton() {
    if (m_skeleton) --m_skeleton->busy;
  }
  BusySkeleton(const BusySkeleton&) = delete;
  BusySkeleton& operator=(const BusySkeleton&) = delete;

 private:
  InstanceSkeleton* m_skeleton;
};

// What a collision test of an instance poses: its collision skeleton, at the collision frame
// (taken once: the wrap offset is consumed), its transform and collision sprite; the animation
// events of the pose go to the instance when the skeleton is its own, to none for a mask's.
struct CollisionPose {
  explicit CollisionPose(CInstance& r_instance);
  // Poses under the event receiver; true when the skeleton posed anew.
  bool Pose() const;
  // Poses so, then the box of the attachment polygons; false when there are none.
  [[nodiscard]] bool Bounds(sprite::RectF* out_box) const;

  sprite::CSkeletonInstance* skeleton;
  CInstance* receiver = nullptr;
  float frame = 0;
  sprite::Placement at;
  const sprite::CSprite* sprite = nullptr;
};

// The current skeleton owner (null: none), and the change of it; returns the one before.
[[nodiscard]] CInstance* SkeletonOwner();
CInstance* SetSkeletonOwner(CInstance* p_owner);

// An animation event for the current skeleton owner: a map {"name", "track", "integer",
// "float", "string"} is `event_data` while the owner's Other event 59 runs, then destroyed.
// Nothing without an owner.
void RaiseSkeletonEvent(int32_t p_track, const sprite::skel::EventData& p_data,
                        const sprite::skel::Event& p_event);

}  // namespace world
