// Bones' world transforms by inherit mode, the skeleton's update order, setup pose and skins,
// attachments' world vertices, and bounding polygons.
#include "runner/sprite/Skeleton_Pose.h"

#include <algorithm>
#include <cmath>

namespace sprite::skel {

namespace {

// Pi over two in radians, that is 90 degrees: added to an axis's angle it gives the perpendicular
// axis.
constexpr float kHalfTurn = 3.14159265358979f / 2.0f;
// Below this a parent's scale counts as zero.
constexpr float kTinyScale = 0.0001f;

float CosDeg(float p_degrees) {
  return std::cos(p_degrees * kRadiansPerDegree);
}
float SinDeg(float p_degrees) {
  return std::sin(p_degrees * kRadiansPerDegree);
}

}  // namespace

// ---- Bones ----------------------------------------------------------------------------------------

void Bone::SetToSetupPose() {
  x = data->x;
  y = data->y;
  rotation = data->rotation;
  scale_x = data->scale_x;
  scale_y = data->scale_y;
  shear_x = data->shear_x;
  shear_y = data->shear_y;
}

// Columns (a, c) and (b, d) are the world images of the local x and y axes. The parent's world
// transform must already be current, since it is read here and not recomputed.
void Bone::UpdateWorldTransformWith(float p_x, float p_y, float p_rotation, float p_scale_x, float p_scale_y,
                                    float p_shear_x, float p_shear_y) {
  ax = p_x;
  ay = p_y;
  arotation = p_rotation;
  ascale_x = p_scale_x;
  ascale_y = p_scale_y;
  ashear_x = p_shear_x;
  ashear_y = p_shear_y;
  const float sx = skeleton->scale_x;
  const float sy = skeleton->WorldScaleY();
  // The y axis stands 90 degrees from the x axis before shear: rotation 30 with no shear puts them
  // at 30 and 120 degrees.
  const float rotation_y = p_rotation + 90 + p_shear_y;
  // A root takes in the skeleton's scale and position, and its descendants get them through the
  // parent matrix. With y_down and scale_y 1, an unrotated root has d = -1, so its local (0, 10)
  // lands at a smaller world y.
  if (!parent) {
    a = CosDeg(p_rotation + p_shear_x) * p_scale_x * sx;
    b = CosDeg(rotation_y) * p_scale_y * sx;
    c = SinDeg(p_rotation + p_shear_x) * p_scale_x * sy;
    d = SinDeg(rotation_y) * p_scale_y * sy;
    world_x = p_x * sx + skeleton->x;
    world_y = p_y * sy + skeleton->y;
    return;
  }
  // Copies, because NoRotationOrReflection rewrites them below. The position goes through the
  // parent's full matrix in every inherit mode; the modes differ just in the axes.
  float pa = parent->a, pb = parent->b, pc = parent->c, pd = parent->d;
  world_x = pa * p_x + pb * p_y + parent->world_x;
  world_y = pc * p_x + pd * p_y + parent->world_y;
  switch (data->inherit) {
    // Parent matrix times local matrix. The parent already carries the skeleton's scale, so this
    // case returns before the scaling after the switch.
    case Inherit::Normal: {
      const float la = CosDeg(p_rotation + p_shear_x) * p_scale_x, lb = CosDeg(rotation_y) * p_scale_y;
      const float lc = SinDeg(p_rotation + p_shear_x) * p_scale_x, ld = SinDeg(rotation_y) * p_scale_y;
      a = pa * la + pb * lc;
      b = pa * lb + pb * ld;
      c = pc * la + pd * lc;
      d = pc * lb + pd * ld;
      return;
    }
    case Inherit::OnlyTranslation:
      a = CosDeg(p_rotation + p_shear_x) * p_scale_x;
      b = CosDeg(rotation_y) * p_scale_y;
      c = SinDeg(p_rotation + p_shear_x) * p_scale_x;
      d = SinDeg(rotation_y) * p_scale_y;
      break;
    // Keeps the parent's x and y scale but cancels its rotation, by subtracting parent_rotation
    // from the bone's own angles. The y axis is rebuilt perpendicular to the x axis, and the fabs
    // drops any mirroring.
    case Inherit::NoRotationOrReflection: {
      float s = pa * pa + pc * pc;
      float parent_rotation;
      if (s > kTinyScale) {
        // The determinant over the squared x length is the ratio of the y scale to the x scale. A
        // parent scaled 2 by 3 gives 6 / 4 = 1.5, and pd becomes 2 * 1.5 = 3.
        s = std::fabs(pa * pd - pb * pc) / s;
        pa /= sx;
        pc /= sy;
        pb = pc * s;
        pd = pa * s;
        parent_rotation = std::atan2(pc, pa) * kDegreesPerRadian;
      } else {
        // The parent's x axis is too short to give an angle or to divide by, so the angle is taken
        // from its y axis: an axis of (0, 1) gives 0.
        pa = 0;
        pc = 0;
        parent_rotation = 90 - std::atan2(pd, pb) * kDegreesPerRadian;
      }
      const float rx = p_rotation + p_shear_x - parent_rotation;
      const float ry = p_rotation + p_shear_y - parent_rotation + 90;
      const float la = CosDeg(rx) * p_scale_x, lb = CosDeg(ry) * p_scale_y;
      const float lc = SinDeg(rx) * p_scale_x, ld = SinDeg(ry) * p_scale_y;
      a = pa * la - pb * lc;
      b = pa * lb - pb * ld;
      c = pc * la + pd * lc;
      d = pc * lb + pd * ld;
      break;
    }
    case Inherit::NoScale:
    case Inherit::NoScaleOrReflection: {
      // Shear is left out here and joins with the scale in la to ld, so that normalising the
      // rotated axis below doesn't remove it.
      const float cosine = CosDeg(p_rotation), sine = SinDeg(p_rotation);
      float za = (pa * cosine + pb * sine) / sx;
      float zc = (pc * cosine + pd * sine) / sy;
      float s = std::sqrt(za * za + zc * zc);
      // A collapsed axis isn't inverted, which would divide by nearly zero. It stays near zero,
      // and the length measured again below is then near zero instead of 1.
      if (s > 0.00001f) s = 1 / s;
      za *= s;
      zc *= s;
      s = std::sqrt(za * za + zc * zc);
      // The skeleton's own flip must not count as a mirrored parent. With scale_x 1 and y_down, an
      // unmirrored parent has a negative determinant, both sides of the comparison are true, and s
      // keeps its sign.
      if (data->inherit == Inherit::NoScale && (pa * pd - pb * pc < 0) != ((sx < 0) != (sy < 0))) s = -s;
      const float r = kHalfTurn + std::atan2(zc, za);
      const float zb = std::cos(r) * s, zd = std::sin(r) * s;
      const float la = CosDeg(p_shear_x) * p_scale_x, lb = CosDeg(90 + p_shear_y) * p_scale_y;
      const float lc = SinDeg(p_shear_x) * p_scale_x, ld = SinDeg(90 + p_shear_y) * p_scale_y;
      a = za * la + zb * lc;
      b = za * lb + zb * ld;
      c = zc * la + zd * lc;
      d = zc * lb + zd * ld;
      break;
    }
  }
  // OnlyTranslation never had the skeleton's scale and the NoScale modes divided it out, so it is
  // put back here. Roots and Normal bones have returned by now; reaching this line would scale
  // them twice.
  a *= sx;
  b *= sx;
  c *= sy;
  d *= sy;
}

// Brings the world matrix into the parent's space with the parent's inverse, then splits it into
// rotation, scale and shear. A root uses the skeleton's scale and position as its parent.
void Bone::UpdateAppliedTransform() {
  float pa, pb, pc, pd, dx, dy;
  if (parent) {
    pa = parent->a, pb = parent->b, pc = parent->c, pd = parent->d;
    dx = world_x - parent->world_x;
    dy = world_y - parent->world_y;
  } else {
    pa = skeleton->scale_x, pb = 0, pc = 0, pd = skeleton->WorldScaleY();
    dx = world_x - skeleton->x;
    dy = world_y - skeleton->y;
  }
  const float determinant = pa * pd - pb * pc;
  // A parent squashed flat has no inverse. Zero then makes the applied position and scales zero
  // instead of infinite.
  const float pid = determinant != 0 ? 1 / determinant : 0;
  ax = dx * pd * pid - dy * pb * pid;
  ay = dy * pa * pid - dx * pc * pid;
  const float ia = pid * pd, id = pid * pa, ib = pid * pb, ic = pid * pc;
  const float ra = ia * a - ib * c, rb = ia * b - ib * d, rc = id * c - ic * a, rd = id * d - ic * b;
  // One matrix fits many mixes of rotation and shear, so the x axis alone sets arotation and
  // ashear_x stays 0: rotation 20 with shear_x 10 comes back as arotation 30.
  ashear_x = 0;
  ascale_x = std::sqrt(ra * ra + rc * rc);
  if (ascale_x > kTinyScale) {
    const float det = ra * rd - rb * rc;
    // Taking the sign from the determinant puts any mirroring in ascale_y, as ascale_x is a
    // length. A local scale of (-1, 1) comes back as (1, -1) with arotation 180.
    ascale_y = det / ascale_x;
    ashear_y = std::atan2(ra * rb + rc * rd, det) * kDegreesPerRadian;
    arotation = std::atan2(rc, ra) * kDegreesPerRadian;
  } else {
    ascale_x = 0;
    ascale_y = std::sqrt(rb * rb + rd * rd);
    ashear_y = 0;
    arotation = 90 - std::atan2(rd, rb) * kDegreesPerRadian;
  }
}

// Measured in world axes, so y_down negates it: a root at rotation 30 under an unmirrored skeleton
// gives -30.
float Bone::WorldRotationX() const {
  return std::atan2(c, a) * kDegreesPerRadian;
}
float Bone::WorldRotationY() const {
  return std::atan2(d, b) * kDegreesPerRadian;
}
// A length, so never negative: a mirrored bone can't be told from this value.
float Bone::WorldScaleX() const {
  return std::sqrt(a * a + c * c);
}
float Bone::WorldScaleY() const {
  return std::sqrt(b * b + d * d);
}

// The inverse of LocalToWorld. A bone with a zero determinant has no inverse and gives (0, 0).
// Both outputs must be non-null.
void Bone::WorldToLocal(float p_world_x, float p_world_y, float* out_x, float* out_y) const {
  const float determinant = a * d - b * c;
  const float inverse = determinant != 0 ? 1 / determinant : 0;
  const float x_offset = p_world_x - world_x, y_offset = p_world_y - world_y;
  *out_x = (x_offset * d - y_offset * b) * inverse;
  *out_y = (y_offset * a - x_offset * c) * inverse;
}

void Bone::LocalToWorld(float p_local_x, float p_local_y, float* out_x, float* out_y) const {
  *out_x = p_local_x * a + p_local_y * b + world_x;
  *out_y = p_local_x * c + p_local_y * d + world_y;
}

void Slot::SetAttachment(const Attachment* p_attachment) {
  if (attachment == p_attachment) return;
  // Region and Point attachments are not cast to VertexAttachment, so they count as having no
  // timeline owner.
  const auto owner = [](const Attachment* p_of) -> const VertexAttachment* {
    if (!p_of || p_of->kind == AttachmentKind::Region || p_of->kind == AttachmentKind::Point) return nullptr;
    return static_cast<const VertexAttachment*>(p_of)->timeline_owner;
  };
  // The first test is needed because two missing owners would compare equal. Deformed vertices
  // carry over just between attachments with the same owner; otherwise the old values would be
  // applied to another shape.
  if (!owner(p_attachment) || owner(p_attachment) != owner(attachment)) deform.clear();
  attachment = p_attachment;
}

// ---- Skeleton ---------------------------------------------------------------------------------------

namespace {

// One constraint per definition, bound to its bones and to its target (a bone, or a path's slot).
template <class Constraint, class Definition, class Target>
void BindConstraints(std::vector<Constraint>& r_constraints, const std::vector<Definition>& p_definitions,
                     std::vector<Bone>& r_bones, std::vector<Target>& r_targets) {
  // Sized once before use, since the array must not move afterwards. The bone and target indices
  // of the definitions are used unchecked, so they must be in range.
  r_constraints.resize(p_definitions.size());
  for (size_t i = 0; i < r_constraints.size(); ++i) {
    Constraint& constraint = r_constraints[i];
    constraint.data = &p_definitions[i];
    for (int32_t bone : constraint.data->bones) constraint.bones.push_back(&r_bones[size_t(bone)]);
    constraint.target = &r_targets[size_t(constraint.data->target)];
  }
}

}  // namespace

// Keeps a reference to p_data and pointers into it, so the data must outlive the skeleton. All
// bones exist before the first pointer to one is taken, and the constraints are bound after the
// bones and slots they point to.
Skeleton::Skeleton(const SkeletonData& p_data) : data(p_data) {
  bones.resize(data.bones.size());
  for (size_t i = 0; i < bones.size(); ++i) {
    Bone& bone = bones[i];
    bone.data = &data.bones[i];
    bone.skeleton = this;
    // A negative parent index marks a root.
    if (bone.data->parent >= 0) {
      bone.parent = &bones[size_t(bone.data->parent)];
      bone.parent->children.push_back(&bone);
    }
    bone.SetToSetupPose();
  }
  slots.resize(data.slots.size());
  for (size_t i = 0; i < slots.size(); ++i) {
    slots[i].data = &data.slots[i];
    slots[i].bone = &bones[size_t(data.slots[i].bone)];
  }
  BindConstraints(iks, data.iks, bones, bones);
  BindConstraints(transforms, data.transforms, bones, bones);
  BindConstraints(paths, data.paths, bones, slots);
  // Must come before UpdateCache, which reads the slots' attachments when it orders path
  // constraints. No skin is set yet, so they come from the data's default skin.
  SetToSetupPose();
  UpdateCache();
}

bool Skeleton::SkinHas(const std::vector<int32_t> Skin::*p_list, int32_t p_index) const {
  // Without a skin, skin-required constraints stay inactive. The default skin's lists are not
  // consulted.
  if (!skin) return false;
  const std::vector<int32_t>& list = skin->*p_list;
  return std::find(list.begin(), list.end(), p_index) != list.end();
}

void Skeleton::UpdateCache() {
  m_cache.clear();
  for (Bone& bone : bones) {
    // A skin-required bone starts as already sorted, so SortBone passes over it and it gets no
    // update step unless the skin brings it in.
    bone.sorted = bone.data->skin_required;
    bone.active = !bone.sorted;
  }
  if (skin) {
    // Ancestors are enabled too, because a bone's world transform is computed from its parent's.
    for (int32_t index : skin->bones)
      for (Bone* bone = &bones[size_t(index)]; bone; bone = bone->parent) {
        bone->sorted = false;
        bone->active = true;
      }
  }
  // Constraints in their order, each after what it reads; then the bones left.
  struct Ordered {
    int32_t order;
    StepKind kind;
    int32_t index;
  };
  std::vector<Ordered> constraints;
  for (size_t i = 0; i < iks.size(); ++i)
    constraints.push_back({iks[i].data->order, StepKind::Ik, int32_t(i)});
  for (size_t i = 0; i < transforms.size(); ++i)
    constraints.push_back({transforms[i].data->order, StepKind::Transform, int32_t(i)});
  for (size_t i = 0; i < paths.size(); ++i)
    constraints.push_back({paths[i].data->order, StepKind::Path, int32_t(i)});
  // Stability matters for equal orders: they keep the sequence built above, Ik before Transform
  // before Path, and index order within a kind.
  std::stable_sort(constraints.begin(), constraints.end(),
                   [](const Ordered& p_a, const Ordered& p_b) { return p_a.order < p_b.order; });
  for (const Ordered& constraint : constraints) {
    if (constraint.kind == StepKind::Ik)
      SortIk(iks[size_t(constraint.index)], constraint.index);
    else if (constraint.kind == StepKind::Transform)
      SortTransform(transforms[size_t(constraint.index)], constraint.index);
    else
      SortPath(paths[size_t(constraint.index)], constraint.index);
  }
  // Queues the bones no constraint needed, and again those that a constraint reset. A bone can
  // therefore appear in the cache more than once.
  for (Bone& bone : bones) SortBone(&bone);
}

// Queues the ancestors first, so a bone's step finds its parent's world transform ready. The index
// comes from pointer distance, so p_bone must be an element of bones.
void Skeleton::SortBone(Bone* p_bone) {
  if (p_bone->sorted) return;
  if (p_bone->parent) SortBone(p_bone->parent);
  p_bone->sorted = true;
  m_cache.push_back({StepKind::Bone, int32_t(p_bone - bones.data())});
}

// Clears the mark on bones below a constrained one so that they are queued again after the
// constraint moves their parent.
void Skeleton::SortReset(const std::vector<Bone*>& p_bones) {
  for (Bone* bone : p_bones) {
    // Inactive bones keep their sorted mark; clearing it would let a later SortBone queue them.
    if (!bone->active) continue;
    if (bone->sorted) SortReset(bone->children);
    bone->sorted = false;
  }
}

// Target, parent and child are queued before the constraint, their descendants after it. For root,
// upper, lower and hand in a chain, with the target under root, the cache becomes root, target,
// upper, lower, Ik, hand. The constraint needs at least one bone.
void Skeleton::SortIk(IkConstraint& r_constraint, int32_t p_index) {
  r_constraint.active =
      r_constraint.target->active && (!r_constraint.data->skin_required || SkinHas(&Skin::iks, p_index));
  if (!r_constraint.active) return;
  SortBone(r_constraint.target);
  Bone* parent = r_constraint.bones.front();
  SortBone(parent);
  if (r_constraint.bones.size() == 1) {
    m_cache.push_back({StepKind::Ik, p_index});
    SortReset(parent->children);
    return;
  }
  Bone* child = r_constraint.bones.back();
  SortBone(child);
  m_cache.push_back({StepKind::Ik, p_index});
  SortReset(parent->children);
  // The reset also cleared child when it lies below parent. Marking it again avoids a second Bone
  // step for it after the Ik step, while its own children stay reset and are queued later.
  child->sorted = true;
}

void Skeleton::SortTransform(TransformConstraint& r_constraint, int32_t p_index) {
  r_constraint.active = r_constraint.target->active &&
                        (!r_constraint.data->skin_required || SkinHas(&Skin::transforms, p_index));
  if (!r_constraint.active) return;
  SortBone(r_constraint.target);
  for (Bone* bone : r_constraint.bones) {
    // SortBone on the bone itself returns at once if it is still marked sorted, even when its
    // parent has been reset, so the parent is queued explicitly.
    if (r_constraint.data->local && bone->parent) SortBone(bone->parent);
    SortBone(bone);
  }
  m_cache.push_back({StepKind::Transform, p_index});
  // Two loops, because constrained bones may be nested: in a single loop, resetting a parent's
  // children could clear the mark just given to its child.
  for (Bone* bone : r_constraint.bones) SortReset(bone->children);
  for (Bone* bone : r_constraint.bones) bone->sorted = true;
}

void Skeleton::SortPathAttachment(const Attachment* p_attachment, Bone* p_slot_bone) {
  if (!p_attachment || p_attachment->kind != AttachmentKind::Path) return;
  const auto& path = static_cast<const PathAttachment&>(*p_attachment);
  if (path.bones.empty()) {
    SortBone(p_slot_bone);
    return;
  }
  // The list holds, for each vertex, a count and then that many bone indices: {2, 3, 5, 1, 3} is
  // one vertex on bones 3 and 5 and one on bone 3.
  for (size_t i = 0; i < path.bones.size();) {
    const int32_t count = path.bones[i++];
    for (int32_t k = 0; k < count; ++k) SortBone(&bones[size_t(path.bones[i++])]);
  }
}

void Skeleton::SortPath(PathConstraint& r_constraint, int32_t p_index) {
  r_constraint.active = r_constraint.target->bone->active &&
                        (!r_constraint.data->skin_required || SkinHas(&Skin::paths, p_index));
  if (!r_constraint.active) return;
  Slot* slot = r_constraint.target;
  const int32_t slot_index = SlotIndex(slot);
  // Goes through all the slot's path attachments in both skins, not just the one shown, because
  // SetAttachment can switch between them without rebuilding the cache. Bones met twice are
  // skipped by SortBone.
  for (const Skin* from : {skin, data.default_skin}) {
    if (!from) continue;
    for (const auto& [key, attachment] : from->attachments)
      if (key.slot == slot_index) SortPathAttachment(attachment.get(), slot->bone);
  }
  // The attachment shown may be in neither skin: SetSkin leaves the old one in place when the new
  // skin has none of that name.
  SortPathAttachment(slot->attachment, slot->bone);
  for (Bone* bone : r_constraint.bones) SortBone(bone);
  m_cache.push_back({StepKind::Path, p_index});
  for (Bone* bone : r_constraint.bones) SortReset(bone->children);
  for (Bone* bone : r_constraint.bones) bone->sorted = true;
}

void Skeleton::UpdateWorldTransform() {
  // Starts again from the local pose, so that what constraints did to the applied values in the
  // last update doesn't pile up.
  for (Bone& bone : bones) {
    bone.ax = bone.x;
    bone.ay = bone.y;
    bone.arotation = bone.rotation;
    bone.ascale_x = bone.scale_x;
    bone.ascale_y = bone.scale_y;
    bone.ashear_x = bone.shear_x;
    bone.ashear_y = bone.shear_y;
  }
  for (const Step& step : m_cache) {
    switch (step.kind) {
      case StepKind::Bone: {
        Bone& bone = bones[size_t(step.index)];
        // Uses the applied values, not the local ones, so a bone queued again after a constraint
        // keeps changes made to them earlier in this walk.
        bone.UpdateWorldTransformWith(bone.ax, bone.ay, bone.arotation, bone.ascale_x, bone.ascale_y,
                                      bone.ashear_x, bone.ashear_y);
        break;
      }
      case StepKind::Ik:
        iks[size_t(step.index)].Update();
        break;
      case StepKind::Transform:
        transforms[size_t(step.index)].Update();
        break;
      case StepKind::Path:
        paths[size_t(step.index)].Update();
        break;
    }
  }
}

// World transforms stay as they were until UpdateWorldTransform runs.
void Skeleton::SetToSetupPose() {
  SetBonesToSetupPose();
  SetSlotsToSetupPose();
}

namespace {

// Each constraint's values become its definition's set-up values.
template <class Constraint>
void SetConstraintsToSetupPose(std::vector<Constraint>& r_constraints) {
  // The cast limits the assignment to the Values base; the constraint's bones, target and active
  // flag stay.
  for (Constraint& constraint : r_constraints)
    static_cast<typename Constraint::Values&>(constraint) = *constraint.data;
}

}  // namespace

void Skeleton::SetBonesToSetupPose() {
  for (Bone& bone : bones) bone.SetToSetupPose();
  SetConstraintsToSetupPose(iks);
  SetConstraintsToSetupPose(transforms);
  SetConstraintsToSetupPose(paths);
}

void Skeleton::SetSlotsToSetupPose() {
  draw_order.clear();
  for (Slot& slot : slots) {
    draw_order.push_back(&slot);
    slot.colour = slot.data->colour;
    slot.dark = slot.data->dark;
    slot.deform.clear();
    // Cleared first, so a slot whose setup name is empty or not found ends up showing nothing. The
    // lookup prefers the current skin, so a skin chosen later reaches these slots through SetSkin.
    slot.attachment = nullptr;
    if (!slot.data->attachment.empty())
      slot.SetAttachment(GetAttachment(SlotIndex(&slot), slot.data->attachment));
  }
}

void Skeleton::SetSkin(const Skin* p_skin) {
  if (p_skin == skin) return;
  // Clearing the skin leaves the slots' attachments as they are; just the skin pointer and the
  // update order change.
  if (p_skin) {
    if (skin) {
      // Slots showing the old skin's attachment take the new skin's of the same name.
      for (const auto& [key, attachment] : skin->attachments) {
        Slot& slot = slots[size_t(key.slot)];
        // A slot that has since been given another attachment is left alone.
        if (slot.attachment != attachment.get()) continue;
        if (const Attachment* replacement = p_skin->Find(key.slot, key.name)) slot.SetAttachment(replacement);
      }
    } else {
      for (Slot& slot : slots)
        if (!slot.data->attachment.empty())
          if (const Attachment* found = p_skin->Find(SlotIndex(&slot), slot.data->attachment))
            slot.SetAttachment(found);
    }
  }
  // Set before UpdateCache, which reads it to decide which bones and constraints are active.
  skin = p_skin;
  UpdateCache();
}

bool Skeleton::SetSkin(std::string_view p_name) {
  const Skin* found = data.FindSkin(p_name);
  if (!found) return false;
  SetSkin(found);
  return true;
}

const Attachment* Skeleton::GetAttachment(int32_t p_slot, std::string_view p_name) const {
  if (skin)
    if (const Attachment* found = skin->Find(p_slot, p_name)) return found;
  return data.default_skin ? data.default_skin->Find(p_slot, p_name) : nullptr;
}

// The pointer stays valid as long as the skeleton, since the array is never resized.
Bone* Skeleton::FindBone(std::string_view p_name) {
  const int32_t index = data.FindBone(p_name);
  return index < 0 ? nullptr : &bones[size_t(index)];
}

Slot* Skeleton::FindSlot(std::string_view p_name) {
  const int32_t index = data.FindSlot(p_name);
  return index < 0 ? nullptr : &slots[size_t(index)];
}

// ---- World vertices -------------------------------------------------------------------------------

void RegionWorldVertices(const RegionAttachment& p_region, const Bone& p_bone, float* p_out,
                         int32_t p_stride) {
  // With p_stride 5 the pairs go to floats 0, 5, 10 and 15 and the one after each, leaving room
  // for other vertex data between them.
  for (int i = 0; i < 4; ++i) {
    const float ox = p_region.offset[size_t(i * 2)], oy = p_region.offset[size_t(i * 2 + 1)];
    p_out[i * p_stride] = ox * p_bone.a + oy * p_bone.b + p_bone.world_x;
    p_out[i * p_stride + 1] = ox * p_bone.c + oy * p_bone.d + p_bone.world_y;
  }
}

void VertexWorldVertices(const VertexAttachment& p_attachment, const Slot& p_slot, int32_t p_start,
                         int32_t p_count, float* p_out, int32_t p_stride) {
  const std::vector<float>& deform = p_slot.deform;
  const int32_t end = p_start + p_count;
  if (p_attachment.bones.empty()) {
    // For unweighted vertices the deform replaces the positions, whereas in the weighted branch it
    // is added to them.
    const std::vector<float>& vertices = deform.empty() ? p_attachment.vertices : deform;
    const Bone& bone = *p_slot.bone;
    for (int32_t v = p_start, w = 0; v < end && size_t(v + 1) < vertices.size(); v += 2, w += p_stride) {
      const float vx = vertices[size_t(v)], vy = vertices[size_t(v + 1)];
      p_out[w] = vx * bone.a + vy * bone.b + bone.world_x;
      p_out[w + 1] = vx * bone.c + vy * bone.d + bone.world_y;
    }
    return;
  }
  // Weighted: skip the vertices before p_start, then sum each vertex's weighted bones.
  const std::vector<Bone>& bones = p_slot.bone->skeleton->bones;
  // v walks the bone list and f the vertex floats. They advance at different rates, so both must
  // move together.
  size_t v = 0, f = 0;
  // Vertices differ in their number of bones, so the start can't be computed directly. With bones
  // {2, 3, 5, 1, 3} and p_start 2, one vertex is skipped, giving v = 3 and f = 6.
  for (int32_t skip = 0; skip < p_start; skip += 2) {
    const int32_t count = p_attachment.bones[v];
    v += size_t(count) + 1;
    f += size_t(count) * 3;
  }
  const bool deformed = !deform.empty();
  for (int32_t w = p_start, out = 0; w < end && v < p_attachment.bones.size(); w += 2, out += p_stride) {
    float wx = 0, wy = 0;
    const int32_t count = p_attachment.bones[v++];
    for (int32_t k = 0; k < count; ++k, ++v, f += 3) {
      const Bone& bone = bones[size_t(p_attachment.bones[v])];
      // Each influence has three floats in vertices (x, y, weight) but two in deform: f = 6 is the
      // third influence, at deform index 4.
      const size_t deform_at = f / 3 * 2;
      const float vx = p_attachment.vertices[f] + (deformed ? deform[deform_at] : 0);
      const float vy = p_attachment.vertices[f + 1] + (deformed ? deform[deform_at + 1] : 0);
      const float weight = p_attachment.vertices[f + 2];
      // Weights aren't normalised here, so a sum other than 1 would scale the vertex about the
      // world origin.
      wx += (vx * bone.a + vy * bone.b + bone.world_x) * weight;
      wy += (vx * bone.c + vy * bone.d + bone.world_y) * weight;
    }
    p_out[out] = wx;
    p_out[out + 1] = wy;
  }
}

// ---- Bounds -----------------------------------------------------------------------------------------

void SkeletonBounds::Update(const Skeleton& p_skeleton, bool p_box) {
  // Reads the bones' world transforms as they stand, so UpdateWorldTransform must have run for the
  // current pose.
  m_count = 0;
  m_boxes.clear();
  for (const Slot* slot : p_skeleton.draw_order) {
    if (!slot->bone->active || !slot->attachment || slot->attachment->kind != AttachmentKind::BoundingBox)
      continue;
    const auto& box = static_cast<const BoundingBoxAttachment&>(*slot->attachment);
    // Grows just when more polygons are shown than ever before; otherwise earlier buffers are
    // reused.
    if (size_t(m_count) == m_polygons.size()) m_polygons.emplace_back();
    std::vector<float>& polygon = m_polygons[size_t(m_count++)];
    polygon.resize(size_t(box.world_length));
    VertexWorldVertices(box, *slot, 0, box.world_length, polygon.data());
    m_boxes.push_back(&box);
  }
  // Without p_box the previous box is kept, and it may not fit the new polygons.
  if (!p_box) return;
  // An inverted box, so the first vertex sets both ends.
  min_x = min_y = INFINITY;
  max_x = max_y = -INFINITY;
  for (int32_t i = 0; i < m_count; ++i) {
    const std::vector<float>& polygon = m_polygons[size_t(i)];
    for (size_t k = 0; k + 1 < polygon.size(); k += 2) {
      min_x = std::min(min_x, polygon[k]);
      max_x = std::max(max_x, polygon[k]);
      min_y = std::min(min_y, polygon[k + 1]);
      max_y = std::max(max_y, polygon[k + 1]);
    }
  }
  if (m_count == 0) min_x = min_y = max_x = max_y = 0;
}

// Tests the polygons of the last Update, without consulting the box. Each edge crossed to the left
// of the point flips inside: in a square from 0 to 10, point (4, 5) has just the edge at x = 0 on
// its left, so it is inside.
bool SkeletonBounds::ContainsPoint(float p_x, float p_y) const {
  for (int32_t i = 0; i < m_count; ++i) {
    const std::vector<float>& polygon = m_polygons[size_t(i)];
    const size_t count = polygon.size() / 2;
    bool inside = false;
    // For an empty polygon count - 1 wraps around, but the loop body never runs.
    for (size_t k = 0, prev = count - 1; k < count; prev = k++) {
      const float y0 = polygon[k * 2 + 1], y1 = polygon[prev * 2 + 1];
      // One end is strict and the other not, so a vertex exactly at p_y, between an edge from 0 to
      // 5 and one from 5 to 10, counts once. Horizontal edges never pass, which keeps the division
      // below from dividing by zero.
      if ((y0 < p_y && y1 >= p_y) || (y1 < p_y && y0 >= p_y)) {
        const float x0 = polygon[k * 2], x1 = polygon[prev * 2];
        if (x0 + (p_y - y0) / (y1 - y0) * (x1 - x0) < p_x) inside = !inside;
      }
    }
    if (inside) return true;
  }
  return false;
}

namespace {

// Within the closed range of p_a and p_b, give or take the rounding of an intersection.
bool Between(float p_value, float p_a, float p_b) {
  // Needed for upright or level segments, whose range in one axis has no width, so the slightest
  // rounding would reject a real crossing.
  constexpr float kSlack = 0.001f;
  return p_value >= std::min(p_a, p_b) - kSlack && p_value <= std::max(p_a, p_b) + kSlack;
}

}  // namespace

// Looks for a crossing with a polygon's edges, so a segment wholly inside without touching an edge
// gives false: (2, 2) to (8, 8) in a square from 0 to 10.
bool SkeletonBounds::IntersectsSegment(float p_x1, float p_y1, float p_x2, float p_y2) const {
  const float width12 = p_x1 - p_x2, height12 = p_y1 - p_y2;
  const float det1 = p_x1 * p_y2 - p_y1 * p_x2;
  for (int32_t i = 0; i < m_count; ++i) {
    const std::vector<float>& polygon = m_polygons[size_t(i)];
    const size_t count = polygon.size() / 2;
    // The line below reads the last vertex, which an empty polygon doesn't have. Starting from it
    // makes the closing edge the first one tested.
    if (count == 0) continue;
    float x3 = polygon[(count - 1) * 2], y3 = polygon[(count - 1) * 2 + 1];
    for (size_t k = 0; k < count; ++k) {
      const float x4 = polygon[k * 2], y4 = polygon[k * 2 + 1];
      const float det2 = x3 * y4 - y3 * x4;
      const float width34 = x3 - x4, height34 = y3 - y4;
      const float det3 = width12 * height34 - height12 * width34;
      // Zero means parallel lines, overlapping ones included, which have no single crossing point.
      if (det3 != 0) {
        // Where the two infinite lines meet; the Between tests then require the point on both
        // segments. From (0, 5) to (10, 5) against the edge (5, 0) to (5, 10), det3 is 100 and the
        // point is (5, 5).
        const float ix = (det1 * width34 - width12 * det2) / det3;
        const float iy = (det1 * height34 - height12 * det2) / det3;
        if (Between(ix, p_x1, p_x2) && Between(iy, p_y1, p_y2) && Between(ix, x3, x4) && Between(iy, y3, y4))
          return true;
      }
      x3 = x4;
      y3 = y4;
    }
  }
  return false;
}

}  // namespace sprite::skel
