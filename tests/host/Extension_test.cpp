// Extension packages read from the game data file, bound to the test library in the game's
// folder, and called with numbers and texts; the refusals of unsafe or missing libraries.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "runner/data/Data.h"
#include "runner/host/Extension_Bind.h"
#include "runner/host/Extension_Package.h"
#include "runner/host/Host_Options.h"
#include "runner/script/Script.h"
#include "tests/host/Game_Load_Fixture.h"
#include "tests/host/Log_Capture.h"
#include "tools/wad/Wad_Extensions.h"
#include "tools/wad/Wad_Header.h"

namespace host {
namespace {

using testing_support::GameLoadTest;
using testing_support::LogCapture;
using wad::kExtensionReal;
using wad::kExtensionText;

constexpr const char* kLibrary = "libtide_ext.so";

wad::ExtensionFunctionDesc Function(const std::string& p_name, int32_t p_id, std::vector<int32_t> p_types,
                                    int32_t p_returns = kExtensionReal, const std::string& p_export = "") {
  return {p_name, p_export.empty() ? p_name : p_export, p_id, 11, p_returns, std::move(p_types)};
}

// The functions of the test library, with ids in declaration order.
wad::ExtensionFileDesc LibraryFile(const std::string& p_file_name) {
  wad::ExtensionFileDesc file;
  file.file_name = p_file_name;
  file.functions = {
      Function("tide_add", 0, {kExtensionReal, kExtensionReal}, kExtensionReal, "ext_add"),
      Function("tide_greet", 1, {kExtensionText}, kExtensionText, "ext_greet"),
      Function("tide_length", 2, {kExtensionText}, kExtensionReal, "ext_length"),
      Function("tide_null_text", 3, {}, kExtensionText, "ext_null_text"),
      Function("tide_mix", 4, {kExtensionReal, kExtensionText, kExtensionReal, kExtensionText}, kExtensionReal,
               "ext_mix"),
      Function("tide_sum16", 5, std::vector<int32_t>(16, kExtensionReal), kExtensionReal, "ext_sum16"),
      Function("tide_builtin", 6, {}, kExtensionReal, "ext_builtin"),
      Function("tide_missing", 7, {kExtensionReal}, kExtensionReal, "ext_not_exported"),
      Function("tide_option", 8, {kExtensionText, kExtensionText}, kExtensionText, "ext_option"),
      Function("tide_version", 9, {kExtensionText}, kExtensionText, "ext_version"),
      Function("tide_register", 10, {}, kExtensionReal, "ext_RegisterCallbacks"),
      Function("tide_post", 11, {kExtensionReal}, kExtensionReal, "ext_post"),
  };
  return file;
}

std::string Base64(const std::string& p_text) {
  std::string out(p_text.size() * 4 / 3 + 8, '\0');
  EXPECT_TRUE(Base64Encode(p_text.data(), p_text.size(), out.data(), out.size()));
  return out.c_str();
}

class ExtensionTest : public GameLoadTest {
 protected:
  void TearDown() override {
    GetHostOptions() = HostOptions{};
    GameLoadTest::TearDown();
  }

  // Writes a game of general settings and the packages, copies the test library into its folder
  // when asked, and runs the first pass over it.
  bool LoadPackages(const std::vector<std::optional<wad::ExtensionPackageDesc>>& p_packages, bool p_with_library) {
    if (p_with_library)
      std::filesystem::copy_file(TEST_EXTENSION_PATH, m_folder + "/" + kLibrary,
                                 std::filesystem::copy_options::overwrite_existing);
    wad::WadWriter writer;
    wad::AddGeneralSettings(writer, wad::Gen8Desc{});
    wad::AddExtensions(writer, p_packages);
    GetGameLoadSwitches().game_file = Write(writer);
    if (!RunnerLoadGame().loaded) return false;
    return PreloadGameChunks(GameData());
  }

