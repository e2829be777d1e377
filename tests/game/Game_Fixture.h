#pragma once
// The game's scripts in-process: a world with every built-in of the runner registered and every
// name of the game's code resolved, as the game data's link leaves them. Tests call the game's
// script functions directly and read globals and instance variables through the facade.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/Game_Names.h"
#include "game/Name_Table.h"
#include "runner/app/App.h"
#include "runner/script/Script.h"
#include "tests/world/World_Fixture.h"

namespace game::testing_support {

// Built-ins the fixture itself calls, resolved with the game's names.
inline constinit tsl::Function t_json_stringify{"json_stringify"};
inline constinit tsl::Function t_json_parse{"json_parse"};
inline constinit tsl::Function t_is_struct{"is_struct"};
inline constinit tsl::Function t_is_array{"is_array"};
inline constinit tsl::Function t_struct_get_names{"struct_get_names"};
inline constinit tsl::Function t_variable_struct_get{"variable_struct_get"};

class GameTest : public world::testing_support::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    script::ClearBuiltinFunctions();
    app::RegisterAllBuiltins();
    for (script::LinkName** name = VariableTable(); *name; ++name)
      (*name)->id = script::VariableSlotFromName((*name)->name);
    for (script::LinkName** name = FunctionTable(); *name; ++name)
      (void)script::FindFunctionIndexByName((*name)->name, &(*name)->id);
    EXPECT_TRUE(tsl::ResolveNames({}, {&t_json_stringify, &t_json_parse, &t_is_struct, &t_is_array,
                                       &t_struct_get_names, &t_variable_struct_get})
                    .empty());
  }
  void TearDown() override {
    WorldTest::TearDown();
    script::ClearBuiltinFunctions();
  }

  // A script function of the game called with the given arguments, self and other none.
  template <typename... Args>
  static tsl::Value Run(script::CompiledFunction p_script, const Args&... p_args) {
    return tsl::Call(p_script, p_args...);
  }
  // The JSON text of a value, for comparing structs and arrays.
  static std::string Json(const tsl::Value& p_value) { return t_json_stringify(p_value).Text(); }
  static tsl::Value Parse(const char* p_json) { return t_json_parse(p_json); }
  // The JSON text of a value with every struct's members in name order, so that two values
  // compare whatever order their members were made in.
  static std::string Canonical(const tsl::Value& p_value) {
    if (t_is_struct(p_value)) {
      const tsl::Value names = t_struct_get_names(p_value);
      std::vector<std::string> sorted;
      for (int32_t i = 0; i < names.Length(); ++i) sorted.push_back(names.At(i).Text());
      std::sort(sorted.begin(), sorted.end());
      std::string text = "{";
      for (const std::string& name : sorted)
        text += (text.size() > 1 ? "," : "") + Scalar(tsl::Value(name)) + ":" + Canonical(t_variable_struct_get(p_value, name));
      return text + "}";
    }
    if (t_is_array(p_value)) {
      std::string text = "[";
      for (int32_t i = 0; i < p_value.Length(); ++i) text += (i ? "," : "") + Canonical(p_value.At(i));
      return text + "]";
    }
    return Scalar(p_value);
  }
  // The JSON text of a value that is no struct or array.
  static std::string Scalar(const tsl::Value& p_value) {
    const std::string text = Json(tsl::NewArray({p_value}));
    return text.substr(1, text.size() - 2);
  }
};

}  // namespace game::testing_support
