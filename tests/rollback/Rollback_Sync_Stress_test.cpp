// The sync test over a small game of managed instances: a difference planted in the first run of
// a frame (a number, its kind, a text, an array element, a struct member, an instance reference, a
// variable removed, an instance made or destroyed, the sprite, the collision box or the position
// alone) is reported on that frame and no other, on random frames of rooms of random sizes, and
// the room goes on as a plain run's; a variable added in one run is kept by the load, so not
// reported; with nothing planted no frame is reported and the room after each frame is a plain
// run's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "runner/net/Rollback_Backend.h"
#include "runner/rollback/Rollback_Instances.h"
#include "runner/rollback/Rollback_Owner.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"
#include "runner/world/Instance_Commands.h"
#include "tests/rollback/Rollback_Owner_Fixture.h"
#include "tests/rollback/Rollback_Young_Objects.h"

namespace rollback {
namespace {

using script::RValue;
using testing_support::InstanceVar;
using world::CInstance;

// The runner's frame pieces whose update runs the game's step, and once in a frame's first run
// (the first update of a rollback frame) the plant.
class StressFrame final : public RunnerFrame {
 public:
  void BeginFrameTiming() override {}
  void UpdateIO() override {}
  void GameUpdate() override {
    if (step) step(State().current_frame);
    if (updates++ == 0 && plant && State().current_frame == plant_frame) {
      plant();
      planted = true;
    }
  }
  void GameDraw() override {}
  void CollectGarbageStep() override {}
  bool ProcessPendingRoomChange() override { return false; }
  double TargetFrameRate() override { return 60; }

  std::function<void(int64_t)> step;
  std::function<void()> plant;
  int64_t plant_frame = -1;
  int32_t updates = 0;  // in this rollback frame
  bool planted = false;
};

const RValue* StressFind(CInstance* p_instance, const char* p_name) {
  const RValue* cell = p_instance->FindVariableByName(p_name);
  return cell != nullptr && !script::IsUnset(*cell) ? cell : nullptr;
}

// The game defines no player object, so its room needs no layer for one.
class RollbackSyncStressTest : public testing_support::RollbackOwnerTest<StressFrame, false> {
 protected:
  // The game's instances: every one holds numbers and texts; a rich one also an array, a struct
  // and a reference to another instance.
  std::vector<CInstance*> MakeRoom(size_t p_count, const std::vector<bool>& p_rich) {
    std::vector<CInstance*> made;
    for (size_t i = 0; i < p_count; ++i) {
      CInstance* instance = Spawn(i % 2 ? world::testing_support::kKeeper : world::testing_support::kPlain,
                                  float(i), float(2 * i));
      instance->flags |= world::kInstanceManaged;
      RValueInitReal(InstanceVar(instance, "hp"), double(100 + i));
      RValueInitReal(InstanceVar(instance, "calm"), 1);
      RValueInitBool(InstanceVar(instance, "awake"), i % 3 == 0);
      script::RValueInitStringCopy(InstanceVar(instance, "word"), "reef");
      script::RValueInitStringCopy(InstanceVar(instance, "name"), "ab");
      made.push_back(instance);
    }
    for (size_t i = 0; i < p_count; ++i) {
      if (!p_rich[i]) continue;
      CInstance* instance = made[i];
      script::RValueInitNewArray(InstanceVar(instance, "bag"), 3);
      RValue gear;
      script::CreateStructValue(&gear);
      gear.pObj->SetMemberReal("wear", 2);
      script::RValueCopyConstruct(InstanceVar(instance, "gear"), &gear);
      script::RValueFree(&gear);
      script::RValueInitRef(InstanceVar(instance, "target"), kInstanceRefTag, made[(i + 1) % p_count]->id);
    }
    return made;
  }

