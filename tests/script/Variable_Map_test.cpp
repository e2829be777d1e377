/*
 * Checks the variable map and the room that can hold one in place, against literal expectations or
 * a std::map driven by the same operations. A map begins as small arrays that keep insertion order
 * and becomes a hash map once it holds more members than those arrays take. Inserting can replace
 * the map's block, so Insert is handed the pointer variable itself and callers read the map
 * through that variable afterwards. The room adds a stage before this: one member inside the room
 * itself, until something forces the map into a block. Cells are compared by address alone.
 */
#include "runner/script/Variable_Map.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

namespace script {
namespace {

// Cells are never dereferenced here: distinct addresses stand for them.
RValue* FakeCell(int32_t p_index) {
  // Starting at 0x1000 keeps cell 0 from being null, which Find returns for an absent slot. Index
  // 3 gives 0x1030.
  return reinterpret_cast<RValue*>(uintptr_t(0x1000) + uintptr_t(p_index) * 16);
}

// Insert may repoint the map member at a bigger block, so the destructor destroys whatever block
// it names at the end, not the one Make returned.
struct MapOwner {
  VariableMap* map = VariableMap::Make();
  ~MapOwner() { VariableMap::Destroy(map); }
  std::vector<int32_t> Slots() {
    std::vector<int32_t> slots;
    // Slots come out in the order ForEach visits them, which is what the insertion order checks
    // compare.
    map->ForEach([&](int32_t p_slot, RValue*&) { slots.push_back(p_slot); });
    return slots;
  }
};

TEST(VariableMap, SmallMapsKeepInsertionOrderAndReplaceInPlace) {
  MapOwner owner;
  // The slots are deliberately unsorted, so an order by slot number could not pass for insertion
  // order.
  for (int32_t slot : {40, 3, 17}) VariableMap::Insert(owner.map, slot, FakeCell(slot));
  EXPECT_EQ(owner.Slots(), (std::vector<int32_t>{40, 3, 17}));
  // Slot 3 is already a member: its cell is replaced, the count stays at 3, and no second entry
  // appears.
  VariableMap::Insert(owner.map, 3, FakeCell(99));
  EXPECT_EQ(owner.map->Used(), 3u);
  EXPECT_EQ(owner.map->Find(3), FakeCell(99));
  EXPECT_EQ(owner.map->Find(4), nullptr);
  EXPECT_TRUE(owner.map->Remove(40));
  EXPECT_FALSE(owner.map->Remove(40));
  EXPECT_EQ(owner.Slots(), (std::vector<int32_t>{3, 17})) << "removal keeps the others' order";
}

// Each small map fills its pool block: a struct of one member takes 16 bytes, not a 32-byte block.
TEST(VariableMap, SmallMapsFillTheSmallestPoolBlockForTheirMembers) {
  struct Case {
    uint32_t members;
    uint64_t block_bytes;
  };
  // The counts stand on both sides of each step: 5 members still fit 64 bytes while 6 need 128,
  // and 10 fit 128 while 11 need 256.
  const Case kCases[] = {{1, 16}, {2, 32}, {3, 64}, {5, 64}, {6, 128}, {10, 128}, {11, 256}, {16, 256}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.members);
    MapOwner owner;
    for (uint32_t i = 0; i < c.members; ++i)
      VariableMap::Insert(owner.map, int32_t(i * 3), FakeCell(int32_t(i)));
    // The two checks work together: the map must not need more than the expected block, and the
    // pool class its size rounds up to must be exactly that block, so a smaller one would not have
    // done.
    EXPECT_LE(owner.map->BlockBytes(), c.block_bytes);
    EXPECT_EQ(PoolClassFor(owner.map->BlockBytes()), c.block_bytes);
    for (uint32_t i = 0; i < c.members; ++i) ASSERT_EQ(owner.map->Find(int32_t(i * 3)), FakeCell(int32_t(i)));
    EXPECT_EQ(owner.Slots().size(), c.members);
  }
  MapOwner owner;
  // Kept to compare with owner.map after the insert, since a move to another block would show as a
  // changed pointer.
  VariableMap* first = owner.map;
  VariableMap::Insert(owner.map, 1, FakeCell(1));
  EXPECT_EQ(owner.map, first) << "one member fits the first block";
}

// Through the small sizes into a hash map and back out by removals, against a reference map.
TEST(VariableMap, GrowsPastTheSmallArraysIntoAHashMap) {
  MapOwner owner;
  std::map<int32_t, RValue*> reference;
  // A fixed seed gives the same sequence of operations on each run, so a failure can be repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 400; ++round) {
    // With 400 rounds over only 60 slots, many inserts hit a slot already present and many
    // removals hit one that is absent.
    int32_t slot = int32_t(random() % 60);
    if (random() % 4 == 0) {
      // std::map::erase returns how many it erased, 0 or 1, so Remove has to report truthfully
      // whether the slot was there.
      EXPECT_EQ(owner.map->Remove(slot), reference.erase(slot) == 1);
    } else {
      // The round number makes each inserted cell different, so a replacement that kept the old
      // cell would be noticed.
      VariableMap::Insert(owner.map, slot, FakeCell(round));
      reference[slot] = FakeCell(round);
    }
    ASSERT_EQ(owner.map->Used(), reference.size());
  }
  EXPECT_GT(owner.map->Size(), VariableMap::kSmallMembers) << "more members than the small arrays hold";
  for (int32_t slot = 0; slot < 60; ++slot) {
    RValue* found = owner.map->Find(slot);
    auto expected = reference.find(slot);
    ASSERT_EQ(found != nullptr, expected != reference.end()) << slot;
    if (found) {
      EXPECT_EQ(found, expected->second);
    }
  }
  // EntryAt walks every member exactly once.
  std::map<int32_t, RValue*> walked;
  // Size counts entries, empty ones included, while Used counts members. EntryAt returns false for
  // an empty entry and the walk goes on.
  for (uint32_t i = 0; i < owner.map->Size(); ++i) {
    int32_t slot = 0;
    RValue* cell = nullptr;
    if (owner.map->EntryAt(i, &slot, &cell)) {
      // emplace reports false for a slot already walked, which catches a member held in two
      // entries.
      EXPECT_TRUE(walked.emplace(slot, cell).second);
    }
  }
  EXPECT_EQ(walked, reference);
  owner.map->Clear();
  EXPECT_EQ(owner.map->Used(), 0u);
  EXPECT_EQ(owner.map->Find(reference.begin()->first), nullptr);
}

