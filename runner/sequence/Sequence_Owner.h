#pragma once
// The sequence engine's owner: the change counter, the track id counter and the track registry,
// the curve registry, the sequence registry with its instances, the struct faces' shared
// prototypes, the scratch arrays of the builds, the evaluation stack, the event queues and the
// slot of the runner's world (the neutral one until the runner installs its own). A new owner
// starts with the counter at 1, track ids at 0 and every registry empty.
//
// Order: start-up makes it before the game data is read and shut-down frees it after the final
// collection (objects the collector frees later find no owner and skip the registries). Tests
// make one per test.
//
// Threads: made, used and freed on the main thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/sequence/Anim_Curve.h"
#include "runner/sequence/Sequence_Events.h"
#include "runner/sequence/Sequence_Manager.h"
#include "runner/sequence/Sequence_Object.h"
#include "runner/sequence/Sequence_World.h"

namespace sequence {

class CSequenceBaseTrack;

using TrackRegistryMap = script::RobinHoodMap<int32_t, CSequenceBaseTrack*, script::Int32KeyTraits>;

struct SequenceState {
  int32_t change_counter = 1;
  int32_t track_id_counter = 0;
  TrackRegistryMap track_registry;
  AnimCurveManager curves;
  std::vector<CurveSample> smooth_scratch;
  std::array<script::VVObjectBase*, size_t(Face::Count)> prototypes{};
  SequenceManager sequences;
  std::vector<const void*> eval_stack;
  std::vector<MessageRecord> message_queue;
  std::vector<MomentRecord> moment_queue;
  std::vector<MessageRecord> sprite_message_queue;
  SequenceWorldSlot world;  // the runner's world, installed at start-up
};

class SequenceSystem : public platform::SubsystemOwner<SequenceSystem, SequenceState> {
 public:
  static constexpr const char kOwnerName[] = "the sequence engine";
  SequenceSystem();
  ~SequenceSystem();
};

}  // namespace sequence
