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
#include <vector>

#include "runner/sprite/Skeleton_Animation.h"
#include "runner/sprite/Sprite_Main.h"

namespace sprite {

class SkeletonSpriteData;

// What a skeleton instance asks of the instance that shows it (the world implements it).
class SkeletonInstanceHost {
 public:
  virtual ~SkeletonInstanceHost() = default;
  [[nodiscard]] virtual float ImageSpeed() const = 0;
  [[nodiscard]] virtual const CSprite* Sprite() const = 0;
  // Runs the instance's Animation Update event.
  virtual void AnimationUpdate() = 0;
};

// Where animation events go (the world's current skeleton owner).
class SkeletonEventSink {
 public:
  virtual ~SkeletonEventSink() = default;
  virtual void AnimationEvent(int32_t p_track, const skel::EventData& p_data, const skel::Event& p_event) = 0;
};

// a when b <= 0 or 0 <= a < b, else a wrapped into [0, b).
[[nodiscard]] float WrapFloat(float p_a, float p_b);

class CSkeletonInstance final : private skel::StateListener {
 public:
  explicit CSkeletonInstance(const SkeletonSpriteData& p_data);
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

  // Poses the skeleton at frame p_frame and the transform; true when it posed anew.
  bool Update(float p_frame, float p_x, float p_y, float p_xscale, float p_yscale, float p_angle,
              SkeletonInstanceHost* p_instance, const CSprite* p_sprite);
  void UpdateWorldAndBounds();

  // ---- Slots ----
  // The slot's colour as a word (0xFF000000 | b << 16 | g << 8 | r, channels clamped); -1 without it.
  [[nodiscard]] int64_t GetSlotColour(const char* p_slot) const;
  [[nodiscard]] float GetSlotAlpha(const char* p_slot) const;
  void SetSlotColour(const char* p_slot, uint32_t p_colour);
  void SetSlotAlpha(const char* p_slot, float p_alpha);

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
  [[nodiscard]] bool GetMinMax(RectF* out_rect);
  [[nodiscard]] int32_t GetBoundsCount();
  // Polygon p_index's attachment name and points (x, y pairs); false past the polygons.
  [[nodiscard]] bool GetBoundsPolygon(int32_t p_index, std::string* out_name, std::vector<float>* out_points);

  void SetEventSink(SkeletonEventSink* p_sink) { m_events = p_sink; }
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

  const skel::SkeletonData* m_data = nullptr;
  std::unique_ptr<skel::Skeleton> m_skeleton;
  std::unique_ptr<skel::StateData> m_state_data;
  std::unique_ptr<skel::AnimationState> m_state;
  skel::SkeletonBounds m_bounds;
  const skel::Animation* m_current = nullptr;
  SkeletonEventSink* m_events = nullptr;
};

}  // namespace sprite