  // One frame of the game: what every frame changes, and what some frames change.
  void Step(int64_t p_frame) {
    std::vector<CInstance*> managed = ManagedInstances(m_room);
    for (size_t i = 0; i < managed.size(); ++i) {
      CInstance* instance = managed[i];
      if (RValue* hp = InstanceVar(instance, "hp"); script::IsKind(*hp, script::ValueKind::Real))
        hp->val -= 1;
      if (i % 2 == 0) instance->SetPosition(instance->x + 1, instance->y);  // the others stand still
      // A text changes on one frame in six (a changed text ends the first run's restore).
      if (p_frame % 6 == 5 && i == size_t(p_frame / 6) % managed.size())
        script::RValueSetStringCopy(InstanceVar(instance, "name"), p_frame % 12 < 6 ? "abcd" : "ab");
      if (p_frame % 3 == 0) {
        if (RValue* awake = InstanceVar(instance, "awake"); script::IsKind(*awake, script::ValueKind::Bool))
          awake->val = awake->val != 0 ? 0 : 1;
      }
      if (const RValue* bag = StressFind(instance, "bag");
          bag != nullptr && script::IsKind(*bag, script::ValueKind::Array)) {
        RValue count;
        RValueInitReal(&count, double(p_frame));
        script::ArraySetElement(InstanceVar(instance, "bag"), &count, instance, 0);
      }
      if (p_frame % 7 == 0 && StressFind(instance, "target") != nullptr)
        script::RValueInitRef(InstanceVar(instance, "target"), kInstanceRefTag,
                              managed[size_t(p_frame + int64_t(i)) % managed.size()]->id);
    }
  }

  // The room's managed instances as text: each one's fixed fields and its set variables by name,
  // a reference as the position of the instance it names.
  std::string Describe() {
    std::vector<CInstance*> managed = ManagedInstances(m_room);
    std::string text;
    char line[160];
    const auto value_text = [&](const RValue& p_value) -> std::string {
      switch (script::KindOf(p_value)) {
        case script::ValueKind::Real:
        case script::ValueKind::Bool:
          std::snprintf(line, sizeof line, "%u:%g", p_value.kind, p_value.val);
          return line;
        case script::ValueKind::String:
          return "'" + std::string(script::StringText(p_value)) + "'";
        case script::ValueKind::Ref: {
          const auto at = std::find_if(managed.begin(), managed.end(),
                                       [&](CInstance* p) { return p->id == p_value.v32; });
          return "@" + std::to_string(at - managed.begin());
        }
        default:
          return "kind " + std::to_string(p_value.kind);
      }
    };
    for (CInstance* instance : managed) {
      if (instance->flags & world::kInstanceBBoxDirty)
        instance->ComputeBoundingBox(false);  // as a capture does
      std::snprintf(line, sizeof line, "[%d x%g y%g s%d b%g,%g,%g,%g]", int32_t(instance->object_index),
                    double(instance->x), double(instance->y), instance->sprite_index, instance->bbox_left,
                    instance->bbox_right, instance->bbox_top, instance->bbox_bottom);
      text += line;
      // The game's variables by name (an unset one is not shown).
      for (const char* name : {"awake", "bag", "calm", "extra", "gear", "hp", "name", "target", "word"}) {
        const RValue* cell = StressFind(instance, name);
        if (cell == nullptr) continue;
        std::string shown = value_text(*cell);
        if (script::IsKind(*cell, script::ValueKind::Array))
          for (int32_t n = 0; const RValue* element = script::ArrayElementAt(const_cast<RValue*>(cell), n);
               ++n)
            shown += " " + value_text(*element);
        if (script::IsKind(*cell, script::ValueKind::Object))
          if (const RValue* wear = cell->pObj->FindVariableByName("wear"))
            shown += " wear " + value_text(*wear);
        text += std::string(" ") + name + "=" + shown;
      }
      text += "\n";
    }
    return text;
  }

