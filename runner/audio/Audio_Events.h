#pragma once
// Playback-end events: exactly one event per sound started on a source, delivered when the sound
// stops for any reason.
//
// Events are held per source in start order, because a voice's source is reused for later
// sounds; a stop always completes the oldest open event of its source. Two paths report stops:
// the game's stop (MarkStopped) and the device's stop (OnSourcesStopped). The due queue holds a
// source id at most as many times as the source has open events, so both paths reporting the
// same stop make one due entry, not two.
//
// Threads: Register, MarkStopped, CollectDue and CollectAll run on the main thread,
// OnSourcesStopped on a mixing thread; all hold the queue's lock. The output queue is touched
// only by the main thread, without the lock.

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "runner/platform/Platform.h"

namespace audio {

class SourceEvent {
 public:
  SourceEvent(int32_t p_noise_id, int32_t p_sound_id, bool p_stopped)
      : m_noise_id(p_noise_id), m_sound_id(p_sound_id), m_stopped(p_stopped) {}
  [[nodiscard]] int32_t GetNoiseId() const { return m_noise_id; }
  [[nodiscard]] int32_t GetSoundId() const { return m_sound_id; }
  // True when the game asked for the stop, false when the sound reached its end.
  [[nodiscard]] bool GetStopped() const { return m_stopped; }
  void SetStopped() { m_stopped = true; }

 private:
  int32_t m_noise_id;
  int32_t m_sound_id;
  bool m_stopped;
};

class SourceEventQueue {
 public:
  // The library maps a voice to its device source before calling these.
  void Register(uint32_t p_source_id, int32_t p_noise_id, int32_t p_sound_id);
  // The game stopped the source's newest sound: flags it and makes one more event due, unless
  // every open event of the source is already due.
  void MarkStopped(uint32_t p_source_id);
  // The device stopped these sources; empties the list.
  void OnSourcesStopped(std::vector<int32_t>& r_source_ids);
  // Moves the oldest event of each due source to the output, in due order.
  void CollectDue();
  // Moves every open event to the output flagged as stopped (shut-down).
  void CollectAll();
  // The output queue; the library pops events from its front.
  [[nodiscard]] std::deque<SourceEvent>& GetOutput() { return m_output; }

 private:
  // True when the source has an open event that is not yet due (lock held).
  bool HasUndueEvent(uint32_t p_source_id);

  std::map<uint32_t, std::deque<SourceEvent>> m_events;  // per source, oldest first
  std::deque<uint32_t> m_due;
  std::deque<SourceEvent> m_output;
  platform::Mutex m_lock;
};

}  // namespace audio
