// Animation curves: the sample builds (linear, smooth, bezier), evaluation, change stamps, the
// curve registry and its queries.
#include "runner/sequence/Anim_Curve.h"

#include <algorithm>
#include <cmath>

#include "runner/sequence/Sequence_Faces.h"
#include "runner/sequence/Sequence_Owner.h"

namespace sequence {

namespace {

constexpr float kLargestFloat = 3.4028235e38f;
constexpr float kSmallestNormalFloat = 1.1754944e-38f;
// The squared distance taken for two coincident points of a smooth build.
constexpr double kCoincidentDistance = 0.0001;
constexpr double kCentripetalPower = 0.5;

// Neighbouring knots of a centripetal spline: the distance raised to one half.
double KnotStep(const CurveSample& p_a, const CurveSample& p_b) {
  // The result is the square root of the distance: dx = 0.25 with dy = 0 gives 0.5. Coincident
  // points give sqrt(0.01) = 0.1, which keeps neighbouring knots apart so that Blend has a span to
  // divide by. BuildSmooth meets that case on each build, because it doubles the end points.
  const float dx = p_b.x - p_a.x, dy = p_b.y - p_a.y;
  double distance = double(dx * dx + dy * dy);
  if (distance == 0) distance = kCoincidentDistance;
  return std::pow(std::sqrt(distance), kCentripetalPower);
}

// ((p_tb - t) p_a + (t - p_ta) p_b) / (p_tb - p_ta), weights in double, rounded to float.
CurveSample Blend(const CurveSample& p_a, const CurveSample& p_b, double p_ta, double p_tb, double p_t) {
  // p_t may lie outside p_ta..p_tb. One weight is then negative and the result extrapolates, which
  // the first blends in BuildSmooth depend on.
  const double wa = p_tb - p_t, wb = p_t - p_ta, span = p_tb - p_ta;
  return {float((wa * p_a.x + wb * p_b.x) / span), float((wa * p_a.y + wb * p_b.y) / span)};
}

}  // namespace

CCurvePoint::CCurvePoint() {
  m_kind = kPointKind;
  InstallPointFace(this);
}

CAnimCurveChannel::CAnimCurveChannel() {
  // The built-ins compare m_kind before casting an object to a channel.
  m_kind = kChannelKind;
  InstallChannelFace(this);
}

bool CAnimCurveChannel::Mark(uint32_t* p_bitmap, int32_t p_bit_count) {
  // The points are plain pointers in a vector, so they have to be queued here for the collector to
  // reach them through the channel.
  if (!VVObjectBase::Mark(p_bitmap, p_bit_count)) return false;
  for (CCurvePoint* point : points)
    if (point != nullptr) point->QueueForMark(false);
  return true;
}

void CAnimCurveChannel::RefreshChangeStamp() {
  // One changed point is enough to stop the walk, since the rebuild reads all points and raises
  // changeStamp to the newest of their stamps.
  for (CCurvePoint* point : points)
    if (point != nullptr && point->HasChangedSince(changeStamp)) return RebuildSamples();
}

bool CAnimCurveChannel::NeedsRebuild() {
  // Empty samples force a rebuild. The checks below look only at point stamps, so after changing
  // type or iterations the samples must be emptied, as ClearSamples does.
  if (samples.empty()) return true;
  const int32_t counter = ChangeCounter();
  // While the change counter has not passed the value stored at the last check, the walk over the
  // points is skipped, which keeps repeated evaluation cheap.
  if (!(checkedStamp < counter)) return false;
  bool changed = false;
  for (CCurvePoint* point : points)
    if (point != nullptr && point->HasChangedSince(changeStamp)) {
      changed = true;
      break;
    }
  checkedStamp = ChangeCounter();
  return changed;
}

void CAnimCurveChannel::RebuildSamples() {
  samples.clear();
  switch (CurveType(type)) {
    case CurveType::Smooth:
      BuildSmooth();
      break;
    case CurveType::Bezier:
      BuildBezier();
      break;
    // Any type value other than smooth or bezier is built as linear, with one sample per point.
    default:
      for (const CCurvePoint* point : points) samples.push_back({point->posx, point->value});
      break;
  }
  for (const CCurvePoint* point : points) changeStamp = std::max(changeStamp, point->changeStamp);
}

void CAnimCurveChannel::BuildSmooth() {
  const size_t n = points.size();
  // The samples stay empty here, so Evaluate returns 0 for a smooth channel with a single point,
  // whereas a linear one returns that point's value.
  if (n < 2) {
    script::DebugConsolePrintf(
        "Cannot evaluate catmull-rom animation curve, a minimum of 2 points is required\n");
    return;
  }
  std::vector<CurveSample>& pairs = SequenceSystem::State().smooth_scratch;
  // The shared scratch array only grows. Entries past n + 1 may be left from a larger channel and
  // are not read.
  if (pairs.size() < n + 2) pairs.resize(n + 2);
  float lo = kLargestFloat, hi = kSmallestNormalFloat;
  for (const CCurvePoint* point : points) {
    if (!(point->value > lo)) lo = point->value;
    if (!(point->value < hi)) hi = point->value;
  }
  float range = hi - lo;
  // Values are scaled down so that large ones do not dominate the knot distances: values from 0 to
  // 100 are multiplied by 0.01. A range of 1 or less is not stretched.
  if (!(range > 1)) range = 1;
  const float scale = 1.0f / range;
  for (size_t i = 0; i < n; ++i) pairs[i + 1] = {points[i]->posx, (points[i]->value - lo) * scale};
  // The end points are doubled because each segment needs a neighbour on both sides. Three points
  // fill pairs[0] to pairs[4] and give two segments.
  pairs[0] = pairs[1];
  pairs[n + 1] = pairs[n];
  for (size_t s = 0; s + 1 < n; ++s) {
    const CurveSample &p0 = pairs[s], &p1 = pairs[s + 1], &p2 = pairs[s + 2], &p3 = pairs[s + 3];
    const double t0 = 0, t1 = t0 + KnotStep(p0, p1), t2 = t1 + KnotStep(p1, p2), t3 = t2 + KnotStep(p2, p3);
    // Evaluate's binary search needs x in rising order, so each x is held between the previous
    // sample and the segment's end.
    float prev = p1.x;
    for (int32_t j = 0; j < iterations; ++j) {
      // t stops one step short of t2, so a segment's end comes from the next segment's first
      // sample, or from the push after the loop. Three points at 16 iterations give 2 * 16 + 1 =
      // 33 samples.
      const double t = t1 + j * ((t2 - t1) / iterations);
      const CurveSample a1 = Blend(p0, p1, t0, t1, t), a2 = Blend(p1, p2, t1, t2, t),
                        a3 = Blend(p2, p3, t2, t3, t);
      const CurveSample b1 = Blend(a1, a2, t0, t2, t), b2 = Blend(a2, a3, t1, t3, t);
      CurveSample c = Blend(b1, b2, t1, t2, t);
      // x stays monotonic inside the segment.
      if (!(c.x > prev)) c.x = prev;
      if (!(p2.x > c.x)) c.x = p2.x;
      prev = c.x;
      samples.push_back({c.x, c.y * range + lo});
    }
  }
  samples.push_back({points[n - 1]->posx, points[n - 1]->value});
}

void CAnimCurveChannel::BuildBezier() {
  const size_t n = points.size();
  if (n < 2) {
    script::DebugConsolePrintf("Cannot evaluate bezier animation curve, a minimum of 2 points is required\n");
    return;
  }
  const int32_t steps = 2 * iterations;
  const float step = 1.0f / float(steps);
  for (size_t s = 0; s + 1 < n; ++s) {
    const CCurvePoint &p = *points[s], &q = *points[s + 1];
    // Handles are offsets from their own point. The segment uses the outgoing handle of its left
    // point and the incoming handle of its right point.
    const CurveSample b0{p.posx, p.value}, b1{p.posx + p.out_dx, p.value + p.out_dy};
    const CurveSample b2{q.posx + q.in_dx, q.value + q.in_dy}, b3{q.posx, q.value};
    for (int32_t j = 0; j < steps; ++j) {
      const float t = float(j) * step, u = 1.0f - t;
      // The four weights sum to 1; at t = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
      const float w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
      samples.push_back(
          {w0 * b0.x + w1 * b1.x + w2 * b2.x + w3 * b3.x, w0 * b0.y + w1 * b1.y + w2 * b2.y + w3 * b3.y});
    }
  }
  samples.push_back({points[n - 1]->posx, points[n - 1]->value});
}

float CAnimCurveChannel::Evaluate(float p_x) {
  if (NeedsRebuild()) {
    RebuildSamples();
    // The counter advances too: a point changed right after this evaluation gets a newer stamp
    // than the channel's and so is seen.
    MarkChanged();
  }
  const float x = std::clamp(p_x, 0.0f, 1.0f);
  // Fewer than two samples: the one sample's value, or 0 without any.
  if (samples.size() < 2) return samples.empty() ? 0.0f : samples.front().y;
  // Finds the pair of samples around x. With x values 0, 0.25, 0.5, 0.75, 1 and x = 0.6, mid goes
  // 2, 3, 2 and stops, giving samples 2 and 3 and a fraction of 0.4. mid stays below hi, so mid +
  // 1 is a valid index. An x beyond the first or last sample continues the line of the nearest
  // pair.
  int32_t lo = 0, hi = int32_t(samples.size()) - 1, mid = hi >> 1;
  while (mid != 0) {
    if (!(samples[size_t(mid)].x > x))
      lo = mid;
    else
      hi = mid;
    mid = (lo + hi) / 2;
    if (mid == lo) break;
  }
  const CurveSample &a = samples[size_t(mid)], &b = samples[size_t(mid) + 1];
  // Two samples at the same x would otherwise divide by zero.
  if (a.x == b.x) return a.y;
  return (x - a.x) / (b.x - a.x) * (b.y - a.y) + a.y;
}

void CAnimCurveChannel::SetPoints(std::vector<CCurvePoint*> p_points) {
  points = std::move(p_points);
  for (CCurvePoint* point : points) script::GCWriteBarrier(this, point);
  // Replacement points may carry stamps older than the channel's, which NeedsRebuild would not
  // notice; empty samples make it rebuild regardless.
  samples.clear();
}

// --- Curves -------------------------------------------------------------------------------------

CAnimCurve::CAnimCurve() {
  m_kind = kCurveKind;
  InstallCurveFace(this);
}

bool CAnimCurve::Mark(uint32_t* p_bitmap, int32_t p_bit_count) {
  if (!VVObjectBase::Mark(p_bitmap, p_bit_count)) return false;
  for (CAnimCurveChannel* channel : channels)
    if (channel != nullptr) channel->QueueForMark(false);
  return true;
}

void CAnimCurve::PreFree() {
  // Both PreFree and Free unregister the curve. Whichever comes second finds no slot and changes
  // nothing.
  if (SequenceSystem::Exists()) SequenceSystem::State().curves.DestroyCurve(this);
  CSequenceBaseClass::PreFree();
}

void CAnimCurve::Free(bool p_keep_map) {
  if (SequenceSystem::Exists()) SequenceSystem::State().curves.DestroyCurve(this);
  CSequenceBaseClass::Free(p_keep_map);
}

void CAnimCurve::RefreshChangeStamp() {
  // Each channel is compared with the stamp the curve had on entry, not with the value being
  // raised in the loop.
  const int32_t since = changeStamp;
  for (CAnimCurveChannel* channel : channels)
    if (channel != nullptr && channel->HasChangedSince(since))
      changeStamp = std::max(changeStamp, channel->changeStamp);
}

void CAnimCurve::SetChannels(std::vector<CAnimCurveChannel*> p_channels) {
  channels = std::move(p_channels);
  for (CAnimCurveChannel* channel : channels) script::GCWriteBarrier(this, channel);
}

// --- The registry -------------------------------------------------------------------------------

CAnimCurve* AnimCurveManager::CreateCurve() {
  auto* curve = new CAnimCurve();
  // A count equal to the capacity means no slot is free, so the search below always finds one.
  // Capacity goes 0, 1, 2, 4. The lowest free slot is taken, so the index of a destroyed curve can
  // later belong to a new one.
  if (m_count == Capacity()) m_slots.resize(m_slots.empty() ? 1 : m_slots.size() * 2, nullptr);
  const auto free_slot = std::find(m_slots.begin(), m_slots.end(), nullptr);
  *free_slot = curve;
  curve->index = int32_t(free_slot - m_slots.begin());
  ++m_count;
  script::AddToObjectContainer(curve);
  return curve;
}

CAnimCurve* AnimCurveManager::GetCurve(int32_t p_index) const {
  if (p_index < 0 || p_index >= Capacity()) return nullptr;
  return m_slots[size_t(p_index)];
}

void AnimCurveManager::DestroyCurve(CAnimCurve* p_curve) {
  const auto found = std::find(m_slots.begin(), m_slots.end(), p_curve);
  // Free slots hold null, so a null argument would match one of them and wrongly lower the count
  // without this test.
  if (p_curve == nullptr || found == m_slots.end()) return;
  *found = nullptr;
  --m_count;
  script::RemoveFromObjectContainer(p_curve);
}

bool AnimCurveManager::Contains(const CAnimCurve* p_curve) const {
  // Compares pointers only and does not read from the curve.
  return p_curve != nullptr && std::find(m_slots.begin(), m_slots.end(), p_curve) != m_slots.end();
}

void AnimCurveManager::Clear() {
  for (CAnimCurve* curve : m_slots)
    if (curve != nullptr) script::RemoveFromObjectContainer(curve);
  m_slots.clear();
  m_count = 0;
}

AnimCurveManager& Curves() {
  return SequenceSystem::State().curves;
}

bool AnimCurveExists(int32_t p_index) {
  return Curves().GetCurve(p_index) != nullptr;
}

int32_t AnimCurveFindIndexByName(std::string_view p_name) {
  const AnimCurveManager& curves = Curves();
  for (int32_t i = 0; i < curves.Capacity(); ++i)
    if (const CAnimCurve* curve = curves.GetCurve(i);
        curve != nullptr && curve->has_name && curve->name == p_name)
      return curve->index;
  return -1;
}

void AnimCurveGetIds(std::vector<int32_t>* r_ids) {
  const AnimCurveManager& curves = Curves();
  // Ids are appended; whatever r_ids already held stays.
  for (int32_t i = 0; i < curves.Capacity(); ++i)
    if (curves.GetCurve(i) != nullptr) r_ids->push_back(i);
}

std::optional<std::string_view> AnimCurveGetName(int32_t p_index) {
  const CAnimCurve* curve = Curves().GetCurve(p_index);
  if (curve == nullptr || !curve->has_name) return std::nullopt;
  // The view points into the curve's own string, so it must not be kept past a rename or the
  // curve's release.
  return std::string_view(curve->name);
}

}  // namespace sequence
