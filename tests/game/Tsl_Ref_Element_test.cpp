// The facade's own reads and stores beside the runtime's entries: elements of a holder's array
// variable and of array values, a struct's variables named as built-ins, an instance's built-ins,
// and texts stored over a holder's cell (a property's among them). Each leaves what the runtime's
// entry leaves: the value, the reference counts, the copy-on-write stamps, the remembered sets,
// the property's setter's call, the error flags and the errors reported.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "game/tsl/Tsl.h"
#include "runner/script/GC_Control.h"
#include "runner/script/Script.h"
#include "runner/world/World.h"
#include "runner/world/World_Builtins.h"
#include "tests/game/Builtin_Names.h"
#include "tests/world/World_Fixture.h"

namespace {

using tsl::Value;

constinit tsl::Variable v_cell{"a"};
constinit tsl::Variable v_field{"b"};
constinit tsl::Variable v_wide{"wide_for_test"};

class TslElementTest : public world::testing_support::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    script::VariableNamesResize(0, 0);
    (void)tsl::ResolveNames({&v_cell, &v_field}, {});
    ASSERT_TRUE(LoadObjects({Named("o_first")}));
    script::GetErrorState().suppressed = true;
  }
  void TearDown() override {
    script::GetErrorState().suppressed = false;
    script::GetErrorState().pending = false;
    script::GetArrayRuntime() = script::ArrayRuntime{};
    WorldTest::TearDown();
  }

  // A struct of the oldest generation, as the game data's objects are, so that storing a young
  // struct or array in it is told to the write barrier.
  static Value OldStruct() {
    script::GCSetLoadingGame(true);
    Value old = tsl::NewStruct({{v_field, 0}});
    script::GCSetLoadingGame(false);
    return old;
  }
};

// The collected object a value refers to, or null.
script::VVObjectBase* Referent(const script::RValue& p_value) {
  if (script::IsKind(p_value, script::ValueKind::Array)) return p_value.pArray->m_holder;
  if (script::IsKind(p_value, script::ValueKind::Object)) return p_value.pObj;
  return nullptr;
}

// What a read leaves behind.
struct Trace {
  uint32_t kind = 0;
  uint32_t flags = 0;
  int64_t bits = 0;
  int32_t text_count = 0;
  int32_t inner_count = 0;
  int64_t outer_owner = 0;
  int64_t inner_owner = 0;
  uint32_t remembered = 0;  // per generation: bit g the holder, 8 + g the context's top, 16 + g the referent
  bool index_error = false;
  bool not_found = false;
  bool reported = false;

  bool operator==(const Trace&) const = default;
};

// One element kind in an array held by an old holder's variable a.
struct ElementCase {
  const char* what;
  std::function<Value(script::VVObjectBase* p_holder)> make;
  int32_t index;  // 0 is the element made; 1 lies past the end
  bool copy_on_write;
};

std::vector<ElementCase> ElementCases() {
  const auto unset = [](script::VVObjectBase*) {
    Value value;
    script::RValueInitUnset(&value);
    return value;
  };
  // A property bound to the holder, whose getter answers 1000 plus the index it is given.
  const auto property = [](script::VVObjectBase* p_holder) {
    auto getter = [](script::RValue& r_result, script::VVObjectBase*, script::VVObjectBase*, int,
                     script::RValue* p_args) { script::RValueInitReal(&r_result, 1000 + p_args[0].v64); };
    Value value;
    script::RValueInitObject(&value, script::CreatePropertyObject(p_holder, getter, nullptr));
    return value;
  };
  return {
      {"real", [](script::VVObjectBase*) { return Value(2.5); }, 0, false},
      {"int64", [](script::VVObjectBase*) { return Value(int64_t(1) << 40); }, 0, false},
      {"truth", [](script::VVObjectBase*) { return Value(true); }, 0, false},
      {"text", [](script::VVObjectBase*) { return Value("words"); }, 0, false},
      {"young struct",
       [](script::VVObjectBase*) {
         return tsl::NewStruct({{v_field, 2}});
       },
       0, false},
      {"young array",
       [](script::VVObjectBase*) {
         return tsl::NewArray({1, "two"});
       },
       0, false},
      {"array shared on write", [](script::VVObjectBase*) { return tsl::NewArray({3}); }, 0, true},
      {"number shared on write", [](script::VVObjectBase*) { return Value(4); }, 0, true},
      {"undefined", [](script::VVObjectBase*) { return Value(); }, 0, false},
      {"unset", unset, 0, false},
      {"property", property, 0, false},
      {"past the end", [](script::VVObjectBase*) { return Value(1); }, 1, false},
  };
}