  // Calls a function by the name scripts use, as compiled code does.
  script::RValue Call(const char* p_name, std::vector<script::RValue> p_args) {
    int32_t index = -1;
    EXPECT_TRUE(script::FindFunctionIndexByName(p_name, &index)) << p_name;
    EXPECT_GE(index, script::kFirstExtensionFunction) << p_name;
    script::RValue result;
    script::RValueInitUndefined(&result);
    std::vector<script::RValue*> pointers;
    for (script::RValue& arg : p_args) pointers.push_back(&arg);
    script::CallExtensionFunction(nullptr, nullptr, result, int(p_args.size()), index, pointers.data());
    for (script::RValue& arg : p_args) script::RValueFree(&arg);
    return result;
  }
};

script::RValue Real(double p_value) {
  script::RValue value;
  script::RValueInitReal(&value, p_value);
  return value;
}
script::RValue Text(const char* p_text) {
  script::RValue value;
  script::RValueInitStringCopy(&value, p_text);
  return value;
}
std::string TextOf(script::RValue& r_value) {
  EXPECT_TRUE(script::IsKind(r_value, script::ValueKind::String));
  std::string text = r_value.pString ? script::StringText(r_value) : "";
  script::RValueFree(&r_value);
  return text;
}
double RealOf(const script::RValue& p_value) {
  EXPECT_TRUE(script::IsKind(p_value, script::ValueKind::Real));
  return p_value.val;
}

TEST_F(ExtensionTest, PackagesFilesFunctionsAndOptionsAreReadFromTheChunk) {
  wad::ExtensionPackageDesc tide;
  tide.name = "Tide";
  tide.version = "2.5.1";
  wad::ExtensionFileDesc script_file;
  script_file.file_name = "tide_helpers.tsl";
  script_file.init_function = "tide_start";
  std::vector<int32_t> twenty(20, kExtensionReal);
  twenty[1] = kExtensionText;
  twenty[17] = kExtensionText;
  script_file.functions = {Function("tide_wide", 3, twenty)};
  tide.files = {script_file};
  tide.options = {{"flag_true", Base64("True"), 0}, {"flag_lower", Base64("true"), 0},
                  {"number", Base64("12abc"), 1},  {"letters", Base64("abc"), 1},
                  {"name", Base64("Deep Blue"), 2}, {"odd", Base64("x"), 5}};
  wad::ExtensionPackageDesc other;
  other.name = "Other";
  other.origin_name = "Tide";
  ASSERT_TRUE(LoadPackages({std::nullopt, tide, other}, false));

  const ExtensionTable& table = ExtensionPackages();
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table[0], nullptr);
  EXPECT_EQ(ExtensionFindPackage("Tide"), 1);
  EXPECT_EQ(ExtensionFindPackage("tide"), -1);
  EXPECT_EQ(ExtensionFindPackage("Other"), 2) << "the package name is compared, not the origin";
  const CExtensionFile& file = table[1]->files.at(0);
  EXPECT_EQ(file.init_function, "tide_start");
  EXPECT_EQ(file.final_function, "");
  const CExtensionFunction& wide = file.functions.at(0);
  EXPECT_EQ(wide.argument_count, 20);
  EXPECT_TRUE(wide.ArgumentIsText(1));
  EXPECT_FALSE(wide.ArgumentIsText(17)) << "only 16 types are kept";
  EXPECT_EQ(wide.package, table[1].get());
  EXPECT_EQ(ExtensionFindFunction("tide_wide"), 3);
  EXPECT_EQ(ExtensionFindFunction("tide_none"), -1);

  script::ScopedRValue value;
  ExtensionGetVersion(1, value.Get());
  EXPECT_STREQ(script::StringText(value.Value()), "2.5.1");
  for (int32_t outside : {-1, 0, 3}) {
    ExtensionGetVersion(outside, value.Get());
    EXPECT_TRUE(script::IsUndefined(value.Value())) << outside;
  }
  ExtensionGetOptionCount(1, value.Get());
  EXPECT_EQ(value.Value().val, 6.0);

