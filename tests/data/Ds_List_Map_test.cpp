// Lists and maps: storage, marks, nested destruction, ordering, keys, walk order and the proxy.
#include <algorithm>
#include <vector>

#include "runner/data/Ds_Containers.h"
#include "runner/data/Hash_Digest.h"
#include "runner/script/Script.h"
#include "tests/data/Ds_Fixture.h"
#include "tests/support/Allocation_Limit.h"

namespace data {
namespace {

using testing_support::DsTest;

TEST_F(DsTest, List_SetGrowsWithZerosAndInsertStopsPastTheEnd) {
  RValue list = Call("ds_list_create");
  // Setting position 5 of an empty list makes six elements, with positions 0 to 4 filled by the
  // real 0 and not by undefined.
  Call("ds_list_set", {list, Num(5), Str("x")});
  EXPECT_EQ(Real(Call("ds_list_size", {list})), 6);
  EXPECT_EQ(Call("ds_list_find_value", {list, Num(2)}).kind, uint32_t(script::ValueKind::Real));
  EXPECT_EQ(Text(Call("ds_list_find_value", {list, Num(5)})), "x");
  Call("ds_list_insert", {list, Num(6), Num(9)});  // at the size: appends
  Call("ds_list_insert", {list, Num(8), Num(9)});  // past it: nothing
  EXPECT_EQ(Real(Call("ds_list_size", {list})), 7);
  EXPECT_TRUE(script::IsUndefined(Call("ds_list_find_value", {list, Num(-1)})));
  EXPECT_TRUE(script::IsUndefined(Call("ds_list_find_value", {list, Num(7)})));
  {
    host::testing_support::LogCapture log;
    Call("ds_list_set", {list, Num(-1), Num(1)});
    EXPECT_NE(log.Captured().find("LIST 0 index is negative (-1)"), std::string::npos);
  }
  // The plain set only logs a negative index and goes on, whereas the post form raises an error
  // with a different text, so the two need separate checks.
  EXPECT_NE(LastError([&] {
              Call("ds_list_set_post", {list, Num(-2), Num(1)});
            }).find("DS_LIST index is negative (-2)"),
            std::string::npos);
  // The post form returns the old element, "x", and leaves 1; the pre form returns the new one.
  EXPECT_EQ(Text(Call("ds_list_set_post", {list, Num(5), Num(1)})), "x");
  EXPECT_EQ(Real(Call("ds_list_set_pre", {list, Num(5), Num(2)})), 2);
  EXPECT_EQ(Real(Call("ds_list_empty", {list})), 0);
}

// A position whose list could not be held (its count would pass the 32-bit range) is a failed
// allocation: reported, and the list stays as it was. The last position's block (2^31 slots) is
// refused under a small limit, as on any machine too small for it.
TEST_F(DsTest, List_SetBeyondTheCountRangeChangesNothing) {
  // Position 2147483647 would need a count of 2147483648, one more than a signed 32-bit count can
  // hold. Position 2147483630 needs 2147483631, which still fits, so there it is the allocation
  // that must fail.
  const double positions[] = {2147483647.0, 2147483647.0 - 16, 2147483647.0 - 17};
  for (const char* name : {"ds_list_set", "ds_list_set_post", "ds_list_set_pre"})
    for (double position : positions) {
      // A fresh list with one known element for each case makes any partial growth visible as a
      // size other than 1 or a lost "kept".
      RValue list = Call("ds_list_create");
      Call("ds_list_add", {list, Str("kept")});
      // The limit lives inside the lambda, so it is lifted before the checks below make their own
      // calls.
      const std::string error = LastError([&] {
        ::testing_support::AllocationLimit limit(1 << 20);
        Call(name, {list, Num(position), Num(1)});
      });
      EXPECT_NE(error.find("Memory allocation failed"), std::string::npos) << name << " " << position;
      EXPECT_EQ(Real(Call("ds_list_size", {list})), 1) << name << " " << position;
      EXPECT_EQ(Text(Call("ds_list_find_value", {list, Num(0)})), "kept");
      Call("ds_list_destroy", {list});
    }
}

TEST_F(DsTest, List_MarksAreSetReadAndDroppedFromCopies) {
  RValue list = Call("ds_list_create");
  Call("ds_list_add", {list, Num(4), Str("s"), Num(2)});
  EXPECT_EQ(Real(Call("ds_list_size", {list})), 3);
  EXPECT_EQ(Call("ds_list_is_map", {list, Num(0)}).val, 0);
  // Marking returns the element's value, here 4, and not a success flag; a position outside the
  // list gives -1.
  EXPECT_EQ(Real(Call("ds_list_mark_as_map", {list, Num(0)})), 4);
  EXPECT_EQ(Call("ds_list_is_map", {list, Num(0)}).val, 1);
  EXPECT_EQ(Call("ds_list_is_list", {list, Num(0)}).val, 0);
  Call("ds_list_mark_as_list", {list, Num(0)});
  EXPECT_EQ(Call("ds_list_is_list", {list, Num(0)}).val, 1);
  EXPECT_EQ(Real(Call("ds_list_mark_as_list", {list, Num(9)})), -1);
  EXPECT_TRUE(script::IsUndefined(Call("ds_list_is_map", {list, Num(9)})));
  // The mark belongs to the list's own element. The value handed out is an ordinary real that does
  // not carry it, so storing it elsewhere does not make a second nested container.
  const RValue& copy = Call("ds_list_find_value", {list, Num(0)});
  EXPECT_EQ(copy.kind, uint32_t(script::ValueKind::Real));  // a plain number
}

TEST_F(DsTest, NestedDestruction_DestroysEachContainerOnce) {
  // Two elements name map 3: the map goes once, the second mark finds its slot empty.
  for (int i = 0; i < 4; ++i) Call("ds_map_create");
  RValue list = Call("ds_list_create");
  // The elements are plain numbers until they are marked. From then on, 3 is taken as the index of
  // a map that goes when the list is cleared; map 2, which no element names, must survive.
  Call("ds_list_add", {list, Num(3), Num(3)});
  Call("ds_list_mark_as_map", {list, Num(0)});
  Call("ds_list_mark_as_map", {list, Num(1)});
  Call("ds_list_clear", {list});
  EXPECT_EQ(Call("ds_exists", {Num(3), Num(1)}).val, 0);
  EXPECT_EQ(Call("ds_exists", {Num(2), Num(1)}).val, 1);

  // A cycle: map 0 names itself and map 1, which names map 0. Nothing is walked after it is
  // freed (the sanitizers watch), and both go.
  RValue outer = Num(0);
  // A destroy that followed these marks while map 0 could still be looked up would come back to it
  // through "self" and again through "back", without end or into freed memory.
  Call("ds_map_add_map", {outer, Str("self"), Num(0)});
  Call("ds_map_add_map", {outer, Str("inner"), Num(1)});
  Call("ds_map_add_map", {Num(1), Str("back"), Num(0)});
  Call("ds_map_destroy", {outer});
  EXPECT_EQ(Call("ds_exists", {Num(0), Num(1)}).val, 0);
  EXPECT_EQ(Call("ds_exists", {Num(1), Num(1)}).val, 0);
}

TEST_F(DsTest, List_CopySharesNestedContainers) {
  RValue inner = Call("ds_list_create");
  RValue source = Call("ds_list_create");
  RValue target = Call("ds_list_create");
  Call("ds_list_add", {source, inner});
  Call("ds_list_mark_as_list", {source, Num(0)});
  // The copy takes over the marks but makes no new inner list: source and target both name the
  // same one. Clearing the source therefore destroys it for both, and the target is left with a
  // mark on an index that no longer exists.
  Call("ds_list_copy", {target, source});
  EXPECT_EQ(Call("ds_list_is_list", {target, Num(0)}).val, 1);
  Call("ds_list_clear", {source});
  EXPECT_EQ(Call("ds_exists", {inner, Num(2)}).val, 0);
  // A copy that first emptied its target would lose the elements here, since source and target are
  // the same list.
  Call("ds_list_copy", {target, target});  // onto itself: unchanged
  EXPECT_EQ(Real(Call("ds_list_size", {target})), 1);
}

TEST_F(DsTest, List_SortsAndShuffles) {
  RValue numbers = Call("ds_list_create");
  Call("ds_list_add", {numbers, Num(3), Num(1), Num(2)});
  // The second argument picks the direction: 0 sorts descending, anything checked with 1 below
  // ascending.
  Call("ds_list_sort", {numbers, Num(0)});
  std::vector<double> sorted;
  for (int i = 0; i < 3; ++i) sorted.push_back(Real(Call("ds_list_find_value", {numbers, Num(i)})));
  EXPECT_EQ(sorted, (std::vector<double>{3, 2, 1}));
  RValue texts = Call("ds_list_create");
  Call("ds_list_add", {texts, Str("b"), Str("a"), Str("B")});
  // Strings are ordered by character code, not alphabetically: "B" (66) comes before "a" (97) and
  // "b" (98).
  Call("ds_list_sort", {texts, Num(1)});
  EXPECT_EQ(Text(Call("ds_list_find_value", {texts, Num(0)})) +
                Text(Call("ds_list_find_value", {texts, Num(1)})) +
                Text(Call("ds_list_find_value", {texts, Num(2)})),
            "Bab");
  RValue many = Call("ds_list_create");
  for (int i = 0; i < 20; ++i) Call("ds_list_add", {many, Num(i)});
  Call("ds_list_shuffle", {many});
  std::vector<double> shuffled;
  for (int i = 0; i < 20; ++i) shuffled.push_back(Real(Call("ds_list_find_value", {many, Num(i)})));
  std::vector<double> again = shuffled;
  // The sorted copy serves two checks. It equals the original order 0 to 19, so differing from it
  // proves that the shuffle moved something, and its values prove that no element was lost or
  // doubled.
  std::sort(again.begin(), again.end());
  EXPECT_NE(shuffled, again);  // seeded generator: a fixed, non-identity order
  for (int i = 0; i < 20; ++i) EXPECT_EQ(again[size_t(i)], i);
}

TEST_F(DsTest, Map_KeysMatchByHashThenComparison) {
  RValue map = Call("ds_map_create");
  Call("ds_map_add", {map, Num(5), Str("five")});
  // The kind of a number does not matter to the match, so the Int64 5 finds the entry added under
  // the real 5. The string "5" is a different key.
  EXPECT_EQ(Text(Call("ds_map_find_value", {map, Int64(5)})), "five");
  EXPECT_TRUE(script::IsUndefined(Call("ds_map_find_value", {map, Str("5")})));
  // In doubles, 0.1 + 0.2 is 0.30000000000000004, not 0.3. The difference is far below the 1e-08
  // precision set by the fixture, yet the two become separate keys.
  EXPECT_EQ(Real(Call("ds_map_add", {map, Num(0.1 + 0.2), Num(1)})), 1);
  EXPECT_EQ(Real(Call("ds_map_add", {map, Num(0.3), Num(2)})), 1);
  // 0.0 and -0.0 compare equal but differ in their sign bit. Both calls return 1, so being equal
  // is not enough for two keys to share an entry.
  EXPECT_EQ(Real(Call("ds_map_add", {map, Num(0.0), Num(3)})), 1);
  EXPECT_EQ(Real(Call("ds_map_add", {map, Num(-0.0), Num(4)})), 1);
  // An exact repeat is refused with 0. The five entries are then 5, the two near 0.3, and the two
  // zeros.
  EXPECT_EQ(Real(Call("ds_map_add", {map, Num(0.3), Num(5)})), 0);
  EXPECT_EQ(Real(Call("ds_map_size", {map})), 5);
  // Set on an existing key keeps the entry's place and takes the new key's kind.
  const RValue* first_before = nullptr;
  CDS_Map* native = FindDsMapByIndex(Index(map));
  first_before = native->FindFirst();
  Call("ds_map_set", {map, Int64(5), Str("FIVE")});
  // Looking up with the real 5 still works after the stored key has become an Int64, so the change
  // of kind does not break later searches.
  EXPECT_EQ(native->Find(Num(5))->key.kind, uint32_t(script::ValueKind::Int64));
  EXPECT_EQ(native->FindFirst(), first_before);
  EXPECT_NE(LastError([&] {
              RValue vec3;
              vec3.v64 = 0;
              vec3.flags = 0;
              vec3.kind = uint32_t(script::ValueKind::Vec3);
              Call("ds_map_set", {map, vec3, Num(1)});
            }).find("Illegal key type for ds_map"),
            std::string::npos);
  // Replace also adds a missing key: the result 0 tells that the key was new, 1 that a value was
  // there before.
  EXPECT_EQ(Real(Call("ds_map_replace", {map, Str("new"), Num(1)})), 0);
  EXPECT_EQ(Real(Call("ds_map_replace", {map, Str("new"), Num(2)})), 1);
  EXPECT_EQ(Real(Call("ds_map_set_post", {map, Str("new"), Num(3)})), 2);
  // With no earlier value to return, the post form gives back the value it has just stored.
  EXPECT_EQ(Real(Call("ds_map_set_post", {map, Str("newer"), Num(4)})), 4);
}

TEST_F(DsTest, Map_WalksByBucketThenInsertion) {
  RValue map = Call("ds_map_create", {Num(4)});
  const char* keys[] = {"a", "b", "c", "d", "e", "f", "g"};
  for (const char* key : keys) Call("ds_map_add", {map, Str(key), Num(0)});
  std::vector<std::pair<uint32_t, int>> expected;
  // The mask 3 matches the 4 asked for at creation, and the expectation holds only while seven
  // keys do not make the table grow. Each pair is a key's bucket and its place in the insertion
  // order.
  for (int i = 0; i < 7; ++i) expected.push_back({Crc32CString(keys[i]) & 3u, i});
  // The sort must be stable, because keys that share a bucket are walked in the order they were
  // added.
  std::stable_sort(expected.begin(), expected.end(),
                   [](auto p_a, auto p_b) { return p_a.first < p_b.first; });
  const RValue* key = &Call("ds_map_find_first", {map});
  for (auto [bucket, at] : expected) {
    ASSERT_FALSE(script::IsUndefined(*key));
    EXPECT_EQ(Text(*key), keys[at]);
    // The walk keeps no state between calls: each step finds its place again from the previous
    // key, so that key must still be in the map.
    key = &Call("ds_map_find_next", {map, *key});
  }
  EXPECT_TRUE(script::IsUndefined(*key));
  EXPECT_EQ(Text(Call("ds_map_find_last", {map})), keys[expected.back().second]);
  EXPECT_TRUE(script::IsUndefined(Call("ds_map_find_previous", {map, Call("ds_map_find_first", {map})})));
  RValue empty = Call("ds_map_create");
  EXPECT_TRUE(script::IsUndefined(Call("ds_map_find_first", {empty})));
  EXPECT_TRUE(script::IsUndefined(Call("ds_map_find_next", {empty, Str("a")})));
}

TEST_F(DsTest, Map_NestedValuesAndTheirErrors) {
  RValue map = Call("ds_map_create");
  RValue nested = Call("ds_map_create");
  RValue list = Call("ds_list_create");
  Call("ds_map_add_map", {map, Str("m"), nested});
  Call("ds_map_add_list", {map, Str("l"), list});
  EXPECT_EQ(Call("ds_map_is_map", {map, Str("m")}).val, 1);
  EXPECT_EQ(Call("ds_map_is_list", {map, Str("m")}).val, 0);
  // A nested handle keeps its reference kind when it is read back from a map.
  EXPECT_EQ(Call("ds_map_find_value", {map, Str("m")}).kind, uint32_t(script::ValueKind::Ref));
  EXPECT_NE(LastError([&] {
              // The outer map was made first, so index 0 is the map itself. Index 7 below names no
              // map and no list.
              Call("ds_map_replace_map", {map, Str("x"), Num(0)});
            }).find("Unable to use same map for replace"),
            std::string::npos);
  EXPECT_NE(LastError([&] {
              Call("ds_map_replace_map", {map, Str("x"), Num(7)});
            }).find("Invalid map index for value"),
            std::string::npos);
  EXPECT_NE(LastError([&] {
              Call("ds_map_replace_list", {map, Str("x"), Num(7)});
            }).find("Invalid list index for value"),
            std::string::npos);
  // All three refusals used the key "x", so its absence shows that the value is checked before the
  // map is changed.
  EXPECT_FALSE(FindDsMapByIndex(Index(map))->Exists(Str("x")));
  Call("ds_map_destroy", {map});
  EXPECT_EQ(Call("ds_exists", {list, Num(2)}).val, 0);
  EXPECT_EQ(Call("ds_exists", {nested, Num(1)}).val, 0);
}

TEST_F(DsTest, Map_KeysAndValuesToArrays) {
  RValue map = Call("ds_map_create");
  EXPECT_EQ(script::ArrayLength(Call("ds_map_keys_to_array", {map})), 0);
  // The optional second argument is an array to fill. A number there raises an error and the call
  // returns undefined.
  EXPECT_NE(LastError([&] {
              EXPECT_TRUE(script::IsUndefined(Call("ds_map_keys_to_array", {map, Num(1)})));
            }).find("expected array got number"),
            std::string::npos);
  Call("ds_map_add", {map, Str("k"), Num(8)});
  const RValue& values = Call("ds_map_values_to_array", {map});
  ASSERT_EQ(script::ArrayLength(values), 1);
  EXPECT_EQ(values.pArray->m_elements[0].val, 8);
}

TEST_F(DsTest, Proxy_KeepsHeldStructsAliveUntilCleared) {
  RValue list = Call("ds_list_create");
  RValue value;
  script::CreateStructValue(&value);
  value.pObj->SetMemberReal("tag", 42);
  Call("ds_list_add", {list, value});
  // A local RValue does not keep its struct alive for the collector. The struct survives only
  // because the list's proxy refers to it; without that, the read below would follow a pointer to
  // a freed object.
  script::GCCollectAll();  // only the list holds the struct now
  const RValue& back = Call("ds_list_find_value", {list, Num(0)});
  ASSERT_TRUE(script::IsKind(back, script::ValueKind::Object));
  EXPECT_EQ(back.pObj->FindVariableByName("tag")->val, 42);
  // This is a reference to the list's own holder, so the later checks see it emptied by the clear
  // and filled again by the next add.
  const ProxyHolder& proxy = FindDsListByIndex(Index(list))->Proxy();
  ASSERT_NE(proxy.Get(), nullptr);
  Call("ds_list_clear", {list});
  EXPECT_EQ(proxy.Get(), nullptr);
  // After the clear nothing holds the struct for the collector any more. Using it again relies on
  // no collection having run in between, so do not put one here.
  Call("ds_list_add", {list, value});
  EXPECT_NE(proxy.Get(), nullptr);  // a new proxy for the next reference value
}

}  // namespace
}  // namespace data
