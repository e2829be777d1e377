// Sequence elements drawn by the room's draw, read back on llvmpipe: sprite, text, particle,
// instance and nested-sequence tracks (a sequence entering itself included), clip masks (one
// inside another's subject too), and tracks that are hidden or switched off.
#include "runner/layer/Sequence_Draw.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

#include "runner/layer/Layer_Host.h"
#include "runner/layer/Particle_State.h"
#include "runner/sequence/Sequence.h"
#include "runner/world/World_Host.h"
#include "tests/layer/Render_Fixture.h"

namespace layer {
namespace {

using render_test::kNothing;
using sequence::CSequence;
using sequence::CSequenceBaseTrack;
using sequence::ParamKind;
using sequence::TrackType;
using sprite_test::kRed;
using sprite_test::kYellow;

// A square particle of this size covers 8 x 8 pixels around its centre.
constexpr float kParticleEighth = 0.125f;

// What the tracks need of the runner: sprites, and particle systems of one red square particle
// at the system's origin that only their track steps.
class DrawWorld final : public sequence::NoSequenceWorld {
 public:
  bool FindSprite(int32_t p_sprite, SpriteView* out_view) override {
    const sprite::CSprite* found = sprite::FindSpriteByIndex(p_sprite);
    if (found == nullptr) return false;
    *out_view = {found->x_origin, found->y_origin, found->frame_count, found->sequence};
    return true;
  }
  int32_t CreateParticleSystem(int32_t) override {
    const int32_t system = ParticleSystemCreate(-1, true);
    const int32_t emitter = ParticleEmitterCreate(system);
    const int32_t type = ParticleTypeCreate();
    ParticleTypeSetShape(type, int32_t(ParticleShape::kSquare));
    ParticleTypeSetSize(type, ParticleAxes::kBoth, {kParticleEighth, kParticleEighth, 0, 0});
    ParticleTypeSetLife(type, 1000, 1000);
    ParticleSpawnAt(system, emitter, 0, 0, type, 1, true, kRed & 0xFFFFFF);
    ParticleSystemSetAutomaticDraw(system, false);
    ParticleSystemSetAutomaticUpdate(system, false);
    return system;
  }
  void StepParticleSystem(int32_t p_system, const sequence::Matrix44& p_transform, bool) override {
    graphics::Matrix44 transform;
    transform.m = p_transform.m;
    ParticleSystemSetMatrix(p_system, transform);
    ParticleSystemUpdate(p_system);
  }
  void DestroyParticleSystem(int32_t p_system) override { ParticleSystemDestroy(p_system); }
};

class SequenceDrawTest : public render_test::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    m_particle_owner.emplace();
    InstallRoomParticles();
    sequence::SequenceWorldService().Install(m_world);
    m_sprite = f.Sprite(0, 0, {&f.entries[0]}).index;  // one yellow frame
  }
  void TearDown() override {
    sequence::SequenceWorldService().Remove();
    RemoveRoomParticles();
    m_particle_owner.reset();
    RenderTest::TearDown();
  }