// A hash map's lookups where members share a home entry: the one at home, those pushed along
// past it, and slots absent behind a home another member holds or one emptied by a removal.
TEST(VariableMap, AHashMapFindsMembersAtHomeAndPushedPastIt) {
  // Slots 1000 * k + 5 - 1000 * k % 128 share one home in every table of up to 128 entries
  // (their hash is slot + 1); the others spread.
  constexpr int32_t kShared = 8;
  // Subtracting the remainder leaves a multiple of 128 plus 5. For k = 1 that is 1005 - 104 = 901,
  // whose hash 902 has 6 in its low seven bits, the same as slot 5 with hash 6.
  const auto shared = [](int32_t p_k) { return 1000 * p_k + 5 - (1000 * p_k) % 128; };
  MapOwner owner;
  std::map<int32_t, RValue*> reference;
  for (int32_t k = 0; k < kShared; ++k) reference[shared(k)] = FakeCell(k);
  for (int32_t j = 0; j < 16; ++j) reference[40 + 3 * j] = FakeCell(100 + j);
  // The reference is sorted by slot, so slot 5 goes in first, then 40 to 85, then the rest of the
  // shared slots from 901 up.
  for (const auto& [slot, cell] : reference) VariableMap::Insert(owner.map, slot, cell);
  ASSERT_GT(owner.map->Size(), VariableMap::kSmallMembers) << "a hash map";
  const int32_t removed = 40;  // at its home, with nothing pushed past it
  ASSERT_TRUE(owner.map->Remove(removed));
  reference.erase(removed);

  // Where a slot sits: at its home entry, further along, or nowhere.
  enum class Place { Home, Pushed, Absent };
  // Finds the place by walking the entries instead of calling Find, so the layout is established
  // independently of the lookup under test.
  const auto place_of = [&](int32_t p_slot) {
    // The mask picks a home only because the table size is a power of two. With 64 entries, slot
    // 70 has home 71 & 63 = 7, right behind the shared home 6.
    const uint32_t home = uint32_t(p_slot + 1) & (owner.map->Size() - 1);
    for (uint32_t i = 0; i < owner.map->Size(); ++i) {
      int32_t slot = 0;
      RValue* cell = nullptr;
      if (owner.map->EntryAt(i, &slot, &cell) && slot == p_slot)
        return i == home ? Place::Home : Place::Pushed;
    }
    return Place::Absent;
  };
  struct Lookup {
    const char* what;
    int32_t slot;
    Place place;
  };
  const std::vector<Lookup> lookups = {
      {"first of the shared home", shared(0), Place::Home},
      {"pushed one past it", shared(1), Place::Pushed},
      {"pushed furthest", shared(kShared - 1), Place::Pushed},
      {"spread member", 43, Place::Home},
      {"spread member whose home is in the run", 70, Place::Pushed},
      {"absent, its home held by another", shared(kShared), Place::Absent},
      {"removed, its home emptied", removed, Place::Absent},
  };
  for (const Lookup& lookup : lookups) {
    // Checked before the lookup: if the hash or the growth changed, a case could still pass
    // without exercising the situation it is named for.
    ASSERT_EQ(place_of(lookup.slot), lookup.place) << lookup.what << ": the layout the case is about";
    RValue* found = owner.map->Find(lookup.slot);
    const auto expected = reference.find(lookup.slot);
    ASSERT_EQ(found != nullptr, expected != reference.end()) << lookup.what;
    if (found) {
      EXPECT_EQ(found, expected->second) << lookup.what;
    }
  }
}