// The four ways game code reads an element, each beside the runtime's read it must equal.
struct ElementWay {
  const char* what;
  std::function<Value(script::VVObjectBase*, int32_t)> facade;
  std::function<Value(script::VVObjectBase*, int32_t)> runtime;
};

// The facade reads a variable never written as undefined (moved, not copied: a copy would tell
// the write barrier of the value once more).
Value Defined(Value&& p_value) {
  if (script::IsUnset(p_value)) script::RValueInitUndefined(&p_value);
  return std::move(p_value);
}

// The runtime's read of an element of an array value, reporting a bad index as compiled code does.
Value RuntimeElementOfValue(script::VVObjectBase* p_holder, int32_t p_index) {
  Value list;
  script::GetObjectVariable(p_holder, v_cell.Slot(), script::kNoElementIndex, &list, false, false);
  Value element;
  script::LastArrayIndexError().set = false;
  if (!script::ArrayIndexAccess(&element, &list, nullptr, p_index, false, false) &&
      script::LastArrayIndexError().set)
    script::ReportRuntimeError("index out of bounds request %d maximum size is %d", p_index,
                               script::LastArrayIndexError().length);
  return element;
}

std::vector<ElementWay> ElementWays() {
  return {
      {"a holder's array variable",
       [](script::VVObjectBase* p_holder, int32_t p_index) {
         return Value(tsl::Holder(p_holder)[v_cell][p_index]);
       },
       [](script::VVObjectBase* p_holder, int32_t p_index) {
         Value value;
         script::GetObjectVariable(p_holder, v_cell.Slot(), p_index, &value, false, false);
         return Defined(std::move(value));
       }},
      {"a struct target's array variable",
       [](script::VVObjectBase* p_holder, int32_t p_index) {
         const Value target(p_holder);
         return Value(target[v_cell][p_index]);
       },
       [](script::VVObjectBase* p_holder, int32_t p_index) {
         const Value target(p_holder);
         Value value;
         script::GetTargetVariable(target, v_cell.Slot(), p_index, &value, false, false);
         return Defined(std::move(value));
       }},
      {"an array value",
       [](script::VVObjectBase* p_holder, int32_t p_index) {
         const Value list = tsl::Holder(p_holder)[v_cell];
         return list.At(p_index);
       },
       RuntimeElementOfValue},
      {"a named array",
       [](script::VVObjectBase* p_holder, int32_t p_index) {
         Value list = tsl::Holder(p_holder)[v_cell];
         return Value(list[p_index]);
       },
       RuntimeElementOfValue},
  };
}

