#pragma once
// Instances: one live instance of an object in the running room.
//
// A `CInstance` is a collected object (object kind 1) so that scripts can hold it and give it
// variables of their own; beside its variable map it carries fixed built-in fields (position,
// motion, sprite and image state, bounding box, alarms, path and timeline state, flags) that the
// built-in variables read and write and the frame drives. Instances are reached by id through
// the id map; the room owns them.
//
// Live: none of deleted (0x1), deactivated (0x2) and managed destroy pending (0x100000) is set.
// Present: neither 0x1 nor 0x100000 is set.
//
// An instance is made with `new` in the record pool, one to a block (its walked fields lie in
// the block's record: Instance_Hot.h); it is never made elsewhere, nor copied (CopyFrom copies
// the fields).
//
// Threads: created, changed and destroyed on the main thread; the collector thread may run
// ThreadFree on an instance nothing reaches any more, but instances are swept on the main thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "runner/script/Script.h"
#include "runner/world/Instance_BBox.h"
#include "runner/world/Instance_Hot.h"
#include "runner/world/Instance_State.h"

namespace script {
class CCode;
}
namespace sprite {
class CSprite;
class CSkeletonInstance;
struct SelfSprite;
struct TileQuad;
}  // namespace sprite

namespace world {

class CInstance;
class CObjectDef;
class InstanceSkeleton;
class CRoom;

// A link in one of the runner's intrusive working lists.
struct InstanceLink {
  InstanceLink* next;
  InstanceLink* previous;
  void* owner;          // the list the instance is in, or null
  CInstance* instance;  // the instance the link belongs to
};

class CInstance final : public script::VVObjectBase {
 public:
  CInstance(float p_x, float p_y, int32_t p_id, int32_t p_object_index, bool p_add_to_object_list);
  ~CInstance() override;

  bool Mark(uint32_t* p_bitmap, int32_t p_bit_count) override;
  void Free(bool p_keep_map) override;
  void ThreadFree(bool p_keep_map, script::GCFreeList* p_list) override;
  void PreFree() override;

  void SetObjectIndex(int32_t p_object_index, bool p_add_to_object_list);
  // Leaves the deferred-change lists, the spatial index and its object's lists.
  void Unlink();
  void CopyFrom(const CInstance& p_source, bool p_add_to_object_list);
  void Activate();
  void Deactivate();
  void SetDeactivated(bool p_deactivated);
  void ChangeObjectDeferred(int32_t p_object_index);
  void CompleteObjectChange();
  // Marks the box out of date (flag 0x8) and queues its refresh when the instance belongs in the
  // spatial index (QueueBBoxRefresh).
  void InvalidateBBox();
  PathState& EnsurePathState();

  // --- Setters that keep derived values consistent (Instance_Setters.cpp) --------------------
  // Every geometry change marks the box out of date. Derived speeds and directions snap to the
  // nearest integer when within 0.0001 of it.
  void SetSpeedFromComponents();
  void SetComponentsFromSpeed();
  void SetHSpeed(float p_value);
  void SetVSpeed(float p_value);
  void SetSpeed(float p_value);
  void SetDirection(float p_value);
  void SetPosition(float p_x, float p_y);
  void SetImageXScale(float p_value);
  void SetImageYScale(float p_value);
  // A NaN angle is reported as a runtime error.
  void SetImageAngle(float p_value);
  // The place or angle changed: an instance with a body goes back onto it at the next physics
  // update, asleep or not. The setters call it; so does every writer that sets the fields directly.
  void ReportMoveToPhysics();
  void UpdateSimpleDrawFlag();
  // Rewinds the image when the new sprite has fewer frames than the current image index.
  void SetSpriteIndex(int32_t p_sprite);
  void SetMaskIndex(int32_t p_mask);
  // The sprite's frame count; 0 when `sprite_index` names no sprite.
  [[nodiscard]] float GetImageNumber() const;
  // What `image_index` reads: the instance's image index; 0 for other collected objects.
  [[nodiscard]] static float GetImageIndex(const script::VVObjectBase* p_self);
  // What draw_self draws of an instance (its pending image wrap offset taken); false for others.
  static bool TakeSelfSprite(script::VVObjectBase* p_self, sprite::SelfSprite* out_sprite);
  // The frame a skeleton draw or sync poses at: the image index plus the pending wrap offset,
  // which is cleared.
  [[nodiscard]] float TakeImageFrame();

