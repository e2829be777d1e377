// 200 skeletons of a 50-bone chain, each with two looping animations playing on two tracks mixed
// half and half (every bone rotated by both), posed per frame: the state advanced by 1/60 s,
// applied, and the world transforms updated. Items are bones posed (skeletons x 50 a frame); the
// allocations counter counts the blocks operator new hands out per frame once playing. Its
// same-run peer is Godot 3.2's Skeleton2D with Polygon2D skinning under an AnimationTree blending
// two animations (bench/skeleton/versus_godot).
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "runner/script/Script.h"
#include "runner/sprite/Sprite.h"
#include "runner/sprite/Sprite_Skeleton_Instance.h"

namespace {

constexpr int kSkeletons = 200;
constexpr int kBones = 50;
constexpr float kFrame = 1.0f / 60.0f;

// A chain of kBones bones, a slot with a weighted mesh over the first two, and two animations
// rotating every bone with four keys (the second by other angles and with bezier curves).
std::string ChainJson() {
  std::string bones = R"({"name":"b0"})";
  for (int i = 1; i < kBones; ++i)
    bones += R"(,{"name":"b)" + std::to_string(i) + R"(","parent":"b)" + std::to_string(i - 1) +
             R"(","x":10,"length":10})";
  std::string wave, sway;
  for (int i = 0; i < kBones; ++i) {
    const std::string name = "\"b" + std::to_string(i) + "\"";
    if (i) wave += ",", sway += ",";
    wave += name + R"(:{"rotate":[{"time":0},{"time":0.5,"value":10},{"time":1,"value":-10},{"time":1.5}]})";
    sway += name +
            R"(:{"rotate":[{"time":0,"curve":[0.2,0,0.8,5]},{"time":0.7,"value":5},{"time":1.4,"value":-5},)"
            R"({"time":2}],)"
            R"("translate":[{"time":0},{"time":1,"x":1,"y":1},{"time":2}]})";
  }
  return R"({"bones":[)" + bones + R"(],"animations":{"wave":{"bones":{)" + wave + R"(}},"sway":{"bones":{)" +
         sway + "}}}}";
}

struct Scene {
  Scene() {
    std::string error;
    if (!sprite::skel::ReadSkeletonJson(ChainJson(), atlas, data, &error)) throw std::runtime_error(error);
    mixes = std::make_unique<sprite::skel::StateData>(data);
    for (int i = 0; i < kSkeletons; ++i) {
      skeletons.push_back(std::make_unique<sprite::skel::Skeleton>(data));
      states.push_back(std::make_unique<sprite::skel::AnimationState>(*mixes));
      states.back()->SetAnimation(0, data.FindAnimation("wave"), true);
      states.back()->SetAnimation(1, data.FindAnimation("sway"), true)->alpha = 0.5f;
      states.back()->Update(float(i) * kFrame);
    }
    for (int i = 0; i < 4; ++i) Frame();
  }
  void Frame() {
    for (size_t i = 0; i < skeletons.size(); ++i) {
      states[i]->Update(kFrame);
      states[i]->Apply(*skeletons[i]);
      skeletons[i]->UpdateWorldTransform();
    }
  }
  sprite::skel::Atlas atlas;
  sprite::skel::SkeletonData data;
  std::unique_ptr<sprite::skel::StateData> mixes;
  std::vector<std::unique_ptr<sprite::skel::Skeleton>> skeletons;
  std::vector<std::unique_ptr<sprite::skel::AnimationState>> states;
};

void BM_TwoHundredSkeletonsOfFiftyBonesTwoAnimationsMixed(benchmark::State& state) {
  Scene scene;
  const uint64_t before = script::ThreadAllocationCount();
  for (auto _ : state) scene.Frame();
  const uint64_t allocations = script::ThreadAllocationCount() - before;
  state.SetItemsProcessed(state.iterations() * kSkeletons * kBones);
  state.counters["allocations_per_frame"] = double(allocations) / double(state.iterations());
  benchmark::DoNotOptimize(scene.skeletons.back()->bones.back().world_x);
}

}  // namespace

BENCHMARK(BM_TwoHundredSkeletonsOfFiftyBonesTwoAnimationsMixed)->Unit(benchmark::kMicrosecond);