TEST_F(TslElementTest, ElementsReadAsTheRuntimesElementReadsThem) {
  const Value old_holder = OldStruct();
  const Value old_context = OldStruct();
  script::VVObjectBase* holder = old_holder.Object();
  script::VVObjectBase* context_top = old_context.Object();
  ASSERT_EQ(holder->m_generation, script::kGenerationCount - 1);
  script::ArrayRuntime& arrays = script::GetArrayRuntime();
  for (const ElementCase& test : ElementCases()) {
    const Value element = test.make(holder);
    tsl::Holder{holder}[v_cell] = tsl::NewArray({});
    script::RValue* variable = holder->FindVariable(v_cell.Slot());
    ASSERT_TRUE(variable && script::IsKind(*variable, script::ValueKind::Array));
    script::ArraySetElement(variable, &element, holder, 0);
    script::ArrayRecord* outer = variable->pArray;
    const script::RValue& cell = outer->m_elements[0];
    script::VVObjectBase* referent = Referent(cell);
    for (const ElementWay& way : ElementWays()) {
      const auto trace = [&](const std::function<Value(script::VVObjectBase*, int32_t)>& p_read) {
        arrays.copy_on_write = test.copy_on_write;
        arrays.current_owner = 77;
        outer->m_owner = 0;
        if (script::IsKind(cell, script::ValueKind::Array)) cell.pArray->m_owner = 0;
        for (script::VVObjectBase* object : {holder, context_top, referent})
          if (object) script::GCRemoveFromRememberedSets(object);
        script::LastArrayIndexError().set = true;
        script::InstanceNotFound() = true;
        script::GetErrorState().pending = false;
        Trace result;
        {
          // Another old object on the context stack: the container of a copy the read makes
          // unless the read pushes its own.
          script::GcContextScope scope(context_top);
          const Value read = p_read(holder, test.index);
          result.kind = read.kind;
          result.flags = read.flags;
          result.bits = read.v64;
        }
        if (script::IsKind(cell, script::ValueKind::String)) result.text_count = cell.pString->m_count;
        if (script::IsKind(cell, script::ValueKind::Array)) {
          result.inner_count = cell.pArray->m_count;
          result.inner_owner = cell.pArray->m_owner;
        }
        result.outer_owner = outer->m_owner;
        for (int32_t g = 0; g < script::kGenerationCount; ++g) {
          if (script::GCIsRemembered(g, holder)) result.remembered |= 1u << g;
          if (script::GCIsRemembered(g, context_top)) result.remembered |= 1u << (8 + g);
          if (referent && script::GCIsRemembered(g, referent)) result.remembered |= 1u << (16 + g);
        }
        result.index_error = script::LastArrayIndexError().set;
        result.not_found = script::InstanceNotFound();
        result.reported = script::GetErrorState().pending;
        arrays = script::ArrayRuntime{};
        return result;
      };
      const Trace by_runtime = trace(way.runtime);
      const Trace by_facade = trace(way.facade);
      EXPECT_EQ(by_facade, by_runtime) << test.what << " through " << way.what;
      if (test.index == 0 && !script::IsUnset(element) && !script::IsPropertyValue(element)) {
        EXPECT_EQ(by_facade.kind, element.kind) << test.what << " through " << way.what;
      }
      if (referent && !script::IsPropertyValue(element)) {
        EXPECT_NE(by_facade.remembered >> 16, 0u)
            << test.what << " through " << way.what << ": the young referent is remembered";
      }
    }
  }
}

