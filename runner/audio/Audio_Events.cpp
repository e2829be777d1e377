/*
 * Pairs each stop with a sound that was started. Register opens an event under its source, the two
 * stop reports add the source's id to the due queue, and CollectDue moves one event per entry to
 * the output. CollectAll instead closes everything at once.
 */
#include "runner/audio/Audio_Events.h"

#include <algorithm>

namespace audio {

bool SourceEventQueue::HasUndueEvent(uint32_t p_source_id) {
  const auto found = m_events.find(p_source_id);
  if (found == m_events.end()) return false;
  // With two open events and one due entry, one more stop is accepted; at two entries a further
  // report is dropped.
  const auto due = static_cast<size_t>(std::count(m_due.begin(), m_due.end(), p_source_id));
  return found->second.size() > due;
}

void SourceEventQueue::Register(uint32_t p_source_id, int32_t p_noise_id, int32_t p_sound_id) {
  platform::MutexLock lock(m_lock);
  m_events[p_source_id].emplace_back(p_noise_id, p_sound_id, false);
}

void SourceEventQueue::MarkStopped(uint32_t p_source_id) {
  platform::MutexLock lock(m_lock);
  if (!HasUndueEvent(p_source_id)) return;
  m_events[p_source_id].back().SetStopped();
  m_due.push_back(p_source_id);
}

void SourceEventQueue::OnSourcesStopped(std::vector<int32_t>& r_source_ids) {
  platform::MutexLock lock(m_lock);
  for (const int32_t id : r_source_ids) {
    const auto source = static_cast<uint32_t>(id);
    if (HasUndueEvent(source)) m_due.push_back(source);
  }
  r_source_ids.clear();
}

void SourceEventQueue::CollectDue() {
  platform::MutexLock lock(m_lock);
  for (const uint32_t source : m_due) {
    std::deque<SourceEvent>& events = m_events[source];
    if (events.empty()) continue;
    m_output.push_back(events.front());
    events.pop_front();
  }
  m_due.clear();
}

void SourceEventQueue::CollectAll() {
  platform::MutexLock lock(m_lock);
  for (auto& [source, events] : m_events) {
    for (SourceEvent& event : events) {
      event.SetStopped();
      m_output.push_back(event);
    }
  }
  m_events.clear();
  // Leftover entries would release events registered after this, before their sounds had stopped.
  m_due.clear();
}

}  // namespace audio
