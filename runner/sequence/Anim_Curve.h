#pragma once
// Animation curves: a curve holds named channels, a channel holds points (position, value and
// two bezier handles) and an interpolation type. A channel is evaluated from a cache of samples
// built from its points (linear: the points; smooth: a centripetal Catmull-Rom spline over the
// normalised values; bezier: cubic segments), rebuilt only when a point or a setting changed, by
// binary search and linear interpolation between two samples.
//
// The curve registry (AnimCurveManager) holds the asset curves, the curves tracks own and the
// curves scripts make, each at the slot that is its index, alive through the global object
// container while registered. Curves embedded in keys are in no registry.
//
// Threads: main thread only; the smooth build's scratch array is shared and not reentrant.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runner/sequence/Sequence_Object.h"

namespace sequence {

enum class CurveType : int32_t { Linear = 0, Smooth = 1, Bezier = 2 };
inline constexpr int32_t kDefaultIterations = 16;

struct CurveSample {
  float x;
  float y;
};

class CCurvePoint final : public CSequenceBaseClass {
 public:
  CCurvePoint();
  float posx = 0;
  float value = 0;
  float in_dx = 0, in_dy = 0;
  float out_dx = 0, out_dy = 0;
};

class CAnimCurveChannel final : public CSequenceBaseClass {
 public:
  CAnimCurveChannel();
  bool Mark(uint32_t* p_bitmap, int32_t p_bit_count) override;
  void RefreshChangeStamp() override;

  // The value at p_x (clamped to 0..1), rebuilding the samples first when needed.
  [[nodiscard]] float Evaluate(float p_x);
  [[nodiscard]] bool NeedsRebuild();
  void RebuildSamples();
  [[nodiscard]] std::span<const CurveSample> Samples() const { return samples; }
  // Replaces the point list; the samples are emptied.
  void SetPoints(std::vector<CCurvePoint*> p_points);
  void ClearSamples() { samples.clear(); }

  std::string name;
  bool has_name = false;
  int32_t type = 0;
  int32_t iterations = kDefaultIterations;
  std::vector<CCurvePoint*> points;
  std::vector<CurveSample> samples;

 private:
  void BuildSmooth();
  void BuildBezier();
};

class CAnimCurve final : public CSequenceBaseClass {
 public:
  CAnimCurve();
  bool Mark(uint32_t* p_bitmap, int32_t p_bit_count) override;
  void Free(bool p_keep_map) override;
  void PreFree() override;
  void RefreshChangeStamp() override;

  void SetChannels(std::vector<CAnimCurveChannel*> p_channels);

  int32_t index = -1;
  std::string name;
  bool has_name = false;
  std::vector<CAnimCurveChannel*> channels;
  bool fromDataFile = false;
};

// The registry, one per sequence owner.
class AnimCurveManager {
 public:
  // A new registered empty curve at the first free slot.
  [[nodiscard]] CAnimCurve* CreateCurve();
  [[nodiscard]] CAnimCurve* GetCurve(int32_t p_index) const;
  // Takes the curve out (nothing when it is not registered); the collector frees it later.
  void DestroyCurve(CAnimCurve* p_curve);
  [[nodiscard]] bool Contains(const CAnimCurve* p_curve) const;
  [[nodiscard]] int32_t Count() const { return m_count; }
  [[nodiscard]] int32_t Capacity() const { return int32_t(m_slots.size()); }
  // Shut-down: every curve leaves the object container; the registry is empty.
  void Clear();

 private:
  std::vector<CAnimCurve*> m_slots;
  int32_t m_count = 0;
};

[[nodiscard]] AnimCurveManager& Curves();
[[nodiscard]] bool AnimCurveExists(int32_t p_index);
// The first registered curve named exactly p_name (case-sensitive), or -1.
[[nodiscard]] int32_t AnimCurveFindIndexByName(std::string_view p_name);
void AnimCurveGetIds(std::vector<int32_t>* r_ids);
// The curve's name, or nullopt for a free slot, an index outside, or a curve without a name.
[[nodiscard]] std::optional<std::string_view> AnimCurveGetName(int32_t p_index);

// The size of a point record in the game data file: six floats.
inline constexpr size_t kCurvePointRecordSize = 24;

}  // namespace sequence
