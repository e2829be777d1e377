// The three constraints: IK on one bone or a two-bone chain (law of cosines, with softness,
// compress and stretch), transform constraints in world or local space, absolute or relative, and
// path constraints placing bones along a chain of cubic beziers.
#include <algorithm>
#include <cmath>

#include "runner/sprite/Skeleton_Pose.h"

namespace sprite::skel {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kEpsilon = 0.00001f;

// An angle wrapped into (-pi, pi].
float WrapRadians(float p_angle) {
  // At most one turn is added or removed, so the result is in range only for inputs within three
  // half turns of zero.
  if (p_angle > kPi) return p_angle - 2 * kPi;
  if (p_angle < -kPi) return p_angle + 2 * kPi;
  return p_angle;
}
// The same single correction in degrees: 270 becomes -90, and -340 becomes 20.
float WrapDegrees(float p_angle) {
  if (p_angle > 180) return p_angle - 360;
  if (p_angle < -180) return p_angle + 360;
  return p_angle;
}

// The parent's world transform, or the skeleton's for a root.
struct Frame {
  float a, b, c, d, x, y;
};
Frame ParentFrame(const Bone& p_bone) {
  if (p_bone.parent) {
    const Bone& p = *p_bone.parent;
    return {p.a, p.b, p.c, p.d, p.world_x, p.world_y};
  }
  // A root has no parent matrix, so the skeleton's own scale and position stand in for one, with
  // no rotation or shear.
  const Skeleton& s = *p_bone.skeleton;
  return {s.scale_x, 0, 0, s.WorldScaleY(), s.x, s.y};
}

// Turns p_bone to point at the target.
void ApplyOne(Bone& r_bone, float p_target_x, float p_target_y, bool p_compress, bool p_stretch,
              bool p_uniform, float p_alpha) {
  Frame p = ParentFrame(r_bone);
  const Skeleton& skeleton = *r_bone.skeleton;
  // Starts from minus the present angle, so adding the direction to the target gives the turn
  // still needed. The last call can then scale that turn by alpha.
  float rotation_ik = -r_bone.ashear_x - r_bone.arotation;
  float tx, ty;
  // Such a bone does not take its axes from the parent, so the offset to the target stays in world
  // axes. The other modes bring it into the parent's space.
  if (r_bone.data->inherit == Inherit::OnlyTranslation) {
    tx = p_target_x - r_bone.world_x;
    ty = p_target_y - r_bone.world_y;
  } else {
    if (r_bone.data->inherit == Inherit::NoRotationOrReflection) {
      // Rebuilds the parent's y axis at right angles to its x axis, with a length that keeps the
      // size of the determinant but drops its sign. The parent's angle is then added to the turn.
      const float s = std::fabs(p.a * p.d - p.b * p.c) / std::max(kEpsilon, p.a * p.a + p.c * p.c);
      const float sa = p.a / skeleton.scale_x, sc = p.c / skeleton.WorldScaleY();
      p.b = -sc * s * skeleton.scale_x;
      p.d = sa * s * skeleton.WorldScaleY();
      rotation_ik += std::atan2(sc, sa) * kDegreesPerRadian;
    }
    const float x = p_target_x - p.x, y = p_target_y - p.y;
    const float determinant = p.a * p.d - p.b * p.c;
    // A parent squashed to zero area cannot be inverted, so the bone keeps its pose.
    if (determinant == 0) return;
    tx = (x * p.d - y * p.b) / determinant - r_bone.ax;
    ty = (y * p.a - x * p.c) / determinant - r_bone.ay;
  }
  rotation_ik += std::atan2(ty, tx) * kDegreesPerRadian;
  // A negative x scale makes the bone point backwards along its axis, so it needs another half
  // turn to face the target.
  if (r_bone.ascale_x < 0) rotation_ik += 180;
  // Takes the short way round, which matters when alpha is below 1: a bone at 170 with a target
  // direction of -170 turns by 20, not by -340.
  rotation_ik = WrapDegrees(rotation_ik);
  float sx = r_bone.ascale_x, sy = r_bone.ascale_y;
  if (p_compress || p_stretch) {
    const float b = r_bone.data->length * sx;
    const float distance = std::sqrt(tx * tx + ty * ty);
    if (((p_compress && distance < b) || (p_stretch && distance > b)) && b > kEpsilon) {
      // Scales the length towards the distance by alpha: length 100, distance 150 and alpha 0.5
      // give (1.5 - 1) * 0.5 + 1 = 1.25. The check on b above keeps the division away from zero.
      const float s = (distance / b - 1) * p_alpha + 1;
      sx *= s;
      if (p_uniform) sy *= s;
    }
  }
  r_bone.UpdateWorldTransformWith(r_bone.ax, r_bone.ay, r_bone.arotation + rotation_ik * p_alpha, sx, sy,
                                  r_bone.ashear_x, r_bone.ashear_y);
}

// Bends a parent and child so the child's tip reaches the target.
void ApplyTwo(Bone& r_parent, Bone& r_child, float p_target_x, float p_target_y, int32_t p_bend,
              bool p_stretch, bool p_uniform, float p_softness, float p_alpha) {
  const float px = r_parent.ax, py = r_parent.ay;
  float psx = r_parent.ascale_x, psy = r_parent.ascale_y, sx = psx, sy = psy, csx = r_child.ascale_x;
  // The solver works with positive scales. Signs removed here are kept as half turns (os1, os2)
  // and as a direction factor (s2), and are put back when the angles become bone rotations.
  float os1 = 0, os2 = 0, s2 = 1;
  if (psx < 0) {
    psx = -psx;
    os1 = 180;
    s2 = -1;
  }
  if (psy < 0) {
    psy = -psy;
    s2 = -s2;
  }
  if (csx < 0) {
    csx = -csx;
    os2 = 180;
  }
  const float cx = r_child.ax;
  float cy, cwx, cwy;
  const bool uniform = std::fabs(psx - psy) <= 0.0001f;
  if (!uniform || p_stretch) {
    // The ellipse solution and stretching both take the child to lie on the parent's x axis, so
    // its y offset is dropped. The dropped value is also what the child is posed with at the end.
    cy = 0;
    cwx = r_parent.a * cx + r_parent.world_x;
    cwy = r_parent.c * cx + r_parent.world_y;
  } else {
    cy = r_child.ay;
    cwx = r_parent.a * cx + r_parent.b * cy + r_parent.world_x;
    cwy = r_parent.c * cx + r_parent.d * cy + r_parent.world_y;
  }
  const Frame pp = ParentFrame(r_parent);
  const float determinant = pp.a * pp.d - pp.b * pp.c;
  if (determinant == 0) return;
  const float id = 1 / determinant;
  float x = cwx - pp.x, y = cwy - pp.y;
  // The child's origin relative to the parent bone, in the space of the parent's own parent. Its
  // length l1 is the first side of the triangle, and l2 is the child's scaled length.
  const float dx = (x * pp.d - y * pp.b) * id - px, dy = (y * pp.a - x * pp.c) * id - py;
  const float l1 = std::sqrt(dx * dx + dy * dy);
  float l2 = r_child.data->length * csx;
  // With both origins at one spot there is no triangle to solve, so the parent alone aims at the
  // target and the child is set to rotation 0.
  if (l1 < 0.0001f) {
    ApplyOne(r_parent, p_target_x, p_target_y, false, p_stretch, false, p_alpha);
    r_child.UpdateWorldTransformWith(cx, cy, 0, r_child.ascale_x, r_child.ascale_y, r_child.ashear_x,
                                     r_child.ashear_y);
    return;
  }
  x = p_target_x - pp.x;
  y = p_target_y - pp.y;
  float tx = (x * pp.d - y * pp.b) * id - px, ty = (y * pp.a - x * pp.c) * id - py;
  float dd = tx * tx + ty * ty;
  if (p_softness != 0) {
    const float softness = p_softness * psx * (csx + 1) * 0.5f;
    // sd tells how far the target has entered the soft zone before full reach. With reach 100,
    // softness 10 and a target at 100, sd is 10 and p becomes 0.025, so the solver aims at 97.5.
    // From 110 outwards it aims at exactly 100, so the chain straightens gradually instead of
    // snapping.
    const float td = std::sqrt(dd), sd = td - l1 - l2 * psx + softness;
    if (sd > 0 && td > 0) {
      float p = std::min(1.0f, sd / (softness * 2)) - 1;
      p = (sd - softness * (1 - p * p)) / td;
      tx -= p * tx;
      ty -= p * ty;
      dd = tx * tx + ty * ty;
    }
  }
  float a1, a2;
  // With equal parent scales the child's tip moves on a circle and the law of cosines gives the
  // bend. Sides of 100 and 100 with a squared distance of 20000 give cosine 0, a bend of 90
  // degrees.
  if (uniform) {
    l2 *= psx;
    float cosine = (dd - l1 * l1 - l2 * l2) / (2 * l1 * l2);
    // Too close to reach: the child folds fully back. Clamping the cosine also keeps acos and the
    // sums below within range.
    if (cosine < -1) {
      cosine = -1;
      a2 = kPi * float(p_bend);
    } else if (cosine > 1) {
      cosine = 1;
      a2 = 0;
      // Out of reach the chain lies straight, and only the parent is scaled to cover the missing
      // distance.
      if (p_stretch) {
        const float s = (std::sqrt(dd) / (l1 + l2) - 1) * p_alpha + 1;
        sx *= s;
        if (p_uniform) sy *= s;
      }
    } else {
      a2 = std::acos(cosine) * float(p_bend);
    }
    const float a = l1 + l2 * cosine, b = l2 * std::sin(a2);
    // The direction to the target less the angle at which the bent chain's tip lies, done in one
    // atan2. For the 90 degree bend above, a target on the x axis gives -45 degrees.
    a1 = std::atan2(ty * a - tx * b, tx * a + ty * b);
  } else {
    // Unequal parent scales turn the tip's circle into an ellipse with half axes a and b, centred
    // l1 along the x axis. The quadratic finds the x at which it meets the circle through the
    // target.
    const float a = psx * l2, b = psy * l2, aa = a * a, bb = b * b, ta = std::atan2(ty, tx);
    float c = bb * l1 * l1 + aa * dd - aa * bb;
    const float c1 = -2 * bb * l1, c2 = bb - aa, d = c1 * c1 - 4 * c2 * c;
    bool solved = false;
    if (d >= 0 && c2 != 0) {
      float q = std::sqrt(d);
      // Giving the root the sign of c1 adds two numbers of like sign, so no precision is lost to
      // cancellation. The second root then follows from c / q.
      if (c1 < 0) q = -q;
      q = -(c1 + q) * 0.5f;
      const float r0 = q / c2, r1 = q != 0 ? c / q : r0;
      const float r = std::fabs(r0) < std::fabs(r1) ? r0 : r1;
      // A root beyond the target's distance has no matching y, and the square root below would be
      // of a negative number.
      if (r * r <= dd) {
        y = std::sqrt(dd - r * r) * float(p_bend);
        a1 = ta - std::atan2(y, r);
        a2 = std::atan2(y / psy, (r - l1) / psx);
        solved = true;
      }
    }
    if (!solved) {
      // When the curves do not meet, find the ellipse's nearest and farthest points from the
      // parent's origin. The search starts with the two ends on the x axis and then tries the
      // point between them where the distance can also peak or dip.
      float min_angle = kPi, min_x = l1 - a, min_dist = min_x * min_x, min_y = 0;
      float max_angle = 0, max_x = l1 + a, max_dist = max_x * max_x, max_y = 0;
      c = -a * l1 / (aa - bb);
      if (c >= -1 && c <= 1) {
        c = std::acos(c);
        x = a * std::cos(c) + l1;
        y = b * std::sin(c);
        const float dist = x * x + y * y;
        if (dist < min_dist) min_angle = c, min_dist = dist, min_x = x, min_y = y;
        if (dist > max_dist) max_angle = c, max_dist = dist, max_x = x, max_y = y;
      }
      // Picks the nearest or the farthest point by comparing the squared distance with the
      // midpoint of the two squared extremes.
      if (dd <= (min_dist + max_dist) * 0.5f) {
        a1 = ta - std::atan2(min_y * float(p_bend), min_x);
        a2 = min_angle * float(p_bend);
      } else {
        a1 = ta - std::atan2(max_y * float(p_bend), max_x);
        a2 = max_angle * float(p_bend);
      }
    }
  }
  const float os = std::atan2(cy, cx) * s2;
  float rotation = r_parent.arotation;
  // os removes the angle at which the child's origin sits off the parent's x axis. The child's
  // rotation below adds it back, so the two corrections must stay paired.
  a1 = WrapDegrees((a1 - os) * kDegreesPerRadian + os1 - rotation);
  // The parent is posed before the child, whose world transform builds on it. Its shear is set to
  // zero, since the solution does not account for any.
  r_parent.UpdateWorldTransformWith(px, py, rotation + a1 * p_alpha, sx, sy, 0, 0);
  rotation = r_child.arotation;
  a2 = WrapDegrees(((a2 + os) * kDegreesPerRadian - r_child.ashear_x) * s2 + os2 - rotation);
  r_child.UpdateWorldTransformWith(cx, cy, rotation + a2 * p_alpha, r_child.ascale_x, r_child.ascale_y,
                                   r_child.ashear_x, r_child.ashear_y);
}

// Rotates the bone's world axes in place and leaves its position alone. The old values are copied
// first because each result needs two of them. Callers must refresh the applied transform
// afterwards.
void Turn(Bone& r_bone, float p_radians) {
  const float cosine = std::cos(p_radians), sine = std::sin(p_radians);
  const float a = r_bone.a, b = r_bone.b, c = r_bone.c, d = r_bone.d;
  r_bone.a = cosine * a - sine * c;
  r_bone.b = cosine * b - sine * d;
  r_bone.c = sine * a + cosine * c;
  r_bone.d = sine * b + cosine * d;
}

}  // namespace