  CSequence* NewSequence(float p_length = 60) {
    CSequence* made = sequence::Sequences().CreateSequence();
    made->length = p_length;
    return made;
  }
  // A keyframe over the whole sequence of one key of class K, set up by p_fill.
  template <class K>
  CSequenceBaseTrack* Keyed(TrackType p_type, std::function<void(K*)> p_fill) {
    CSequenceBaseTrack* track = sequence::CreateTrack(p_type);
    sequence::ChannelMap* channels = sequence::NewChannelMap();
    auto* key = new K();
    key->channel = 0;
    p_fill(key);
    channels->Insert(0, key);
    EXPECT_TRUE(track->GetKeyframeStore()->AddKeyframe(0, 60, false, false, channels));
    return track;
  }
  CSequenceBaseTrack* SpriteTrack(float p_x, float p_y, float p_scale = 1) {
    CSequenceBaseTrack* track = Keyed<sequence::CGraphicTrackKey>(
        TrackType::Graphic, [&](sequence::CGraphicTrackKey* p_key) { p_key->spriteIndex = m_sprite; });
    Place(track, p_x, p_y, p_scale);
    return track;
  }
  // Position (and scale) parameter tracks under p_track.
  static void Place(CSequenceBaseTrack* p_track, float p_x, float p_y, float p_scale = 1) {
    p_track->AddSubTrackAtHead(Param(ParamKind::Position, {p_x, p_y}));
    if (p_scale != 1) p_track->AddSubTrackAtHead(Param(ParamKind::Scale, {p_scale, p_scale}));
  }
  static CSequenceBaseTrack* Param(ParamKind p_kind, std::initializer_list<float> p_values) {
    CSequenceBaseTrack* track = sequence::CreateTrack(TrackType::Real);
    track->subType = int32_t(p_kind);
    sequence::ChannelMap* channels = sequence::NewChannelMap();
    int32_t channel = 0;
    for (float value : p_values) {
      auto* key = new sequence::CRealTrackKey();
      key->channel = channel;
      key->value = value;
      channels->Insert(channel++, key);
    }
    EXPECT_TRUE(track->GetKeyframeStore()->AddKeyframe(0, 60, false, false, channels));
    return track;
  }
  // A clip mask showing p_subject only where p_mask draws.
  static CSequenceBaseTrack* ClipMask(CSequenceBaseTrack* p_mask, CSequenceBaseTrack* p_subject) {
    CSequenceBaseTrack* clip = sequence::CreateTrack(TrackType::ClipMask);
    CSequenceBaseTrack* mask = sequence::CreateTrack(TrackType::ClipMaskMask);
    CSequenceBaseTrack* subject = sequence::CreateTrack(TrackType::ClipMaskSubject);
    mask->AddSubTrackAtHead(p_mask);
    subject->AddSubTrackAtHead(p_subject);
    clip->AddSubTrackAtHead(subject);
    clip->AddSubTrackAtHead(mask);
    return clip;
  }
  // A sequence track entering p_nested over the whole sequence.
  CSequenceBaseTrack* Nested(CSequence* p_nested) {
    return Keyed<sequence::CSequenceTrackKey>(
        TrackType::Sequence, [&](sequence::CSequenceTrackKey* p_key) { p_key->sequence = p_nested->index; });
  }
  // An element on a new layer playing p_sequence, paused at p_head; evaluated at the next draw.
  world::CSequenceElement* Play(CSequence* p_sequence, float p_head = 0) {
    auto* element = AddElement<world::CSequenceElement>(Layer(0));
    sequence::CSequenceInstance* instance = sequence::Sequences().CreateSequenceInstance();
    instance->sequence = p_sequence->index;
    instance->headPosition = instance->lastHeadPosition = p_head;
    instance->paused = true;
    element->instance_index = instance->id;
    element->changed = 1;
    return element;
  }
  // Whether every pixel of [left, right) x [top, bottom) reads p_colour.
  bool All(int32_t p_left, int32_t p_top, int32_t p_right, int32_t p_bottom, uint32_t p_colour) {
    for (int32_t y = p_top; y < p_bottom; ++y)
      for (int32_t x = p_left; x < p_right; ++x)
        if (Pixel(x, y) != p_colour) {
          ADD_FAILURE() << x << "," << y << " reads " << std::hex << Pixel(x, y);
          return false;
        }
    return true;
  }
  int CountDrawn(int32_t p_left, int32_t p_top, int32_t p_right, int32_t p_bottom) {
    int count = 0;
    for (int32_t y = p_top; y < p_bottom; ++y)
      for (int32_t x = p_left; x < p_right; ++x) count += Pixel(x, y) != kNothing ? 1 : 0;
    return count;
  }

  sequence::SequenceSystem m_sequences;
  DrawWorld m_world;
  std::optional<layer::Particles> m_particle_owner;
  int32_t m_sprite = -1;
};

