// Skeleton instances' bones as ds_map entries (set-up values and the current pose, read and
// written), and the slots whose attachments hold a point.
#include <cmath>

#include "runner/data/Data.h"
#include "runner/data/Ds_Containers.h"
#include "runner/platform/Platform.h"
#include "runner/sprite/Sprite_Skeleton_Instance.h"

namespace sprite {

namespace {

constexpr float kBoundsPi = 3.1415927f;  // as the bounds are turned
// World positions closer than this to where the bone stands count as unmoved.
constexpr float kUnmoved = 0.01f;

// The number stored under p_key, when the map holds it.
bool ReadNumber(const data::CDS_Map& p_map, const char* p_key, float* out_value) {
  // The key serves the lookup alone and is freed before either return, so a miss and a hit both
  // leave nothing behind.
  script::RValue key;
  script::RValueInitStringCopy(&key, p_key);
  const data::DsMapEntry* entry = p_map.Find(key);
  script::RValueFree(&key);
  // A missing key or a value that is not a number leaves *out_value untouched. The setters below
  // rely on this: they pass a live field or a preset default, so a map with one key changes one
  // value.
  if (!entry || !script::IsNumberKind(entry->value)) return false;
  *out_value = float(script::RValueToReal(entry->value));
  return true;
}

// (x, y) turned by p_angle degrees about (p_cx, p_cy), as the bounds are turned.
void Turn(float p_angle, float p_cx, float p_cy, float* io_x, float* io_y) {
  // With 90 degrees about (0, 0), c is about 0 and s is 1, so (1, 0) becomes (0, 1). Turning by
  // the negated angle about the same centre undoes it, up to rounding.
  const float t = p_angle * kBoundsPi / 180.0f;
  const float c = std::cos(t), s = std::sin(t);
  // Both offsets are taken before either output is written, since the new y still needs the old x.
  const float dx = *io_x - p_cx, dy = *io_y - p_cy;
  *io_x = c * dx - s * dy + p_cx;
  *io_y = s * dx + c * dy + p_cy;
}

// Whether (px, py) lies on the inner side of every edge of the polygon (x, y pairs): p_sign < 0
// for the corners of a region and a mesh's triangles, > 0 for a bounding box.
bool InsideEdges(const float* p_points, size_t p_count, float p_px, float p_py, float p_sign) {
  for (size_t i = 0; i < p_count; ++i) {
    const float ax = p_points[i * 2], ay = p_points[i * 2 + 1];
    // The last corner joins back to the first, so callers do not repeat it.
    const size_t next = (i + 1) % p_count;
    const float bx = p_points[next * 2], by = p_points[next * 2 + 1];
    // The sign of this cross product tells the side of the edge. For the square (0,0), (10,0),
    // (10,10), (0,10) and the point (5,5) the first edge gives 0 * 5 - 10 * 5 = -50, so that
    // corner order needs p_sign -1.
    const float side = (by - ay) * (p_px - ax) - (bx - ax) * (p_py - ay);
    // The comparison is strict and negated: a point exactly on an edge gives 0 and counts as
    // outside, and so does a NaN.
    if (!(side * p_sign > 0)) return false;
  }
  return true;
}

}  // namespace

bool CSkeletonInstance::GetBoneData(const char* p_bone, int32_t p_map) const {
  const int32_t index = m_data && p_bone ? m_data->FindBone(p_bone) : -1;
  if (index < 0 || !data::FindDsMapByIndex(p_map)) return false;
  const skel::BoneData& bone = m_data->bones[size_t(index)];
  // The map is cleared only once both bone and map are known, so a refused call leaves its
  // contents as they were.
  data::DsMapClear(p_map);
  const std::pair<const char*, float> values[] = {
      {"length", bone.length},  {"x", bone.x},           {"y", bone.y}, {"angle", bone.rotation},
      {"xscale", bone.scale_x}, {"yscale", bone.scale_y}};
  for (const auto& [key, value] : values) (void)data::DsMapAddReal(p_map, key, value);
  (void)data::DsMapAddString(p_map, "parent",
                             bone.parent >= 0 ? m_data->bones[size_t(bone.parent)].name.c_str() : "");
  return true;
}

// Takes the keys GetBoneData writes, apart from "parent", which is not read: a bone cannot be
// moved to another parent this way.
bool CSkeletonInstance::SetBoneData(const char* p_bone, int32_t p_map) {
  const int32_t index = m_data && p_bone ? m_data->FindBone(p_bone) : -1;
  const data::CDS_Map* map = data::FindDsMapByIndex(p_map);
  if (index < 0 || !map) return false;
  // The data is the sprite's own (made, not borrowed, and never const): its set-up values are
  // shared by every instance, as a bone's set-up is.
  auto& bone = const_cast<skel::BoneData&>(m_data->bones[size_t(index)]);
  const platform::MutexLock lock(data::DsMutex());
  // Pointers to the bone's own fields, so each number found is written straight into the shared
  // data.
  const std::pair<const char*, float*> values[] = {
      {"length", &bone.length},  {"x", &bone.x},           {"y", &bone.y}, {"angle", &bone.rotation},
      {"xscale", &bone.scale_x}, {"yscale", &bone.scale_y}};
  for (const auto& [key, value] : values) (void)ReadNumber(*map, key, value);
  return true;
}

bool CSkeletonInstance::GetBoneState(const char* p_bone, float p_angle, int32_t p_map) const {
  const skel::Bone* bone = m_skeleton && p_bone ? m_skeleton->FindBone(p_bone) : nullptr;
  if (!bone || !data::FindDsMapByIndex(p_map)) return false;
  float world_x = bone->world_x, world_y = bone->world_y;
  // World positions are handed out with the instance's angle taken off, turned about the
  // skeleton's origin; the two world angles below have p_angle subtracted to match. SetBoneState
  // puts the turn back.
  Turn(-p_angle, m_skeleton->x, m_skeleton->y, &world_x, &world_y);
  data::DsMapClear(p_map);
  const std::pair<const char*, float> values[] = {
      {"x", bone->x},
      {"y", bone->y},
      {"angle", bone->rotation},
      {"xscale", bone->scale_x},
      {"yscale", bone->scale_y},
      {"worldX", world_x},
      {"worldY", world_y},
      {"worldAngleX", bone->WorldRotationX() - p_angle},
      {"worldAngleY", bone->WorldRotationY() - p_angle},
      {"worldScaleX", bone->WorldScaleX()},
      {"worldScaleY", bone->WorldScaleY()},
      {"appliedAngle", bone->arotation},
  };
  for (const auto& [key, value] : values) (void)data::DsMapAddReal(p_map, key, value);
  // A root bone gets no "parent" key here, whereas GetBoneData stores an empty text for one.
  if (bone->parent) (void)data::DsMapAddString(p_map, "parent", bone->parent->data->name.c_str());
  return true;
}

// Writes the bone's local values and leaves world_x and world_y as they are. The position comes
// either from the world keys or from the local ones, never a mix of both.
bool CSkeletonInstance::SetBoneState(const char* p_bone, float p_angle, int32_t p_map) {
  skel::Bone* bone = m_skeleton && p_bone ? m_skeleton->FindBone(p_bone) : nullptr;
  const data::CDS_Map* map = data::FindDsMapByIndex(p_map);
  if (!bone || !map) return false;
  const platform::MutexLock lock(data::DsMutex());
  (void)ReadNumber(*map, "angle", &bone->rotation);
  (void)ReadNumber(*map, "xscale", &bone->scale_x);
  (void)ReadNumber(*map, "yscale", &bone->scale_y);
  // The defaults are the bone's present position in the unturned form GetBoneState reports, so a
  // map without world keys, or with those just read, asks for no move.
  float world_x = bone->world_x, world_y = bone->world_y;
  Turn(-p_angle, m_skeleton->x, m_skeleton->y, &world_x, &world_y);
  (void)ReadNumber(*map, "worldX", &world_x);
  (void)ReadNumber(*map, "worldY", &world_y);
  Turn(p_angle, m_skeleton->x, m_skeleton->y, &world_x, &world_y);
  // The tolerance absorbs the rounding of turning there and back. If a map from GetBoneState has
  // only "x" changed, the world position still matches and the local keys apply; if "worldX" is
  // moved by 5, "x" and "y" are ignored and worked out from the world position.
  if (std::fabs(world_x - bone->world_x) < kUnmoved && std::fabs(world_y - bone->world_y) < kUnmoved) {
    (void)ReadNumber(*map, "x", &bone->x);
    (void)ReadNumber(*map, "y", &bone->y);
  } else {
    (bone->parent ? bone->parent : bone)->WorldToLocal(world_x, world_y, &bone->x, &bone->y);
  }
  return true;
}

void CSkeletonInstance::FindSlotsAtPoint(float p_frame, const Placement& p_at,
                                         SkeletonInstanceHost* p_instance, float p_px, float p_py,
                                         std::vector<std::string>* out_slots) {
  // Cleared before the skeleton is tested, so no names of an earlier query survive.
  out_slots->clear();
  if (!m_skeleton) return;
  (void)Update(p_frame, p_at.x, p_at.y, p_at.xscale, p_at.yscale, p_at.angle, p_instance, nullptr);
  std::vector<float> world;
  // Walks the draw order backwards, so the slot drawn last, on top, comes first in the list.
  for (auto slot = m_skeleton->draw_order.rbegin(); slot != m_skeleton->draw_order.rend(); ++slot) {
    const skel::Attachment* attachment = (*slot)->attachment;
    if (!attachment) continue;
    bool inside = false;
    if (attachment->kind == skel::AttachmentKind::Region) {
      float corners[8];
      skel::RegionWorldVertices(static_cast<const skel::RegionAttachment&>(*attachment), *(*slot)->bone,
                                corners);
      inside = InsideEdges(corners, 4, p_px, p_py, -1);
    } else if (attachment->kind == skel::AttachmentKind::BoundingBox ||
               attachment->kind == skel::AttachmentKind::Mesh) {
      const auto& vertices = static_cast<const skel::VertexAttachment&>(*attachment);
      // The buffer is shared by the slots of one query. world_length counts floats, two to a
      // point, hence the halving for the bounding box.
      world.resize(size_t(vertices.world_length));
      skel::VertexWorldVertices(vertices, **slot, 0, vertices.world_length, world.data());
      if (attachment->kind == skel::AttachmentKind::BoundingBox) {
        inside = InsideEdges(world.data(), world.size() / 2, p_px, p_py, 1);
      } else {
        const auto& triangles = static_cast<const skel::MeshAttachment&>(*attachment).triangles;
        // Stops at the first triangle that holds the point, so a slot is listed once. Each index
        // names a point: index 3 reads world[6] and world[7].
        for (size_t i = 0; !inside && i + 2 < triangles.size(); i += 3) {
          const float triangle[6] = {world[triangles[i] * 2u],     world[triangles[i] * 2u + 1],
                                     world[triangles[i + 1] * 2u], world[triangles[i + 1] * 2u + 1],
                                     world[triangles[i + 2] * 2u], world[triangles[i + 2] * 2u + 1]};
          inside = InsideEdges(triangle, 3, p_px, p_py, -1);
        }
      }
    }
    if (inside) out_slots->push_back((*slot)->data->name);
  }
}

}  // namespace sprite
