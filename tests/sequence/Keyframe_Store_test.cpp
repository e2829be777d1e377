// Keyframe stores: adding in frame order, the position search, effective lengths, the ranges a
// step passes in the three loop modes, and the change stamps of stores and keyframes.
#include "runner/sequence/Keyframe_Store.h"

#include <gtest/gtest.h>

#include "tests/sequence/Sequence_Fixture.h"

namespace sequence {
namespace {

using testing_support::SequenceTest;

struct KeySpec {
  float frame;
  float length;
  bool stretch = false;
};

class StoreTest : public SequenceTest {
 protected:
  // Keys go in as listed, unsorted, and each add must succeed, so a test that expects a refusal
  // calls Add itself.
  IKeyframeStore* Store(std::initializer_list<KeySpec> p_keys) {
    IKeyframeStore* store = CreateKeyframeStore(TrackType::Real);
    Keep("store", store);
    for (const KeySpec& key : p_keys) EXPECT_TRUE(Add(store, key));
    return store;
  }
  bool Add(IKeyframeStore* p_store, KeySpec p_key) {
    ChannelMap* channels = NewChannelMap();
    auto* value = new CRealTrackKey();
    value->channel = 0;
    channels->Insert(0, value);
    const bool added = p_store->AddKeyframe(p_key.frame, p_key.length, p_key.stretch, false, channels);
    // The store takes over the channel map only when it accepts the keyframe; after a refusal the
    // map is still the caller's to delete.
    if (!added) DeleteChannelMap(channels);
    return added;
  }
};

TEST_F(StoreTest, KeyframesAreKeptInFrameOrderWithoutDuplicates) {
  IKeyframeStore* store = Store({{10, 1}, {0, 1}, {5, 1}});
  // Frame 5 is taken, so the add is refused although the length differs; the length check below
  // shows that the first key was not overwritten.
  EXPECT_FALSE(Add(store, {5, 3}));
  ASSERT_EQ(store->GetKeyframeCount(), 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(store->At(i)->frame, float(i * 5));
  EXPECT_EQ(store->At(1)->length, 1.0f);
  EXPECT_STREQ(store->At(0)->ClassName(), "SequenceKeyframe");
}

TEST_F(StoreTest, PositionSearch) {
  IKeyframeStore* gaps = Store({{0, 4}, {10, 4}});
  // A keyframe covers its start but not its end: 10 finds key 1, while 14 = 10 + 4 finds none.
  const std::pair<float, int32_t> in_gaps[] = {{2, 0}, {5, -1}, {10, 1}, {14, -1}, {-1, -1}};
  for (auto [position, index] : in_gaps) EXPECT_EQ(gaps->GetKeyframeIndexAt(position, 20), index) << position;
  EXPECT_EQ(gaps->GetKeyframeIndexAt(14, 14), 1);  // the last frame finds the keyframe ending there

  IKeyframeStore* stretched = Store({{0, 1, true}, {10, 1, true}, {20, 1, true}});
  // A stretched key ignores its stored length of 1 and runs to the next key; the last one is still
  // found far past the length of 30.
  const std::pair<float, int32_t> in_stretched[] = {{5, 0}, {15, 1}, {25, 2}, {1e9f, 2}};
  for (auto [position, index] : in_stretched)
    EXPECT_EQ(stretched->GetKeyframeIndexAt(position, 30), index) << position;
  EXPECT_EQ(CreateKeyframeStore(TrackType::Bool)->GetKeyframeIndexAt(0, 10), -1);
}

TEST_F(StoreTest, EffectiveLengths) {
  IKeyframeStore* store = Store({{0, 1, true}, {10, 1, true}, {20, 1, true}, {25, 3}});
  // A stretched key counts up to one frame before the next key: 10 - 0 - 1 = 9.
  EXPECT_EQ(store->GetKeyframeLength(0, 30), 9.0f);
  EXPECT_EQ(store->GetKeyframeLength(3, 30), 3.0f);
  EXPECT_EQ(store->GetKeyframeLength(4, 30), 0.0f);
  EXPECT_EQ(store->GetKeyframeLength(-1, 30), 0.0f);
  IKeyframeStore* tail = Store({{20, 1, true}});
  // With no next key, the sequence length takes its place: 30 - 20 - 1 = 9.
  EXPECT_EQ(tail->GetKeyframeLength(0, 30), 9.0f);
}

struct StepCase {
  const char* name;
  std::vector<KeySpec> keys;
  int32_t loop_mode;
  float from, to, direction;
  bool include_boundary;
  StepRanges expected;
  bool found;
  float length = 30;
  float step_scale = 1;
};

TEST_F(StoreTest, RangesPassedInOneStep) {
  // Each case expects up to two index ranges, starts[n] to ends[n], with -1 for an unused one.
  // Looping from 27 to 6 passes key 1 at 28, then key 0 at 5 after the wrap. The bounce case moves
  // 0.5 where a full step is 1, so the head must have turned: it passes keys 1 to 0 going down,
  // then 0 to 1 coming back up.
  const StepCase cases[] = {
      {"once, one key", {{0, 1}}, 0, 0, 1, 1, false, {{0, -1}, {0, -1}}, true},
      {"once, key at the end, boundary", {{30, 0}}, 0, 29, 30, 1, true, {{0, -1}, {0, -1}}, true},
      {"once, key at the end, no boundary", {{30, 0}}, 0, 29, 30, 1, false, {}, false},
      {"loop, past the end", {{5, 1}, {28, 1}}, 1, 27, 6, 1, true, {{1, 0}, {1, 0}}, true},
      {"loop, backwards past the start", {{5, 1}, {28, 1}}, 1, 3, 25, -1, true, {{-1, 1}, {-1, 1}}, true},
      {"ping-pong, full step", {{1, 1}, {4, 1}}, 2, 4, 5, 1, true, {{1, -1}, {1, -1}}, true},
      {"ping-pong, bounce", {{1, 1}, {4, 1}}, 2, 4, 4.5f, 1, true, {{1, 0}, {0, 1}}, true},
      {"unknown loop mode", {{1, 1}}, 3, 0, 5, 1, true, {}, false},
  };
  for (const StepCase& c : cases) {
    IKeyframeStore* store = CreateKeyframeStore(TrackType::Real);
    Keep("store", store);
    for (const KeySpec& key : c.keys) ASSERT_TRUE(Add(store, key));
    // Made afresh for each case, since the cases that find nothing compare it with a default
    // StepRanges.
    StepRanges ranges;
    EXPECT_EQ(store->GetKeyframeRangesForStep(c.loop_mode, c.step_scale, c.length, c.from, c.to, c.direction,
                                              &ranges, c.include_boundary, false),
              c.found)
        << c.name;
    EXPECT_EQ(ranges.starts, c.expected.starts) << c.name;
    EXPECT_EQ(ranges.ends, c.expected.ends) << c.name;
  }
}

TEST_F(StoreTest, ChangeStamps) {
  SequenceState& state = SequenceSystem::State();
  const int32_t before = state.change_counter;
  auto* key = new CBoolTrackKey();
  Keep("key", key);
  // A new object takes the counter's current value and then advances it. The comparison is strict,
  // so an object's own stamp does not count as a change.
  EXPECT_EQ(key->changeStamp, before);
  EXPECT_EQ(state.change_counter, before + 1);
  EXPECT_FALSE(key->HasChangedSince(key->changeStamp));
  EXPECT_TRUE(key->HasChangedSince(key->changeStamp - 1));

  IKeyframeStore* store = Store({{0, 1}, {4, 1}});
  const int32_t seen = store->changeStamp;
  EXPECT_FALSE(store->HasChangedSince(seen));
  KeyframeBase* keyframe = store->At(1);
  // Only the keyframe is marked, yet the store must report the change and end with the same stamp,
  // so a reader can watch the store alone.
  keyframe->MarkChanged();
  EXPECT_TRUE(store->HasChangedSince(seen));
  EXPECT_FALSE(store->HasChangedSince(keyframe->changeStamp));
  EXPECT_EQ(store->changeStamp, keyframe->changeStamp);
}

TEST_F(StoreTest, ChannelMapsGrowPastSixTenths) {
  ChannelMap* map = NewChannelMap();
  // Size is the slot count, not the number of entries. The fifth insert meets 4 entries in 8
  // slots, below 4.8, and changes nothing; the sixth meets 5 and doubles the map to 16.
  const uint32_t sizes[] = {1, 2, 4, 8, 8, 16};
  for (int32_t channel = 0; channel < 6; ++channel) {
    map->Insert(channel, nullptr);
    EXPECT_EQ(map->Size(), sizes[channel]) << channel;
  }
  DeleteChannelMap(map);
}

}  // namespace
}  // namespace sequence
