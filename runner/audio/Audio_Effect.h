#pragma once
// Audio effects: the base every bus effect derives from, the factory that makes an effect from
// its type number, the smoothing helpers the effects share, and the gain effect that is also
// every bus's own gain stage.
//
// Invariants:
// - Every effect constructed in the process takes the next id of one counter that starts at 0;
//   ids are never reused.
// - Parameter 0 of every effect is the bypass switch. A bypassed effect leaves the block as it
//   was but keeps its running state (histories, ramps, oscillators) moving, so switching the
//   bypass off causes no jump.
// - Process never allocates; memory is taken at creation and in Prepare.
// - Effects are shared: the registry, bus slots and EQ bands may hold the same one; it dies with
//   its last reference.
//
// Threads: SetParam runs on the main thread, Process and Prepare on a mixing thread under the
// bus manager's lock. Each effect guards its parameters and running state with its own lock,
// held by SetParam, Prepare and for one whole Process call; the bypass switch is atomic.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

namespace audio {

// The output format an effect adapts to.
struct AudioFormat {
  int32_t sample_rate = 0;
  int32_t channels = 0;
};

// The effect types of the factory.
enum class EffectType : int32_t {
  Bitcrusher = 0,
  Delay = 1,
  Gain = 2,
  HPF2 = 3,
  LPF2 = 4,
  Reverb1 = 5,
  Tremolo = 6,
  PeakEQ = 7,
  HiShelf = 8,
  LoShelf = 9,
  EQ = 10,
  Compressor = 11,
};
inline constexpr int32_t kEffectTypeCount = 12;
inline constexpr int32_t kMaxEffectChannels = 8;  // channels an effect keeps state for

class AudioEffect {
 public:
  AudioEffect();
  virtual ~AudioEffect() = default;
  AudioEffect(const AudioEffect&) = delete;
  AudioEffect& operator=(const AudioEffect&) = delete;

  // Adapts the effect to an output format.
  virtual void Prepare(const AudioFormat& p_format) = 0;
  // Processes p_frames interleaved frames of p_channels channels in place.
  virtual void Process(float* r_samples, int32_t p_channels, int32_t p_frames) = 0;
  // Sets parameter p_index (clamped to its range); index 0 is the bypass switch.
  virtual void SetParam(uint32_t p_index, double p_value) = 0;

  // Clamps to [0, 1] (not-a-number counts as 0), sets bypass to whether the result is not 0 and
  // returns the clamped value.
  double SetBypass(double p_value);
  [[nodiscard]] bool IsBypassed() const { return m_bypass.load(std::memory_order_relaxed); }
  [[nodiscard]] int32_t GetId() const { return m_id; }

  // The effect of a type made from its parameter array (index 0 bypass, then the type's
  // parameters; a missing one takes its default) for a format; empty for an unknown type.
  [[nodiscard]] static std::shared_ptr<AudioEffect> Create(int32_t p_type, std::span<const double> p_params,
                                                           const AudioFormat& p_format);

 private:
  int32_t m_id;
  std::atomic<bool> m_bypass{false};
};

// p_value limited to [p_low, p_high]; not-a-number gives p_low.
[[nodiscard]] double ClampParam(double p_value, double p_low, double p_high);
// Parameter p_index of a creation array, or p_default when the array is shorter.
[[nodiscard]] double ParamOr(std::span<const double> p_params, size_t p_index, double p_default);

// An exponential glide toward a target, advanced once per frame.
class ParamSmoother {
 public:
  explicit ParamSmoother(double p_value = 0.0) : m_current(p_value), m_target(p_value) {}
  void SetTarget(double p_target) { m_target = p_target; }
  // Target and current value at once: no glide.
  void Reset(double p_value) { m_current = m_target = p_value; }
  double Next() {
    m_current = (1.0 - kCoefficient) * m_target + kCoefficient * m_current;
    return m_current;
  }
  [[nodiscard]] double Target() const { return m_target; }
  [[nodiscard]] double Current() const { return m_current; }

  static const double kCoefficient;  // e^(-2π/240), the exponent rounded to a float

 private:
  double m_current;
  double m_target;
};

// A straight ramp to a new value over a fixed number of frames, advanced once per frame.
class LinearRamp {
 public:
  static constexpr int32_t kLength = 720;

  explicit LinearRamp(float p_value = 0.0f) : m_current(p_value), m_target(p_value) {}
  void Set(float p_target) {
    m_target = p_target;
    m_frames_left = kLength;
    m_step = (m_target - m_current) / float(kLength);
  }
  float Next() {
    if (m_frames_left <= 0) {
      m_current = m_target;
      m_step = 0.0f;
    } else {
      --m_frames_left;
      m_current += m_step;
    }
    return m_current;
  }
  [[nodiscard]] float Target() const { return m_target; }

 private:
  float m_current;
  float m_target;
  float m_step = 0.0f;
  int32_t m_frames_left = 0;
};

// Multiplies every sample by a gain that follows its setting without a glide.
// Parameters: 1 gain [0, largest double].
class GainEffect final : public AudioEffect {
 public:
  explicit GainEffect(std::span<const double> p_params);
  void Prepare(const AudioFormat&) override {}
  void Process(float* r_samples, int32_t p_channels, int32_t p_frames) override;
  void SetParam(uint32_t p_index, double p_value) override;
  [[nodiscard]] double GetGain();

 private:
  std::mutex m_lock;
  ParamSmoother m_gain;
};

}  // namespace audio