// One sequence of a sprite track, a text track, a clip mask over a nested sequence and a particle
// track: each draws where its track puts it, the subject only inside its mask, and the render
// states are as they were after it.
TEST_F(SequenceDrawTest, SpriteTextClipMaskAndParticleTracksDrawWhereTheirTracksPutThem) {
  ASSERT_TRUE(f.r.Ready());
  CSequence* inner = NewSequence();
  inner->AddTrackAtHead(SpriteTrack(24, 0, 4));  // 16 x 16 from (24, 0)
  CSequence* played = NewSequence();
  CSequenceBaseTrack* text = Keyed<sequence::CTextTrackKey>(
      TrackType::Text, [](sequence::CTextTrackKey* p_key) { p_key->text = "W"; });
  Place(text, 10, 0);
  CSequenceBaseTrack* particles = Keyed<sequence::CParticleTrackKey>(
      TrackType::Particle, [](sequence::CParticleTrackKey* p_key) { p_key->particleSystemIndex = 0; });
  Place(particles, 52, 12);
  // Added at the head, so the list reads sprite, text, clip mask, particles.
  played->AddTrackAtHead(particles);
  played->AddTrackAtHead(ClipMask(SpriteTrack(28, 4, 2), Nested(inner)));  // mask: 8 x 8 from (28, 4)
  played->AddTrackAtHead(text);
  played->AddTrackAtHead(SpriteTrack(2, 2));
  world::CSequenceElement* element = Play(played);
  graphics::RenderStateManager& states = f.r.graphics->render_states;
  const int kWatched[] = {graphics::kRsStencilEnable, graphics::kRsStencilRef,  graphics::kRsStencilFunc,
                          graphics::kRsStencilPass,   graphics::kRsColourWrite, graphics::kRsDepthWrite,
                          graphics::kRsAlphaTest,     graphics::kRsAlphaFunc};
  std::vector<uint32_t> before;
  for (int state : kWatched) before.push_back(states.GetRenderState(state));
  const graphics::Matrix44 world_before = f.r.graphics->targets.GetMatrix(graphics::kMatrixWorld);
  Frame();
  EXPECT_TRUE(All(2, 2, 6, 6, kYellow)) << "the sprite track";
  EXPECT_EQ(CountDrawn(0, 0, 8, 32), 16);
  EXPECT_GT(CountDrawn(10, 0, 22, 16), 0) << "the text track";
  EXPECT_TRUE(All(28, 4, 36, 12, kYellow)) << "the subject inside its mask";
  EXPECT_EQ(CountDrawn(24, 0, 40, 32), 64) << "and nowhere else";
  EXPECT_TRUE(All(48, 8, 56, 16, kRed)) << "the particle track";
  EXPECT_EQ(CountDrawn(44, 0, 64, 32), 64);
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(states.GetRenderState(kWatched[i]), before[i]) << i;
  EXPECT_EQ(SequenceClipDepth(), 0);
  EXPECT_EQ(f.r.graphics->targets.GetMatrix(graphics::kMatrixWorld), world_before);

  // The element's own transform moves everything: 4 pixels right.
  element->x = 4;
  element->changed = 1;
  Frame();
  EXPECT_TRUE(All(6, 2, 10, 6, kYellow));
  EXPECT_TRUE(All(32, 4, 40, 12, kYellow));
  EXPECT_EQ(Pixel(5, 2), kNothing);
}

// A clip mask inside another's subject shows only where both masks draw, and the outer subject
// still draws after it.
TEST_F(SequenceDrawTest, AClipMaskInsideASubjectShowsOnlyInsideBothMasks) {
  ASSERT_TRUE(f.r.Ready());
  CSequenceBaseTrack* group = sequence::CreateTrack(TrackType::Group);
  group->AddSubTrackAtHead(SpriteTrack(20, 20, 2));  // drawn after the inner clip: (20, 20) to (28, 28)
  group->AddSubTrackAtHead(ClipMask(SpriteTrack(0, 4, 4), SpriteTrack(0, 0, 8)));  // (0, 4) to (16, 20)
  CSequence* played = NewSequence();
  played->AddTrackAtHead(ClipMask(SpriteTrack(8, 0, 8), group));  // the outer mask: (8, 0) to (40, 32)
  (void)Play(played);
  Frame();
  EXPECT_TRUE(All(8, 4, 16, 20, kYellow)) << "inside both masks";
  EXPECT_EQ(CountDrawn(0, 0, 8, 32), 0) << "inside the inner mask only";
  EXPECT_EQ(CountDrawn(16, 0, 64, 20), 0) << "inside the outer mask only";
  EXPECT_TRUE(All(20, 20, 28, 28, kYellow)) << "the outer subject after the inner clip";
  EXPECT_EQ(CountDrawn(0, 0, 64, 32), 8 * 16 + 8 * 8);
  EXPECT_EQ(SequenceClipDepth(), 0);
}