TEST(VariableMap, EntryAtOfASmallMapStopsAtTheMembers) {
  MapOwner owner;
  VariableMap::Insert(owner.map, 5, FakeCell(5));
  // Starting from -1 and null shows that EntryAt wrote both results.
  int32_t slot = -1;
  RValue* cell = nullptr;
  ASSERT_TRUE(owner.map->EntryAt(0, &slot, &cell));
  EXPECT_EQ(slot, 5);
  EXPECT_EQ(cell, FakeCell(5));
  // Index 1 is just past the only member and 100 is far past it; both must be refused rather than
  // read.
  EXPECT_FALSE(owner.map->EntryAt(1, &slot, &cell));
  EXPECT_FALSE(owner.map->EntryAt(100, &slot, &cell));
}

// A room holds a one-member map in place, its member's cell being the room's own, and moves it
// to a block at the second member (or at a cell from the pool); each case's steps are checked
// against a reference map after each step.
TEST(VariableMapRoom, HoldsOneMemberInPlaceAndMovesToABlockPastIt) {
  // TakeRefused is the same call as Take, but expects TakeInPlace to return null.
  enum class Op { Take, TakeRefused, Insert, Remove, Make, Destroy };
  struct Step {
    Op op;
    int32_t slot;
    bool in_place;  // the map held in the room afterwards
    bool has_map;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  // Once in a block, a map stays there even when members are removed: after 7 is removed in the
  // fourth case, taking 7 in place is still refused. Only Destroy brings the room back to where a
  // member can be taken in place.
  const std::vector<Case> cases = {
      {"an empty room has no map", {{Op::Make, 0, true, true}, {Op::Destroy, 0, false, false}}},
      {"the first member takes the room's cell",
       {{Op::Take, 7, true, true}, {Op::TakeRefused, 7, true, true}, {Op::Remove, 7, true, true}}},
      {"a removed member makes room in place",
       {{Op::Take, 7, true, true}, {Op::Remove, 7, true, true}, {Op::Take, 9, true, true}}},
      {"a second member moves the map to a block; the first keeps the room's cell",
       {{Op::Take, 7, true, true},
        {Op::Insert, 9, false, true},
        {Op::TakeRefused, 4, false, true},
        {Op::Remove, 7, false, true},
        {Op::TakeRefused, 7, false, true}}},
      {"a pool cell goes to a block, even the first",
       {{Op::Insert, 7, false, true}, {Op::TakeRefused, 9, false, true}, {Op::Insert, 9, false, true}}},
      {"a pool cell replacing the member in place moves the map to a block",
       {{Op::Take, 7, true, true}, {Op::Insert, 7, false, true}}},
      {"the map moves out with Destroy and back",
       {{Op::Take, 1, true, true},
        {Op::Insert, 2, false, true},
        {Op::Destroy, 0, false, false},
        {Op::Take, 3, true, true},
        {Op::Insert, 5, false, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VariableMapRoom room;
    EXPECT_EQ(room.Get(), nullptr);
    EXPECT_EQ(room.Find(7), nullptr) << "no map finds nothing";
    EXPECT_FALSE(room.HoldsMap());
    std::map<int32_t, RValue*> reference;
    int round = 0;
    for (const Step& step : c.steps) {
      SCOPED_TRACE(round);
      ++round;
      if (step.op == Op::Take || step.op == Op::TakeRefused) {
        // A refused take leaves the reference untouched, so the checks after the step also prove
        // that it changed nothing in the map.
        RValue* cell = room.TakeInPlace(step.slot);
        ASSERT_EQ(cell != nullptr, step.op == Op::Take);
        if (cell) {
          EXPECT_EQ(cell, room.CellInPlace());
          reference[step.slot] = cell;
        }
      } else if (step.op == Op::Insert) {
        // The round was already advanced, so the cell number is the step's position counted from
        // 1, and a replaced cell differs from its predecessor.
        room.Insert(step.slot, FakeCell(round));
        reference[step.slot] = FakeCell(round);
      } else if (step.op == Op::Remove) {
        EXPECT_TRUE(room.Get()->Remove(step.slot));
        EXPECT_FALSE(room.Get()->Remove(step.slot)) << "removed once";
        reference.erase(step.slot);
      } else if (step.op == Op::Make) {
        ASSERT_NE(room.Make(), nullptr);
      } else {
        room.Destroy();
        reference.clear();
      }
      ASSERT_EQ(room.Get() != nullptr, step.has_map);
      EXPECT_EQ(room.HoldsMap(), step.in_place);
      EXPECT_EQ(room.Find(12345), nullptr) << "an absent slot";
      EXPECT_EQ(room.Find(-1), nullptr) << "a negative slot";
      for (const auto& [slot, cell] : reference) EXPECT_EQ(room.Find(slot), cell) << slot;
      // The checks below dereference the map, which does not exist after Destroy.
      if (!room.Get()) continue;
      // A map held in place starts at the room's own address, so comparing the two pointers tells
      // it from one in a block.
      EXPECT_EQ(room.Get() == static_cast<const void*>(&room), step.in_place) << "in place is in the room";
      ASSERT_EQ(room.Get()->Used(), reference.size());
      EXPECT_EQ(room.Get()->Find(-2), nullptr) << "a negative slot";
      for (const auto& [slot, cell] : reference) EXPECT_EQ(room.Get()->Find(slot), cell) << slot;
      std::map<int32_t, RValue*> visited;
      room.Get()->ForEach([&](int32_t p_slot, RValue*& p_cell) { visited[p_slot] = p_cell; });
      EXPECT_EQ(visited, reference) << "ForEach";
      std::map<int32_t, RValue*> walked;
      for (uint32_t i = 0; i < room.Get()->Size(); ++i) {
        int32_t slot = 0;
        RValue* cell = nullptr;
        if (room.Get()->EntryAt(i, &slot, &cell)) walked[slot] = cell;
      }
      EXPECT_EQ(walked, reference) << "EntryAt";
    }
    // Some cases end with a map in a block, which has to be released here. The first case has
    // already destroyed its map, so this also calls Destroy on an empty room.
    room.Destroy();
  }
}

// From a room through the small arrays into a hash map: every member stays found, the first
// with the room's own cell.
TEST(VariableMapRoom, GrowsFromInPlaceIntoAHashMap) {
  VariableMapRoom room;
  // Four members more than the small arrays take, so the map must pass through them and become a
  // hash map.
  const auto members = int32_t(VariableMap::kSmallMembers + 4);
  ASSERT_EQ(room.TakeInPlace(0), room.CellInPlace());
  for (int32_t i = 1; i < members; ++i) room.Insert(i * 5, FakeCell(i));
  ASSERT_FALSE(room.HoldsMap());
  EXPECT_GT(room.Get()->Size(), VariableMap::kSmallMembers);
  // Only the map moved: slot 0 still has the cell inside the room, so the room must stay where it
  // is as long as that member is used.
  EXPECT_EQ(room.Find(0), room.CellInPlace());
  EXPECT_TRUE(room.IsCellInPlace(room.Get()->Find(0)));
  for (int32_t i = 1; i < members; ++i) {
    EXPECT_EQ(room.Get()->Find(i * 5), FakeCell(i)) << i;
    EXPECT_FALSE(room.IsCellInPlace(room.Find(i * 5))) << i;
  }
  room.Destroy();
  EXPECT_EQ(room.Get(), nullptr);
}

}  // namespace
}  // namespace script
