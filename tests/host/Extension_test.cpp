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
#include "tests/host/Extension_Fixture.h"
#include "tests/host/Log_Capture.h"
#include "tests/support/Test_Paths.h"
#include "tools/wad/Wad_Assets.h"
#include "tools/wad/Wad_Extensions.h"
#include "tools/wad/Wad_Header.h"

namespace host {
namespace {

using testing_support::DeclaredFunction;
using testing_support::ExtensionTest;
using testing_support::kTestLibrary;
using testing_support::LogCapture;
using testing_support::RealOf;
using testing_support::RealValue;
using testing_support::TakeText;
using testing_support::TextValue;
using wad::kExtensionReal;
using wad::kExtensionText;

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
  script_file.functions = {DeclaredFunction("tide_wide", 3, twenty)};
  tide.files = {script_file};
  tide.options = {{"flag_true", testing_support::Base64Text("True"), 0},
                  {"flag_lower", testing_support::Base64Text("true"), 0},
                  {"number", testing_support::Base64Text("12abc"), 1},
                  {"letters", testing_support::Base64Text("abc"), 1},
                  {"name", testing_support::Base64Text("Deep Blue"), 2},
                  {"odd", testing_support::Base64Text("x"), 5}};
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
      {"flag_true", script::ValueKind::Bool, 1.0, nullptr},
      {"flag_lower", script::ValueKind::Bool, 0.0, nullptr},
      {"number", script::ValueKind::Real, 12.0, nullptr},
      {"letters", script::ValueKind::Real, 0.0, nullptr},
      {"name", script::ValueKind::String, 0.0, "Deep Blue"},
      {"odd", script::ValueKind::Undefined, 0.0, nullptr},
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
  tide.files = {testing_support::TestLibraryFile("tide.tsl")};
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
    std::optional<ExtensionTable> table =
        ParseExtensionChunk(platform::ByteReader(bytes.data() + payload, bytes.size() - payload),
                            platform::ByteReader(bytes), &error);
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
  tide.files = {testing_support::TestLibraryFile(kTestLibrary)};
  tide.options = {{"name", testing_support::Base64Text("Deep Blue"), 2}};
  LogCapture log;
  ASSERT_TRUE(LoadPackages({tide}, true)) << log.Captured();
  EXPECT_EQ(log.CountOf("Could not find function \"ext_not_exported\""), 1u) << log.Captured();
  EXPECT_EQ(log.CountOf("tide extension initialised with 800 bytes of services; 100%\n"), 1u)
      << log.Captured();

  script::RValue result = Call("tide_add", {RealValue(2.5), RealValue(4)});
  EXPECT_EQ(RealOf(result), 6.5);
  result = Call("tide_greet", {TextValue("tide")});
  EXPECT_EQ(TakeText(result), "hello, tide");
  result = Call("tide_length", {TextValue("abcd")});
  EXPECT_EQ(RealOf(result), 4.0);
  result = Call("tide_length", {RealValue(7)});
  EXPECT_EQ(RealOf(result), -1.0) << "a number where a text is declared arrives as a null text";
  result = Call("tide_add", {TextValue("9"), RealValue(1)});
  EXPECT_EQ(RealOf(result), 1.0) << "a text where a number is declared arrives as 0";
  result = Call("tide_null_text", {});
  EXPECT_EQ(TakeText(result), "") << "a null text reads as the empty string";
  result = Call("tide_mix", {RealValue(1), TextValue("ab"), RealValue(3), TextValue("xyz")});
  EXPECT_EQ(RealOf(result), 1 + 20 + 300 + 3000);
  std::vector<script::RValue> sixteen;
  double expected = 0;
  for (int i = 0; i < 16; ++i) {
    sixteen.push_back(RealValue(i % 3 + 1));
    expected += (i + 1) * (i % 3 + 1);
  }
  result = Call("tide_sum16", sixteen);
  EXPECT_EQ(RealOf(result), expected);
  result = Call("tide_builtin", {RealValue(7), RealValue(8)});
  EXPECT_EQ(RealOf(result), 2007.0) << "the built-in signature takes any argument count";
  result = Call("tide_both", {RealValue(4)});
  EXPECT_EQ(RealOf(result), 8.0) << "the plain export is bound before one with a built-in's signature";
  result = Call("tide_add", {RealValue(1)});
  EXPECT_EQ(RealOf(result), 0.0) << "a call with another argument count than declared calls nothing";
  result = Call("tide_missing", {RealValue(1)});
  EXPECT_EQ(RealOf(result), 0.0);

