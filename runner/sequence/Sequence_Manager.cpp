// The sequence registry, the loop modes, one instance's update and the sequences phase.
#include "runner/sequence/Sequence_Manager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "runner/sequence/Sequence_Eval.h"
#include "runner/sequence/Sequence_Events.h"
#include "runner/sequence/Sequence_Owner.h"

namespace sequence {

namespace {

// The first null slot of p_slots (grown by doubling when full) takes p_object.
template <class T>
int32_t TakeSlot(std::vector<T*>& r_slots, int32_t& r_count, T* p_object) {
  // The size goes 0, 1, 2, 4, 8. r_count must equal the number of filled slots, because a count
  // below the size is what guarantees that the search below finds a null.
  if (r_count == int32_t(r_slots.size())) r_slots.resize(r_slots.empty() ? 1 : r_slots.size() * 2, nullptr);
  // The lowest free slot is used first, so a released index is given out again: with slots 0 and 2
  // filled, the next object gets 1.
  const auto free_slot = std::find(r_slots.begin(), r_slots.end(), nullptr);
  *free_slot = p_object;
  ++r_count;
  script::AddToObjectContainer(p_object);
  // The slot number becomes the object's index or id, so objects must not move between slots.
  return int32_t(free_slot - r_slots.begin());
}

// Empties the slot of p_object without shrinking the vector, so the other indexes stay valid. An
// object that is not in a slot is ignored, which makes a second release harmless to the count.
template <class T>
void ReleaseSlot(std::vector<T*>& r_slots, int32_t& r_count, T* p_object) {
  const auto found = std::find(r_slots.begin(), r_slots.end(), p_object);
  // A null p_object would match an empty slot in the search above and lower the count for nothing,
  // hence the test.
  if (p_object == nullptr || found == r_slots.end()) return;
  *found = nullptr;
  --r_count;
  script::RemoveFromObjectContainer(p_object);
}

// Gives null for a negative index, one past the end and an emptied slot alike, so callers need a
// single test.
template <class T>
T* SlotAt(const std::vector<T*>& p_slots, int32_t p_index) {
  return p_index >= 0 && size_t(p_index) < p_slots.size() ? p_slots[size_t(p_index)] : nullptr;
}

// Whether the truncated quotient is odd; a quotient that is not finite or does not fit 32 bits
// counts as even.
bool IsOddQuotient(float p_head, float p_length) {
  const double quotient = double(p_head) / double(p_length);
  // Converting a double that does not fit to int32_t is undefined, so this comes before the cast.
  // A length of 0 gives infinity or NaN and ends here.
  if (!std::isfinite(quotient) || std::fabs(quotient) >= double(std::numeric_limits<int32_t>::max()))
    return false;
  return (int32_t(quotient) & 1) != 0;
}

// Scale and rotation stand between the shift by minus the origin and the shift to the element's
// place, so they turn about the sequence's origin. The shortcut tests element and layer offsets
// separately: an x of 5 on a layer at -5 takes the full product although the sum is 0.
Matrix44 ElementTransform(const CSequence* p_sequence, const SequenceElementView& p_element) {
  const float x = p_element.x + p_element.layer_x, y = p_element.y + p_element.layer_y;
  if (p_sequence->xorigin == 0 && p_sequence->yorigin == 0 && p_element.x == 0 && p_element.y == 0 &&
      p_element.angle == 0 && p_element.layer_x == 0 && p_element.layer_y == 0 && p_element.xscale == 1 &&
      p_element.yscale == 1)
    return Matrix44::Identity();
  return Matrix44::Translation(-p_sequence->xorigin, -p_sequence->yorigin) *
         Matrix44::Scale(p_element.xscale, p_element.yscale) * Matrix44::RotationZ(p_element.angle) *
         Matrix44::Translation(x, y);
}

// The loop mode finished the instance: its track instances are released and its sounds stopped.
void StopFinished(CSequenceInstance* p_instance) {
  p_instance->SetTrackInstancesInSequence(false);
  ISequenceWorld& world = SequenceWorld();
  // Emitters are detached but kept, and their numbers stay in the map, so that
  // DestroySequenceInstance can still free them. The sound is set to -1 because it has been
  // stopped.
  p_instance->audio_map.ForEach([&](SequenceAudioMap::Entry& p_entry) {
    world.StopSound(p_entry.value.sound);
    world.DetachEmitterFromBus(p_entry.value.emitter);
    p_entry.value.sound = -1;
  });
}

}  // namespace

// --- The registry ---------------------------------------------------------------------------------

SequenceManager& Sequences() {
  return SequenceSystem::State().sequences;
}

CSequence* SequenceManager::GetSequence(int32_t p_index) const {
  return SlotAt(m_sequences, p_index);
}

CSequenceInstance* SequenceManager::GetSequenceInstance(int32_t p_id) const {
  return SlotAt(m_instances, p_id);
}

// Returns the match in the lowest slot. Sequences without a name are skipped, even when p_name is
// empty.
CSequence* SequenceManager::FindSequenceByName(std::string_view p_name) const {
  for (CSequence* sequence : m_sequences)
    if (sequence != nullptr && sequence->has_name && sequence->name == p_name) return sequence;
  return nullptr;
}

// Compares pointers and does not read through p_sequence. Null is ruled out first because empty
// slots hold null and would match.
bool SequenceManager::IsSequenceRegistered(const CSequence* p_sequence) const {
  return p_sequence != nullptr &&
         std::find(m_sequences.begin(), m_sequences.end(), p_sequence) != m_sequences.end();
}

CSequence* SequenceManager::CreateSequence() {
  auto* sequence = new CSequence();
  sequence->index = TakeSlot(m_sequences, m_sequence_count, sequence);
  return sequence;
}

CSequenceInstance* SequenceManager::CreateSequenceInstance() {
  auto* instance = new CSequenceInstance();
  instance->id = TakeSlot(m_instances, m_instance_count, instance);
  return instance;
}

// Gives up the slot and does not delete the object. From then on GetSequence returns null for that
// index until another sequence takes the slot.
void SequenceManager::DestroySequence(CSequence* p_sequence) {
  ReleaseSlot(m_sequences, m_sequence_count, p_sequence);
}

// Releases what the instance holds in the world, then its slot. The maps must be walked before the
// slot is given up, while the instance is still registered.
void SequenceManager::DestroySequenceInstance(CSequenceInstance* p_instance) {
  if (p_instance == nullptr) return;
  ISequenceWorld& world = SequenceWorld();
  p_instance->instance_map.ForEach([&](SequenceInstanceMap::Entry& p_entry) {
    InstanceEntry& entry = p_entry.value;
    // An instance that is no longer alive has nothing to release, and its entry is left as it is.
    if (entry.instance < 0 || world.LiveInstance(entry.instance) == nullptr) return;
    world.ReleaseInstance(entry.instance, entry.owned);
    // Marks the entry as released, so a second walk over the map skips it.
    entry.instance = -1;
  });
  p_instance->audio_map.ForEach([&](SequenceAudioMap::Entry& p_entry) {
    if (!world.EmitterExists(p_entry.value.emitter)) return;
    world.StopSound(p_entry.value.sound);
    world.FreeEmitter(p_entry.value.emitter);
    p_entry.value.sound = p_entry.value.emitter = -1;
  });
  p_instance->particle_map.ForEach([&](SequenceParticleMap::Entry& p_entry) {
    if (p_entry.value.system != -1) world.DestroyParticleSystem(p_entry.value.system);
  });
  // The systems destroyed above keep their numbers in the entries, so the map is emptied to stop
  // them from being destroyed again.
  p_instance->particle_map.Release();
  ReleaseSlot(m_instances, m_instance_count, p_instance);
}

// Gives up the slots and nothing else. It does not go through DestroySequenceInstance, so sounds,
// emitters and particle systems are not touched here.
void SequenceManager::Clear() {
  for (CSequence* sequence : m_sequences)
    if (sequence != nullptr) script::RemoveFromObjectContainer(sequence);
  m_sequences.clear();
  m_sequence_count = 0;
  for (CSequenceInstance* instance : m_instances)
    if (instance != nullptr) script::RemoveFromObjectContainer(instance);
  m_instances.clear();
  m_instance_count = 0;
}

// --- Playback -------------------------------------------------------------------------------------

float WrapFloat(float p_value, float p_length) {
  // Written as a negation so that a NaN length is caught along with 0 and negative ones; the value
  // is then returned unchanged.
  if (!(p_length > 0) || (p_value >= 0 && p_value < p_length)) return p_value;
  // fmod keeps the sign of the value: -30 with length 100 gives -30, and adding the length makes
  // it 70.
  float wrapped = std::fmod(p_value, p_length);
  if (wrapped < 0) wrapped += p_length;
  // A tiny negative remainder plus the length can round to the length itself, which lies outside
  // the half-open range, so it becomes 0.
  return wrapped < p_length ? wrapped : 0.0f;
}

// Brings the head back into the sequence and reports whether playback ended or passed an end.
// r_wrapped is set to true but not to false, so the caller must initialise it; with a null
// sequence none of the outputs is written.
void ApplySequenceLoopMode(const CSequence* p_sequence, float* r_head, float* r_direction, bool* out_finished,
                           bool* r_wrapped) {
  if (p_sequence == nullptr) return;
  *out_finished = false;
  const float length = p_sequence->length;
  float& head = *r_head;
  switch (LoopMode(p_sequence->loopmode)) {
    case LoopMode::Once:
      // The head is clamped at both ends, but playback finishes just when it moves towards the end
      // it stands on. A head at 0 moving forwards is thus a start, not a finish.
      if (head <= 0) {
        head = 0;
        if (*r_direction < 0) *out_finished = *r_wrapped = true;
      } else if (head >= length) {
        head = length;
        if (*r_direction > 0) *out_finished = *r_wrapped = true;
      }
      break;
    case LoopMode::Loop:
      // The range excludes the length: with length 100 a head of 100 wraps to 0, and 130 to 30.
      if (head < 0 || head >= length) {
        *r_wrapped = true;
        head = WrapFloat(head, length);
      }
      break;
    case LoopMode::PingPong:
      // The line is folded at each multiple of the length. With length 100, a head of 110 has
      // quotient 1 and rest 10, so it becomes 90 going backwards; 250 has quotient 2 and rest 50,
      // so it becomes 50 going forwards.
      if (head < 0 || head >= length) {
        // Reflects at 0 before the quotient is taken: -10 becomes 10, quotient 0, forwards.
        if (head < 0) head = -head;
        const float rest = WrapFloat(head, length);
        // The direction is set, not flipped: a head that leaves through 0 comes back forwards.
        if (IsOddQuotient(head, length)) {
          head = length - rest;
          *r_direction = -1;
        } else {
          head = rest;
          *r_direction = 1;
        }
        *r_wrapped = true;
      }
      break;
    default:
      break;  // the head is left unbounded
  }
}

// Carries one instance through an update: first-time set-up, moving the head, loop mode, track
// evaluation, queueing of events and finishing. With p_draw_only the head does not advance and no
// events are queued.
void UpdateSequenceInstance(const SequenceElementView& p_element, bool p_draw_only) {
  SequenceManager& manager = Sequences();
  CSequenceInstance* instance = manager.GetSequenceInstance(p_element.instance_id);
  if (instance == nullptr) return;
  const bool changed = p_element.changed != nullptr && *p_element.changed != 0;
  // Taken before the loop mode runs, so the update in which the instance finishes still queues its
  // events.
  const bool advancing = !instance->paused && !instance->finished;
  // A changed element is always worked on. Otherwise the update needs a real step and an
  // unfinished instance, and a paused one gets through just until it is initialised, so that it is
  // set up and evaluated once.
  if (!changed && !(!p_draw_only && !instance->finished && (!instance->paused || !instance->initialised)))
    return;
  const double fps = SequenceWorld().TargetFps();
  instance->wrappedThisStep = false;
  if (!instance->initialised) {
    if (CSequence* sequence = manager.GetSequence(instance->sequence)) {
      // This scope ends before the one for the evaluation opens, so the same sequence is not on
      // the stack twice.
      EvalStackScope scope(sequence);
      instance->CreateTrackInstances(sequence->firstTrack, -1, -1, p_element.layer_id);
      instance->CreateAudioEmitters(sequence->firstTrack);
    }
    instance->initialised = true;
  }
  CSequence* sequence = manager.GetSequence(instance->sequence);
  if (sequence == nullptr) return;
  EvalStackScope scope(sequence);
  // Stored even when the head stands still, so that the evaluation does not see the movement of an
  // earlier update.
  instance->lastHeadPosition = instance->headPosition;
  if (!p_draw_only && advancing) {
    // A nonzero speed type means frames per update. With type 0 the speed is per second: 30 at 60
    // updates a second moves the head by 0.5, or by -0.5 when headDirection is -1.
    const float step = sequence->playbackSpeedType != 0 ? sequence->playbackSpeed
                                                        : float(double(sequence->playbackSpeed) / fps);
    instance->headPosition = instance->speedScale * instance->headDirection * step + instance->headPosition;
  }
  bool finished = false, wrapped = false;
  // Also applied when the head did not advance, which brings a position set from elsewhere into
  // range before the tracks are evaluated.
  ApplySequenceLoopMode(sequence, &instance->headPosition, &instance->headDirection, &finished, &wrapped);
  instance->wrappedThisStep = wrapped;
  const EvalContext context{&p_element,
                            sequence,
                            instance,
                            instance->headPosition,
                            instance->lastHeadPosition,
                            instance->headDirection};
  EvaluateTracks(context, &instance->activeTracks, instance, ElementTransform(sequence, p_element), nullptr,
                 sequence->firstTrack, false);
  // Events are queued here and run later by StepSequences, so no handler runs between the updates
  // of two instances in that loop.
  if (!p_draw_only && advancing) {
    QueueMessageEvents(instance, sequence, p_element.element_id, fps);
    QueueMomentEvents(instance, sequence, fps);
  }
  // Comes after the evaluation, so that sounds present in the audio map after it are stopped too.
  if (finished) StopFinished(instance);
  // Overwritten on each completed update. A finished instance whose head was moved back inside the
  // sequence and whose element is marked changed therefore becomes unfinished and plays on in the
  // next step.
  instance->finished = finished;
  // Cleared last; the return for a missing sequence leaves the mark set, so the element is worked
  // on again next time.
  if (p_element.changed != nullptr) *p_element.changed = 0;
}

// Runs one step for the room's sequence elements. The queues are cleared first, then filled by the
// updates and emptied into handlers at the end, message events before moment events.
void StepSequences() {
  ISequenceWorld& world = SequenceWorld();
  if (!world.HasRoom()) return;
  ClearStepEventQueues();
  SequenceElementView element;
  for (int32_t i = 0; i < world.SequenceElementCount(); ++i)
    if (world.FindSequenceElement(world.SequenceElementIdAt(i), &element))
      UpdateSequenceInstance(element, false);
  DispatchSequenceMessageEvents();
  RunMomentEvents();
}

// --- Walks over sequences --------------------------------------------------------------------------

namespace {

// Calls p_visit(track) for every track under p_first, depth first, entering the sequences that
// sequence-track keys name; each sequence at most once (p_seen), so a cycle ends.
template <class Visit>
void WalkAllTracks(CSequenceBaseTrack* p_first, std::vector<const CSequence*>& p_seen, Visit& p_visit,
                   bool p_siblings = true) {
  for (CSequenceBaseTrack* track = p_first; track != nullptr;
       track = p_siblings ? track->nextSibling : nullptr) {
    // The visitor sees a track before its nested sequences and its sub-tracks.
    p_visit(track);
    if (track->Type() == TrackType::Sequence)
      if (IKeyframeStore* store = track->ResolveTrackKeyframeStore())
        for (int32_t i = 0; i < store->GetKeyframeCount(); ++i)
          store->At(i)->channels->ForEach([&](int32_t, CTrackKeyBase*& p_key) {
            const auto* key = KeyAs<CSequenceTrackKey>(p_key);
            const CSequence* nested = key != nullptr ? Sequences().GetSequence(key->sequence) : nullptr;
            if (nested == nullptr || std::find(p_seen.begin(), p_seen.end(), nested) != p_seen.end()) return;
            // Recorded before the descent; if it came after, two sequences that name each other
            // would recurse without end.
            p_seen.push_back(nested);
            WalkAllTracks(nested->firstTrack, p_seen, p_visit);
          });
    // p_siblings is not passed on, so it limits the top level alone and sub-tracks are walked with
    // their siblings.
    WalkAllTracks(track->firstSubTrack, p_seen, p_visit);
  }
}

}  // namespace

// Collects the object indexes named by instance tracks, nested sequences included, without
// duplicates and in the order they are met. Keys of another class and an index of -1 are left out.
std::vector<int32_t> GetInstanceObjects(const CSequence* p_sequence) {
  std::vector<int32_t> objects;
  if (p_sequence == nullptr) return objects;
  // The sequence itself counts as seen, so a nested key that names it does not start a second
  // walk.
  std::vector<const CSequence*> seen{p_sequence};
  auto visit = [&](CSequenceBaseTrack* p_track) {
    if (p_track->Type() != TrackType::Instance) return;
    IKeyframeStore* store = p_track->ResolveTrackKeyframeStore();
    for (int32_t i = 0; store != nullptr && i < store->GetKeyframeCount(); ++i)
      store->At(i)->channels->ForEach([&](int32_t, CTrackKeyBase*& p_key) {
        const auto* key = KeyAs<CInstanceTrackKey>(p_key);
        const int32_t object = key != nullptr ? key->objectIndex : -1;
        if (object != -1 && std::find(objects.begin(), objects.end(), object) == objects.end())
          objects.push_back(object);
      });
  };
  WalkAllTracks(p_sequence->firstTrack, seen, visit);
  return objects;
}

// Tells whether a sequence key under p_track leads to p_target, directly or through nested
// sequences. The visitor does nothing, as the answer is read from the list of sequences entered.
bool TrackTreeReaches(CSequenceBaseTrack* p_track, const CSequence* p_target) {
  if (p_track == nullptr || p_target == nullptr) return false;
  std::vector<const CSequence*> seen;
  auto visit = [](CSequenceBaseTrack*) {};
  // The one track and its sub-tracks; its siblings belong to another list.
  WalkAllTracks(p_track, seen, visit, false);
  return std::find(seen.begin(), seen.end(), p_target) != seen.end();
}

// A sequence reaches itself by definition. Since p_target differs from p_sequence after that test,
// the entry that seeds the list cannot produce a false match.
bool SequenceReaches(const CSequence* p_sequence, const CSequence* p_target) {
  if (p_sequence == nullptr || p_target == nullptr) return false;
  if (p_sequence == p_target) return true;
  std::vector<const CSequence*> seen{p_sequence};
  auto visit = [](CSequenceBaseTrack*) {};
  WalkAllTracks(p_sequence->firstTrack, seen, visit);
  return std::find(seen.begin(), seen.end(), p_target) != seen.end();
}

}  // namespace sequence
