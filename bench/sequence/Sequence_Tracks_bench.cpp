// 1,000 playing sequence instances of one looping sequence whose group track carries 8 parameter
// tracks (position, scale, rotation, origin, colour multiply, image index, image speed, gain),
// each with 4 interpolated keyframes: one sequences phase a benchmark iteration, every instance's
// head advanced and its tracks evaluated. Items are track-steps (instances x 8 a step); the
// allocations counter is the memory manager's count of blocks asked for per step once playing.
// Its same-run peer is Godot 3.2's AnimationPlayer on the same tracks (bench/sequence/versus_godot).
#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

#include "bench/Bench_Runtime.h"
#include "runner/sequence/Sequence.h"
#include "runner/sequence/Sequence_Eval.h"

namespace {

constexpr int32_t kInstances = 1000;
constexpr int32_t kTracksPerInstance = 8;
constexpr float kLength = 120;
constexpr int32_t kWarmUpSteps = 4;

// The room: one sequence element per instance, nothing else.
class BenchWorld final : public sequence::NoSequenceWorld {
 public:
  bool HasRoom() override { return true; }
  int32_t SequenceElementCount() override { return int32_t(instances.size()); }
  int32_t SequenceElementIdAt(int32_t p_index) override { return p_index; }
  bool FindSequenceElement(int32_t p_id, sequence::SequenceElementView* out_view) override {
    *out_view = sequence::SequenceElementView{};
    out_view->element_id = p_id;
    out_view->instance_id = instances[size_t(p_id)];
    out_view->x = float(p_id % 40) * 16;
    out_view->y = float(p_id / 40) * 16;
    return true;
  }
  std::vector<int32_t> instances;
};

sequence::CSequenceBaseTrack* ParameterTrack(sequence::TrackType p_type, sequence::ParamKind p_kind,
                                             int32_t p_channels) {
  sequence::CSequenceBaseTrack* track = sequence::CreateTrack(p_type);
  track->subType = int32_t(p_kind);
  track->interpolation = 1;
  for (int32_t k = 0; k < 4; ++k) {
    sequence::ChannelMap* channels = sequence::NewChannelMap();
    for (int32_t c = 0; c < p_channels; ++c) {
      sequence::CTrackKeyBase* key = sequence::CreateKey(p_type);
      key->channel = c;
      if (p_type == sequence::TrackType::Colour)
        static_cast<sequence::CColorTrackKey*>(key)->colour = 0xFF000000u | uint32_t(0x40 * k + 0x3F);
      else
        static_cast<sequence::CRealTrackKey*>(key)->value = float(k * 10 + c);
      channels->Insert(c, key);
    }
    if (!track->GetKeyframeStore()->AddKeyframe(float(k) * kLength / 4, kLength / 4, false, false, channels))
      sequence::DeleteChannelMap(channels);
  }
  return track;
}

struct SequenceScene {
  SequenceScene() {
    bench::StartBenchRuntime();
    sequence::SequenceWorldService().Install(world);
    sequence::CSequence* played = sequence::Sequences().CreateSequence();
    played->length = kLength;
    played->loopmode = int32_t(sequence::LoopMode::Loop);
    sequence::CSequenceBaseTrack* group = sequence::CreateTrack(sequence::TrackType::Group);
    using sequence::ParamKind;
    using sequence::TrackType;
    for (auto [kind, channels] : {std::pair{ParamKind::Position, 2}, std::pair{ParamKind::Scale, 2},
                                  std::pair{ParamKind::Rotation, 1}, std::pair{ParamKind::Origin, 2},
                                  std::pair{ParamKind::ImageIndex, 1}, std::pair{ParamKind::ImageSpeed, 1},
                                  std::pair{ParamKind::Gain, 1}})
      group->AddSubTrackAtHead(ParameterTrack(TrackType::Real, kind, channels));
    group->AddSubTrackAtHead(ParameterTrack(TrackType::Colour, ParamKind::ColourMultiply, 4));
    played->AddTrackAtHead(group);
    for (int32_t i = 0; i < kInstances; ++i) {
      sequence::CSequenceInstance* instance = sequence::Sequences().CreateSequenceInstance();
      instance->sequence = played->index;
      instance->headPosition = float(i % 120);
      world.instances.push_back(instance->id);
    }
    for (int32_t i = 0; i < kWarmUpSteps; ++i) sequence::StepSequences();
  }
  ~SequenceScene() {
    sequence::Sequences().Clear();
    sequence::SequenceWorldService().Remove();
    script::GCCollectAll();
  }

  sequence::SequenceSystem owner;
  BenchWorld world;
};

void BM_ThousandInstancesOfEightParameterTracks(benchmark::State& state) {
  SequenceScene scene;
  const uint64_t allocations_before = script::ThreadAllocationCount();
  for (auto _ : state) sequence::StepSequences();
  const uint64_t allocations = script::ThreadAllocationCount() - allocations_before;
  state.SetItemsProcessed(state.iterations() * kInstances * kTracksPerInstance);
  state.counters["allocations_per_step"] = double(allocations) / double(state.iterations());
}

}  // namespace

BENCHMARK(BM_ThousandInstancesOfEightParameterTracks)->Unit(benchmark::kMicrosecond);
