#pragma once
// A posed skeleton over shared `SkeletonData`: bones with their local, applied and world
// transforms, slots with colours, attachments and deformed vertices, the constraints' current
// mixes, the draw order and the skin; the world vertices of attachments; and the bounding
// polygons of the bounding-box attachments shown.
//
// Invariants:
// - `bones`, `slots` and the constraint arrays line up with the data's (index i is data i); their
//   pointers into each other never change after construction, so the arrays are never resized.
// - The update cache lists bones and constraints so that everything a step reads is updated
//   before it; it is rebuilt when the skin changes (skin-required bones and constraints join or
//   leave). UpdateWorldTransform walks it and allocates nothing.
// - World space is the runner's: y grows downwards when `y_down` is set, so the data's y-up
//   poses appear upright; rotation angles stay anticlockwise as seen on screen.
//
// Threads: one skeleton belongs to one thread at a time.

#include <cstdint>
#include <vector>

#include "runner/sprite/Skeleton_Data.h"

namespace sprite::skel {

inline constexpr float kRadiansPerDegree = 3.14159265358979f / 180.0f;
inline constexpr float kDegreesPerRadian = 180.0f / 3.14159265358979f;

class Skeleton;

struct Bone {
  const BoneData* data = nullptr;
  Skeleton* skeleton = nullptr;
  Bone* parent = nullptr;
  std::vector<Bone*> children;
  float x = 0, y = 0, rotation = 0, scale_x = 1, scale_y = 1, shear_x = 0, shear_y = 0;         // local
  float ax = 0, ay = 0, arotation = 0, ascale_x = 1, ascale_y = 1, ashear_x = 0, ashear_y = 0;  // applied
  float a = 1, b = 0, c = 0, d = 1, world_x = 0, world_y = 0;                                   // world
  bool active = true;
  bool sorted = false;

  void SetToSetupPose();
  // The world transform from the given local values, which become the applied ones.
  void UpdateWorldTransformWith(float p_x, float p_y, float p_rotation, float p_scale_x, float p_scale_y,
                                float p_shear_x, float p_shear_y);
  // The applied values from the world transform (after a constraint changed it).
  void UpdateAppliedTransform();
  [[nodiscard]] float WorldRotationX() const;  // degrees
  [[nodiscard]] float WorldRotationY() const;
  [[nodiscard]] float WorldScaleX() const;
  [[nodiscard]] float WorldScaleY() const;
  void WorldToLocal(float p_world_x, float p_world_y, float* out_x, float* out_y) const;
  void LocalToWorld(float p_local_x, float p_local_y, float* out_x, float* out_y) const;
};

struct Slot {
  const SlotData* data = nullptr;
  Bone* bone = nullptr;
  Colour colour;
  Colour dark;
  const Attachment* attachment = nullptr;
  std::vector<float> deform;  // deformed vertices of the attachment; empty: its own

  // Changes the attachment; a new one drops the deform unless it shares the old one's keys.
  void SetAttachment(const Attachment* p_attachment);
};

struct IkConstraint : IkValues {
  using Values = IkValues;
  const IkData* data = nullptr;
  std::vector<Bone*> bones;
  Bone* target = nullptr;
  bool active = true;
  void Update();
};

struct TransformConstraint : TransformValues {
  using Values = TransformValues;
  const TransformData* data = nullptr;
  std::vector<Bone*> bones;
  Bone* target = nullptr;
  bool active = true;
  void Update();
};

struct PathConstraint : PathValues {
  using Values = PathValues;
  const PathData* data = nullptr;
  std::vector<Bone*> bones;
  Slot* target = nullptr;
  bool active = true;
  void Update();

 private:
  // Scratch kept between updates so that a steady pose allocates nothing.
  std::vector<float> m_spaces, m_lengths, m_positions, m_world, m_curves;
};

class Skeleton {
 public:
  explicit Skeleton(const SkeletonData& p_data);
  Skeleton(const Skeleton&) = delete;
  Skeleton& operator=(const Skeleton&) = delete;

