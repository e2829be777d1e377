// Random programs run between the collector's steps at budgets of 0, 1 and 100 us: new objects
// (bursts that grow the table while a collection is under way, so that marking is paid by
// allocation and compaction takes several steps), stores (some of them allocating while their
// receiver is on the context stack), drops, dispose methods that allocate, and collections asked
// for while marking, the sweep or compaction is unfinished. Every reachable object stays intact and in the
// end exactly the reachable ones are left.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "runner/script/GC_Collector.h"
#include "runner/script/GC_Control.h"
#include "runner/script/Object_Kinds.h"
#include "runner/script/Runtime_State.h"
#include "runner/script/Variable_Names.h"
#include "tests/support/Runtime_Fixture.h"

namespace script {
namespace {

constexpr int kFields = 3;

class CollectorPacingTest : public testing_support::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    GetRunState().game_running = true;  // dispose methods are called while the game runs
  }
  void TearDown() override {
    CheckHeap();
    RuntimeTest::TearDown();
  }

  static int& DisposeCalls() {
    static int calls = 0;
    return calls;
  }

  // The program's view of the heap: node i's fields name node ids (-1: none); node 0 is the root.
  struct Mirror {
    std::vector<VVObjectBase*> objects;
    std::vector<std::array<int, kFields>> fields;

    std::vector<char> Reachable() const {
      std::vector<char> seen(objects.size(), 0);
      std::vector<int> work{0};
      seen[0] = 1;
      while (!work.empty()) {
        int node = work.back();
        work.pop_back();
        for (int target : fields[size_t(node)])
          if (target >= 0 && !seen[size_t(target)]) {
            seen[size_t(target)] = 1;
            work.push_back(target);
          }
      }
      return seen;
    }
  };

  // Objects in the table but the shared prototypes, which are made once and kept.
  static int CountOwnObjects() {
    int count = 0;
    for (int32_t slot = 0; slot < GCObjectTableCapacity(); ++slot)
      if (VVObjectBase* object = GCObjectAt(slot)) count += object->m_kind != ObjectKind::SharedPrototype;
    return count;
  }

  static std::string FieldName(int p_field) { return "f" + std::to_string(p_field); }

  static void Link(VVObjectBase* p_from, int p_field, VVObjectBase* p_to) {
    RValue value;
    if (p_to)
      RValueInitObject(&value, p_to);
    else
      RValueInitUndefined(&value);
    p_from->SetMemberRValue(FieldName(p_field).c_str(), &value);
  }

  // A new node with its id; with p_dispose, one whose dispose method allocates a struct.
  static int NewNode(Mirror& r_mirror, VVObjectBase* p_dispose) {
    RValue value;
    CreateStructValue(&value);
    const int id = int(r_mirror.objects.size());
    value.pObj->SetMemberReal("id", id);
    if (p_dispose) {
      RValue method;
      RValueInitObject(&method, p_dispose);
      value.pObj->SetMemberRValue("@@Dispose@@", &method);
    }
    r_mirror.objects.push_back(value.pObj);
    r_mirror.fields.push_back({-1, -1, -1});
    return id;
  }

  static void Store(Mirror& r_mirror, int p_from, int p_field, int p_to) {
    Link(r_mirror.objects[size_t(p_from)], p_field, p_to >= 0 ? r_mirror.objects[size_t(p_to)] : nullptr);
    r_mirror.fields[size_t(p_from)][size_t(p_field)] = p_to;
  }

  // Every reachable node is in the table, keeps its id and its fields point at the nodes the
  // mirror names. p_exact: nothing else carries an id.
  void ExpectIntact(const Mirror& p_mirror, bool p_exact) {
    CheckHeap();
    const std::vector<char> reachable = p_mirror.Reachable();
    const int32_t id_slot = VariableSlotFromName("id");
    std::vector<char> in_table(p_mirror.objects.size(), 0);
    for (int32_t slot = 0; slot < GCObjectTableCapacity(); ++slot) {
      VVObjectBase* object = GCObjectAt(slot);
      if (!object || object->m_kind != ObjectKind::Struct) continue;
      if (RValue* id = object->FindVariable(id_slot); id && IsKind(*id, ValueKind::Real)) {
        ASSERT_LT(size_t(id->val), in_table.size());
        in_table[size_t(id->val)] = 1;
        if (p_exact) {
          ASSERT_TRUE(reachable[size_t(id->val)]) << "unreachable node " << id->val << " left";
        }
      }
    }
    for (size_t node = 0; node < reachable.size(); ++node) {
      if (!reachable[node]) continue;
      ASSERT_TRUE(in_table[node]) << "reachable node " << node << " was freed";
      VVObjectBase* object = p_mirror.objects[node];
      ASSERT_EQ(GCObjectAt(object->m_table_slot), object) << "node " << node << " not in its slot";
      RValue* id = object->FindVariable(id_slot);
      ASSERT_TRUE(id && int(id->val) == int(node)) << "node " << node << " lost its id";
      for (int field = 0; field < kFields; ++field) {
        const int target = p_mirror.fields[node][size_t(field)];
        RValue* value = object->FindVariableByName(FieldName(field).c_str());
        if (target < 0) {
          ASSERT_TRUE(!value || !IsKind(*value, ValueKind::Object)) << node << "." << field;
        } else {
          ASSERT_TRUE(value && IsKind(*value, ValueKind::Object)) << node << "." << field;
          ASSERT_EQ(value->pObj, p_mirror.objects[size_t(target)]) << node << "." << field;
        }
      }
    }
  }
};

