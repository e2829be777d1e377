// Sequences made from their staging: tracks in file order (so that their ids are those the
// file's links name), keys, keyframes, owned and embedded curves; and the preparation step that
// binds the event scripts by name.
#include "runner/sequence/Sequence_Read_Build.h"

#include <functional>

#include "runner/sequence/Sequence_Manager.h"
#include "runner/sequence/Sequence_Read.h"

namespace sequence {

namespace {

// Highest kind that may index kSequenceEventMembers in PrepareSequences; raising it needs a table
// entry for each added kind.
constexpr int32_t kLastEventScriptKind = 6;

// Made with new and not through Curves().CreateCurve(), which BuildTrack uses for a track's owned
// curves. The caller has to store the result in the key's ownCurve and report that reference to
// the collector.
CAnimCurve* EmbeddedCurve(const StagedCurve& p_staged) {
  auto* curve = new CAnimCurve();
  BuildCurve(curve, p_staged);
  return curve;
}

// Unpacks the slots in which RecordParser::Key left the words, so the two must change together.
// The casts rest on KeyType() naming the key's real class; FillStore makes the key from the
// store's type.
void FillKey(CTrackKeyBase* p_key, const StagedKey& p_staged) {
  p_key->channel = p_staged.channel;
  const int32_t* words = p_staged.words;
  switch (p_key->KeyType()) {
    case TrackType::Graphic:
      static_cast<CGraphicTrackKey*>(p_key)->spriteIndex = words[0];
      break;
    case TrackType::Audio: {
      auto* key = static_cast<CAudioTrackKey*>(p_key);
      key->soundIndex = words[0], key->emitterIndex = words[1], key->playbackMode = words[2];
      break;
    }
    case TrackType::Real:
      static_cast<CRealTrackKey*>(p_key)->value = p_staged.value;
      break;
    case TrackType::AudioEffect:
      static_cast<CAudioEffectTrackKey*>(p_key)->value = p_staged.value;
      break;
    case TrackType::Colour:
      static_cast<CColorTrackKey*>(p_key)->colour = uint32_t(words[3]);
      break;
    case TrackType::Bool:
      // Only the low byte counts: 1 gives true, 256 gives false.
      static_cast<CBoolTrackKey*>(p_key)->value = (words[0] & 0xFF) != 0;
      break;
    case TrackType::String: {
      auto* key = static_cast<CStringTrackKey*>(p_key);
      // The value becomes an empty string either way, so has_value is what tells a missing text
      // from an empty one.
      key->has_value = p_staged.text.has_value();
      key->value = p_staged.text.value_or(std::string());
      break;
    }
    case TrackType::Sequence:
      static_cast<CSequenceTrackKey*>(p_key)->sequence = words[0];
      break;
    case TrackType::SpriteFrames:
      static_cast<CSpriteFramesTrackKey*>(p_key)->imageIndex = words[0];
      break;
    case TrackType::Instance:
      static_cast<CInstanceTrackKey*>(p_key)->objectIndex = words[0];
      break;
    case TrackType::Particle:
      static_cast<CParticleTrackKey*>(p_key)->particleSystemIndex = words[0];
      break;
    case TrackType::Text: {
      auto* key = static_cast<CTextTrackKey*>(p_key);
      key->text = p_staged.text.value_or(std::string());
      key->wrap = words[0] == 1, key->alignment = words[1], key->fontIndex = words[2];
      break;
    }
    case TrackType::MessageEvents:
      for (const std::optional<std::string>& message : p_staged.messages)
        static_cast<CMessageEventKey*>(p_key)->events.push_back(message.value_or(std::string()));
      break;
    case TrackType::MomentEvents: {
      auto* key = static_cast<CMomentEventKey*>(p_key);
      key->has_event = p_staged.text.has_value();
      key->event = p_staged.text.value_or(std::string());
      break;
    }
    default:
      break;
  }
  if (auto* curve_key = dynamic_cast<CCurveKeyBase*>(p_key)) {
    curve_key->ownsCurve = words[0];
    curve_key->curveIndex = words[1];
    // A curve is staged only when ownsCurve was non-zero. The barrier tells the collector of the
    // new reference from key to curve.
    if (p_staged.curve) {
      curve_key->ownCurve = EmbeddedCurve(*p_staged.curve);
      script::GCWriteBarrier(curve_key, curve_key->ownCurve);
    }
  }
}

// One AddKeyframe per staged keyframe; a repeated channel's later key wins, a repeated frame's
// keyframe is dropped.
void FillStore(IKeyframeStore* p_store, const std::vector<StagedKeyframe>& p_keyframes) {
  // Lets BuildTrack pass on whatever ResolveTrackKeyframeStore returns; a track without a store
  // then gets no keyframes.
  if (p_store == nullptr) return;
  for (const StagedKeyframe& staged : p_keyframes) {
    ChannelMap* channels = NewChannelMap();
    for (const StagedKey& staged_key : staged.keys) {
      CTrackKeyBase* key = CreateKey(p_store->KeyType());
      FillKey(key, staged_key);
      channels->Insert(key->channel, key);
    }
    // The store takes the map over when it accepts the keyframe. On refusal the map still belongs
    // to this function and has to be deleted here, or it would leak.
    if (!p_store->AddKeyframe(staged.frame, staged.length, staged.stretch, staged.disabled, channels))
      DeleteChannelMap(channels);
  }
}

// A track is created before its sub-tracks, and each of these with all below it before the next,
// which gives the file's order: A with subs B and C, followed by D, is made as A, B, C, D.
// Building sub-tracks first would change the ids.
CSequenceBaseTrack* BuildTrack(const StagedTrack& p_staged) {
  CSequenceBaseTrack* track = CreateTrack(p_staged.type);
  track->name = p_staged.name.value_or(std::string());
  track->subType = p_staged.sub_type;
  track->traits = p_staged.traits;
  track->initialOnly = p_staged.initial_only;
  // The parser accepts any tag kind; those outside Link to Disable are dropped here without an
  // error.
  for (auto [kind, linked] : p_staged.tags)
    if (kind >= int32_t(TagKind::Link) && kind <= int32_t(TagKind::Disable))
      track->SetTag(TagKind(kind), true, linked);
  for (const StagedCurve& staged_curve : p_staged.owned_curves) {
    CAnimCurve* curve = Curves().CreateCurve();
    BuildCurve(curve, staged_curve);
    track->AddOwnedCurve(curve);
  }
  for (const StagedTrack& sub : p_staged.sub_tracks) track->AddSubTrackAtHead(BuildTrack(sub));
  track->interpolation = p_staged.interpolation;
  FillStore(track->ResolveTrackKeyframeStore(), p_staged.keyframes);
  return track;
}

void FillSequence(CSequence* p_sequence, const StagedSequence& p_staged) {
  p_sequence->has_name = p_staged.name.has_value();
  p_sequence->name = p_staged.name.value_or(std::string());
  p_sequence->loopmode = p_staged.loopmode;
  p_sequence->playbackSpeed = p_staged.playback_speed;
  p_sequence->playbackSpeedType = p_staged.playback_speed_type;
  p_sequence->length = p_staged.length;
  p_sequence->xorigin = float(p_staged.xorigin);
  p_sequence->yorigin = float(p_staged.yorigin);
  p_sequence->volume = p_staged.volume;
  p_sequence->width = p_staged.width;
  p_sequence->height = p_staged.height;
  FillStore(p_sequence->messageEventKeyframes, p_staged.messages);
  for (const StagedTrack& track : p_staged.tracks) p_sequence->AddTrackAtHead(BuildTrack(track));
  p_sequence->eventScriptCount = int32_t(p_staged.event_scripts.size());
  p_sequence->eventScriptNames = p_staged.event_scripts;
  FillStore(p_sequence->momentKeyframes, p_staged.moments);
}

// Calls p_visit(index) for every sequence index a sequence-track key of p_tracks names.
void ForEachNamedSequence(const std::vector<StagedTrack>& p_tracks,
                          const std::function<void(int32_t)>& p_visit) {
  for (const StagedTrack& track : p_tracks) {
    if (track.type == TrackType::Sequence)
      for (const StagedKeyframe& keyframe : track.keyframes)
        for (const StagedKey& key : keyframe.keys) p_visit(key.words[0]);
    ForEachNamedSequence(track.sub_tracks, p_visit);
  }
}

}  // namespace

// Builds a graph of which staged sequence names which, then searches it from each unvisited index.
// If 0 names 1 and 1 names 0, the search from 0 meets 0 again while it is still on the path, and 0
// is returned. A result of -1 means no cycle.
int32_t FindSelfReachingSequence(const std::vector<std::optional<StagedSequence>>& p_staged) {
  const auto count = int32_t(p_staged.size());
  std::vector<std::vector<int32_t>> edges(p_staged.size());
  for (int32_t i = 0; i < count; ++i)
    if (p_staged[size_t(i)])
      ForEachNamedSequence(p_staged[size_t(i)]->tracks, [&](int32_t p_target) {
        // Targets out of range or in an empty slot get no edge: an empty slot names nothing and so
        // cannot close a cycle. The test also keeps the later indexing of edges and state within
        // bounds.
        if (p_target >= 0 && p_target < count && p_staged[size_t(p_target)])
          edges[size_t(i)].push_back(p_target);
      });
  // Depth-first search for a cycle: 0 unvisited, 1 on the current path, 2 done.
  std::vector<uint8_t> state(p_staged.size(), 0);
  std::function<bool(int32_t)> cyclic = [&](int32_t p_at) {
    state[size_t(p_at)] = 1;
    for (int32_t next : edges[size_t(p_at)])
      if (state[size_t(next)] == 1 || (state[size_t(next)] == 0 && cyclic(next))) return true;
    // Marking it done keeps a shared target from passing for a cycle: if 0 names 1 and 2, and both
    // name 3, then 3 is already done when sequence 2 reaches it.
    state[size_t(p_at)] = 2;
    return false;
  };
  for (int32_t i = 0; i < count; ++i)
    if (state[size_t(i)] == 0 && cyclic(i)) return i;
  return -1;
}

void CommitSequences(const std::vector<std::optional<StagedSequence>>& p_staged) {
  SequenceManager& manager = Sequences();
  for (size_t i = 0; i < p_staged.size(); ++i) {
    // A sequence is made for empty slots as well, so that positions match the chunk's: with
    // offsets set for 0 and 2 only, sequence 1 exists but is unfilled.
    CSequence* sequence = manager.CreateSequence();
    if (p_staged[i]) FillSequence(sequence, *p_staged[i]);
    sequence->index = int32_t(i);
    sequence->fromDataFile = true;
  }
}

CSequence* BuildFrameSequence(const StagedSequence& p_staged) {
  auto* sequence = new CSequence();
  FillSequence(sequence, p_staged);
  sequence->fromDataFile = true;
  script::AddToObjectContainer(sequence);
  return sequence;
}

void PrepareSequences() {
  SequenceManager& manager = Sequences();
  for (int32_t i = 0; i < manager.SequenceCapacity(); ++i) {
    CSequence* sequence = manager.GetSequence(i);
    if (sequence == nullptr) continue;
    for (const auto& [kind, name] : sequence->eventScriptNames) {
      int32_t function = -1;
      // The range test comes first because kind is an index into kSequenceEventMembers below. An
      // unknown kind or a name with no function is skipped silently.
      if (kind < 0 || kind > kLastEventScriptKind ||
          !script::FindFunctionIndexByName(name.c_str(), &function))
        continue;
      script::RValue method;
      script::RValueInitFunctionMethod(&method, function, nullptr);
      sequence->SetMemberRValue(kSequenceEventMembers[kind], &method);
    }
    IKeyframeStore* moments = sequence->momentKeyframes;
    for (int32_t k = 0; k < moments->GetKeyframeCount(); ++k) {
      auto* key = moments->At(k)->FirstKeyAs<CMomentEventKey>();
      if (key == nullptr || !key->has_event) continue;
      int32_t function = -1;
      if (script::FindFunctionIndexByName(key->event.c_str(), &function)) {
        script::RValue method;
        script::RValueInitFunctionMethod(&method, function, nullptr);
        key->SetMemberRValue("event", &method);
      }
      // Cleared whether or not the function was found, so a second run passes over this key.
      key->has_event = false;
      key->event.clear();
    }
  }
}

}  // namespace sequence