  // --- The instance's own skeleton (Instance_Skeleton.cpp) ------------------------------------
  // The skeleton instance of the skeleton sprite the instance shows, made on first use and
  // remade when the sprite changes; null while the sprite is no skeleton sprite (one it showed
  // before is dropped then, unless it is posing right now).
  [[nodiscard]] sprite::CSkeletonInstance* GetSkeletonInstance();
  // Poses the own skeleton at the instance's frame and transform (SyncToInstance); null without one.
  sprite::CSkeletonInstance* SyncSkeleton();
  // The own skeleton becomes a copy of p_source's (none when it has none), unless it is posing;
  // the collision skeleton always becomes a copy of p_source's (or none).
  void CopySkeletonFrom(const CInstance& p_source);
  // The collision skeleton, wanted while `mask_index` names a sprite of collision kind 3: made
  // from that sprite's skeleton data when missing, freed when unwanted or made from other data
  // (each marks the box out of date).
  sprite::CSkeletonInstance* GetMaskSkeleton();
  // The skeleton the collision tests pose: with a mask the collision skeleton, else the own
  // skeleton when the sprite collides by skeleton; null otherwise.
  [[nodiscard]] sprite::CSkeletonInstance* GetCollisionSkeleton();
  [[nodiscard]] bool UsesSkeletonCollision() const;
  // The frame a skeleton test poses at: 0 for a mask of collision kind 3, else the image index
  // plus (when p_consume, which clears it) the pending wrap offset.
  [[nodiscard]] float GetCollisionFrame(bool p_consume);
  // Alarms 0 to 11; other indices read -1 and ignore writes.
  [[nodiscard]] int32_t GetAlarm(int32_t p_index) const;
  void SetAlarm(int32_t p_index, int32_t p_value);
  // Path and timeline fields: each makes the path record when missing, then stores.
  void SetPathIndex(int32_t p_value);
  void SetPathPosition(float p_value);          // clamped to [0, 1]
  void SetPathPositionPrevious(float p_value);  // clamped to [0, 1]
  void SetPathSpeed(float p_value);
  void SetPathScale(float p_value);
  void SetPathOrientation(float p_value);
  void SetPathEndAction(int32_t p_value);
  void SetPathOriginX(float p_value);
  void SetPathOriginY(float p_value);
  void SetTimelineIndex(int32_t p_value);
  void SetTimelinePosition(float p_value);
  void SetTimelinePreviousPosition(float p_value);
  void SetTimelineSpeed(float p_value);

  // --- Motion and paths (Instance_Motion.cpp) -------------------------------------------------
  // Angles in degrees, anticlockwise, y down; sine and cosine in single precision.
  // Whether the motion pass leaves the instance as it is: no speed, friction, gravity or path,
  // and no skeleton (whose bounding box a move renews even to the same place).
  [[nodiscard]] bool AtRest() const {
    return hspeed == 0 && vspeed == 0 && friction == 0 && gravity == 0 && !path_state && !skeleton_draw;
  }
  // One step of friction (towards speed 0, never past it) and then gravity.
  void ApplyFrictionAndGravity();
  // Adds a motion of p_speed along p_direction to the speed components.
  void AddMotion(float p_direction, float p_speed);
  // Starts following path p_path; a negative index only stores it, an unknown path or one of no
  // length stops any path. Absolute paths move the instance to the path's starting end.
  void StartPath(int32_t p_path, float p_speed, float p_scale, float p_orientation, bool p_relative,
                 int32_t p_end_action);
  // One step along the path; true when an end was reached with a non-zero path speed. The step
  // leaves `direction` along the path and the speeds at 0.
  bool AdvancePath();

