// Sequences and sequence instances: construction, marking, play and pause, and the first
// update's set-up of the instances and emitters that keys need.
#include "runner/sequence/Sequence_Class.h"

#include "runner/sequence/Sequence_Eval.h"
#include "runner/sequence/Sequence_Faces.h"
#include "runner/sequence/Sequence_Manager.h"
#include "runner/sequence/Sequence_Owner.h"
#include "runner/sequence/Sequence_World.h"

namespace sequence {

namespace {

// An object index from 10000 on names an existing instance instead.
constexpr int32_t kFirstReplacementInstanceId = 10000;
// As p_override this matches each key that names an object, whichever it is.
constexpr int32_t kOverrideAll = -3;

// Calls p_visit(key) for every key of every keyframe of p_store, with the keyframe and key on the
// evaluation stack.
template <class Visit>
void ForEachKey(IKeyframeStore* p_store, Visit&& p_visit) {
  if (p_store == nullptr) return;
  for (int32_t i = 0; i < p_store->GetKeyframeCount(); ++i) {
    KeyframeBase* keyframe = p_store->At(i);
    EvalStackScope keyframe_scope(keyframe);
    for (uint32_t slot = 0; slot < keyframe->channels->Size(); ++slot) {
      const ChannelMap::Entry* entry = keyframe->channels->EntryAt(slot);
      if (entry == nullptr || entry->value == nullptr) continue;
      // The scope ends with each turn of the loop, so the stack holds just the key being visited,
      // and p_visit can read a path that is the key's own.
      EvalStackScope key_scope(entry->value);
      p_visit(entry->value);
    }
  }
}

}  // namespace

CSequence::CSequence() {
  m_kind = kSequenceKind;
  InstallSequenceFace(this);
  for (const char* member : kSequenceEventMembers) SetMemberReal(member, -1.0);
  // Both stores are made here because Mark uses them without a null test. Each barrier follows its
  // assignment, to tell the collector of the new reference.
  messageEventKeyframes = CreateKeyframeStore(TrackType::MessageEvents);
  script::GCWriteBarrier(this, messageEventKeyframes);
  momentKeyframes = CreateKeyframeStore(TrackType::MomentEvents);
  script::GCWriteBarrier(this, momentKeyframes);
}

bool CSequence::Mark(uint32_t* p_bitmap, int32_t p_bit_count) {
  if (!VVObjectBase::Mark(p_bitmap, p_bit_count)) return false;
  messageEventKeyframes->QueueForMark(false);
  momentKeyframes->QueueForMark(false);
  for (CSequenceBaseTrack* track = firstTrack; track != nullptr; track = track->nextSibling)
    track->QueueForMark(false);
  return true;
}

// The track must not be in a list already: its old neighbours are not unlinked here. Adding A to
// the list B, C gives A, B, C; lastTrack changes only when the list was empty, when A is both
// ends.
void CSequence::AddTrackAtHead(CSequenceBaseTrack* p_track) {
  p_track->parent = nullptr;
  p_track->listHolder = this;
  script::GCWriteBarrier(p_track, this);
  p_track->previousSibling = nullptr;
  p_track->nextSibling = firstTrack;
  if (firstTrack != nullptr) {
    firstTrack->previousSibling = p_track;
    script::GCWriteBarrier(firstTrack, p_track);
    script::GCWriteBarrier(p_track, firstTrack);
  } else {
    lastTrack = p_track;
  }
  firstTrack = p_track;
  script::GCWriteBarrier(this, p_track);
}

bool CSequenceTrackKey::Mark(uint32_t* p_bitmap, int32_t p_bit_count) {
  if (!VVObjectBase::Mark(p_bitmap, p_bit_count)) return false;
  // The key holds its nested sequence by index, so this mark reaches it only through the registry,
  // which is gone after shut-down.
  if (SequenceSystem::Exists())
    if (CSequence* nested = Sequences().GetSequence(sequence)) nested->QueueForMark(false);
  return true;
}

// --- Instances ------------------------------------------------------------------------------------

CSequenceInstance::CSequenceInstance() {
  m_kind = kSequenceInstanceKind;
  InstallSequenceInstanceFace(this);
}

bool CSequenceInstance::Mark(uint32_t* p_bitmap, int32_t p_bit_count) {
  if (!VVObjectBase::Mark(p_bitmap, p_bit_count)) return false;
  if (activeTracks != nullptr) activeTracks->QueueForMark(false);
  // Without the owner (after shut-down) there is no registry and no world to reach.
  if (!SequenceSystem::Exists()) return true;
  if (CSequence* played = Sequences().GetSequence(sequence)) played->QueueForMark(false);
  ISequenceWorld& world = SequenceWorld();
  instance_map.ForEach([&](SequenceInstanceMap::Entry& p_entry) {
    // An entry whose instance is still to be created has -1 here.
    if (p_entry.value.instance < 0) return;
    if (script::VVObjectBase* driven = world.FindInstance(p_entry.value.instance))
      driven->QueueForMark(false);
  });
  return true;
}

void CSequenceInstance::PreFree() {
  // The sounds and emitters belong to the world, not the collector, so they are released here,
  // before the base class's part; without the owner there is no world to call.
  if (SequenceSystem::Exists()) ReleaseAudio();
  CSequenceBaseClass::PreFree();
}

void CSequenceInstance::ReleaseAudio() {
  ISequenceWorld& world = SequenceWorld();
  audio_map.ForEach([&](SequenceAudioMap::Entry& p_entry) {
    world.StopSound(p_entry.value.sound);
    if (world.EmitterExists(p_entry.value.emitter)) world.FreeEmitter(p_entry.value.emitter);
  });
  // Emptied afterwards, so a second call finds nothing left to stop or free.
  audio_map.Release();
}

void CSequenceInstance::Play() {
  if (!paused) return;
  paused = false;
  ISequenceWorld& world = SequenceWorld();
  audio_map.ForEach([&](SequenceAudioMap::Entry& p_entry) {
    if (world.IsSoundPaused(p_entry.value.sound)) world.ResumeSound(p_entry.value.sound);
  });
}

void CSequenceInstance::Pause() {
  if (paused) return;
  paused = true;
  ISequenceWorld& world = SequenceWorld();
  audio_map.ForEach([&](SequenceAudioMap::Entry& p_entry) {
    if (!world.IsSoundPaused(p_entry.value.sound)) world.PauseSound(p_entry.value.sound);
  });
  SetTrackInstancesInSequence(false);
}

void CSequenceInstance::SetTrackInstancesInSequence(bool p_on) {
  ISequenceWorld& world = SequenceWorld();
  instance_map.ForEach([&](SequenceInstanceMap::Entry& p_entry) {
    // The map may still name an instance that is no longer live, or hold -1 for one not created
    // yet.
    if (p_entry.value.instance >= 0 && world.LiveInstance(p_entry.value.instance) != nullptr)
      world.SetInSequence(p_entry.value.instance, p_on, this);
  });
}

template <class Visit>
void CSequenceInstance::WalkTracks(CSequenceBaseTrack* p_first, Visit& p_visit) {
  for (CSequenceBaseTrack* track = p_first; track != nullptr; track = track->nextSibling) {
    // Stays on the stack until the end of the turn, so nested sequences and sub-tracks below are
    // visited with this track in their path.
    EvalStackScope track_scope(track);
    p_visit(track);
    if (track->Type() == TrackType::Sequence)
      ForEachKey(track->ResolveTrackKeyframeStore(), [&](CTrackKeyBase* p_key) {
        const auto* key = KeyAs<CSequenceTrackKey>(p_key);
        CSequence* nested = key != nullptr ? Sequences().GetSequence(key->sequence) : nullptr;
        // A sequence already on the way here would walk itself for ever.
        if (nested == nullptr || SequenceEvalStackHolds(nested)) return;
        // Only sequences on the current way are barred: one used by two keys is walked twice,
        // under a different path each time.
        EvalStackScope sequence_scope(nested);
        WalkTracks(nested->firstTrack, p_visit);
      });
    WalkTracks(track->firstSubTrack, p_visit);
  }
}

void CSequenceInstance::CreateTrackInstances(CSequenceBaseTrack* p_first, int32_t p_override,
                                             int32_t p_replacement, int32_t p_layer_id) {
  ISequenceWorld& world = SequenceWorld();
  SequenceEvalPath path;
  auto visit = [&](CSequenceBaseTrack* p_track) {
    if (p_track->Type() != TrackType::Instance) return;
    ForEachKey(p_track->ResolveTrackKeyframeStore(), [&](CTrackKeyBase* p_key) {
      const auto* key = KeyAs<CInstanceTrackKey>(p_key);
      const int32_t object = key != nullptr ? key->objectIndex : -1;
      if (object == -1) return;
      SequenceEvalStackGetPath(&path);
      // The path identifies the key, so one key reached through two nested sequences has two
      // entries and two instances.
      int32_t slot = instance_map.Find(path);
      if (p_override == kOverrideAll || p_override == object) {
        // An entry that is not owned names an instance created elsewhere, which must not be
        // released here.
        if (slot >= 0 && instance_map.At(slot).value.owned) {
          world.ReleaseInstance(instance_map.At(slot).value.instance, true);
          instance_map.RemoveAt(slot);
        }
        // Replacement 10005 is stored as instance 10005, not owned. Replacement 7 is stored as
        // object 7 with instance -1, owned: nothing is created yet, because that is left to the
        // next pass that finds the entry without overriding it.
        InstanceEntry entry{p_key, -1, -1, false};
        if (p_replacement >= kFirstReplacementInstanceId)
          entry.instance = p_replacement;
        else
          entry.object = p_replacement, entry.owned = true;
        instance_map.Insert(path, entry);
      } else if (slot >= 0) {
        InstanceEntry& entry = instance_map.At(slot).value;
        // Makes the instance that an override put off. Once instance is set the entry is left as
        // it is, so repeated passes create no duplicates.
        if (entry.object != -1 && entry.instance == -1)
          entry.instance = world.CreateInstance(entry.object, p_layer_id, this);
      } else if (const int32_t made = world.CreateInstance(object, p_layer_id, this); made >= 0) {
        // Only a successful creation is stored, so a later pass tries again after a failure.
        instance_map.Insert(path, {p_key, -1, made, true});
      }
    });
  };
  WalkTracks(p_first, visit);
}

void CSequenceInstance::CreateAudioEmitters(CSequenceBaseTrack* p_first) {
  ISequenceWorld& world = SequenceWorld();
  SequenceEvalPath path;
  auto visit = [&](CSequenceBaseTrack* p_track) {
    if (p_track->Type() != TrackType::Audio) return;
    ForEachKey(p_track->ResolveTrackKeyframeStore(), [&](CTrackKeyBase* p_key) {
      const auto* key = KeyAs<CAudioTrackKey>(p_key);
      if (key == nullptr || key->soundIndex == -1) return;
      SequenceEvalStackGetPath(&path);
      // An entry already there keeps its emitter, so this may be called again without making a
      // second one.
      if (audio_map.Find(path) >= 0) return;
      const int32_t emitter = world.CreateEmitter();
      // An emitter that could not be made leaves no entry, so the next call tries once more.
      if (world.EmitterExists(emitter)) audio_map.Insert(path, {-1, 1, emitter});
    });
  };
  WalkTracks(p_first, visit);
}

}  // namespace sequence