TEST_F(CollectorPacingTest, RandomProgramsBetweenStepsKeepEveryReachableObjectIntact) {
  struct Case {
    unsigned seed;
    int64_t budget_us;
    bool threaded;  // the sweep hands its garbage to the collector thread
  };
  const Case cases[] = {{1, 0, false}, {2, 1, false}, {3, 100, false}, {4, 0, true}, {5, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "seed " << c.seed << ", budget " << c.budget_us << " us"
                                    << (c.threaded ? ", threaded" : ""));
    std::mt19937 random(c.seed);
    const int objects_before = CountOwnObjects();
    const int32_t depth_before = GCContextStackDepth();
    if (c.threaded) {
      GetGCSettings().multithreaded = true;
      GCThreadStart();
    }
    GetGCSettings().time_budget_us = c.budget_us;
    DisposeCalls() = 0;
    auto* dispose = new CScriptRef();
    dispose->m_native = [](RValue&, VVObjectBase*, VVObjectBase*, int, RValue*) {
      ++DisposeCalls();
      RValue made;
      CreateStructValue(&made);
      made.pObj->SetMemberReal("made", DisposeCalls());
    };
    Mirror mirror;
    VVObjectBase* root = KeptStruct("pacing_root");
    root->SetMemberReal("id", 0);
    mirror.objects.push_back(root);
    mirror.fields.push_back({-1, -1, -1});
    Link(root, kFields, dispose);  // keeps the dispose method reachable
    auto pick_reachable = [&] {
      const std::vector<char> seen = mirror.Reachable();
      std::vector<int> live;
      for (size_t node = 0; node < seen.size(); ++node)
        if (seen[node]) live.push_back(int(node));
      return live[random() % live.size()];
    };
    // Times the program asked for a step or a collection while compaction was unfinished.
    int steps_in_compaction = 0;
    for (int round = 0; round < 300; ++round) {
      const int action = int(random() % 24);
      if (action < 6) {
        const int node = NewNode(mirror, random() % 8 == 0 ? dispose : nullptr);
        Store(mirror, pick_reachable(), int(random() % kFields), node);
      } else if (action == 6) {
        // A chain of new nodes, enough to grow the table and give marking a debt.
        const int count = 100 + int(random() % 1000);
        int previous = pick_reachable();
        const int field = int(random() % kFields);
        for (int i = 0; i < count; ++i) {
          const int node = NewNode(mirror, i % 64 == 0 ? dispose : nullptr);
          Store(mirror, previous, field, node);
          previous = node;
        }
      } else if (action < 10) {
        Store(mirror, pick_reachable(), int(random() % kFields), pick_reachable());
      } else if (action == 10) {
        Store(mirror, pick_reachable(), int(random() % kFields), -1);
      } else if (action < 13) {
        // A store whose new value is made while its receiver is on the context stack, as a copy
        // of an array into a new holder does.
        const int receiver = pick_reachable();
        GCContextStackPush(mirror.objects[size_t(receiver)]);
        const int node = NewNode(mirror, action == 12 ? dispose : nullptr);
        Store(mirror, receiver, int(random() % kFields), node);
        GCContextStackPop();
      } else {
        steps_in_compaction += GCCollectionUnderWay() && !GCIsMarking();
        if (action < 22)
          GCCollectGeneration(GCCollectionUnderWay() ? 0 : int32_t(random() % kGenerationCount), 0, false);
        else if (action == 22)
          GCRunCollection(-1);  // the frame's driver picks the generation
        else
          GCRunCollection(int32_t(random() % kGenerationCount));  // forced, whatever is under way
        ExpectIntact(mirror, false);
        if (HasFatalFailure()) return;
      }
    }
    EXPECT_EQ(GCContextStackDepth(), depth_before);
    // With no budget every compaction takes steps: the program must have met one unfinished.
    if (c.budget_us == 0 && !GetGCSettings().stress) {
      EXPECT_GT(steps_in_compaction, 0);
    }
    while (GCCollectionUnderWay()) GCCollectGeneration(0, 0, false);
    // The first full collection may only dispose; the next frees what it disposed.
    for (int i = 0; i < 3; ++i) GCRunCollection(kGenerationCount - 1);
    ExpectIntact(mirror, true);
    if (HasFatalFailure()) return;
    m_global->SetMemberReal("pacing_root", 0);
    for (int i = 0; i < 3; ++i) GCRunCollection(kGenerationCount - 1);
    if (c.threaded) {
      GCWaitForThread();
      GCThreadStop();
      GetGCSettings().multithreaded = false;
    }
    EXPECT_EQ(CountOwnObjects(), objects_before) << "dropped objects left in the table";
    EXPECT_GT(DisposeCalls(), 0);
    GetGCSettings().time_budget_us = 100;
  }
}

}  // namespace
}  // namespace script
