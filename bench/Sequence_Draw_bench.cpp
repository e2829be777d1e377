// 200 sequence elements of 10 graphic tracks each drawn by the room's layer drawing every frame on
// Mesa's software rasteriser, beside the same 2,000 sprites at the same places drawn through
// draw_sprite_ext (the same-run baseline). Each frame is presented and read back, so its time
// includes the rasterising; the "Fill" forms time only filling the vertex batch, where a track's
// cost beside a sprite's shows. Items are sprites drawn (tracks for the sequences).
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <vector>

#include "bench/Bench_Renderer.h"
#include "bench/Bench_Runtime.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/layer/Layer_Host.h"
#include "runner/sequence/Sequence.h"
#include "runner/sprite/Sprite.h"
#include "runner/world/World_Host.h"

namespace {

constexpr int32_t kWidth = 1280, kHeight = 720, kSide = 16;
constexpr int32_t kElements = 200, kTracks = 10, kColumns = 20;
constexpr float kLength = 60;

// Where track p_track of element p_element draws its sprite.
float TrackX(int32_t p_track) {
  return float(p_track % 5) * kSide;
}
float TrackY(int32_t p_track) {
  return float(p_track / 5) * kSide;
}
float ElementX(int32_t p_element) {
  return float(p_element % kColumns) * 5 * kSide * 0.8f;
}
float ElementY(int32_t p_element) {
  return float(p_element / kColumns) * 2 * kSide * 2.2f;
}

sequence::CSequenceBaseTrack* SpriteTrack(int32_t p_sprite, float p_x, float p_y) {
  using sequence::TrackType;
  sequence::CSequenceBaseTrack* track = sequence::CreateTrack(TrackType::Graphic);
  sequence::ChannelMap* channels = sequence::NewChannelMap();
  auto* key = new sequence::CGraphicTrackKey();
  key->channel = 0;
  key->spriteIndex = p_sprite;
  channels->Insert(0, key);
  if (!track->GetKeyframeStore()->AddKeyframe(0, kLength, false, false, channels))
    sequence::DeleteChannelMap(channels);
  sequence::CSequenceBaseTrack* position = sequence::CreateTrack(TrackType::Real);
  position->subType = int32_t(sequence::ParamKind::Position);
  sequence::ChannelMap* values = sequence::NewChannelMap();
  for (int32_t channel = 0; channel < 2; ++channel) {
    auto* value = new sequence::CRealTrackKey();
    value->channel = channel;
    value->value = channel == 0 ? p_x : p_y;
    values->Insert(channel, value);
  }
  if (!position->GetKeyframeStore()->AddKeyframe(0, kLength, false, false, values))
    sequence::DeleteChannelMap(values);
  track->AddSubTrackAtHead(position);
  return track;
}

struct SequenceScene : bench::RendererScene {
  SequenceScene() : RendererScene(kWidth, kHeight) {
    bench::StartBenchRuntime();
    world_owner.emplace();
    cameras.emplace();
    sequences.emplace();
    world::SetCurrentRoom(&room);
    world::InitLayerPools();
    if (!Ready()) return;
    graphics->view_bounds = {0, 0, float(kWidth), float(kHeight)};
    std::vector<uint32_t> texels(size_t(kSide) * kSide, 0xFF3080C0u);
    const int32_t page = graphics->texture_pages.CreateFromPixels(kSide, kSide, texels.data(),
                                                                  texels.size() * 4, graphics::kFormatRgba8);
    entry = {0, 0, kSide, kSide, 0, 0, kSide, kSide, kSide, kSide, int16_t(page)};
    auto made = std::make_unique<sprite::CSprite>();
    made->width = made->height = kSide;
    made->frames = {&entry};
    made->frame_count = 1;
    made->bbox_right = made->bbox_bottom = kSide - 1;
    made->ComputeCullRadius();
    sprite_index = sprite::SpriteAdd(std::move(made), "spr_bench");
    sequence::CSequence* played = sequence::Sequences().CreateSequence();
    played->length = kLength;
    for (int32_t t = kTracks - 1; t >= 0; --t)
      played->AddTrackAtHead(SpriteTrack(sprite_index, TrackX(t), TrackY(t)));
    world::CLayer* layer = world::CRoom::CreateLayer(&room, 0, nullptr, world::LayerKind::kRoom);
    for (int32_t i = 0; i < kElements; ++i) {
      auto* element = world::TakeElement<world::CSequenceElement>();
      (void)world::CRoom::AddElementToLayer(&room, layer, element, true);
      sequence::CSequenceInstance* instance = sequence::Sequences().CreateSequenceInstance();
      instance->sequence = played->index;
      instance->paused = true;
      element->instance_index = instance->id;
      element->x = ElementX(i);
      element->y = ElementY(i);
      element->changed = 1;  // evaluated by the first draw
    }
  }
  ~SequenceScene() {
    world::SetCurrentRoom(nullptr);
    world::CRoom::ClearLayers(&room);
    // The sequences, their tracks and instances are freed while their owner lives.
    sequence::Sequences().Clear();
    script::GCCollectAll();
    sequences.reset();
    cameras.reset();
    world_owner.reset();
  }

  std::optional<world::World> world_owner;
  std::optional<layer::CameraSystem> cameras;  // the layer drawing's state
  std::optional<sequence::SequenceSystem> sequences;
  world::CRoom room;
  graphics::TPageEntry entry{};
  int32_t sprite_index = -1;
};

void Frames(benchmark::State& p_state, bool p_fill_only, void (*p_draw)(SequenceScene&)) {
  SequenceScene scene;
  if (!scene.Ready()) return p_state.SkipWithError("no device");
  bench::RunDrawFrames(p_state, scene, p_fill_only, p_draw);
  p_state.SetItemsProcessed(p_state.iterations() * kElements * kTracks);
}

void DrawSequences(SequenceScene& p_scene) {
  layer::DrawLayers(p_scene.graphics->view_bounds, uint32_t(world::LayerKind::kRoom));
}
// The baseline: each track's sprite drawn with draw_sprite_ext where the sequence puts it.
void DrawSprites(SequenceScene& p_scene) {
  for (int32_t i = 0; i < kElements; ++i)
    for (int32_t t = 0; t < kTracks; ++t)
      sprite::DrawSpriteExt(nullptr, p_scene.sprite_index, 0, ElementX(i) + TrackX(t),
                            ElementY(i) + TrackY(t), 1, 1, 0, 0xFFFFFF, 1);
  p_scene.graphics->FlushBatch();
}

BENCHMARK_CAPTURE(Frames, SequenceTracks, false, DrawSequences)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Frames, SequenceTracksSpritesBaseline, false, DrawSprites)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Frames, SequenceTracksFill, true, DrawSequences)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Frames, SequenceTracksSpritesBaselineFill, true, DrawSprites)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
