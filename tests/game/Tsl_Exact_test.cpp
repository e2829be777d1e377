// The exact-real test of a holder's variable beside the value the holder's read gives: every
// kind of cell, in a map held in place, a small map and a hashed one, and a built-in instance
// variable, on a struct (which holds its own variable under the built-in's name) and on an
// instance (which reads the built-in).

#include "game/tsl/Tsl_Exact.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "game/tsl/Tsl.h"
#include "runner/script/Script.h"
#include "tests/game/Builtin_Names.h"
#include "tests/world/World_Fixture.h"

namespace {

using tsl::Value;

constinit tsl::Variable v_rest{"rest_for_test"};
constinit tsl::Variable v_built_in{"x"};

class TslExactTest : public world::testing_support::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    ASSERT_TRUE(LoadObjects({Named("o_holder")}));
    m_builtins.emplace();
    script::VariableNamesResize(0, 0);
    (void)tsl::ResolveNames({&v_rest, &v_built_in}, {});
    script::GetErrorState().suppressed = true;
  }
  void TearDown() override {
    script::GetErrorState().suppressed = false;
    script::GetErrorState().pending = false;
    m_builtins.reset();
    WorldTest::TearDown();
  }

  std::optional<InstanceBuiltinsForTest> m_builtins;
};

// What the test must answer: the holder's read, compared bit for bit.
bool ReadIsExactly(const tsl::Holder& p_holder, const tsl::Variable& p_variable, double p_rest) {
  const Value value = p_holder[p_variable];
  return script::IsKind(value, script::ValueKind::Real) &&
         std::bit_cast<uint64_t>(value.Real()) == std::bit_cast<uint64_t>(p_rest);
}

// A property bound to the holder whose getter answers the real 0.
Value ZeroProperty(script::VVObjectBase* p_holder) {
  auto getter = [](script::RValue& r_result, script::VVObjectBase*, script::VVObjectBase*, int,
                   script::RValue*) { script::RValueInitReal(&r_result, 0); };
  Value value;
  script::RValueInitObject(&value, script::CreatePropertyObject(p_holder, getter, nullptr));
  return value;
}

TEST_F(TslExactTest, AVariableReadsExactlyARealAsTheHoldersReadDoes) {
  struct CellCase {
    const char* what;
    std::function<Value(script::VVObjectBase*)> make;  // nothing stored when null
  };
  const CellCase cells[] = {
      {"real 0", [](script::VVObjectBase*) { return Value(0.0); }},
      {"real -0", [](script::VVObjectBase*) { return Value(-0.0); }},
      {"real 1", [](script::VVObjectBase*) { return Value(1.0); }},
      {"real just over 1", [](script::VVObjectBase*) { return Value(std::nextafter(1.0, 2.0)); }},
      {"NaN", [](script::VVObjectBase*) { return Value(std::nan("")); }},
      {"int64 0", [](script::VVObjectBase*) { return Value(int64_t(0)); }},
      {"int64 1", [](script::VVObjectBase*) { return Value(int64_t(1)); }},
      {"truth", [](script::VVObjectBase*) { return Value(true); }},
      {"text 0", [](script::VVObjectBase*) { return Value("0"); }},
      {"undefined", [](script::VVObjectBase*) { return Value(); }},
      {"struct", [](script::VVObjectBase*) { return tsl::NewStruct(); }},
      {"property reading 0", ZeroProperty},
      {"never stored", nullptr},
  };
  ASSERT_LT(v_built_in.Slot(), script::BuiltinInstanceVariableCount()) << "x names the built-in";
  ASSERT_GE(v_rest.Slot(), script::kBuiltinSlotBound);
  struct HolderCase {
    const char* what;
    int others;     // further variables of the holder
    bool instance;  // an instance (at x 1), else a struct
  };
  const HolderCase holders[] = {{"struct, held in place", 0, false},
                                {"struct, small map", 4, false},
                                {"struct, hashed map", 40, false},
                                {"instance, held in place", 0, true},
                                {"instance, hashed map", 40, true}};
  const tsl::Variable* variables[] = {&v_rest, &v_built_in};
  const double rests[] = {0.0, -0.0, 1.0};
  int yes = 0;
  int no = 0;
  for (const HolderCase& holder_case : holders)
    for (const CellCase& cell : cells)
      for (const tsl::Variable* variable : variables) {
        const Value made = holder_case.instance ? Value() : tsl::NewStruct();
        script::VVObjectBase* object = holder_case.instance ? Spawn(0, 1) : made.Object();
        ASSERT_NE(object, nullptr);
        for (int i = 0; i < holder_case.others; ++i)
          object->SetMemberReal(("other_" + std::to_string(i)).c_str(), i);
        // A cell of an instance's own under the built-in's slot, which no read of the built-in
        // looks at.
        if (holder_case.instance) script::RValueInitReal(object->GetOrCreateVariable(v_built_in.Slot()), 0.0);
        const tsl::Holder holder(object);
        if (cell.make) holder[*variable] = cell.make(object);
        for (const double rest : rests) {
          const bool expected = ReadIsExactly(holder, *variable, rest);
          EXPECT_EQ(tsl::ReadsExactly(holder, *variable, rest), expected)
              << holder_case.what << ", " << cell.what << ", " << variable->Name() << ", rest " << rest;
          ++(expected ? yes : no);
        }
      }
  // Both answers are among the cases (the real cells at rest, the rest of them not).
  EXPECT_GT(yes, 0);
  EXPECT_GT(no, 0);
}

}  // namespace
