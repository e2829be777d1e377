#include "runner/script/Hash_Map.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_map>
#include <vector>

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
// and every remaining key, and no removed one, stays findable. p_draw(random) draws a key.
template <typename Map, typename Key, typename Draw>
void MatchAReferenceMap(Draw p_draw, const std::vector<Key>& p_every_key) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    Map map;
    std::unordered_map<Key, Key> reference;
    for (int step = 0; step < 4000; ++step) {
      const Key key = p_draw(random);
      if (random() % 3 == 0) {
        EXPECT_EQ(map.Remove(key), reference.erase(key) == 1);
      } else {
        map.Insert(key, key);
        reference[key] = key;
      }
    }
    EXPECT_EQ(map.Used(), reference.size());
    for (const Key& key : p_every_key) {
      const Key* found = map.Find(key);
      ASSERT_EQ(found != nullptr, reference.count(key) == 1);
      // The split search (home entry, then the walk past it) finds the same entry.
      const Key* split = map.FindAtHome(key);
      if (!split) split = map.FindPastHome(key);
      EXPECT_EQ(split, found);
      if (found) {
        EXPECT_EQ(*found, key);
      }
    }
    size_t visited = 0;
    map.ForEach([&](const Key& p_key, Key& p_value) {
      EXPECT_EQ(p_key, p_value);
      ++visited;
    });
    EXPECT_EQ(visited, reference.size());
  }
}

TEST(HashMap, RandomOperationsMatchAReferenceMap) {
  alignas(64) static char arena[64 * 512];
  std::vector<const void*> pointers;
  for (int i = 0; i < 512; ++i) pointers.push_back(arena + i * 64);
  MatchAReferenceMap<PointerSet>(
      [](std::mt19937& p_random) -> const void* { return arena + (p_random() % 512) * 64; }, pointers);
}

// Slot ids hash to themselves, so keys a power of two apart share a home and neighbours crowd
// into long runs: lookups of absent keys must stop at the right resident, not at the first.
TEST(HashMap, SlotIdsInLongRunsMatchAReferenceMap) {
  std::vector<int32_t> ids;
  for (int32_t id = 0; id < 2048; ++id) ids.push_back(id);
  MatchAReferenceMap<SlotMap>(
      [](std::mt19937& p_random) { return int32_t((p_random() % 8) * 256 + p_random() % 40); }, ids);
}

}  // namespace
}  // namespace script