  // --- Bounding box and collision tests (Instance_BBox.cpp, Instance_Collision.cpp) ----------
  // The sprite giving the collision shape: `mask_index` when 0 or more, else `sprite_index`.
  [[nodiscard]] sprite::CSprite* CollisionSprite() const;
  // Computes the box now (flag 0x8 cleared); true when the spatial index entry was moved.
  bool ComputeBoundingBox(bool p_update_index);
  // Recomputes the box when it is out of date.
  void RefreshBoundingBox(bool p_update_index);
  [[nodiscard]] OrientedBox GetOrientedBoundingBox() const;
  [[nodiscard]] BBox Box() const { return {bbox_left, bbox_top, bbox_right, bbox_bottom}; }
  // Shape tests against the instance: its box first, then its collision shape; p_precise asks
  // for the mask. Deleted instances and those pending a managed destroy meet nothing.
  bool CollisionPoint(float p_x, float p_y, bool p_precise);
  bool CollisionRectangle(float p_x1, float p_y1, float p_x2, float p_y2, bool p_precise);
  bool CollisionEllipse(float p_x1, float p_y1, float p_x2, float p_y2, bool p_precise);
  bool CollisionLine(float p_x1, float p_y1, float p_x2, float p_y2, bool p_precise);
  bool CollidesWithInstance(CInstance* p_other, bool p_refresh_boxes);
  // The instance's mask, where its box now lies, against the pixels of one tile (p_cell in the
  // room, p_source in the tile set sprite's image, p_tile_mask that sprite's frame-0 mask).
  [[nodiscard]] bool CollidesWithTile(const sprite::TileQuad& p_cell, const sprite::TileQuad& p_source,
                                      std::span<const uint8_t> p_tile_mask, const sprite::CSprite& p_tileset);

  // --- Spatial index (Spatial_Index.cpp) ------------------------------------------------------
  // Moves the instance to the front of the collision list when its object has collision events.
  void QueueForCollision();
  // Moves the index entry from p_old to the current box, or enters it, when the instance belongs
  // in the index; true when it did.
  bool UpdateSpatialIndex(const BBox& p_old);
  // Leaves the index and both work lists.
  void RemoveFromSpatialIndex();

  bool IsLive() const { return (flags & kInstanceNotLive) == 0; }
  bool IsPresent() const { return (flags & kInstanceNotPresent) == 0; }

  // Instances are made only in the record pool, whose record of each block holds the walked
  // fields (Instance_Hot.h).
  static void* operator new(size_t p_size);
  static void operator delete(void* p_block);
  // The record of the walked fields.
  [[nodiscard, gnu::always_inline]] InstanceHotFields* HotFields() { return HotFieldsOf(this); }
  [[nodiscard, gnu::always_inline]] const InstanceHotFields* HotFields() const { return HotFieldsOf(this); }

