#pragma once
// A game loader ready for extension tests: a game of general settings and extension packages
// written into the test's folder, with the test library copied beside it when asked, and the
// first pass run over it. Helpers make script values and call functions as compiled code does.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "runner/data/Data.h"
#include "runner/host/Host.h"
#include "runner/host/Host_Options.h"
#include "runner/script/Script.h"
#include "tests/host/Game_Load_Fixture.h"
#include "tests/support/Test_Paths.h"
#include "tools/wad/Wad_Extensions.h"
#include "tools/wad/Wad_Header.h"

namespace host::testing_support {

inline constexpr const char* kTestLibrary = "libtide_ext.so";

inline wad::ExtensionFunctionDesc DeclaredFunction(const std::string& p_name, int32_t p_id,
                                                   std::vector<int32_t> p_types,
                                                   int32_t p_returns = wad::kExtensionReal,
                                                   const std::string& p_export = "") {
  return {p_name, p_export.empty() ? p_name : p_export, p_id, 11, p_returns, std::move(p_types)};
}

// The functions of the test library, ids in declaration order.
inline wad::ExtensionFileDesc TestLibraryFile(const std::string& p_file_name) {
  constexpr int32_t T = wad::kExtensionText;
  constexpr int32_t R = wad::kExtensionReal;
  wad::ExtensionFileDesc file;
  file.file_name = p_file_name;
  file.functions = {
      DeclaredFunction("tide_add", 0, {R, R}, R, "ext_add"),
      DeclaredFunction("tide_greet", 1, {T}, T, "ext_greet"),
      DeclaredFunction("tide_length", 2, {T}, R, "ext_length"),
      DeclaredFunction("tide_null_text", 3, {}, T, "ext_null_text"),
      DeclaredFunction("tide_mix", 4, {R, T, R, T}, R, "ext_mix"),
      DeclaredFunction("tide_sum16", 5, std::vector<int32_t>(16, R), R, "ext_sum16"),
      DeclaredFunction("tide_builtin", 6, {}, R, "ext_builtin"),
      DeclaredFunction("tide_missing", 7, {R}, R, "ext_not_exported"),
      DeclaredFunction("tide_option", 8, {T, T}, T, "ext_option"),
      DeclaredFunction("tide_version", 9, {T}, T, "ext_version"),
      DeclaredFunction("tide_register", 10, {}, R, "ext_RegisterCallbacks"),
      DeclaredFunction("tide_post", 11, {R}, R, "ext_post"),
      DeclaredFunction("tide_both", 12, {R}, R, "ext_both"),
  };
  return file;
}

inline std::string Base64Text(const std::string& p_text) {
  std::string out(p_text.size() * 4 / 3 + 8, '\0');
  EXPECT_TRUE(data::Base64Encode(p_text.data(), p_text.size(), out.data(), out.size()));
  return out.c_str();
}

inline script::RValue RealValue(double p_value) {
  script::RValue value;
  script::RValueInitReal(&value, p_value);
  return value;
}
inline script::RValue TextValue(const char* p_text) {
  script::RValue value;
  script::RValueInitStringCopy(&value, p_text);
  return value;
}
// The text of a string result, which is released.
inline std::string TakeText(script::RValue& r_value) {
  EXPECT_TRUE(script::IsKind(r_value, script::ValueKind::String)) << script::KindName(r_value);
  std::string text = r_value.pString ? script::StringText(r_value) : "";
  script::RValueFree(&r_value);
  return text;
}
inline double RealOf(const script::RValue& p_value) {
  EXPECT_TRUE(script::IsKind(p_value, script::ValueKind::Real)) << script::KindName(p_value);
  return p_value.val;
}

class ExtensionTest : public GameLoadTest {
 protected:
  // The bound functions are installed as the runner's start-up installs them.
  void SetUp() override {
    GameLoadTest::SetUp();
    InstallExtensionFunctions();
  }
  void TearDown() override {
    script::ExtensionFunctionsService().Remove();
    GetHostOptions() = HostOptions{};
    GameLoadTest::TearDown();
  }

  // Writes a game of general settings and the packages, copies the test library into its folder
  // when asked, and runs the first pass over it.
  bool LoadPackages(const std::vector<std::optional<wad::ExtensionPackageDesc>>& p_packages,
                    bool p_with_library) {
    if (p_with_library)
      std::filesystem::copy_file(test_paths::kTestExtension, m_folder + "/" + kTestLibrary,
                                 std::filesystem::copy_options::overwrite_existing);
    wad::WadWriter writer;
    wad::AddGeneralSettings(writer, wad::Gen8Desc{});
    wad::AddExtensions(writer, p_packages);
    GetGameLoadSwitches().game_file = Write(writer);
    if (!RunnerLoadGame().loaded) return false;
    return PreloadGameChunks(GameData());
  }

  // Calls a function by the name scripts use: an extension function as compiled code does, a
  // built-in through its table entry. The arguments are released.
  script::RValue Call(const char* p_name, std::vector<script::RValue> p_args) {
    int32_t index = -1;
    EXPECT_TRUE(script::FindFunctionIndexByName(p_name, &index)) << p_name;
    script::RValue result;
    script::RValueInitUndefined(&result);
    if (index >= script::kFirstExtensionFunction) {
      std::vector<script::RValue*> pointers;
      for (script::RValue& arg : p_args) pointers.push_back(&arg);
      script::CallExtensionFunction(nullptr, nullptr, result, int(p_args.size()), index, pointers.data());
    } else if (const script::BuiltinFunction* builtin = script::BuiltinFunctionAt(index)) {
      script::CurrentBuiltinScope current(builtin);
      builtin->function(result, nullptr, nullptr, int(p_args.size()), p_args.data());
    }
    for (script::RValue& arg : p_args) script::RValueFree(&arg);
    return result;
  }
};

}  // namespace host::testing_support
