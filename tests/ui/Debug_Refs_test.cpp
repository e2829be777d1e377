// Debug variable references through ref_create: their names, reading and writing a struct's
// variable, an array element, a member through another reference and an element
// chosen by another reference, a dead target that reads and writes nothing, and the refusals.
#include "runner/ui/Debug_Refs.h"

#include <string>

#include "runner/script/Script_Host.h"
#include "runner/world/World_Host.h"
#include "tests/ui/Ui_Fixture.h"
#include "tests/world/World_Fixture.h"

namespace ui {
namespace {

using script::RValue;

class DebugRefTest : public testing_support::UiTestOn<world::testing_support::WorldTest> {
 protected:
  void SetUp() override {
    UiTestOn::SetUp();
    RegisterDebugRefBuiltins();
    m_holder = Json(R"({"hp": 5, "arr": [1, 2, 3], "i": 1, "cfg": {"x": 7}})");
  }
  RValue Ref(std::initializer_list<RValue> p_args) {
    const RValue& made = Call("ref_create", p_args);
    EXPECT_TRUE(script::IsKind(made, script::ValueKind::Ref));
    EXPECT_EQ(script::RefTag(made), kRefTagDebugRef);
    return made;
  }
  static const DebugVariableRef& Of(const RValue& p_ref) {
    const DebugVariableRef* ref = DebugRefAt(script::RefIndex(p_ref));
    EXPECT_NE(ref, nullptr);
    return *ref;
  }
  // The value read through the reference, or NaN when it cannot be read.
  static double Read(const RValue& p_ref) {
    RValue value;
    script::RValueInitUndefined(&value);
    const bool read = VariableRefGet(Of(p_ref), &value);
    const double number = read ? script::RValueToReal(value) : NAN;
    script::RValueFree(&value);
    return number;
  }
  double Member(const char* p_name) const {
    return script::RValueToReal(*m_holder.pObj->FindVariableByName(p_name));
  }

  RValue m_holder;
};

TEST_F(DebugRefTest, ReferencesAreNamedAndReadTheirPlace) {
  const RValue arr = Ref({m_holder, Str("arr")});
  const RValue cfg = Ref({m_holder, Str("cfg")});
  const RValue i = Ref({m_holder, Str("i")});
  struct Case {
    RValue ref;
    const char* name;
    double value;
  };
  const Case cases[] = {
      {Ref({m_holder, Str("hp")}), "hp", 5},
      {Ref({m_holder, Str("arr"), Num(2)}), "arr@2", 3},
      {Ref({arr, Num(2)}), "arr@2", 3},
      {Ref({cfg, Str("x")}), "cfg", 7},
      {Ref({m_holder, Str("arr"), i}), "arr@i", 2},
      {Ref({arr, i}), "arr@i", 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Of(c.ref).name, c.name);
    EXPECT_EQ(Read(c.ref), c.value) << c.name;
  }
  EXPECT_EQ(Of(Ref({cfg, Str("x"), Num(1)})).name, "cfg@1");
  // An index reference follows its variable.
  m_holder.pObj->SetMemberReal("i", 2);
  EXPECT_EQ(Read(cases[4].ref), 3);
  EXPECT_EQ(Read(cases[5].ref), 3);
}

TEST_F(DebugRefTest, WritesReachTheVariableTheElementAndTheMember) {
  const RValue hp = Ref({m_holder, Str("hp")});
  const RValue element = Ref({m_holder, Str("arr"), Ref({m_holder, Str("i")})});
  const RValue x = Ref({Ref({m_holder, Str("cfg")}), Str("x")});
  EXPECT_TRUE(VariableRefSet(Of(hp), Num(40)));
  EXPECT_EQ(Member("hp"), 40);
  EXPECT_TRUE(VariableRefSet(Of(element), Num(20)));
  EXPECT_EQ(Read(Ref({m_holder, Str("arr"), Num(1)})), 20);
  EXPECT_TRUE(VariableRefSet(Of(x), Num(70)));
  EXPECT_EQ(Read(x), 70);
}

TEST_F(DebugRefTest, ADeadTargetReadsAndWritesNothing) {
  RValue target;
  script::CreateStructValue(&target);
  target.pObj->SetMemberReal("hp", 3);
  const RValue hp = Ref({target, Str("hp")});
  const RValue inner = Ref({hp, Num(0)});
  EXPECT_EQ(Read(hp), 3);
  script::RValueFree(&target);  // nothing else holds the struct
  script::GCCollectAll();
  EXPECT_TRUE(std::isnan(Read(hp)));
  EXPECT_TRUE(std::isnan(Read(inner)));
  EXPECT_FALSE(VariableRefSet(Of(hp), Num(1)));
  EXPECT_EQ(Of(hp).name, "hp");  // it stays in the table
}

// A dbgref is live while its index lies below the number of references made (handle_parse and
// the handle texts of JSON ask).
TEST_F(DebugRefTest, HandleChecksAcceptOnlyReferencesMade) {
  const int32_t made = script::RefIndex(Ref({m_holder, Str("hp")}));
  const struct {
    int32_t index;
    bool live;
  } cases[] = {{made, true}, {made + 1, false}, {made + 1000, false}, {-1, false}};
  for (const auto& test : cases)
    EXPECT_EQ(script::IsHandleValid(kRefTagDebugRef, test.index), test.live) << test.index;
}

TEST_F(DebugRefTest, RefusalsNameWhatWasGiven) {
  RValue sprite;
  script::RValueInitRef(&sprite, 0x1000001, 0);
  const RValue arr = Ref({m_holder, Str("arr")});
  EXPECT_EQ(Raised([&] {
              Call("ref_create", {sprite, Str("hp")});
            }),
            "argument 0 invalid handle, expecting dbgref got sprite");
  EXPECT_EQ(Raised([&] {
              Call("ref_create", {arr, sprite});
            }),
            "argument 1 invalid handle, expecting dbgref got sprite");
  EXPECT_EQ(Raised([&] { Call("ref_create", {Num(-4), Str("hp")}); }), "Unable to create a ref");
}

}  // namespace
}  // namespace ui