  // Built-in fields. What every event phase's walk reads (the live flags, the creation stamp,
  // the object) and the position are in the record, so that a walk whose events move their
  // instances reads two instances' fields a line.
  [[no_unique_address]] HotField<&InstanceHotFields::flags> flags;  // kInstanceDrawnBySequence when made
  [[no_unique_address]] HotField<&InstanceHotFields::object_index> object_index;
  [[no_unique_address]] HotField<&InstanceHotFields::creation_stamp> creation_stamp;
  [[no_unique_address]] HotField<&InstanceHotFields::x> x;
  [[no_unique_address]] HotField<&InstanceHotFields::y> y;
  int32_t id = 0;
  int32_t sprite_index = 0;
  float xstart = 0;
  float ystart = 0;
  float xprevious = 0;
  float yprevious = 0;
  float direction = 0;
  float speed = 0;
  float friction = 0;
  float gravity_direction = 270;
  float gravity = 0;
  float hspeed = 0;
  float vspeed = 0;
  CObjectDef* object = nullptr;
  void* physics_body = nullptr;
  std::unique_ptr<InstanceSkeleton> skeleton_draw;                // the own skeleton, made on first use
  std::unique_ptr<sprite::CSkeletonInstance> skeleton_collision;  // the mask's skeleton
  VVObjectBase* sequence_instance = nullptr;
  float sprite_sequence_position = 0;
  uint32_t sprite_sequence_word = 0;
  float sprite_sequence_speed = 1.0f;
  float image_index = 0;
  float image_wrap = 0;
  float image_speed = 1.0f;
  float image_xscale = 1.0f;
  float image_yscale = 1.0f;
  float image_angle = 0;
  float image_alpha = 1.0f;
  uint32_t image_blend = 0xFFFFFF;
  float bbox_left = 0;
  float bbox_top = 0;
  float bbox_right = 0;
  float bbox_bottom = 0;
  int32_t alarm[12] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  int32_t managed_destroy_frame = -1;
  PathState* path_state = nullptr;
  script::CCode* creation_code = nullptr;
  script::CCode* pre_create_code = nullptr;
  CObjectDef* pending_object = nullptr;
  int32_t layer = -1;
  int32_t mask_index = -1;
  CInstance* room_list_next = nullptr;
  CInstance* room_list_prev = nullptr;
  InstanceLink collision_link{&collision_link, &collision_link, nullptr, this};
  InstanceLink bbox_link{&bbox_link, &bbox_link, nullptr, this};
  InstanceLink tile_link{&tile_link, &tile_link, nullptr, this};
  InstanceLink with_link{&with_link, &with_link, nullptr, this};
  float depth = 0;
  float last_frame_count = -1.0f;
  int32_t collision_stamp = -1;
  bool outside_room = false;  // outside the room at the last Outside Room phase (fires once on leaving)
  // Under the mouse: bits 0-1 the state (1 inside, 2 outside), bits 2-3 the state bits that
  // changed at the last evaluation. Evaluated only for objects with mouse enter or leave events.
  uint16_t mouse_over = 2;
};

// p_object as an instance; null when it is null or another kind of object.
inline CInstance* AsInstance(script::VVObjectBase* p_object) {
  return p_object && p_object->m_kind == script::ObjectKind::Instance ? static_cast<CInstance*>(p_object)
                                                                      : nullptr;
}

// Enters an instance in the id map (the room does this as it adds one).
void RegisterInstanceId(CInstance* p_instance);
void UnregisterInstanceId(CInstance* p_instance);
// Deletes every instance still in the id map, and every one dropped from it that the collector
// still holds (shut-down), and empties the map. Call it after the rooms are freed and the
// collector's roots released (as FinishCollection does): it deletes what a room, a traveller or a
// root still holds too.
void DeleteAllInstances();
// The shared prototype of every instance ("[[Instance]]").
script::VVObjectBase* InstancePrototype();
void ForgetInstancePrototype();

// The event-phase counter: instances made during a pass are skipped by it. Returns the counter
// and raises it by one.
int64_t TakeEventPhaseStamp();

// The frame's deferred-change lists (pending object changes, activation changes).
struct DeferredInstanceList {
  CInstance** items = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
};
// Appends unless already present; returns the position.
int32_t InstanceListAddUnique(DeferredInstanceList& p_list, CInstance* p_instance);
void InstanceListRemove(DeferredInstanceList& p_list, CInstance* p_instance);
DeferredInstanceList& PendingObjectChanges();
DeferredInstanceList& ActivationChanges();

// Set when cached instance lists of the collision built-ins are stale.
struct InstanceListCaches {
  bool active_stale = true;
  bool deactivated_stale = true;
};
InstanceListCaches& GetInstanceListCaches();

}  // namespace world