void IkConstraint::Update() {
  if (mix == 0) return;
  // Any count other than one goes to the two-bone solver, so bones must hold one bone or a parent
  // followed by its child.
  if (bones.size() == 1)
    ApplyOne(*bones[0], target->world_x, target->world_y, compress, stretch, data->uniform, mix);
  else
    ApplyTwo(*bones[0], *bones[1], target->world_x, target->world_y, bend, stretch, data->uniform, softness,
             mix);
}

void TransformConstraint::Update() {
  if (mix_rotate == 0 && mix_x == 0 && mix_y == 0 && mix_scale_x == 0 && mix_scale_y == 0 && mix_shear_y == 0)
    return;
  const TransformData& d = *data;
  const Bone& t = *target;
  if (d.local) {
    for (Bone* bone : bones) {
      float rotation = bone->arotation, x = bone->ax, y = bone->ay;
      float scale_x = bone->ascale_x, scale_y = bone->ascale_y, shear_y = bone->ashear_y;
      if (d.relative) {
        rotation += (t.arotation + d.offset_rotation) * mix_rotate;
        x += (t.ax + d.offset_x) * mix_x;
        y += (t.ay + d.offset_y) * mix_y;
        // Relative scales multiply, so 1 is the neutral value: a target scale of 1.5 with mix 0.5
        // and no offset gives a factor of 1.25.
        scale_x *= (t.ascale_x - 1 + d.offset_scale_x) * mix_scale_x + 1;
        scale_y *= (t.ascale_y - 1 + d.offset_scale_y) * mix_scale_y + 1;
        shear_y += (t.ashear_y + d.offset_shear_y) * mix_shear_y;
      } else {
        float r = t.arotation - rotation + d.offset_rotation;
        // Subtracting the nearest whole number of turns gives the shortest way for any size of
        // angle: a difference of 350 becomes -10, and -350 becomes 10.
        rotation += (r - std::ceil(r / 360 - 0.5f) * 360) * mix_rotate;
        x += (t.ax - x + d.offset_x) * mix_x;
        y += (t.ay - y + d.offset_y) * mix_y;
        scale_x += (t.ascale_x - scale_x + d.offset_scale_x) * mix_scale_x;
        scale_y += (t.ascale_y - scale_y + d.offset_scale_y) * mix_scale_y;
        r = t.ashear_y - shear_y + d.offset_shear_y;
        shear_y += (r - std::ceil(r / 360 - 0.5f) * 360) * mix_shear_y;
      }
      bone->UpdateWorldTransformWith(x, y, rotation, scale_x, scale_y, bone->ashear_x, shear_y);
    }
    return;
  }
  // Converts degrees to radians and flips the sign when the target is mirrored, because angles
  // then run the other way.
  const float reflect = t.a * t.d - t.b * t.c > 0 ? kRadiansPerDegree : -kRadiansPerDegree;
  const float offset_rotation = d.offset_rotation * reflect, offset_shear_y = d.offset_shear_y * reflect;
  for (Bone* bone : bones) {
    // The steps work on the same matrix in turn. Shear comes last since it measures the y axis
    // against an x axis the rotation may have moved.
    if (mix_rotate != 0) {
      float r = std::atan2(t.c, t.a) + offset_rotation;
      if (!d.relative) r -= std::atan2(bone->c, bone->a);
      Turn(*bone, WrapRadians(r) * mix_rotate);
    }
    if (mix_x != 0 || mix_y != 0) {
      float wx, wy;
      // The offset is given in the target's own space, so it turns and scales with the target. The
      // relative form adds only that turned offset, not the target's position.
      t.LocalToWorld(d.offset_x, d.offset_y, &wx, &wy);
      if (d.relative) {
        bone->world_x += (wx - t.world_x) * mix_x;
        bone->world_y += (wy - t.world_y) * mix_y;
      } else {
        bone->world_x += (wx - bone->world_x) * mix_x;
        bone->world_y += (wy - bone->world_y) * mix_y;
      }
    }
    if (mix_scale_x != 0) {
      // A column's length is the world scale along that axis. Absolute mode blends lengths and
      // divides by the old one: 2 towards 3 with mix 0.5 gives 2.5 / 2 = 1.25. A zero length keeps
      // factor 1 to avoid dividing by zero.
      const float s = std::sqrt(bone->a * bone->a + bone->c * bone->c);
      const float target_scale = std::sqrt(t.a * t.a + t.c * t.c);
      const float factor = d.relative ? (target_scale - 1 + d.offset_scale_x) * mix_scale_x + 1
                           : s != 0   ? (s + (target_scale - s + d.offset_scale_x) * mix_scale_x) / s
                                      : 1;
      bone->a *= factor;
      bone->c *= factor;
    }
    if (mix_scale_y != 0) {
      const float s = std::sqrt(bone->b * bone->b + bone->d * bone->d);
      const float target_scale = std::sqrt(t.b * t.b + t.d * t.d);
      const float factor = d.relative ? (target_scale - 1 + d.offset_scale_y) * mix_scale_y + 1
                           : s != 0   ? (s + (target_scale - s + d.offset_scale_y) * mix_scale_y) / s
                                      : 1;
      bone->b *= factor;
      bone->d *= factor;
    }
    if (mix_shear_y > 0) {
      const float b = bone->b, dd = bone->d;
      const float by = std::atan2(dd, b);
      float r;
      if (d.relative) {
        r = WrapRadians(std::atan2(t.d, t.b) - std::atan2(t.c, t.a));
        // Unsheared axes stand a quarter turn apart, so only the excess counts as shear: target
        // axes 100 degrees apart turn the y axis by 10 at full mix.
        r = by + (r - kPi / 2 + offset_shear_y) * mix_shear_y;
      } else {
        r = WrapRadians(std::atan2(t.d, t.b) - std::atan2(t.c, t.a) - (by - std::atan2(bone->c, bone->a)));
        r = by + (r + offset_shear_y) * mix_shear_y;
      }
      // The old length is put back along the new direction, so shearing does not change the y
      // scale.
      const float s = std::sqrt(b * b + dd * dd);
      bone->b = std::cos(r) * s;
      bone->d = std::sin(r) * s;
    }
    // The steps above edit the world matrix directly, so the applied values must be worked out
    // again for code that reads them, such as the IK solvers.
    bone->UpdateAppliedTransform();
  }
}

