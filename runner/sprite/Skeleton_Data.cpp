// Look-ups of the skeleton data, attachment geometry from atlas regions, skins, and the eased
// values of timeline keys.
#include "runner/sprite/Skeleton_Data.h"

#include <algorithm>
#include <cmath>

namespace sprite::skel {

namespace {

constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;

// A linear scan that returns the first match, so of two items with the same name the earlier one
// is found. An empty list or an unknown name gives -1.
template <class T>
int32_t FindNamed(const std::vector<T>& p_items, std::string_view p_name) {
  for (size_t i = 0; i < p_items.size(); ++i)
    if (p_items[i].name == p_name) return int32_t(i);
  return -1;
}

}  // namespace

int32_t SkeletonData::FindBone(std::string_view p_name) const {
  return FindNamed(bones, p_name);
}
int32_t SkeletonData::FindSlot(std::string_view p_name) const {
  return FindNamed(slots, p_name);
}
int32_t SkeletonData::FindEvent(std::string_view p_name) const {
  return FindNamed(events, p_name);
}
const Skin* SkeletonData::FindSkin(std::string_view p_name) const {
  for (const auto& skin : skins)
    if (skin->name == p_name) return skin.get();
  return nullptr;
}
const Animation* SkeletonData::FindAnimation(std::string_view p_name) const {
  const int32_t index = FindNamed(animations, p_name);
  // Animations are stored by value, so this points into the vector and goes stale if the vector
  // later grows; FindSkin's result points at a separately allocated skin and does not.
  return index < 0 ? nullptr : &animations[size_t(index)];
}

void RegionAttachment::Update(const AtlasRegion& p_region) {
  const float original_width = p_region.original_width > 0 ? float(p_region.original_width) : 1.0f;
  const float original_height = p_region.original_height > 0 ? float(p_region.original_height) : 1.0f;
  // Turns the original image's pixels into bone units, so that the quad covers just the packed
  // part of an image centred on the origin. With a 100 wide original shown at width 100 and scale
  // 1, offset_x 10 and packed width 80 give left = -50 + 10 = -40 and right = 40.
  const float region_scale_x = width / original_width * scale_x;
  const float region_scale_y = height / original_height * scale_y;
  const float left = -width / 2 * scale_x + float(p_region.offset_x) * region_scale_x;
  const float bottom = -height / 2 * scale_y + float(p_region.offset_y) * region_scale_y;
  const float right = left + float(p_region.width) * region_scale_x;
  const float top = bottom + float(p_region.height) * region_scale_y;
  const float c = std::cos(rotation * kDegreesToRadians);
  const float s = std::sin(rotation * kDegreesToRadians);
  const float corners[4][2] = {{left, bottom}, {left, top}, {right, top}, {right, bottom}};
  for (int i = 0; i < 4; ++i) {
    offset[size_t(i * 2)] = corners[i][0] * c - corners[i][1] * s + x;
    offset[size_t(i * 2 + 1)] = corners[i][0] * s + corners[i][1] * c + y;
  }
  const float u = p_region.u, v = p_region.v, u2 = p_region.u2, v2 = p_region.v2;
  // A region packed at 90 degrees has its bottom left corner at (u2, v2): going up the image
  // lowers u and going right lowers v. The order must match the corners above.
  if (p_region.degrees == 90)
    uvs = {u2, v2, u, v2, u, v, u2, v};
  else
    uvs = {u, v2, u, v, u2, v, u2, v2};
}

void MeshAttachment::UpdateUvs(const AtlasRegion& p_region) {
  const float page_width = p_region.page_width > 0 ? float(p_region.page_width) : 1.0f;
  const float page_height = p_region.page_height > 0 ? float(p_region.page_height) : 1.0f;
  // The whole original image's extent on the page, trimmed borders included.
  const float trimmed_y = float(p_region.original_height - p_region.offset_y - p_region.height);
  const float trimmed_x = float(p_region.original_width - p_region.offset_x - p_region.width);
  uvs.resize(region_uvs.size());
  if (p_region.degrees == 90) {
    // On a turned region the image's height runs along the page's width, so the top border shifts
    // u, the right border shifts v, and each region coordinate below drives the other page axis.
    const float u = p_region.u - trimmed_y / page_width;
    const float v = p_region.v - trimmed_x / page_height;
    const float w = float(p_region.original_height) / page_width;
    const float h = float(p_region.original_width) / page_height;
    for (size_t i = 0; i + 1 < uvs.size(); i += 2) {
      uvs[i] = u + region_uvs[i + 1] * w;
      uvs[i + 1] = v + (1 - region_uvs[i]) * h;
    }
    return;
  }
  // Starts from the untrimmed image's corner, because region_uvs span the whole original. On a 100
  // wide page with u = 0.2, offset_x 10 and original_width 50, u becomes 0.1 and w 0.5, so a
  // region u of 0.2 lands on 0.2, the packed left edge.
  const float u = p_region.u - float(p_region.offset_x) / page_width;
  const float v = p_region.v - trimmed_y / page_height;
  const float w = float(p_region.original_width) / page_width;
  const float h = float(p_region.original_height) / page_height;
  for (size_t i = 0; i + 1 < uvs.size(); i += 2) {
    uvs[i] = u + region_uvs[i] * w;
    uvs[i + 1] = v + region_uvs[i + 1] * h;
  }
}

const Attachment* Skin::Find(int32_t p_slot, std::string_view p_name) const {
  const auto found = attachments.find(SkinKeyView{p_slot, p_name});
  return found == attachments.end() ? nullptr : found->second.get();
}

void Skin::AddSkin(const Skin& p_other) {
  // Copies the shared_ptr, so both skins then hold the same attachment object.
  for (const auto& [key, attachment] : p_other.attachments) attachments[key] = attachment;
  const auto merge = [](std::vector<int32_t>& r_into, const std::vector<int32_t>& p_from) {
    for (int32_t index : p_from)
      if (std::find(r_into.begin(), r_into.end(), index) == r_into.end()) r_into.push_back(index);
  };
  merge(bones, p_other.bones);
  merge(iks, p_other.iks);
  merge(transforms, p_other.transforms);
  merge(paths, p_other.paths);
}

int32_t Timeline::FrameAt(float p_time) const {
  const int32_t count = FrameCount();
  int32_t low = 0, high = count;  // first frame whose time is above p_time
  while (low < high) {
    const int32_t mid = (low + high) / 2;
    // The <= makes equal times resolve to the last of them: with times 0, 0.5, 0.5, 1 and p_time
    // 0.5, low ends at 3 and the result is 2.
    if (frames[size_t(mid * stride)] <= p_time)
      low = mid + 1;
    else
      high = mid;
  }
  return low - 1;
}

namespace {

// The value between key p_frame (p_from at p_t0) and the next (p_to at p_t1) at p_time, eased by
// the key's curve; p_samples points at the value's bezier points.
float Ease(const Curve& p_curve, const float* p_samples, float p_time, float p_t0, float p_from, float p_t1,
           float p_to) {
  switch (p_curve.kind) {
    case CurveKind::Stepped:
      return p_from;
    case CurveKind::Linear:
      return p_t1 > p_t0 ? p_from + (p_to - p_from) * (p_time - p_t0) / (p_t1 - p_t0) : p_to;
    case CurveKind::Bezier: {
      float x0 = p_t0, y0 = p_from;
      // Walks ten straight pieces: key to sample, sample to sample, and last sample to next key.
      // The last piece ends at p_t1 and p_to, so p_samples is not read past its nine points.
      for (int s = 0; s <= kBezierSamples; ++s) {
        const bool last = s == kBezierSamples;
        const float x1 = last ? p_t1 : p_samples[s * 2];
        const float y1 = last ? p_to : p_samples[s * 2 + 1];
        if (p_time <= x1 || last) return x1 > x0 ? y0 + (y1 - y0) * (p_time - x0) / (x1 - x0) : y1;
        x0 = x1;
        y0 = y1;
      }
      return p_to;
    }
  }
  return p_to;
}

}  // namespace

float Timeline::ValueAt(float p_time, int32_t p_value) const {
  const int32_t count = FrameCount();
  // Before the first key this falls back to frame 0, so the timeline needs at least one key. Ease
  // does not clamp the time, so a linear key would extrapolate there.
  const int32_t frame = std::max(0, FrameAt(p_time));
  const size_t at = size_t(frame * stride);
  const float from = frames[at + 1 + size_t(p_value)];
  if (frame >= count - 1) return from;
  const Curve& curve = curves[size_t(frame)];
  // Each value of a frame owns 18 floats in bezier, so value 2 starts 36 floats after the frame's
  // first sample.
  const float* samples =
      curve.samples >= 0 ? bezier.data() + curve.samples + p_value * kBezierSamples * 2 : nullptr;
  return Ease(curve, samples, p_time, frames[at], from, frames[at + size_t(stride)],
              frames[at + size_t(stride) + 1 + size_t(p_value)]);
}

float Timeline::CurvePercent(float p_time, int32_t p_frame) const {
  // The last frame has no next key to ease towards, so it counts as fully reached. A -1 from
  // FrameAt has to be handled by the caller, since p_frame is used as an index.
  if (p_frame + 1 >= FrameCount()) return 1;
  const Curve& curve = curves[size_t(p_frame)];
  const float* samples = curve.samples >= 0 ? bezier.data() + curve.samples : nullptr;
  return Ease(curve, samples, p_time, frames[size_t(p_frame * stride)], 0,
              frames[size_t((p_frame + 1) * stride)], 1);
}

}  // namespace sprite::skel