// A struct's variables named as built-ins are its own: read through a holder and through a target
// as the runtime's entries read them, except that a holder reads a game-wide built-in's name as
// the built-in.
TEST_F(TslElementTest, AStructsVariablesNamedAsBuiltInsReadAsTheEntriesReadThem) {
  const InstanceBuiltinsForTest builtins;
  script::RegisterBuiltinVariable(
      "wide_for_test",
      [](script::VVObjectBase*, int32_t, script::RValue* r_out) {
        script::RValueInitReal(r_out, 77);
        return true;
      },
      nullptr);
  (void)tsl::ResolveNames({&t_x, &t_y, &v_wide}, {});
  ASSERT_LT(t_x.Slot(), script::BuiltinInstanceVariableCount());
  ASSERT_LT(t_y.Slot(), script::BuiltinInstanceVariableCount());
  ASSERT_GE(v_wide.Slot(), script::BuiltinInstanceVariableCount());
  ASSERT_LT(v_wide.Slot(), script::kBuiltinSlotBound);
  const Value old_holder = OldStruct();
  script::VVObjectBase* holder = old_holder.Object();
  const std::vector<std::pair<const char*, std::function<Value()>>> cases = {
      {"number", [] { return Value(3.5); }},
      {"text", [] { return Value("named"); }},
      {"young struct",
       [] {
         return tsl::NewStruct({{v_field, 1}});
       }},
  };
  for (const auto& [what, make] : cases) {
    const Value stored = make();
    script::RValueAssign(holder->GetOrCreateVariable(t_x.Slot()), &stored);
    script::VVObjectBase* referent = Referent(stored);
    // The read's value, with how many references it took to a text and whether it told the
    // collector of a struct.
    const auto read = [&](const std::function<Value()>& p_read, int32_t* r_text_count, bool* r_remembered) {
      if (referent) script::GCRemoveFromRememberedSets(referent);
      script::LastArrayIndexError().set = true;
      script::InstanceNotFound() = true;
      const bool text = script::IsKind(stored, script::ValueKind::String);
      const int32_t before = text ? int32_t(stored.pString->m_count) : 0;
      const Value value = p_read();
      *r_text_count = text ? int32_t(stored.pString->m_count) - before : 0;
      *r_remembered = referent && script::GCIsRemembered(0, referent);
      return value;
    };
    int32_t facade_count = 0, runtime_count = 0;
    bool facade_remembered = false, runtime_remembered = false;
    const Value by_holder =
        read([&] { return Value(tsl::Holder(holder)[t_x]); }, &facade_count, &facade_remembered);
    EXPECT_TRUE(script::LastArrayIndexError().set && script::InstanceNotFound())
        << what << ": a holder's read leaves the flags, as the object variable entry does";
    const Value by_entry = read(
        [&] {
          Value value;
          script::GetObjectVariable(holder, t_x.Slot(), script::kNoElementIndex, &value, false, false);
          return value;
        },
        &runtime_count, &runtime_remembered);
    EXPECT_TRUE(by_holder.kind == by_entry.kind && by_holder.v64 == by_entry.v64) << what << " by a holder";
    EXPECT_EQ(facade_count, runtime_count) << what;
    EXPECT_EQ(facade_remembered, runtime_remembered) << what;
    EXPECT_EQ(facade_remembered, referent != nullptr) << what;

    const Value by_target = read([&] { return Value(old_holder[t_x]); }, &facade_count, &facade_remembered);
    EXPECT_TRUE(by_target.kind == by_entry.kind && by_target.v64 == by_entry.v64) << what << " by a target";
    EXPECT_EQ(facade_count, runtime_count) << what << " by a target";
    EXPECT_EQ(facade_remembered, runtime_remembered) << what << " by a target";
    EXPECT_FALSE(script::LastArrayIndexError().set || script::InstanceNotFound())
        << what << ": a target's read clears the error flags, as the target entry does";
  }
  script::RValue* wide = holder->GetOrCreateVariable(v_wide.Slot());
  script::RValueSetReal(wide, 5);
  EXPECT_EQ(Value(tsl::Holder(holder)[v_wide]).Real(), 77.0) << "a holder reads the game-wide built-in";
  EXPECT_EQ(Value(old_holder[v_wide]).Real(), 5.0) << "a target reads the struct's own variable";

  // An instance's built-ins read through a holder as the object variable entry reads them: the
  // value from the built-in's getter, the error flags left as they were.
  world::CInstance* instance = Spawn(0, 5, 6);
  const std::vector<std::pair<const tsl::Variable*, double>> instance_cases = {{&t_x, 5}, {&t_y, 6}};
  for (const auto& [variable, expected] : instance_cases) {
    const auto read = [&](const std::function<Value()>& p_read) {
      script::LastArrayIndexError().set = true;
      script::InstanceNotFound() = true;
      const Value value = p_read();
      return std::tuple(value.kind, value.v64, script::LastArrayIndexError().set, script::InstanceNotFound());
    };
    const auto by_holder = read([&] { return Value(tsl::Holder(instance)[*variable]); });
    const auto by_entry = read([&] {
      Value value;
      script::GetObjectVariable(instance, variable->Slot(), script::kNoElementIndex, &value, false, false);
      return value;
    });
    EXPECT_EQ(by_holder, by_entry) << variable->Name();
    EXPECT_EQ(Value(tsl::Holder(instance)[*variable]).Real(), expected) << variable->Name();
  }
}

// A text stored over a holder's variable holding each kind: the cell, the new text's count, the
// old value's count and stamp and what a property's setter was given come out as the object
// variable entry's store leaves them.
struct TextStoreCase {
  const char* what;
  std::function<Value(script::VVObjectBase* p_holder)> old_value;
  bool copy_on_write;
};

// The text the last store through a text property gave its setter; its getter answers it.
std::string s_property_text;

// A property bound to p_holder that keeps the text it is given in s_property_text.
Value TextProperty(script::VVObjectBase* p_holder) {
  s_property_text.clear();
  auto getter = [](script::RValue& r_result, script::VVObjectBase*, script::VVObjectBase*, int,
                   script::RValue*) { script::RValueInitStringCopy(&r_result, s_property_text.c_str()); };
  auto setter = [](script::RValue&, script::VVObjectBase*, script::VVObjectBase*, int p_argc,
                   script::RValue* p_args) {
    if (p_argc >= 1 && script::IsKind(p_args[0], script::ValueKind::String))
      s_property_text = Value::Copy(p_args[0]).Text();
  };
  Value value;
  script::RValueInitObject(&value, script::CreatePropertyObject(p_holder, getter, setter));
  return value;
}

