#pragma once
// Gain fades: a gain that moves in a straight line to a target over a time, on the clock of the
// monotonic counter in nanoseconds. Sounds, sound instances and audio groups keep their gains
// in fades.
//
// The running fades are the fades that are moving: a fade joins them when a timed fade starts
// and leaves when the library tick sees it finish (`StepRunningFades`), when a new start
// replaces it, or when the fade is destroyed.
//
// Invariants: a fade is on the running fades at most once; a destroyed fade is never on them.
//
// Threads: the main thread only (the library tick and the group tick).

#include <cstdint>
#include <vector>

namespace audio {

class GainFade {
 public:
  GainFade() = default;
  ~GainFade();
  GainFade(const GainFade&) = delete;
  GainFade& operator=(const GainFade&) = delete;

  // Value, start value and target take p_value; delta, times and rate are 0.
  void Init(float p_value);
  [[nodiscard]] float GetValue() const { return m_value; }
  [[nodiscard]] float GetTarget() const { return m_target; }
  // Moves to p_target over p_milliseconds from the current value; 0 or less sets it at once.
  void Start(float p_target, int64_t p_milliseconds);
  void Start(float p_target, int64_t p_milliseconds, int64_t p_now);
  // Updates the value for the time; true while the fade still moves.
  bool Step();
  bool Step(int64_t p_now);

 private:
  float m_value = 0.0f;
  float m_start_value = 0.0f;
  float m_target = 0.0f;
  float m_delta = 0.0f;
  int64_t m_start_time = 0;
  int64_t m_end_time = 0;
  float m_rate = 0.0f;  // 1 / length in ns
};

// The fades that are moving, in start order.
[[nodiscard]] const std::vector<GainFade*>& RunningFades();
// Removes every entry for the fade.
void RemoveRunningFade(GainFade* p_fade);
// Steps every running fade at p_now and drops those that finished.
void StepRunningFades(int64_t p_now);

}  // namespace audio