  // Every managed instance of the room goes.
  void Retire() {
    for (CInstance* instance : m_room.active.Order())
      if (instance->flags & world::kInstanceManaged) instance->flags |= world::kInstanceDeleted;
    m_room.RemoveDeletedInstances(false);
  }
};

struct StressPlant {
  const char* what;
  bool rich;      // needs an instance with an array, a struct and a reference
  bool reported;  // false: the restore keeps a variable the state lacks, so both runs hold it
  // The room after each frame is a plain run's (not when the re-run holds the added variable, or
  // the destroyed instance remade at the end of the room's order, which the step walks)
  bool plain_after;
  std::function<void(CInstance*, const std::vector<CInstance*>&)> change;
};

TEST_F(RollbackSyncStressTest, EachPlantedDifferenceIsReportedOnItsFrameAndNoneWithoutOne) {
  const auto set_ref = [](CInstance* p_instance, CInstance* p_other) {
    script::RValueInitRef(InstanceVar(p_instance, "target"), kInstanceRefTag, p_other->id);
  };
  const StressPlant plants[] = {
      {"nothing", false, false, true, nullptr},
      {"a number", false, true, true, [](CInstance* p, auto&) { InstanceVar(p, "calm")->val = 2; }},
      {"a changing number", false, true, true, [](CInstance* p, auto&) { InstanceVar(p, "hp")->val += 0.5; }},
      {"a number's kind", false, true, true,
       [](CInstance* p, auto&) { RValueInitBool(InstanceVar(p, "calm"), true); }},
      {"a bool's kind", false, true, true,
       [](CInstance* p, auto&) { RValueInitReal(InstanceVar(p, "awake"), InstanceVar(p, "awake")->val); }},
      {"a text of the same length", false, true, true,
       [](CInstance* p, auto&) { script::RValueSetStringCopy(InstanceVar(p, "word"), "reed"); }},
      {"a text of another length", false, true, true,
       [](CInstance* p, auto&) { script::RValueSetStringCopy(InstanceVar(p, "word"), "reefs"); }},
      {"a text made a number", false, true, true,
       [](CInstance* p, auto&) {
         script::RValueFree(InstanceVar(p, "word"));
         RValueInitReal(InstanceVar(p, "word"), 4);
       }},
      {"an array element", true, true, true,
       [](CInstance* p, auto&) {
         RValue nine;
         RValueInitReal(&nine, 9);
         script::ArraySetElement(InstanceVar(p, "bag"), &nine, p, 1);
       }},
      {"a struct member", true, true, true,
       [](CInstance* p, auto&) { InstanceVar(p, "gear")->pObj->SetMemberReal("wear", 3); }},
      {"an instance reference", true, true, true,
       [&](CInstance* p, const std::vector<CInstance*>& all) {
         const RValue* now = StressFind(p, "target");
         set_ref(p, all[0]->id == now->v32 ? all[1] : all[0]);
       }},
      {"a variable added", false, false, false,
       [](CInstance* p, auto&) { RValueInitReal(InstanceVar(p, "extra"), 1); }},
      {"a variable removed", false, true, true,
       [](CInstance* p, auto&) { RValueInitUnset(InstanceVar(p, "calm")); }},
      {"an instance made", false, true, true,
       [&](CInstance*, auto&) {
         CInstance* made = Spawn(world::testing_support::kPlain, 7, 7);
         made->flags |= world::kInstanceManaged;
         RValueInitReal(InstanceVar(made, "hp"), 1);
       }},
      {"an instance destroyed", false, true, false,
       [](CInstance* p, auto&) { world::DestroyCleanUpOnly(p); }},
      {"the sprite alone", false, true, true, [](CInstance* p, auto&) { p->sprite_index += 1; }},
      {"the collision box alone", false, true, true,
       [](CInstance* p, auto&) {
         if (p->flags & world::kInstanceBBoxDirty) p->ComputeBoundingBox(false);  // else the capture's own
         p->bbox_right += 1;
       }},
      {"the position alone", false, true, true, [](CInstance* p, auto&) { p->y += 1; }},
  };
  std::mt19937 random(20261231);
  constexpr int kTrials = 6;
  for (const StressPlant& plant : plants) {
    for (int trial = 0; trial < kTrials; ++trial) {
      const size_t count = 2 + random() % 30;
      std::vector<bool> rich(count, false);
      // Most trials hold numbers and texts alone, which the first run's capture restores whole;
      // a rich instance ends that restore at its record.
      if (plant.rich || random() % 3 == 0) rich[random() % count] = true;
      const int64_t plant_frame = 3 + int64_t(random() % 10);
      const int64_t frames = plant_frame + 4;
      const size_t target = random() % count;
      const std::string context = std::string(plant.what) + ", trial " + std::to_string(trial) + ", " +
                                  std::to_string(count) + " instances, frame " + std::to_string(plant_frame);

      // The plain run: the step alone, frame after frame.
      std::vector<std::string> plain;
      std::vector<CInstance*> instances = MakeRoom(count, rich);
      for (int64_t frame = 0; frame < frames; ++frame) {
        Step(frame);
        plain.push_back(Describe());
      }
      Retire();

      // The sync test of the same room, the plant in one first run.
      instances = MakeRoom(count, rich);
      CInstance* planted_on = instances[target];
      if (plant.rich)
        planted_on = instances[size_t(std::find(rich.begin(), rich.end(), true) - rich.begin())];
      m_frame.step = [&](int64_t p_frame) { Step(p_frame); };
      m_frame.plant = nullptr;
      if (plant.change) m_frame.plant = [&] { plant.change(planted_on, instances); };
      m_frame.plant_frame = plant_frame;
      m_frame.planted = false;
      Call("rollback_create_game", {Num(2)});
      testing::internal::CaptureStderr();
      testing::internal::CaptureStdout();
      // The room after each frame, by the frame it ran (a rollback frame may run none).
      std::vector<std::string> synced(static_cast<size_t>(frames));
      for (int64_t runs = 0; State().current_frame < frames && runs < frames + 4; ++runs) {
        m_frame.updates = 0;
        RollbackFrame();
        if (State().current_frame > 0) synced[size_t(State().current_frame - 1)] = Describe();
      }
      (void)testing::internal::GetCapturedStdout();
      const std::string errors = testing::internal::GetCapturedStderr();
      const net::SyncTestBackend* backend = dynamic_cast<net::SyncTestBackend*>(State().session.Backend());
      ASSERT_NE(backend, nullptr) << context;
      ASSERT_EQ(State().current_frame, frames) << context;
      if (plant.change) {
        EXPECT_TRUE(m_frame.planted) << context;
      }
      if (plant.reported) {
        EXPECT_EQ(backend->MismatchedFrames(), std::vector<int32_t>{int32_t(plant_frame + 1)})
            << context << "\n"
            << errors;
      } else if (plant.change) {
        EXPECT_TRUE(backend->MismatchedFrames().empty()) << context << "\n" << errors;
        EXPECT_NE(StressFind(planted_on, "extra"), nullptr) << context << ": kept by every load since";
      } else {
        EXPECT_TRUE(backend->MismatchedFrames().empty()) << context << "\n" << errors;
      }
      // The re-run's room goes on, which the plant never reached.
      for (size_t frame = 0; plant.plain_after && frame < plain.size(); ++frame) {
        if (synced[frame] == plain[frame]) continue;
        ADD_FAILURE() << context << ": after frame " << frame << "\n"
                      << synced[frame] << "plain:\n"
                      << plain[frame];
        break;
      }
      Call("rollback_leave_game");
      RollbackFrame();  // the reset
      m_frame.step = nullptr;
      m_frame.plant = nullptr;
      Retire();
    }
  }
}

}  // namespace
}  // namespace rollback