  // The library reaches the runner's services: options, versions, maps and events.
  result = Call("tide_option", {TextValue("Tide"), TextValue("name")});
  EXPECT_EQ(TakeText(result), "Deep Blue");
  result = Call("tide_version", {TextValue("Tide")});
  EXPECT_EQ(TakeText(result), "3.1");
  result = Call("tide_version", {TextValue("Nothing")});
  EXPECT_EQ(TakeText(result), "undefined");
  result = Call("tide_post", {RealValue(3)});
  ASSERT_GE(RealOf(result), 0.0) << "the callbacks were handed over at binding";
  EXPECT_NE(data::FindDsMapByIndex(int32_t(result.val)), nullptr);
  static int32_t s_subtype = 0;
  data::DispatchAsyncEvents([](int32_t p_subtype) { s_subtype = p_subtype; });
  EXPECT_EQ(s_subtype, 70);
  EXPECT_EQ(data::FindDsMapByIndex(int32_t(result.val)), nullptr) << "the event's map goes with the event";

  GetHostOptions().extension_calls_off = true;
  result = Call("tide_add", {RealValue(2), RealValue(3)});
  EXPECT_EQ(RealOf(result), 0.0) << "-ext switches the calls off";
}

TEST_F(ExtensionTest, LibrariesThatAreAbsentOrNotPlainFileNamesLeaveTheirCallsAnsweringZero) {
  std::filesystem::create_directories(m_folder + "/sub");
  std::filesystem::copy_file(test_paths::kTestExtension, m_folder + "/sub/" + std::string(kTestLibrary));
  std::filesystem::create_symlink(m_folder + "/sub/" + std::string(kTestLibrary), m_folder + "/linked.so");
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
    tide.files = {testing_support::TestLibraryFile(c.file_name)};
    LogCapture log;
    ASSERT_TRUE(LoadPackages({tide}, false)) << c.file_name;
    EXPECT_EQ(log.CountOf(c.logged), 1u) << c.file_name << "\n" << log.Captured();
    EXPECT_EQ(log.CountOf("Could not find function"), 0u) << "one line for the library, none per function";
    script::RValue result = Call("tide_add", {RealValue(2), RealValue(3)});
    EXPECT_EQ(RealOf(result), 0.0) << c.file_name;
    EXPECT_EQ(DllFunctionCount(), 0) << c.file_name;
  }
}

TEST_F(ExtensionTest, TheStoreAndPresenceServicesAnswerNotAvailable) {
  wad::ExtensionPackageDesc store;
  store.name = "Store";
  wad::ExtensionFileDesc store_file;
  store_file.file_name = "store_service.so";
  store_file.functions = {DeclaredFunction("steam_initialised", 0, {}),
                          DeclaredFunction("steam_get_achievement", 1, {kExtensionText})};
  store.files = {store_file};
  wad::ExtensionPackageDesc presence;
  presence.name = "Presence";
  wad::ExtensionFileDesc presence_file;
  presence_file.file_name = "presence_service.so";
  presence_file.functions = {
      DeclaredFunction("np_initdiscord", 2, {kExtensionText, kExtensionReal, kExtensionText})};
  presence.files = {presence_file};
  LogCapture log;
  ASSERT_TRUE(LoadPackages({store, presence}, false));
  EXPECT_EQ(log.CountOf("service is not available"), 2u) << log.Captured();
  EXPECT_EQ(DllFunctionCount(), 3);
  script::RValue result = Call("steam_initialised", {});
  EXPECT_EQ(RealOf(result), 0.0);
  result = Call("steam_get_achievement", {TextValue("ACH_FIRST")});
  EXPECT_EQ(RealOf(result), 0.0);
  result = Call("np_initdiscord", {TextValue("1"), RealValue(1), TextValue("2")});
  EXPECT_EQ(RealOf(result), 0.0);
}

