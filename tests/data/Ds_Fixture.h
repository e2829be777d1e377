#pragma once
// A script runtime with the data-structure built-ins registered and the world's generator as
// the shuffles' source (seeded with 1). Built-ins are called by name; every value a test makes
// or receives is held until tear-down, which destroys every container, then collects and checks
// that no collected object (a container's proxy included) is left.

#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>
#include <string>

#include "runner/data/Ds_Table.h"
#include "runner/script/Builtin_Functions.h"
#include "runner/script/String_Record.h"
#include "runner/world/Random_Numbers.h"
#include "tests/host/Log_Capture.h"
#include "tests/script/Runtime_Fixture.h"

namespace data::testing_support {

using script::RValue;

class DsTest : public script::testing_support::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    script::ClearBuiltinFunctions();
    RegisterDsFunctions();
    SetDsRandomSource(world::RandomInt);
    world::RandomSetSeed(1);
    SetDsPrecision(1e-08);
  }

  void TearDown() override {
    DestroyAllDataStructures();
    for (RValue& value : m_held) script::RValueFree(&value);
    m_held.clear();
    script::ClearBuiltinFunctions();
    RuntimeTest::TearDown();
  }

  RValue Num(double p_value) {
    RValue value;
    script::RValueInitReal(&value, p_value);
    return value;
  }
  RValue Str(const char* p_text) { return Hold([&](RValue* p_value) { script::RValueInitStringCopy(p_value, p_text); }); }
  RValue Int64(int64_t p_value) {
    RValue value;
    script::RValueInitInt64(&value, p_value);
    return value;
  }
  RValue Undefined() {
    RValue value;
    script::RValueInitUndefined(&value);
    return value;
  }

  // Calls the built-in named p_name with copies of the arguments; the result is held.
  const RValue& Call(const char* p_name, std::initializer_list<RValue> p_args = {}) {
    int32_t index = -1;
    EXPECT_TRUE(script::FindFunctionIndexByName(p_name, &index)) << p_name;
    const script::BuiltinFunction* entry = script::BuiltinFunctionAt(index);
    std::deque<RValue>& args = m_args.emplace_back();
    for (const RValue& arg : p_args) script::RValueCopyConstruct(&args.emplace_back(), &arg);
    std::vector<RValue> block(args.begin(), args.end());
    RValue& result = m_held.emplace_back();
    script::RValueInitUndefined(&result);
    {
      script::CurrentBuiltinScope current(entry);
      entry->function(result, nullptr, nullptr, int(block.size()), block.data());
    }
    // Built-ins may rewrite their arguments' kind words (marks): keep what they left.
    for (size_t i = 0; i < block.size(); ++i) {
      args[i].kind = block[i].kind;
      m_held.push_back(args[i]);
    }
    m_args.pop_back();
    return result;
  }

  static double Real(const RValue& p_value) { return p_value.val; }
  static std::string Text(const RValue& p_value) {
    return script::IsKind(p_value, script::ValueKind::String) && p_value.pString ? p_value.pString->Text() : "<not a string>";
  }
  static int32_t Index(const RValue& p_handle) { return int32_t(uint32_t(p_handle.v64)); }

  // Runs p_work with every runtime error shown; the last error's text.
  template <typename Work>
  std::string LastError(Work&& p_work) {
    ::testing_support::ShowEveryError show;
    script::SetLastErrorText("");
    p_work();
    return script::LastErrorText();
  }

 private:
  template <typename Make>
  RValue Hold(Make&& p_make) {
    RValue& value = m_held.emplace_back();
    p_make(&value);
    return value;
  }

  std::deque<RValue> m_held;
  std::deque<std::deque<RValue>> m_args;
};

}  // namespace data::testing_support
