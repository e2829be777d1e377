#pragma once
// `CSkeletonInstance`: one instance's posed skeleton over its sprite's `SkeletonSpriteData`: the
// skeleton, its animation state with tracks and mixes, its bounding polygons, and the mapping of
// the instance's image index (frames) onto animation time.
//
// Units: a frame is one unit of image_index. Seconds per frame (SPF) is 1 / the sprite's speed
// when a sprite is given whose speed is in frames per second, else 1 / the game's speed. The
// frame count of an animation is its duration / SPF.
//
// Invariants: `last_frame` stays wrapped into [0, frames of track 0); the skeleton's x, y and
// scales and `last_angle` hold the last applied transform. The angle is never put into the
// skeleton: its root stays unturned and the bounding polygons (and drawing) turn about the
// skeleton's x, y.
//
// Threads: main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runner/sprite/Skeleton_Animation.h"
#include "runner/sprite/Sprite_Main.h"

namespace data {
class CDS_List;
}

namespace sprite {

class SkeletonSpriteData;
class CSkeletonSkin;

// What a skeleton instance asks of the instance that shows it (the world implements it).
class SkeletonInstanceHost {
 public:
  virtual ~SkeletonInstanceHost() = default;
  [[nodiscard]] virtual float ImageSpeed() const = 0;
  [[nodiscard]] virtual const CSprite* Sprite() const = 0;
  // Runs the instance's Animation Update event.
  virtual void AnimationUpdate() = 0;
  // The frame a sync poses at: the image index plus the pending image wrap offset, which it
  // clears.
  [[nodiscard]] virtual float TakeFrame() = 0;
  // The instance's position, scales and angle.
  [[nodiscard]] virtual Placement Transform() const = 0;
  // The instance itself, as the current skeleton owner.
  [[nodiscard]] virtual script::VVObjectBase* Owner() = 0;
};

// Makes an instance the current skeleton owner for the scope (the animation events of every
// skeleton posed meanwhile go to it), then puts the one before back.
class SkeletonOwnerScope {
 public:
  explicit SkeletonOwnerScope(script::VVObjectBase* p_owner)
      : m_previous(Users().SetSkeletonOwner(p_owner)) {}
  ~SkeletonOwnerScope() { (void)Users().SetSkeletonOwner(m_previous); }
  SkeletonOwnerScope(const SkeletonOwnerScope&) = delete;
  SkeletonOwnerScope& operator=(const SkeletonOwnerScope&) = delete;

 private:
  script::VVObjectBase* m_previous;
};

// Appends to the list the index of a new map {"name", "bone", "attachment" (p_attachment, or
// "(none)" when it is empty)}.
void AppendSlotMap(data::CDS_List& r_list, const std::string& p_slot, const std::string& p_bone,
                   const std::string& p_attachment);

// a when b <= 0 or 0 <= a < b, else a wrapped into [0, b).
[[nodiscard]] float WrapFloat(float p_a, float p_b);
// The frame that lies p_seconds into a skeleton sprite's animation: the seconds times its frame
// rate (1 / SPF, as above), so that a pose at that frame shows the animation at p_seconds.
[[nodiscard]] float SkeletonFrameAtSeconds(const CSprite* p_sprite, float p_seconds);

class CSkeletonInstance final : private skel::StateListener {
 public:
  explicit CSkeletonInstance(const SkeletonSpriteData& p_data);
  explicit CSkeletonInstance(const skel::SkeletonData* p_data);
  ~CSkeletonInstance() override;
  CSkeletonInstance(const CSkeletonInstance&) = delete;
  CSkeletonInstance& operator=(const CSkeletonInstance&) = delete;

  // ---- Animation ----
  // The named animation (the first with none) on track 0; true when it mixes in, false when it
  // starts at once (or is not found).
  bool SetAnimation(const char* p_name, bool p_loop, SkeletonInstanceHost* p_instance);
  bool SetAnimationExt(const char* p_name, int32_t p_track, bool p_loop, SkeletonInstanceHost* p_instance);
  void ClearTrack(int32_t p_track, bool p_to_empty, float p_mix);
  void SetMix(const char* p_from, const char* p_to, float p_seconds);
  [[nodiscard]] std::string GetAnimationName(int32_t p_track) const;
  [[nodiscard]] float GetTrackLength(const CSprite* p_sprite, int32_t p_track) const;
  [[nodiscard]] float GetAnimationFrame(int32_t p_track) const;
  void SetAnimationFrame(int32_t p_track, float p_frame);
  [[nodiscard]] bool IsAnimationFinished(int32_t p_track) const;
  [[nodiscard]] bool IsAnimationLooping(int32_t p_track) const;
  [[nodiscard]] double GetAnimationDuration(const char* p_name) const;
  [[nodiscard]] int32_t GetAnimationFrameCount(const char* p_name) const;
  // The frames (game speed) of the named event's keys in the animation; none (with a warning)
  // when there are none.
  [[nodiscard]] std::optional<std::vector<float>> GetEventFrames(const char* p_animation,
                                                                 const char* p_event) const;

