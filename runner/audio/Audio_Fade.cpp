/*
 * Moves gain values linearly towards a target over time. Starting a timed fade enters it in a list
 * owned by the library, and StepRunningFades advances each entry and drops those that have
 * arrived. The list holds bare pointers, so a fade leaves it on restart and on destruction. Times
 * are in nanoseconds, lengths in milliseconds.
 */
#include "runner/audio/Audio_Fade.h"

#include <algorithm>

#include "runner/audio/Audio_Library.h"
#include "runner/audio/Audio_Owner.h"
#include "runner/platform/Platform.h"

namespace audio {

namespace {

std::vector<GainFade*>& Running() {
  return Library().running_fades;
}

}  // namespace

const std::vector<GainFade*>& RunningFades() {
  return Running();
}

// A fade that outlives the library (one held by a test alone) has nothing to leave.
void RemoveRunningFade(GainFade* p_fade) {
  if (AudioLibrary::Exists()) std::erase(Running(), p_fade);
}

void StepRunningFades(int64_t p_now) {
  std::erase_if(Running(), [&](GainFade* fade) { return !fade->Step(p_now); });
}

GainFade::~GainFade() {
  RemoveRunningFade(this);
}

void GainFade::Init(float p_value) {
  m_value = m_start_value = m_target = p_value;
  m_delta = 0.0f;
  m_start_time = m_end_time = 0;
  m_rate = 0.0f;
}

void GainFade::Start(float p_target, int64_t p_milliseconds) {
  Start(p_target, p_milliseconds, platform::NowNanoseconds());
}

void GainFade::Start(float p_target, int64_t p_milliseconds, int64_t p_now) {
  // Leaving the list first keeps a restarted fade from being entered, and stepped, twice.
  RemoveRunningFade(this);
  m_target = p_target;
  if (p_milliseconds > 0) {
    const int64_t length = p_milliseconds * 1000000;
    // Starting from the current value avoids a jump when a fade is interrupted.
    m_start_value = m_value;
    m_delta = p_target - m_start_value;
    m_start_time = p_now;
    m_end_time = p_now + length;
    m_rate = float(1.0 / double(length));
    Running().push_back(this);
  } else {
    m_value = p_target;
    m_end_time = p_now;
  }
}

bool GainFade::Step() {
  return Step(platform::NowNanoseconds());
}

bool GainFade::Step(int64_t p_now) {
  if (p_now >= m_end_time) {
    m_value = m_target;
    return false;
  }
  const float t = std::clamp(float(p_now - m_start_time) * m_rate, 0.0f, 1.0f);
  // From 1.0 to 0.2 over 500 ms, t is 0.5 after 250 ms: 0.5 * -0.8 + 1.0 = 0.6.
  m_value = t * m_delta + m_start_value;
  return true;
}

}  // namespace audio
