#pragma once
// A script runtime for tests of built-ins: each test registers the groups it needs, calls
// built-ins by name with argument values, and reads their results. Every value a test makes or
// receives is held until tear-down, which releases them before the runtime's final collection.
// `BuiltinCallTestOn<Base>` puts the same calls on another runtime fixture (a world, say).

#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "runner/script/Script.h"
#include "tests/support/Runtime_Fixture.h"
#include "tests/support/Show_Every_Error.h"

namespace testing_support {

using script::RValue;

template <typename Base>
class BuiltinCallTestOn : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    script::ClearBuiltinFunctions();
  }

  // Derived fixtures release what they own first, then call this.
  void TearDown() override {
    for (RValue& value : m_held) script::RValueFree(&value);
    m_held.clear();
    script::ClearBuiltinFunctions();
    Base::TearDown();
  }

  RValue Num(double p_value) {
    RValue value;
    script::RValueInitReal(&value, p_value);
    return value;
  }
  RValue Str(const char* p_text) {
    RValue& value = m_held.emplace_back();
    script::RValueInitStringCopy(&value, p_text);
    return value;
  }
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

  // New arrays of the values, numbers or texts, held like every other value.
  RValue Array(std::initializer_list<RValue> p_values) {
    RValue& value = m_held.emplace_back();
    script::RValueInitNewArray(&value, 0);
    int32_t i = 0;
    for (const RValue& element : p_values) script::ArraySetElement(&value, &element, nullptr, i++);
    return value;
  }
  RValue Numbers(std::initializer_list<double> p_values) {
    std::vector<RValue> numbers;
    for (double number : p_values) numbers.push_back(Num(number));
    return ArrayOf(numbers);
  }
  RValue Strings(std::initializer_list<const char*> p_texts) {
    std::vector<RValue> texts;
    for (const char* text : p_texts) texts.push_back(Str(text));
    return ArrayOf(texts);
  }
  // The numbers an array holds.
  static std::vector<double> Contents(const RValue& p_array) {
    std::vector<double> values;
    for (int32_t i = 0; i < script::ArrayLength(p_array); ++i)
      values.push_back(p_array.pArray->m_elements[i].val);
    return values;
  }

  // Calls the built-in named p_name with copies of the arguments; the result is held.
  const RValue& Call(const char* p_name, std::initializer_list<RValue> p_args = {}) {
    return CallAs(nullptr, nullptr, p_name, p_args);
  }
  // As Call, with the given self and other.
  const RValue& CallAs(script::VVObjectBase* p_self, script::VVObjectBase* p_other, const char* p_name,
                       std::initializer_list<RValue> p_args = {}) {
    return CallWith(p_self, p_other, p_name, std::span<const RValue>(p_args.begin(), p_args.size()));
  }
  // As CallAs, with the arguments of a range (their number is the argument count).
  const RValue& CallWith(script::VVObjectBase* p_self, script::VVObjectBase* p_other, const char* p_name,
                         std::span<const RValue> p_args) {
    int32_t index = -1;
    EXPECT_TRUE(script::FindFunctionIndexByName(p_name, &index)) << p_name;
    const script::BuiltinFunction* entry = script::BuiltinFunctionAt(index);
    std::vector<RValue> args(p_args.size());
    size_t i = 0;
    for (const RValue& arg : p_args) script::RValueCopyConstruct(&args[i++], &arg);
    RValue& result = m_held.emplace_back();
    script::RValueInitUndefined(&result);
    {
      script::CurrentBuiltinScope current(entry);
      entry->function(result, p_self, p_other, int(args.size()), args.data());
    }
    // Built-ins may rewrite their arguments' kind words: what they left is released later.
    for (RValue& arg : args) m_held.push_back(arg);
    return result;
  }

  static double Real(const RValue& p_value) { return p_value.val; }
  static std::string Text(const RValue& p_value) {
    return script::IsKind(p_value, script::ValueKind::String) && p_value.pString ? p_value.pString->Text()
                                                                                 : "<not a string>";
  }

  // Runs p_work with every runtime error shown; the last error's text ("" for none).
  template <typename Work>
  std::string LastError(Work&& p_work) {
    ShowEveryError show;
    script::SetLastErrorText("");
    p_work();
    return script::LastErrorText();
  }
  // The message of the last runtime error p_work raised, without the lines that say where it ran
  // and the final line break the report adds; "" for none.
  template <typename Work>
  std::string Raised(Work&& p_work) {
    std::string text = LastError(std::forward<Work>(p_work));
    const size_t frame = text.find(":\n");
    if (text.rfind("ERROR in action", 0) == 0 && frame != std::string::npos) text.erase(0, frame + 2);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

 private:
  RValue ArrayOf(const std::vector<RValue>& p_values) {
    RValue& value = m_held.emplace_back();
    script::RValueInitNewArray(&value, 0);
    for (size_t i = 0; i < p_values.size(); ++i)
      script::ArraySetElement(&value, &p_values[i], nullptr, int32_t(i));
    return value;
  }

  std::deque<RValue> m_held;
};

class BuiltinCallTest : public BuiltinCallTestOn<script::testing_support::RuntimeTest> {};

}  // namespace testing_support