  // A new instance over the same data as p_source, showing what it shows: its track-0 animation,
  // skin, slot attachments and mixes, posed where it was.
  void CopyFrom(const CSkeletonInstance& p_source);

  // Poses the skeleton at frame p_frame and the transform; true when it posed anew.
  bool Update(float p_frame, float p_x, float p_y, float p_xscale, float p_yscale, float p_angle,
              SkeletonInstanceHost* p_instance, const CSprite* p_sprite);
  void UpdateWorldAndBounds();
  // Poses at the instance's frame (its wrap offset taken) and transform, the instance being the
  // current skeleton owner meanwhile.
  void SyncToInstance(SkeletonInstanceHost& r_instance);

  // ---- Slots ----
  // The slot's colour as a word (0xFF000000 | b << 16 | g << 8 | r, channels clamped); -1 without it.
  [[nodiscard]] int64_t GetSlotColour(const char* p_slot) const;
  [[nodiscard]] float GetSlotAlpha(const char* p_slot) const;
  void SetSlotColour(const char* p_slot, uint32_t p_colour);
  void SetSlotAlpha(const char* p_slot, float p_alpha);

  // ---- Skins and slot attachments (Sprite_Skeleton_Slots.cpp) ----
  // Shows the data's skin of that name (the default skin with none) and puts the slots to their
  // set-up pose; nothing when it is shown already or there is no such default.
  void SetSkinByName(const char* p_name);
  [[nodiscard]] std::string GetSkinName() const;
  // A new skin object holding every attachment and constraint of the data's skins named (a
  // name not found is reported and skipped).
  [[nodiscard]] CSkeletonSkin* CreateSkin(const char* p_name, const std::vector<std::string>& p_skins) const;
  // Shows a skin object (held while shown) and puts the slots to their set-up pose; nothing for
  // the one shown already or one made from another skeleton's data.
  void SetSkinObject(CSkeletonSkin& r_skin);
  // Stops showing the skin object held, if any (the skeleton shows no skin then).
  void ReleaseSkinObject();
  // Shows the named attachment in the slot: the current skin's, then the other skins' in order
  // (with p_customs_only: the run-time attachments only); no name empties the slot. Nothing
  // found changes nothing.
  void SetSlotAttachment(const char* p_slot, const char* p_attachment, bool p_customs_only);
  // The name of what the slot shows; empty for a missing or empty slot.
  [[nodiscard]] std::string GetSlotAttachmentName(const char* p_slot) const;
  // Per slot in slot order, a new map {"name", "bone", "attachment" (what it shows, or
  // "(none)")} appended to the list by index.
  void ListSlotState(data::CDS_List& r_list) const;

  // ---- Run-time attachments (Sprite_Skeleton_Slots.cpp) ----
  // A region attachment over texture page p_texture_page (uvs on it), named uniquely within the
  // instance: a name already taken is refused with a runtime error unless p_replace, when the
  // slots that show the old one show the new one. True when it was made.
  struct CustomRegion {
    std::string name;
    int32_t texture_page = -1;
    float width = 0, height = 0, u = 0, v = 0, u2 = 0, v2 = 0;
    float x = 0, y = 0, xscale = 1, yscale = 1, rotation = 0;
    skel::Colour colour;
  };
  bool AddCustomAttachment(const CustomRegion& p_region, bool p_replace);
  // An attachment from frame p_frame of a texture-backed bitmap sprite, its origin moved by the
  // frame's crop offsets; the colour word's bytes (red low) and p_alpha tint it.
  bool CreateAttachmentFromSprite(const char* p_name, const CSprite& p_sprite, int32_t p_frame,
                                  float p_x_origin, float p_y_origin, float p_xscale, float p_yscale,
                                  float p_rotation, uint32_t p_colour, float p_alpha, bool p_replace);
  // Empties the slots that show it and frees it; false when no run-time attachment has the name.
  bool DestroyCustomAttachment(const char* p_name);
  // Whether the slot's skins (not with p_customs_only) or the run-time attachments hold the name.
  [[nodiscard]] bool FindAttachment(const char* p_slot, const char* p_name, bool p_customs_only) const;