// ---- Paths ----------------------------------------------------------------------------------------

namespace {

// Subdivisions of each curve when measuring its length.
constexpr int kCurveSegments = 10;

// Point and tangent at t of the curve p (x1, y1, cx1, cy1, cx2, cy2, x2, y2).
void CurvePoint(const float* p_curve, float p_t, float* out) {
  // The four cubic weights sum to 1 for any t. The tangent comes from the curve's derivative and
  // is returned as an angle in radians, so out needs room for three floats.
  const float u = 1 - p_t, uu = u * u, tt = p_t * p_t;
  const float w0 = uu * u, w1 = 3 * uu * p_t, w2 = 3 * u * tt, w3 = tt * p_t;
  out[0] = w0 * p_curve[0] + w1 * p_curve[2] + w2 * p_curve[4] + w3 * p_curve[6];
  out[1] = w0 * p_curve[1] + w1 * p_curve[3] + w2 * p_curve[5] + w3 * p_curve[7];
  const float dx = 3 * uu * (p_curve[2] - p_curve[0]) + 6 * u * p_t * (p_curve[4] - p_curve[2]) +
                   3 * tt * (p_curve[6] - p_curve[4]);
  const float dy = 3 * uu * (p_curve[3] - p_curve[1]) + 6 * u * p_t * (p_curve[5] - p_curve[3]) +
                   3 * tt * (p_curve[7] - p_curve[5]);
  out[2] = std::atan2(dy, dx);
}

}  // namespace

