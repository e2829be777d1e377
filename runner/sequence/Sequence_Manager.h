#pragma once
// The sequence registry and playback: sequences and sequence instances by index, the per-step
// update of every sequence element's instance (head advance by speed and speed type, the loop
// modes, finishing, the element transform, evaluation, the queueing of passed message and moment
// keyframes), the sequences phase of the step, and destruction.
//
// Indices are stable: an object keeps its slot until destroyed, and a freed slot is the next
// creation's. Registered objects live in the global object container.
//
// Threads: main thread only.

#include <cstdint>
#include <string_view>
#include <vector>

#include "runner/sequence/Sequence_Class.h"
#include "runner/sequence/Sequence_World.h"

namespace sequence {

class SequenceManager {
 public:
  [[nodiscard]] CSequence* GetSequence(int32_t p_index) const;
  [[nodiscard]] CSequenceInstance* GetSequenceInstance(int32_t p_id) const;
  // The first sequence in slot order named exactly p_name, or null.
  [[nodiscard]] CSequence* FindSequenceByName(std::string_view p_name) const;
  [[nodiscard]] bool IsSequenceRegistered(const CSequence* p_sequence) const;
  [[nodiscard]] CSequence* CreateSequence();
  [[nodiscard]] CSequenceInstance* CreateSequenceInstance();
  // Takes the sequence out (nothing for null); the collector frees it later.
  void DestroySequence(CSequence* p_sequence);
  // Releases what the instance drives (its own instances destroyed with their events, its sounds
  // stopped, its emitters and particle systems freed) and takes it out.
  void DestroySequenceInstance(CSequenceInstance* p_instance);
  // Shut-down: every sequence and instance leaves the object container; the arrays are empty.
  void Clear();
  [[nodiscard]] int32_t SequenceCapacity() const { return int32_t(m_sequences.size()); }
  [[nodiscard]] int32_t SequenceCount() const { return m_sequence_count; }
  [[nodiscard]] int32_t InstanceCapacity() const { return int32_t(m_instances.size()); }

 private:
  std::vector<CSequence*> m_sequences;
  std::vector<CSequenceInstance*> m_instances;
  int32_t m_sequence_count = 0;
  int32_t m_instance_count = 0;
};

[[nodiscard]] SequenceManager& Sequences();

// The remainder of p_value by p_length made non-negative (below p_length); p_value itself when it
// already lies in [0, p_length) or the length is not positive.
[[nodiscard]] float WrapFloat(float p_value, float p_length);
// Keeps a head within the sequence by its loop mode; writes finished always, wrapped only to set
// it. Nothing for a null sequence.
void ApplySequenceLoopMode(const CSequence* p_sequence, float* r_head, float* r_direction, bool* out_finished,
                           bool* r_wrapped);
// One update of the element's instance; p_draw_only for the draw's re-evaluation.
void UpdateSequenceInstance(const SequenceElementView& p_element, bool p_draw_only);
// The sequences phase: every sequence element of the room updated, then the messages its heads
// passed broadcast and the moments run.
void StepSequences();
// The object indices the instance tracks name, in order of first appearance.
[[nodiscard]] std::vector<int32_t> GetInstanceObjects(const CSequence* p_sequence);
// True when the tracks under p_track (it included) name p_target through sequence tracks,
// directly or through the sequences they name.
[[nodiscard]] bool TrackTreeReaches(CSequenceBaseTrack* p_track, const CSequence* p_target);
// True when p_sequence reaches p_target through its sequence tracks (itself included).
[[nodiscard]] bool SequenceReaches(const CSequence* p_sequence, const CSequence* p_target);

}  // namespace sequence