TEST_F(TslElementTest, TextsStoredOverAHoldersCellTakeAndReleaseAsTheEntrysStore) {
  const Value text("stored text");
  const std::vector<TextStoreCase> cases = {
      {"the same text", [&](script::VVObjectBase*) { return text; }, false},
      {"another text", [](script::VVObjectBase*) { return Value("old text"); }, false},
      {"a number", [](script::VVObjectBase*) { return Value(1); }, false},
      {"a struct",
       [](script::VVObjectBase*) {
         return tsl::NewStruct({{v_field, 1}});
       },
       false},
      {"an array shared on write", [](script::VVObjectBase*) { return tsl::NewArray({1}); }, true},
      {"undefined", [](script::VVObjectBase*) { return Value(); }, false},
      {"a property", TextProperty, false},
  };
  struct Outcome {
    std::string cell;
    uint32_t kind = 0;
    int32_t text_count = 0;
    int32_t old_count = 0;
    int64_t old_owner = 0;
    bool property = false;      // the cell still holds the property
    std::string property_text;  // what the property's setter was given
    bool operator==(const Outcome&) const = default;
  };
  for (const TextStoreCase& test : cases) {
    const auto store = [&](const std::function<void(script::VVObjectBase*)>& p_store) {
      const Value holder_value = tsl::NewStruct({{v_field, 0}});
      script::VVObjectBase* holder = holder_value.Object();
      const Value old = test.old_value(holder);
      script::RValueAssign(holder->GetOrCreateVariable(v_cell.Slot()), &old);
      script::ArrayRuntime& arrays = script::GetArrayRuntime();
      arrays.copy_on_write = test.copy_on_write;
      arrays.current_owner = 77;
      if (script::IsKind(old, script::ValueKind::Array)) old.pArray->m_owner = 0;
      const int32_t text_before = text.pString->m_count;
      p_store(holder);
      arrays = script::ArrayRuntime{};
      const Value cell = tsl::Holder(holder)[v_cell];
      Outcome outcome;
      outcome.cell = cell.Text();
      outcome.kind = cell.kind;
      outcome.text_count = int32_t(text.pString->m_count) - text_before;
      if (script::IsKind(old, script::ValueKind::Array)) {
        outcome.old_count = old.pArray->m_count;
        outcome.old_owner = old.pArray->m_owner;
      }
      outcome.property = script::IsPropertyValue(*holder->FindVariable(v_cell.Slot()));
      outcome.property_text = s_property_text;
      script::RValueSetUndefined(holder->FindVariable(v_cell.Slot()));
      return outcome;
    };
    const Outcome by_entry = store([&](script::VVObjectBase* p_holder) {
      script::SetObjectVariable(p_holder, v_cell.Slot(), script::kNoElementIndex, &text);
    });
    const Outcome by_facade =
        store([&](script::VVObjectBase* p_holder) { tsl::Holder{p_holder}[v_cell] = text; });
    EXPECT_EQ(by_facade, by_entry) << test.what;
    EXPECT_EQ(by_facade.cell, "stored text") << test.what;
    if (by_facade.property) {
      EXPECT_EQ(by_facade.property_text, "stored text") << test.what << ": the setter took it";
    }
  }

  // With the rollback checks on, a read-only instance refuses the text with an error.
  world::CInstance* instance = Spawn(0);
  tsl::Holder{instance}[v_cell] = "first"_s;
  instance->object->flags |= world::kObjectManaged;
  script::RollbackChecks& rollback = script::GetRollbackChecks();
  rollback.enabled = true;
  rollback.read_only_depth = 1;
  script::GetErrorState().pending = false;
  tsl::Holder{instance}[v_cell] = text;
  const bool refused = script::GetErrorState().pending;
  rollback = script::RollbackChecks{};
  instance->object->flags &= ~world::kObjectManaged;
  EXPECT_TRUE(refused) << "the store reported its error";
  EXPECT_EQ(Value(tsl::Holder(instance)[v_cell]).Text(), "first") << "and left the text it had";
}

}  // namespace
