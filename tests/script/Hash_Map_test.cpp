#include "runner/script/Hash_Map.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_map>

namespace script {
namespace {

using SlotMap = RobinHoodMap<int32_t, int32_t, SlotIdKeyTraits>;
using PointerSet = RobinHoodMap<const void*, const void*, PointerKeyTraits>;

TEST(HashFunctions, MatchKnownValues) {
  EXPECT_EQ(MurmurHash3("", 0), 0u);
  EXPECT_EQ(HashString("hello"), 0x248BFA47u);
  EXPECT_EQ(HashString("The quick brown fox jumps over the lazy dog"), 0x2E4FF723u);
  EXPECT_EQ(HashInt32(0), 1u);
  EXPECT_EQ(HashInt32(1), 2654435762u);  // 1 - 1640531535 wrapped
  EXPECT_EQ(Compare64(-5, 3), -1);
  EXPECT_EQ(Compare64(INT64_MAX, INT64_MAX), 0);
}

TEST(HashMap, GrowsAtTheSixthInsertion) {
  SlotMap map;
  EXPECT_EQ(map.Size(), 8u);
  EXPECT_EQ(map.GrowThreshold(), 4u);
  for (int32_t key = 0; key < 5; ++key) map.Insert(key, key * 10);
  EXPECT_EQ(map.Size(), 8u);
  map.Insert(5, 50);
  EXPECT_EQ(map.Size(), 16u);
  EXPECT_EQ(map.GrowThreshold(), 9u);
  for (int32_t key = 0; key < 6; ++key) ASSERT_NE(map.Find(key), nullptr);
}

TEST(HashMap, InsertingAPresentKeyReplacesItsValue) {
  SlotMap map;
  map.Insert(42, 1);
  map.Insert(42, 2);
  EXPECT_EQ(map.Used(), 1u);
  EXPECT_EQ(*map.Find(42), 2);
}

TEST(HashMap, AHashOfZeroIsNotTakenForAnEmptyEntry) {
  // Slot id -1 hashes to 0 before storing; 0x7FFFFFFF hashes to 0x80000000, masked to 0 too.
  SlotMap map;
  map.Insert(-1, 7);
  map.Insert(0x7FFFFFFF, 8);
  map.Insert(0, 9);  // raw hash 1: the stored hash of the two above
  EXPECT_EQ(*map.Find(-1), 7);
  EXPECT_EQ(*map.Find(0x7FFFFFFF), 8);
  EXPECT_EQ(*map.Find(0), 9);
  EXPECT_TRUE(map.Remove(-1));
  EXPECT_EQ(map.Find(-1), nullptr);
  EXPECT_EQ(*map.Find(0), 9);
  EXPECT_EQ(*map.Find(0x7FFFFFFF), 8);
}

TEST(HashMap, TextKeysCompareByContent) {
  NameIndexMap names;
  std::string first = "image_index";
  std::string same = "image_index";
  names.Insert(first.c_str(), 3);
  ASSERT_NE(names.Find(same.c_str()), nullptr);
  EXPECT_EQ(*names.Find(same.c_str()), 3);
  EXPECT_EQ(names.Find("image_speed"), nullptr);
}

TEST(HashMap, ReleaseCallbackSeesReplacedRemovedAndClearedEntries) {
  static int released;
  released = 0;
  SlotMap map;
  map.SetReleaseCallback([](SlotMap::Entry&) { ++released; });
  for (int32_t key = 0; key < 20; ++key) map.Insert(key, key);
  map.Insert(3, 33);
  EXPECT_EQ(released, 1);
  map.Remove(4);
  EXPECT_EQ(released, 2);
  map.Clear();
  EXPECT_EQ(released, 21);
  EXPECT_EQ(map.Used(), 0u);
  EXPECT_EQ(map.Find(5), nullptr);
}

// Random inserts and removals against a reference map: removal shifts back without tombstones
// and every remaining key stays findable.
TEST(HashMap, RandomOperationsMatchAReferenceMap) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    PointerSet set;
    std::unordered_map<const void*, const void*> reference;
    alignas(64) static char arena[64 * 512];
    for (int step = 0; step < 4000; ++step) {
      const void* key = arena + (random() % 512) * 64;
      if (random() % 3 == 0) {
        EXPECT_EQ(set.Remove(key), reference.erase(key) == 1);
      } else {
        set.Insert(key, key);
        reference[key] = key;
      }
    }
    EXPECT_EQ(set.Used(), reference.size());
    for (int i = 0; i < 512; ++i) {
      const void* key = arena + i * 64;
      const void* const* found = set.Find(key);
      ASSERT_EQ(found != nullptr, reference.count(key) == 1) << i;
      if (found) {
        EXPECT_EQ(*found, key);
      }
    }
    size_t visited = 0;
    set.ForEach([&](const void* p_key, const void*& p_value) {
      EXPECT_EQ(p_key, p_value);
      ++visited;
    });
    EXPECT_EQ(visited, reference.size());
  }
}

}  // namespace
}  // namespace script