  struct OptionCase {
    const char* name;
    script::ValueKind kind;
    double number;
    const char* text;
  };
  const OptionCase cases[] = {
      {"flag_true", script::ValueKind::Bool, 1.0, nullptr},   {"flag_lower", script::ValueKind::Bool, 0.0, nullptr},
      {"number", script::ValueKind::Real, 12.0, nullptr},     {"letters", script::ValueKind::Real, 0.0, nullptr},
      {"name", script::ValueKind::String, 0.0, "Deep Blue"}, {"odd", script::ValueKind::Undefined, 0.0, nullptr},
      {"absent", script::ValueKind::Undefined, 0.0, nullptr},
  };
  for (const OptionCase& c : cases) {
    ExtensionGetOptionValue(1, c.name, value.Get());
    ASSERT_EQ(script::KindOf(value.Value()), c.kind) << c.name;
    if (c.text) {
      EXPECT_STREQ(script::StringText(value.Value()), c.text) << c.name;
    } else if (c.kind != script::ValueKind::Undefined) {
      EXPECT_EQ(value.Value().val, c.number) << c.name;
    }
  }
  ExtensionGetOptions(1, value.Get());
  ASSERT_TRUE(script::IsKind(value.Value(), script::ValueKind::Object));
  const script::RValue* member = value.Value().pObj->FindVariableByName("name");
  ASSERT_NE(member, nullptr);
  EXPECT_STREQ(script::StringText(*member), "Deep Blue");
  member = value.Value().pObj->FindVariableByName("odd");
  ASSERT_NE(member, nullptr) << "an option that decodes to nothing is a member holding undefined";
  EXPECT_TRUE(script::IsUndefined(*member));
  ExtensionGetOptionNames(1, value.Get());
  ASSERT_TRUE(script::IsKind(value.Value(), script::ValueKind::Array));
}

TEST_F(ExtensionTest, AMalformedChunkIsRefusedAndTheTableStaysAsItWas) {
  wad::ExtensionPackageDesc tide;
  tide.name = "Tide";
  tide.files = {LibraryFile("tide.tsl")};
  wad::WadWriter writer;
  wad::AddGeneralSettings(writer, wad::Gen8Desc{});
  wad::AddExtensions(writer, {tide});
  const wad::WadFile good = writer.Finish();
  ASSERT_TRUE(good.Ok());
  const size_t payload = testing_support::PayloadOf(good, "EXTN");
  const uint32_t package = testing_support::GetU32(good.bytes, payload + 4);
  const uint32_t file_list = testing_support::GetU32(good.bytes, package + 16);
  const uint32_t file = testing_support::GetU32(good.bytes, file_list + 4);

  struct Damage {
    const char* what;
    size_t at;
    uint32_t value;
  };
  const Damage damages[] = {
      {"a package count past the chunk", payload, 1000},
      {"a package record past the file", payload + 4, uint32_t(good.bytes.size())},
      {"a package without a name", package + 4, 0},
      {"a file list count past the file", file_list, 0x10000000},
      {"a function record at offset 0", file + 20, 0},
      {"a text offset past the file", file, uint32_t(good.bytes.size() + 3)},
  };
  for (const Damage& damage : damages) {
    SetExtensionTable({});
    std::vector<uint8_t> bytes = good.bytes;
    testing_support::PutU32(bytes, damage.at, damage.value);
    std::string error;
    std::optional<ExtensionTable> table = ParseExtensionChunk(
        platform::ByteReader(bytes.data() + payload, bytes.size() - payload), platform::ByteReader(bytes), &error);
    EXPECT_FALSE(table) << damage.what;
    EXPECT_FALSE(error.empty()) << damage.what;
  }
  // Through the loader: the refusal fails the first pass and leaves the earlier table alone.
  ASSERT_TRUE(LoadPackages({tide}, false));
  ASSERT_EQ(ExtensionFindPackage("Tide"), 0);
  std::vector<uint8_t> bytes = good.bytes;
  testing_support::PutU32(bytes, package + 4, 0);
  ASSERT_TRUE(wad::WriteFileBytes(m_folder + "/bad.win", bytes));
  GetGameLoadSwitches().game_file = m_folder + "/bad.win";
  ASSERT_TRUE(RunnerLoadGame().loaded);
  LogCapture log;
  EXPECT_FALSE(PreloadGameChunks(GameData()));
  EXPECT_NE(log.Captured().find("Chunk EXTN refused"), std::string::npos) << log.Captured();
  EXPECT_EQ(ExtensionFindPackage("Tide"), 0);
}

TEST_F(ExtensionTest, TheTestLibraryIsBoundAndCalledWithNumbersAndTextsBothWays) {
  wad::ExtensionPackageDesc tide;
  tide.name = "Tide";
  tide.version = "3.1";
  tide.files = {LibraryFile(kLibrary)};
  tide.options = {{"name", Base64("Deep Blue"), 2}};
  LogCapture log;
  ASSERT_TRUE(LoadPackages({tide}, true)) << log.Captured();
  EXPECT_EQ(log.CountOf("Could not find function \"ext_not_exported\""), 1u) << log.Captured();
  EXPECT_EQ(log.CountOf("tide extension initialised with 800 bytes of services; 100%\n"), 1u) << log.Captured();

  script::RValue result = Call("tide_add", {Real(2.5), Real(4)});
  EXPECT_EQ(RealOf(result), 6.5);
  result = Call("tide_greet", {Text("tide")});
  EXPECT_EQ(TextOf(result), "hello, tide");
  result = Call("tide_length", {Text("abcd")});
  EXPECT_EQ(RealOf(result), 4.0);
  result = Call("tide_length", {Real(7)});
  EXPECT_EQ(RealOf(result), -1.0) << "a number where a text is declared arrives as a null text";
  result = Call("tide_add", {Text("9"), Real(1)});
  EXPECT_EQ(RealOf(result), 1.0) << "a text where a number is declared arrives as 0";
  result = Call("tide_null_text", {});
  EXPECT_EQ(TextOf(result), "") << "a null text reads as the empty string";
  result = Call("tide_mix", {Real(1), Text("ab"), Real(3), Text("xyz")});
  EXPECT_EQ(RealOf(result), 1 + 20 + 300 + 3000);
  std::vector<script::RValue> sixteen;
  double expected = 0;
  for (int i = 0; i < 16; ++i) {
    sixteen.push_back(Real(i % 3 + 1));
    expected += (i + 1) * (i % 3 + 1);
  }
  result = Call("tide_sum16", sixteen);
  EXPECT_EQ(RealOf(result), expected);
  result = Call("tide_builtin", {Real(7), Real(8)});
  EXPECT_EQ(RealOf(result), 2007.0) << "the built-in signature takes any argument count";
  result = Call("tide_add", {Real(1)});
  EXPECT_EQ(RealOf(result), 0.0) << "a call with another argument count than declared calls nothing";
  result = Call("tide_missing", {Real(1)});
  EXPECT_EQ(RealOf(result), 0.0);

  // The library reaches the runner's services: options, versions, maps and events.
  result = Call("tide_option", {Text("Tide"), Text("name")});
  EXPECT_EQ(TextOf(result), "Deep Blue");
  result = Call("tide_version", {Text("Tide")});
  EXPECT_EQ(TextOf(result), "3.1");
  result = Call("tide_version", {Text("Nothing")});
  EXPECT_EQ(TextOf(result), "undefined");
  result = Call("tide_post", {Real(3)});
  ASSERT_GE(RealOf(result), 0.0) << "the callbacks were handed over at binding";
  EXPECT_NE(data::FindDsMapByIndex(int32_t(result.val)), nullptr);
  static int32_t s_subtype = 0;
  data::DispatchAsyncEvents([](int32_t p_subtype) { s_subtype = p_subtype; });
  EXPECT_EQ(s_subtype, 70);
  EXPECT_EQ(data::FindDsMapByIndex(int32_t(result.val)), nullptr) << "the event's map goes with the event";

  GetHostOptions().extension_calls_off = true;
  result = Call("tide_add", {Real(2), Real(3)});
  EXPECT_EQ(RealOf(result), 0.0) << "-ext switches the calls off";
}

TEST_F(ExtensionTest, LibrariesThatAreAbsentOrNotPlainFileNamesLeaveTheirCallsAnsweringZero) {
  std::filesystem::create_directories(m_folder + "/sub");
  std::filesystem::copy_file(TEST_EXTENSION_PATH, m_folder + "/sub/" + std::string(kLibrary));
  std::filesystem::create_symlink(m_folder + "/sub/" + std::string(kLibrary), m_folder + "/linked.so");
  struct Case {
    const char* file_name;
    const char* logged;
  };
  const Case cases[] = {
      {"absent.so", "no such file in the game folder"},
      {"sub/libtide_ext.so", "only a plain file name of the game folder"},
      {"../libtide_ext.so", "only a plain file name of the game folder"},
      {"..", "only a plain file name of the game folder"},
      {"sub\\libtide_ext.so", "only a plain file name of the game folder"},
      {"linked.so", "not a regular file of the game folder"},
  };
  for (const Case& c : cases) {
    wad::ExtensionPackageDesc tide;
    tide.name = "Tide";
    tide.files = {LibraryFile(c.file_name)};
    LogCapture log;
    ASSERT_TRUE(LoadPackages({tide}, false)) << c.file_name;
    EXPECT_EQ(log.CountOf(c.logged), 1u) << c.file_name << "\n" << log.Captured();
    EXPECT_EQ(log.CountOf("Could not find function"), 0u) << "one line for the library, none per function";
    script::RValue result = Call("tide_add", {Real(2), Real(3)});
    EXPECT_EQ(RealOf(result), 0.0) << c.file_name;
    EXPECT_EQ(DllFunctionCount(), 0) << c.file_name;
  }
}

TEST_F(ExtensionTest, TheStoreAndPresenceServicesAnswerNotAvailable) {
  wad::ExtensionPackageDesc store;
  store.name = "Store";
  wad::ExtensionFileDesc store_file;
  store_file.file_name = "store_service.so";
  store_file.functions = {Function("steam_initialised", 0, {}), Function("steam_get_achievement", 1, {kExtensionText})};
  store.files = {store_file};
  wad::ExtensionPackageDesc presence;
  presence.name = "Presence";
  wad::ExtensionFileDesc presence_file;
  presence_file.file_name = "presence_service.so";
  presence_file.functions = {Function("np_initdiscord", 2, {kExtensionText, kExtensionReal, kExtensionText})};
  presence.files = {presence_file};
  LogCapture log;
  ASSERT_TRUE(LoadPackages({store, presence}, false));
  EXPECT_EQ(log.CountOf("service is not available"), 2u) << log.Captured();
  EXPECT_EQ(DllFunctionCount(), 3);
  script::RValue result = Call("steam_initialised", {});
  EXPECT_EQ(RealOf(result), 0.0);
  result = Call("steam_get_achievement", {Text("ACH_FIRST")});
  EXPECT_EQ(RealOf(result), 0.0);
  result = Call("np_initdiscord", {Text("1"), Real(1), Text("2")});
  EXPECT_EQ(RealOf(result), 0.0);
}

}  // namespace
}  // namespace host