  // ---- Bones (Sprite_Skeleton_Bones.cpp) ----
  // Each answers false, leaving the map as it was, without the bone or the map (p_map: a ds_map
  // index). Positions in world space are turned about the skeleton's position by -p_angle, as
  // the bounds are.
  // The bone's set-up values: "length", "x", "y", "angle", "xscale", "yscale", "parent".
  [[nodiscard]] bool GetBoneData(const char* p_bone, int32_t p_map) const;
  // Those of "length", "x", "y", "angle", "xscale", "yscale" the map holds replace the bone's
  // set-up values, which are the sprite's: every instance of it sees them.
  [[nodiscard]] bool SetBoneData(const char* p_bone, int32_t p_map);
  // The current pose: local "x", "y", "angle", "xscale", "yscale", "worldX", "worldY",
  // "worldAngleX", "worldAngleY", "worldScaleX", "worldScaleY", "appliedAngle", and "parent"
  // when the bone has one.
  [[nodiscard]] bool GetBoneState(const char* p_bone, float p_angle, int32_t p_map) const;
  // "angle", "xscale", "yscale" replace the local ones; "worldX", "worldY" move the bone there
  // (in its parent's space), unless they stand where it is, when "x" and "y" are taken.
  [[nodiscard]] bool SetBoneState(const char* p_bone, float p_angle, int32_t p_map);
  // The names of the slots whose attachment (region, bounding box or mesh) holds the point,
  // topmost first, after posing at the frame and transform (the host's Animation Update runs).
  void FindSlotsAtPoint(float p_frame, const Placement& p_at, SkeletonInstanceHost* p_instance, float p_px,
                        float p_py, std::vector<std::string>* out_slots);

  // ---- Bounds and collision (the pose brought to the frame and transform first) ----
  [[nodiscard]] bool GetBoundsRect(RectF* out_rect, float p_frame, float p_x, float p_y, float p_xscale,
                                   float p_yscale, float p_angle, const CSprite* p_sprite);
  [[nodiscard]] bool CollisionPoint(float p_frame, const Placement& p_at, float p_px, float p_py);
  [[nodiscard]] bool CollisionLine(float p_frame, const Placement& p_at, float p_x1, float p_y1, float p_x2,
                                   float p_y2);
  [[nodiscard]] bool CollisionRectangle(float p_frame, const Placement& p_at, float p_x1, float p_y1,
                                        float p_x2, float p_y2);
  // The ellipse inscribed in p_rect (left, top, right, bottom) against the polygons, pixel by pixel
  // over the overlap of the two boxes.
  [[nodiscard]] bool CollisionEllipse(float p_frame, const Placement& p_at, const RectF& p_rect);
  // Both posed: some edge of some polygon of p_other crosses a polygon of this one.
  [[nodiscard]] bool CollisionSkeleton(float p_frame, const Placement& p_at, CSkeletonInstance& r_other,
                                       float p_other_frame, const Placement& p_other_at);
  // Posed: some whole pixel of the overlap of the polygons' box and p_other.box lies in a
  // polygon and on a set pixel of p_sprite's mask of frame p_other.frame placed at p_other.
  [[nodiscard]] bool CollisionSpriteMask(float p_frame, const Placement& p_at, const CSprite& p_sprite,
                                         const Placement& p_other);
  [[nodiscard]] bool GetMinMax(RectF* out_rect);
  [[nodiscard]] int32_t GetBoundsCount();
  // Polygon p_index's attachment name and points (x, y pairs); false past the polygons.
  [[nodiscard]] bool GetBoundsPolygon(int32_t p_index, std::string* out_name, std::vector<float>* out_points);

  [[nodiscard]] const skel::SkeletonData* Data() const { return m_data; }
  [[nodiscard]] skel::Skeleton* Skeleton() const { return m_skeleton.get(); }
  [[nodiscard]] skel::AnimationState* State() const { return m_state.get(); }
  [[nodiscard]] const skel::SkeletonBounds& Bounds() const { return m_bounds; }

  float last_frame = 0;
  int32_t last_direction = 0;
  bool draw_collision = false;
  bool dirty = false;
  float last_angle = 0;

 private:
  void EventFired(int32_t p_track, const skel::Event& p_event) override;
  [[nodiscard]] const skel::TrackEntry* ValidTrack(int32_t p_track) const;
  [[nodiscard]] float SecondsPerFrame(const CSprite* p_sprite) const;
  void Rewind(float p_seconds);
  void Pose(float p_frame, const Placement& p_at);
  // The attachment a slot may be given by name: the current skin's, then the other skins' (or
  // the run-time attachments only).
  [[nodiscard]] const skel::Attachment* FindShownAttachment(int32_t p_slot, std::string_view p_name,
                                                            bool p_customs_only) const;

  const skel::SkeletonData* m_data = nullptr;
  std::unique_ptr<skel::Skeleton> m_skeleton;
  std::unique_ptr<skel::StateData> m_state_data;
  std::unique_ptr<skel::AnimationState> m_state;
  skel::SkeletonBounds m_bounds;
  const skel::Animation* m_current = nullptr;
  CSkeletonSkin* m_skin_object = nullptr;  // held while shown
  // Run-time attachments, which slots may show: destroyed before the skeleton.
  std::vector<std::unique_ptr<skel::RegionAttachment>> m_custom;
  std::vector<CustomRegion> m_custom_regions;  // what each was made from, for copies
};

}  // namespace sprite
