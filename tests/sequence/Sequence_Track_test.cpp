// Tracks: ids in construction order and the registry, tags, links to another track's keyframes,
// the kinds without a store, the keys' defaults and faces, and what the collector gives back.
#include "runner/sequence/Sequence_Track.h"

#include <gtest/gtest.h>

#include "tests/sequence/Sequence_Fixture.h"

namespace sequence {
namespace {

using testing_support::SequenceTest;

// Creates tracks and keys through the module's factories and checks their fields, their stores and
// their life under the collector. An object handed to Keep becomes a named member of the global
// object, so it survives a collection until that member is overwritten. Track ids are expected to
// start at 0 in more than one test, so the count has to restart between tests.
class TrackTest : public SequenceTest {
 protected:
  // Creates and roots in one step, and hands the pointer on without a null check, so it suits only
  // kinds that CreateTrack can make.
  CSequenceBaseTrack* Track(TrackType p_type, const char* p_keep) {
    CSequenceBaseTrack* track = CreateTrack(p_type);
    Keep(p_keep, track);
    return track;
  }
};

TEST_F(TrackTest, IdsFollowConstructionAndTheRegistryFindsThem) {
  CSequenceBaseTrack* first = Track(TrackType::Graphic, "a");
  CSequenceBaseTrack* second = Track(TrackType::Group, "b");
  EXPECT_EQ(first->trackId, 0);
  EXPECT_EQ(second->trackId, 1);
  EXPECT_EQ(FindTrackById(1), second);
  EXPECT_EQ(FindTrackById(2), nullptr);
  // A number that names no kind gives null, which is why CreateTrack is called directly here and
  // nothing is kept.
  EXPECT_EQ(CreateTrack(TrackType(12)), nullptr);
  EXPECT_EQ(TrackTypeFromName("ClipMask_Subject"), TrackType::ClipMaskSubject);
  EXPECT_EQ(TrackTypeFromName("NoTrack"), TrackType::None);
}

TEST_F(TrackTest, KindsWithoutAStoreAndTheirFaces) {
  for (TrackType kind :
       {TrackType::Group, TrackType::ClipMask, TrackType::ClipMaskMask, TrackType::ClipMaskSubject}) {
    CSequenceBaseTrack* track = Track(kind, "t");
    EXPECT_EQ(track->GetKeyframeStore(), nullptr);
    EXPECT_EQ(track->GetKeyframeCount(), 0);
  }
  EXPECT_STREQ(Track(TrackType::ClipMask, "t")->ClassName(), "SequenceClipMaskTrack");
  EXPECT_STREQ(Track(TrackType::Colour, "t")->m_prototype->ClassName(), "SequenceColourPrototype");
  EXPECT_STREQ(Track(TrackType::Text, "t")->ClassName(), "SequenceTrack");
  EXPECT_EQ(Track(TrackType::Particle, "t")->GetKeyframeStore()->KeyType(), TrackType::Particle);
}

TEST_F(TrackTest, TagsAndLinks) {
  CSequenceBaseTrack* keyed = Track(TrackType::Real, "keyed");
  ChannelMap* channels = NewChannelMap();
  // The key sits in channel 0 of the map, and the whole map becomes one keyframe, hence the count
  // of 1 read through the link below.
  channels->Insert(0, new CRealTrackKey());
  ASSERT_TRUE(keyed->GetKeyframeStore()->AddKeyframe(0, 1, false, false, channels));
  CSequenceBaseTrack* linking = Track(TrackType::Real, "linking");
  EXPECT_TRUE(linking->IsVisible());
  EXPECT_TRUE(linking->IsEnabled());
  linking->SetTag(TagKind::Invisible, true);
  EXPECT_FALSE(linking->IsVisible());
  EXPECT_TRUE(linking->IsEnabled());

  // For a link, the third argument is the id of the track whose keyframes are to be used.
  linking->SetTag(TagKind::Link, true, keyed->trackId);
  EXPECT_EQ(linking->GetLinkedTrack(), keyed);
  EXPECT_EQ(linking->GetKeyframeCount(), 1);
  EXPECT_EQ(linking->GetKeyframeStore()->GetKeyframeCount(), 0);  // its own store is untouched
  // No track has id 999, so the link resolves to null and the count drops from 1 to 0 without an
  // error.
  linking->SetTag(TagKind::Link, true, 999);
  EXPECT_EQ(linking->GetLinkedTrack(), nullptr);
  EXPECT_EQ(linking->GetKeyframeCount(), 0);
  // Two tracks linked to each other end the walk instead of going round.
  keyed->SetTag(TagKind::Link, true, linking->trackId);
  // This closes the ring: each track now names the other's id. The check below asks only that the
  // walk returns some store, not which one.
  linking->SetTag(TagKind::Link, true, keyed->trackId);
  EXPECT_NE(linking->ResolveTrackKeyframeStore(), nullptr);
}

TEST_F(TrackTest, KeyDefaults) {
  auto* colour = static_cast<CColorTrackKey*>(CreateKey(TrackType::Colour));
  Keep("colour", colour);
  EXPECT_EQ(colour->colour, 0xFFFFFFFFu);
  EXPECT_EQ(colour->curveIndex, -1);
  EXPECT_EQ(colour->Curve(), nullptr);
  auto* text = static_cast<CTextTrackKey*>(CreateKey(TrackType::Text));
  Keep("text", text);
  EXPECT_EQ(text->fontIndex, -1);
  EXPECT_EQ(text->alignment, 0);
  auto* moment = CreateKey(TrackType::MomentEvents);
  Keep("moment", moment);
  EXPECT_STREQ(moment->ClassName(), "SequenceKeyframeData");
  script::RValue* event = moment->FindVariableByName("event");
  // Stops the test here if the variable is missing, since the next line dereferences it.
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(event->val, -1.0);
  EXPECT_STREQ(CreateKey(TrackType::Instance)->ClassName(), "SequenceInstanceKeyframeData");
  EXPECT_STREQ(CreateKey(TrackType::Particle)->ClassName(), "SequenceParticleKeyframeData");
  EXPECT_EQ(CreateKey(TrackType::Group), nullptr);
}

TEST_F(TrackTest, AFreedTrackLeavesTheRegistryAndGivesBackItsCurves) {
  CSequenceBaseTrack* track = CreateTrack(TrackType::Real);
  CAnimCurve* owned = Curves().CreateCurve();
  track->AddOwnedCurve(owned);
  CSequenceBaseTrack* sub = CreateTrack(TrackType::Bool);
  // The sub-track is never kept itself, so its parent is its only path from the global object.
  track->AddSubTrackAtHead(sub);
  Keep("track", track);
  script::GCCollectAll();
  EXPECT_EQ(FindTrackById(sub->trackId), sub);  // reached through its parent
  EXPECT_EQ(Curves().Count(), 1);
  script::RValue none;
  script::RValueInitUndefined(&none);
  // Overwriting the member drops the only root, so the next collection can take the parent, its
  // sub-track and the owned curve together.
  m_global->SetMemberRValue("track", &none);
  script::GCCollectAll();
  // The ids are written as literals because both track pointers dangle after the collection: the
  // parent was made first and has 0, the sub-track has 1.
  EXPECT_EQ(FindTrackById(0), nullptr);
  EXPECT_EQ(FindTrackById(1), nullptr);
  EXPECT_EQ(Curves().Count(), 0);
}

}  // namespace
}  // namespace sequence