// --- Init and final functions ------------------------------------------------------------------------

// What the package files' scripts saw as self and other, and the instances the runner made and
// ended around them, in order.
struct FileFunctionRun {
  std::vector<std::string> events;
  script::VVObjectBase* made[2] = {};  // init, final
  script::CallSite sites[2] = {};
  script::LinkName* none[1] = {nullptr};
  script::StackTraceFrame* frame_head = nullptr;
};
FileFunctionRun* g_run = nullptr;

std::string InstanceName(const script::VVObjectBase* p_object) {
  if (!p_object) return "none";
  if (p_object == g_run->made[0]) return "init";
  if (p_object == g_run->made[1]) return "final";
  return "another";
}

template <const char* kWhat>
script::RValue& RecordingScript(script::VVObjectBase* p_self, script::VVObjectBase* p_other,
                                script::RValue& r_result, int, script::RValue**) {
  g_run->events.push_back(std::string(kWhat) + " self=" + InstanceName(p_self) +
                          " other=" + InstanceName(p_other));
  return r_result;
}
constexpr char kStart[] = "start";
constexpr char kStop[] = "stop";

void FillFileFunctionLink(script::CompiledCodeLinkRecord* r_record) {
  g_run->sites[0] = script::CallSite{"tsl_Script_scr_start", RecordingScript<kStart>, nullptr, nullptr};
  g_run->sites[1] = script::CallSite{"tsl_Script_scr_stop", RecordingScript<kStop>, nullptr, nullptr};
  r_record->code_count = 2;
  r_record->variable_table = g_run->none;
  r_record->function_table = g_run->none;
  r_record->call_sites = g_run->sites;
  r_record->stack_frame_head = &g_run->frame_head;
}

// A struct stands in for the runner's instance; the object container holds it until it ends.
script::VVObjectBase* BeginFileSelf(bool p_initialise) {
  script::RValue holder;
  script::RValueInitNewStruct(&holder);
  script::AddToObjectContainer(holder.pObj);
  g_run->made[p_initialise ? 0 : 1] = holder.pObj;
  g_run->events.push_back(std::string("begin ") + InstanceName(holder.pObj));
  return holder.pObj;
}
void EndFileSelf(script::VVObjectBase* p_self) {
  g_run->events.push_back("end " + InstanceName(p_self));
  script::RemoveFromObjectContainer(p_self);
}

TEST_F(ExtensionTest, FileScriptsRunWithTheRunnersInstanceAsSelfAndOtherWhichEndsAfterEachFile) {
  FileFunctionRun run;
  g_run = &run;
  m_runner.register_all_builtins = testing_support::RegisterTestBuiltins;
  m_runner.fill_link_record = FillFileFunctionLink;
  m_runner.file_self_begin = BeginFileSelf;
  m_runner.file_self_end = EndFileSelf;
  wad::WadWriter writer;
  wad::AddGeneralSettings(writer, wad::Gen8Desc{});
  wad::AddCode(writer,
               {{"tsl_Script_scr_start", {}, std::nullopt}, {"tsl_Script_scr_stop", {}, std::nullopt}});
  wad::AddScripts(writer,
                  {wad::ScriptDesc{"tsl_Script_scr_start", 0}, wad::ScriptDesc{"tsl_Script_scr_stop", 1}});
  wad::ExtensionPackageDesc tide;
  tide.name = "Tide";
  wad::ExtensionFileDesc scripts;
  scripts.file_name = "tide_scripts";
  scripts.init_function = "scr_start";
  scripts.final_function = "scr_stop";
  tide.files = {scripts};
  wad::AddExtensions(writer, {tide});
  LogCapture log;
  ASSERT_TRUE(LoadGame(Write(writer))) << log.Captured();
  ASSERT_TRUE(script::Script_Prepare(nullptr, 0));

  EXPECT_TRUE(ExtensionInitialize()) << log.Captured();
  EXPECT_TRUE(ExtensionFinalize()) << log.Captured();
  const std::vector<std::string> expected = {"begin init",  "start self=init other=init",  "end init",
                                             "begin final", "stop self=final other=final", "end final"};
  EXPECT_EQ(run.events, expected);
  g_run = nullptr;
}

}  // namespace
}  // namespace host