void PathConstraint::Update() {
  const Attachment* attachment = target->attachment;
  // The cast below is valid only for path attachments, so the kind must be checked first.
  if (!attachment || attachment->kind != AttachmentKind::Path) return;
  if (mix_rotate == 0 && mix_x == 0 && mix_y == 0) return;
  const auto& path = static_cast<const PathAttachment&>(*attachment);
  const PathData& d = *data;
  const bool tangents = d.rotate_mode == RotateMode::Tangent;
  const bool scale = d.rotate_mode == RotateMode::ChainScale;
  const size_t bone_count = bones.size();
  // Tangent mode needs one path point per bone. The chain modes need one more, so that the last
  // bone also has a point to aim at. Entry 0 stays 0, which puts the first bone at the position
  // itself.
  const size_t spaces_count = tangents ? bone_count : bone_count + 1;
  m_spaces.assign(spaces_count, 0.0f);
  m_lengths.assign(bone_count, 0.0f);
  for (size_t i = 0; i < bone_count; ++i) {
    const Bone& bone = *bones[i];
    const float setup_length = bone.data->length;
    const float x = setup_length * bone.a, y = setup_length * bone.c;
    const float length = std::sqrt(x * x + y * y);
    m_lengths[i] = length;
    // Placed after the length is stored, so in tangent mode the last bone still gets its length
    // but no spacing entry.
    if (i + 1 >= spaces_count) break;
    if (d.spacing_mode == SpacingMode::Percent || d.spacing_mode == SpacingMode::Proportional)
      m_spaces[i + 1] = d.spacing_mode == SpacingMode::Percent ? spacing : length;
    else if (setup_length < kEpsilon)
      m_spaces[i + 1] = spacing;
    else
      m_spaces[i + 1] =
          (d.spacing_mode == SpacingMode::Length ? setup_length + spacing : spacing) * length / setup_length;
  }
  if (d.spacing_mode == SpacingMode::Proportional) {
    float sum = 0;
    for (float space : m_spaces) sum += space;
    if (sum > 0)
      for (float& space : m_spaces) space *= float(spaces_count) / sum * spacing;
  }

  // The path's world points: x1, y1, then per curve cx1, cy1, cx2, cy2, x2, y2.
  const int32_t length = path.world_length;
  m_world.resize(size_t(length) + 2);
  VertexWorldVertices(path, *target, 0, length, m_world.data());
  // Stored per point as (control before, point, control after); drop the outer controls.
  std::vector<float>& points = m_world;
  const size_t point_count = size_t(length) / 6;
  // An open path needs two points for a curve; a closed one can loop from a single point back to
  // itself. Nothing on the bones has changed yet.
  if (point_count < 2 && !(path.closed && point_count >= 1)) return;
  const size_t curve_count = path.closed ? point_count : point_count - 1;
  m_curves.assign(curve_count * 8, 0.0f);
  m_positions.assign(curve_count * kCurveSegments, 0.0f);  // cumulative lengths per segment
  float total = 0;
  for (size_t c = 0; c < curve_count; ++c) {
    // The remainder joins the last point back to the first on a closed path. On an open path the
    // curve count stops before it would wrap.
    const size_t p0 = c * 6, p1 = ((c + 1) % point_count) * 6;
    float* curve = &m_curves[c * 8];
    const float values[8] = {points[p0 + 2], points[p0 + 3], points[p0 + 4], points[p0 + 5],
                             points[p1],     points[p1 + 1], points[p1 + 2], points[p1 + 3]};
    std::copy(values, values + 8, curve);
    float last[3], here[3];
    CurvePoint(curve, 0, last);
    for (int s = 1; s <= kCurveSegments; ++s) {
      CurvePoint(curve, float(s) / kCurveSegments, here);
      // Lengths are sums of straight chords between samples, and the running total continues
      // across curves. The table is therefore in ascending order, which the binary search below
      // relies on.
      total += std::hypot(here[0] - last[0], here[1] - last[1]);
      m_positions[c * kCurveSegments + size_t(s - 1)] = total;
      last[0] = here[0];
      last[1] = here[1];
    }
  }
  float at = d.position_mode == PositionMode::Percent ? position * total : position;
  const float multiplier = d.spacing_mode == SpacingMode::Percent ? total : 1.0f;
  float bone_x = 0, bone_y = 0;
  float placed[3];
  const auto place = [&](float p_distance) {
    float distance = p_distance;
    // The double remainder also handles negative distances: -10 on a length of 100 becomes 90. On
    // open paths the clamp holds points beyond either end at that end.
    if (path.closed && total > 0) distance = std::fmod(std::fmod(distance, total) + total, total);
    distance = std::clamp(distance, 0.0f, total);
    const auto found = std::lower_bound(m_positions.begin(), m_positions.end(), distance);
    // Finds the first segment that ends at or after the distance. The cap keeps the index inside
    // the table.
    const size_t segment = std::min(size_t(found - m_positions.begin()), m_positions.size() - 1);
    const float before = segment == 0 ? 0 : m_positions[segment - 1];
    const float span = m_positions[segment] - before;
    const float within = span > 0 ? (distance - before) / span : 0;
    const size_t curve = segment / kCurveSegments;
    // Spreads the distance evenly within a segment: segment 13, halfway through, is curve 1 at t =
    // (3 + 0.5) / 10 = 0.35.
    const float t = (float(segment % kCurveSegments) + within) / kCurveSegments;
    CurvePoint(&m_curves[curve * 8], t, placed);
  };
  for (size_t i = 0; i < bone_count; ++i) {
    at += m_spaces[i] * multiplier;
    place(at);
    Bone& bone = *bones[i];
    // Only the first bone takes its point from here. Later bones start from the point the previous
    // one aimed at, carried over at the end of the loop.
    if (i == 0) {
      bone_x = placed[0];
      bone_y = placed[1];
    }
    bone.world_x += (bone_x - bone.world_x) * mix_x;
    bone.world_y += (bone_y - bone.world_y) * mix_y;
    // Saved now because the next call to place overwrites the shared result.
    const float tangent = placed[2];
    float next_x = bone_x, next_y = bone_y;
    if (i + 1 < spaces_count) {
      const float next_at = at + m_spaces[i + 1] * multiplier;
      place(next_at);
      next_x = placed[0];
      next_y = placed[1];
    }
    const float dx = next_x - bone_x, dy = next_y - bone_y;
    if (scale && m_lengths[i] >= kEpsilon) {
      // Stretches the bone's x axis to span the gap between its two path points: length 100 and a
      // gap of 80 with mix 0.5 give 0.9. Near-zero lengths are skipped to keep the division valid.
      const float s = (std::sqrt(dx * dx + dy * dy) / m_lengths[i] - 1) * mix_rotate + 1;
      bone.a *= s;
      bone.c *= s;
    }
    if (mix_rotate > 0) {
      // Two points at the same spot give no direction, so the chain modes fall back to the curve's
      // tangent there.
      float r = tangents || (dx == 0 && dy == 0) ? tangent : std::atan2(dy, dx);
      r -= std::atan2(bone.c, bone.a);
      r += d.offset_rotation * kRadiansPerDegree;
      Turn(bone, WrapRadians(r) * mix_rotate);
    }
    bone_x = next_x;
    bone_y = next_y;
    bone.UpdateAppliedTransform();
  }
}

}  // namespace sprite::skel