  // Rebuilds the update order (after a skin change).
  void UpdateCache();
  void UpdateWorldTransform();
  void SetToSetupPose();
  void SetBonesToSetupPose();
  // Draw order to the slot order, each slot's colours and setup attachment.
  void SetSlotsToSetupPose();
  // Shows p_skin (null: none). Without a skin before, slots take their setup attachments from it;
  // with one, slots showing the old skin's attachment take the new one's of the same name.
  void SetSkin(const Skin* p_skin);
  // The data's skin of that name; false (nothing changed) when it has none.
  bool SetSkin(std::string_view p_name);
  // The attachment of that name for the slot: the skin's, then the data's default skin's.
  [[nodiscard]] const Attachment* GetAttachment(int32_t p_slot, std::string_view p_name) const;
  [[nodiscard]] Bone* FindBone(std::string_view p_name);
  [[nodiscard]] Slot* FindSlot(std::string_view p_name);
  [[nodiscard]] int32_t SlotIndex(const Slot* p_slot) const { return int32_t(p_slot - slots.data()); }

  const SkeletonData& data;
  std::vector<Bone> bones;
  std::vector<Slot> slots;
  std::vector<Slot*> draw_order;
  std::vector<IkConstraint> iks;
  std::vector<TransformConstraint> transforms;
  std::vector<PathConstraint> paths;
  const Skin* skin = nullptr;
  Colour colour;
  float x = 0, y = 0, scale_x = 1, scale_y = 1;
  bool y_down = true;

  // The y scale world space uses (negated when y grows downwards).
  [[nodiscard]] float WorldScaleY() const { return y_down ? -scale_y : scale_y; }

 private:
  enum class StepKind : uint8_t { Bone, Ik, Transform, Path };
  struct Step {
    StepKind kind;
    int32_t index;
  };
  void SortBone(Bone* p_bone);
  void SortReset(const std::vector<Bone*>& p_bones);
  void SortIk(IkConstraint& r_constraint, int32_t p_index);
  void SortTransform(TransformConstraint& r_constraint, int32_t p_index);
  void SortPath(PathConstraint& r_constraint, int32_t p_index);
  void SortPathAttachment(const Attachment* p_attachment, Bone* p_slot_bone);
  [[nodiscard]] bool SkinHas(const std::vector<int32_t> Skin::*p_list, int32_t p_index) const;

  std::vector<Step> m_cache;
};

// The four world corners of a region attachment on p_bone: bottom left, top left, top right,
// bottom right, at p_out[0..7] (x, y pairs; p_stride floats apart).
void RegionWorldVertices(const RegionAttachment& p_region, const Bone& p_bone, float* p_out,
                         int32_t p_stride = 2);
// World vertices p_start .. p_start + p_count (floats) of a vertex attachment in p_slot, its
// deform applied, into p_out (p_stride floats per vertex).
void VertexWorldVertices(const VertexAttachment& p_attachment, const Slot& p_slot, int32_t p_start,
                         int32_t p_count, float* p_out, int32_t p_stride = 2);

// The bounding polygons of the bounding-box attachments a skeleton shows, and their box.
class SkeletonBounds {
 public:
  // Gathers the polygons in draw order; with p_box, the box too.
  void Update(const Skeleton& p_skeleton, bool p_box);
  [[nodiscard]] bool ContainsPoint(float p_x, float p_y) const;  // in some polygon (even-odd)
  [[nodiscard]] bool IntersectsSegment(float p_x1, float p_y1, float p_x2, float p_y2) const;
  [[nodiscard]] int32_t Count() const { return m_count; }
  [[nodiscard]] std::vector<float>& Polygon(int32_t p_index) { return m_polygons[size_t(p_index)]; }
  [[nodiscard]] const std::vector<float>& Polygon(int32_t p_index) const {
    return m_polygons[size_t(p_index)];
  }
  [[nodiscard]] const BoundingBoxAttachment* Box(int32_t p_index) const { return m_boxes[size_t(p_index)]; }
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;

 private:
  std::vector<std::vector<float>> m_polygons;  // kept between updates; the first m_count are in use
  std::vector<const BoundingBoxAttachment*> m_boxes;
  int32_t m_count = 0;
};

}  // namespace sprite::skel