// A key may name the sequence that holds it (nothing can see that from the key): evaluation and
// drawing stop where the sequence comes round again, so its own tracks draw once.
TEST_F(SequenceDrawTest, ASequenceThatEntersItselfDrawsOnce) {
  ASSERT_TRUE(f.r.Ready());
  CSequence* played = NewSequence();
  CSequenceBaseTrack* again = Nested(played);
  Place(again, 8, 0);
  played->AddTrackAtHead(again);
  played->AddTrackAtHead(SpriteTrack(2, 2));
  (void)Play(played);
  Frame();
  EXPECT_TRUE(All(2, 2, 6, 6, kYellow));
  EXPECT_EQ(CountDrawn(0, 0, 64, 32), 16);
}

// An instance track draws the instance its active key made by its Draw event, in the room's own
// world, while the instance is drawn by sequences; with that flag cleared it is left to its layer
// (hidden here, so nothing draws it).
TEST_F(SequenceDrawTest, AnInstanceTrackDrawsItsInstanceWhileItIsDrawnBySequences) {
  ASSERT_TRUE(f.r.Ready());
  world::CLayer* hidden = Layer(10);
  hidden->visible = false;
  world::CInstance* painter = Painter(hidden, 0, 40, 8, 4, 4, kRed);
  painter->flags |= world::kInstanceHeldBySequence;
  CSequenceBaseTrack* track = Keyed<sequence::CInstanceTrackKey>(
      TrackType::Instance, [](sequence::CInstanceTrackKey* p_key) { p_key->objectIndex = 0; });
  Place(track, 20, 20);  // the instance carries its own position
  CSequence* played = NewSequence();
  played->AddTrackAtHead(track);
  world::CSequenceElement* element = Play(played);
  sequence::CSequenceInstance* instance = sequence::Sequences().GetSequenceInstance(element->instance_index);
  instance->initialised = true;  // its instances are the test's
  const sequence::KeyframeBase* keyframe = track->GetKeyframeStore()->At(0);
  instance->instance_map.Insert({played, track, keyframe, keyframe->FirstKey()},
                                sequence::InstanceEntry{keyframe->FirstKey(), 0, painter->id, false});
  for (const bool by_sequence : {true, false}) {
    if (!by_sequence) painter->flags &= ~world::kInstanceDrawnBySequence;
    render_test::DrawLog().clear();
    element->changed = 1;
    Frame();
    EXPECT_EQ(render_test::DrawLog().size(), by_sequence ? 1u : 0u) << by_sequence;
    EXPECT_EQ(Pixel(41, 9), by_sequence ? kRed : kNothing) << by_sequence;
    EXPECT_EQ(CountDrawn(0, 0, 64, 32), by_sequence ? 16 : 0) << by_sequence;
  }
}

// Tracks that are hidden or switched off draw nothing, nor do their sub-tracks; a sprite of one
// frame draws that frame at any head.
TEST_F(SequenceDrawTest, HiddenAndDisabledTracksDrawNothingNorTheirSubTracks) {
  ASSERT_TRUE(f.r.Ready());
  struct Case {
    const char* name;
    std::function<void(CSequenceBaseTrack*)> change;
    int drawn;
  };
  const Case cases[] = {
      {"shown", [](CSequenceBaseTrack*) {}, 32},
      {"hidden", [](CSequenceBaseTrack* p_track) { p_track->SetTag(sequence::TagKind::Invisible, true); }, 0},
      {"off", [](CSequenceBaseTrack* p_track) { p_track->SetTag(sequence::TagKind::Disable, true); }, 0},
  };
  for (const Case& c : cases) {
    CSequenceBaseTrack* parent = SpriteTrack(2, 2);
    parent->AddSubTrackAtHead(SpriteTrack(10, 0));  // at (12, 2) within its parent
    c.change(parent);
    CSequence* played = NewSequence();
    played->AddTrackAtHead(parent);
    world::CSequenceElement* element = Play(played, 37.5f);
    Frame();
    EXPECT_EQ(CountDrawn(0, 0, 64, 32), c.drawn) << c.name;
    if (c.drawn != 0) {
      EXPECT_TRUE(All(12, 2, 16, 6, kYellow)) << c.name;
    }
    world::CRoom::RemoveElementById(&m_room, element->id, false, true);
  }
}

}  // namespace
}  // namespace layer
