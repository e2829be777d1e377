// The extension built-ins scripts call, and the service table native libraries get.
#include "runner/host/Extension_Builtins.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runner/data/Data.h"
#include "runner/host/Extension_Bind.h"
#include "runner/host/Extension_Package.h"
#include "runner/host/Extension_Services.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Exception.h"
#include "tests/host/Extension_Fixture.h"
#include "tests/host/Log_Capture.h"

namespace host {
namespace {

using testing_support::ExtensionTest;
using testing_support::LogCapture;
using testing_support::RealOf;
using testing_support::RealValue;
using testing_support::TakeText;
using testing_support::TextValue;

class ExtensionBuiltinsTest : public ExtensionTest {
 protected:
  void SetUp() override {
    ExtensionTest::SetUp();
    // Set after the base SetUp and before a test loads its packages, so that registration gives
    // these tests the extension built-ins they call by name.
    m_runner.register_all_builtins = RegisterExtensionBuiltins;
  }

  // One package with one library and two options, shared by most tests here. Option values are
  // stored as Base64 text; "depth" is later read as the number 12.5 and "on" as a bool.
  void LoadTide() {
    wad::ExtensionPackageDesc tide;
    tide.name = "Tide";
    tide.version = "4.2";
    tide.files = {testing_support::TestLibraryFile(testing_support::kTestLibrary)};
    tide.options = {{"depth", testing_support::Base64Text("12.5"), 1},
                    {"on", testing_support::Base64Text("True"), 0}};
    ASSERT_TRUE(LoadPackages({tide}, true));
  }
};

TEST_F(ExtensionBuiltinsTest, PackageQueriesAnswerForPresentAndAbsentPackages) {
  LoadTide();
  script::RValue result = Call("extension_exists", {TextValue("Tide")});
  EXPECT_EQ(RealOf(result), 1.0);
  // Package names are matched by case: "tide" does not find "Tide".
  result = Call("extension_exists", {TextValue("tide")});
  EXPECT_EQ(RealOf(result), 0.0);
  result = Call("extension_get_version", {TextValue("Tide")});
  EXPECT_EQ(TakeText(result), "4.2");
  result = Call("extension_get_option_value", {TextValue("Tide"), TextValue("depth")});
  EXPECT_EQ(RealOf(result), 12.5);
  // For a package that isn't there the count is undefined, not 0, so a script can tell it from a
  // package without options.
  result = Call("extension_get_option_count", {TextValue("Gone")});
  EXPECT_TRUE(script::IsUndefined(result));

  // One case passes an argument too many, the others one too few; each must log its message once.
  struct CountCase {
    const char* name;
    int argc;
    const char* message;
  };
  const CountCase cases[] = {
      {"extension_exists", 2, "extension_exists() - requires one argument to be passed in"},
      {"extension_get_options", 0, "extension_get_options() - requires one argument to be passed in"},
      {"extension_get_option_value", 1,
       "extension_get_option_value() - requires two arguments to be passed in"},
  };
  for (const CountCase& c : cases) {
    // A new capture for each case, so that the count covers this call alone.
    LogCapture log;
    std::vector<script::RValue> args;
    for (int i = 0; i < c.argc; ++i) args.push_back(TextValue("Tide"));
    result = Call(c.name, std::move(args));
    EXPECT_EQ(log.CountOf(c.message), 1u) << c.name << "\n" << log.Captured();
    // What a refused call returns isn't checked, so the value is freed whatever its kind.
    script::RValueFree(&result);
  }
}

TEST_F(ExtensionBuiltinsTest, ExternalDefineBindsOnlyDeclaredLibrariesAndExternalCallCallsThem) {
  LoadTide();
  // Builds the argument list of external_define: library, function, a number left at 0, the result
  // type, the argument count, then one type per argument. The count comes from p_types alone, so
  // p_extra adds trailing values it doesn't cover. Type 0 is a number and 1 a text.
  auto define = [&](const char* p_library, const char* p_function, int32_t p_result_type,
                    std::vector<int32_t> p_types, int p_extra = 0) {
    std::vector<script::RValue> args = {TextValue(p_library), TextValue(p_function), RealValue(0),
                                        RealValue(p_result_type), RealValue(double(p_types.size()))};
    for (int32_t type : p_types) args.push_back(RealValue(type));
    for (int i = 0; i < p_extra; ++i) args.push_back(RealValue(0));
    return Call("external_define", std::move(args));
  };
  struct RefusedCase {
    const char* what;
    std::vector<int32_t> types;
    int extra;
    const char* library;
    const char* message;
  };
  // The first two cases break the limits on arguments, the third announces two types and passes
  // three. The last two concern the library: one the package doesn't declare, and a declared one
  // reached by a path, which is refused as well.
  const RefusedCase refused[] = {
      {"five with a text",
       {0, 0, 1, 0, 0},
       0,
       testing_support::kTestLibrary,
       "DLL functions with more than 4 arguments cannot have string arguments"},
      {"seventeen", std::vector<int32_t>(17, 0), 0, testing_support::kTestLibrary,
       "DLL functions can have at most 16 arguments"},
      {"a wrong trailing count",
       {0, 0},
       1,
       testing_support::kTestLibrary,
       "Wrong number of arguments to external_define()"},
      {"an undeclared library", {0, 0}, 0, "libother.so", "Error defining an external function."},
      {"a declared library with a path",
       {0, 0},
       0,
       "../libtide_ext.so",
       "Error defining an external function."},
  };
  for (const RefusedCase& c : refused) {
    LogCapture log;
    // ext_add does exist in the test library, so a refusal comes from the other values and not
    // from an unknown name.
    script::RValue result = define(c.library, "ext_add", 0, c.types, c.extra);
    EXPECT_EQ(RealOf(result), -1.0) << c.what;
    EXPECT_EQ(log.CountOf(c.message), 1u) << c.what << "\n" << log.Captured();
  }

  {
    LogCapture log;
    // The count claims 2147483647 types and none follow. Adding the five fixed arguments to it
    // would overflow 32 bits, so the check must refuse it without relying on that sum.
    script::RValue result =
        Call("external_define", {TextValue(testing_support::kTestLibrary), TextValue("ext_add"), RealValue(0),
                                 RealValue(0), RealValue(2147483647)});
    EXPECT_EQ(RealOf(result), -1.0) << "the largest count";
    EXPECT_EQ(log.CountOf("Wrong number of arguments to external_define()"), 1u) << log.Captured();
  }

  // A successful define returns the entry's index, 0 or above; external_call takes it as its first
  // argument, before the function's own.
  script::RValue add = define(testing_support::kTestLibrary, "ext_add", 0, {0, 0});
  ASSERT_GE(RealOf(add), 0.0);
  script::RValue greet = define(testing_support::kTestLibrary, "ext_greet", 1, {1});
  ASSERT_GE(RealOf(greet), 0.0);
  script::RValue result = Call("external_call", {RealValue(add.val), RealValue(20), RealValue(22)});
  EXPECT_EQ(RealOf(result), 42.0);
  result = Call("external_call", {RealValue(greet.val), TextValue("reef")});
  EXPECT_EQ(TakeText(result), "hello, reef");
  // An index that no define returned answers -1, unlike a call into a freed library, which answers
  // 0 below.
  result = Call("external_call", {RealValue(-1)});
  EXPECT_EQ(RealOf(result), -1.0);
  // Defining the same function with three numbers gives back the old index and adds no second
  // entry. The call after the free passes three numbers to match.
  script::RValue again = define(testing_support::kTestLibrary, "ext_add", 0, {0, 0, 0});
  EXPECT_EQ(RealOf(again), add.val) << "the same library and name share one entry";

  // The library is freed by its name, not by an entry's index, and add.val is used once more
  // afterwards to show that the old index can still be passed.
  result = Call("external_free", {TextValue(testing_support::kTestLibrary)});
  result = Call("external_call", {RealValue(add.val), RealValue(1), RealValue(2), RealValue(3)});
  EXPECT_EQ(RealOf(result), 0.0) << "a freed library answers 0";
}

// --- The service table ------------------------------------------------------------------------------

template <typename F>
F EntryAs(const VVRunnerInterface& p_table, int p_index) {
  // The table holds untyped entries and nothing checks the cast: the signature a test names must
  // be the one of the entry at that index, or the call is undefined.
  return reinterpret_cast<F>(p_table.entries[p_index]);
}

TEST_F(ExtensionBuiltinsTest, TheServiceTableKeepsItsEntriesAndTheirRules) {
  LoadTide();
  VVRunnerInterface table;
  // The table is cleared first, so an entry that BuildRunnerInterface leaves out shows as null in
  // the loop below.
  std::memset(&table, 0, sizeof table);
  BuildRunnerInterface(&table);
  for (int i = 0; i < kRunnerInterfaceEntries; ++i) EXPECT_NE(table.entries[i], nullptr) << "entry " << i;

  // Base64 needs four bytes per group and four more.
  auto encode = EntryAs<bool (*)(const void*, int, char*, int)>(table, 65);
  // Three bytes make one group, so 4 + 4 = 8 is the smallest size accepted and 7 is refused,
  // although the text and its end need only five.
  char text[16] = {};
  EXPECT_FALSE(encode("abc", 3, text, 7));
  EXPECT_TRUE(encode("abc", 3, text, 8));
  EXPECT_STREQ(text, "YWJj");

  // An empty buffer's contents: true, no memory, size 0; no such buffer: false.
  auto contents = EntryAs<bool (*)(int, void**, int*)>(table, 51);
  // The buffer has room for 16 bytes but nothing has been written to it, and the size reported is
  // that of the contents: 0.
  const int32_t buffer = data::CreateBuffer(16, 1, 1);
  // Both outputs start with values that are not the answer, so the checks prove that the entry
  // wrote them.
  void* memory = &table;
  int size = -1;
  EXPECT_TRUE(contents(buffer, &memory, &size));
  EXPECT_EQ(memory, nullptr);
  EXPECT_EQ(size, 0);
  EXPECT_FALSE(contents(buffer + 100, &memory, &size));
  data::FreeBufferByIndex(buffer);

  // A missing struct member is none, and asking adds nothing.
  script::ScopedRValue object;
  // Entry 75 turns the value into an empty struct and entry 77 adds a number member to it.
  EntryAs<void (*)(script::RValue*)>(table, 75)(object.Get());
  EntryAs<void (*)(script::RValue*, const char*, double)>(table, 77)(object.Get(), "depth", 3.5);
  auto member = EntryAs<script::RValue* (*)(script::RValue*, const char*)>(table, 91);
  ASSERT_NE(member(object.Get(), "depth"), nullptr);
  EXPECT_EQ(member(object.Get(), "depth")->val, 3.5);
  EXPECT_EQ(member(object.Get(), "width"), nullptr);
  // Goes in as the room in names and comes back as the number filled in. One name also proves that
  // asking for "width" above added no member.
  int count = 4;
  const char* names[4] = {};
  EXPECT_EQ(EntryAs<int (*)(script::RValue*, const char**, int*)>(table, 92)(object.Get(), names, &count), 1);
  EXPECT_EQ(count, 1);
  EXPECT_STREQ(names[0], "depth");

  // Option numbers: a real, a bool "True" as 1, an absent option 0; array lengths.
  auto option_real = EntryAs<double (*)(const char*, const char*)>(table, 96);
  EXPECT_EQ(option_real("Tide", "depth"), 12.5);
  EXPECT_EQ(option_real("Tide", "on"), 1.0);
  EXPECT_EQ(option_real("Tide", "gone"), 0.0);
  auto array_length = EntryAs<int32_t (*)(const script::RValue*)>(table, 98);
  // A struct is not an array, so its length is -1 and can't be mistaken for that of an empty
  // array.
  EXPECT_EQ(array_length(&object.Value()), -1);
  script::ScopedRValue reals;
  const double values[3] = {1, 2, 3};
  // Entry 29 fills the value with an array of the given count of reals, which gives the length
  // query a real array to measure.
  EntryAs<void (*)(script::RValue*, int, const double*)>(table, 29)(reals.Get(), 3, values);
  EXPECT_EQ(array_length(&reals.Value()), 3);
}

TEST_F(ExtensionBuiltinsTest, AnErrorRaisedInsideAServiceReachesTheScriptAfterTheNativeCall) {
  LoadTide();
  VVRunnerInterface table;
  BuildRunnerInterface(&table);
  auto to_real = EntryAs<double (*)(script::RValue*, int)>(table, 10);
  script::RValue args[1];
  // An unset value can't be read as a number, which makes the entry raise its error.
  script::RValueInitUnset(&args[0]);
  // Put back to false at the end of the test, because the error state is shared with the tests
  // that follow.
  script::GetErrorState().game_code_loaded = true;
  // The exception must not leave the entry, since a native library's frames may lie between it and
  // the script. It is held back, the entry answers 0, and RaiseKeptServiceError throws it once the
  // native call is over.
  EXPECT_EQ(to_real(args, 0), 0.0) << "the entry returns; the error is kept";
  EXPECT_THROW(RaiseKeptServiceError(), script::VVTSLException);
  EXPECT_NO_THROW(RaiseKeptServiceError()) << "a kept error is raised once";
  script::GetErrorState().game_code_loaded = false;
}

// -steam and the general settings' flag 0x1000 leave the three external_* built-ins out of the
// table; the package queries stay.
TEST_F(ExtensionBuiltinsTest, ExternalCallsOffLeavesTheExternalBuiltinsUnregistered) {
  // Neither switch, then each one alone: either is enough to leave the built-ins out.
  const struct {
    bool steam;
    uint32_t flags;
    bool registered;
  } rows[] = {{false, 0, true}, {true, 0, false}, {false, wad::kGen8NoExternalCalls, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.steam ? "-steam " : "") + (row.flags ? "flag 0x1000" : ""));
    // Names registered by an earlier row would still be found, so each row starts from an empty
    // table. The steam option is also written in each row, and the last one leaves it off.
    script::ClearBuiltinFunctions();
    GetHostOptions().steam = row.steam;
    wad::WadWriter writer;
    wad::Gen8Desc general;
    general.flags = row.flags;
    wad::AddGeneralSettings(writer, general);
    // Each row writes its own game file, as the flag is read from the general settings in it.
    GetGameLoadSwitches().game_file = Write(writer);
    ASSERT_TRUE(RunnerLoadGame().loaded);
    ASSERT_TRUE(PreloadGameChunks(GameData()));
    for (const char* name : {"external_define", "external_call", "external_free"}) {
      int32_t index = -1;
      EXPECT_EQ(script::FindFunctionIndexByName(name, &index), row.registered) << name;
    }
    int32_t index = -1;
    EXPECT_TRUE(script::FindFunctionIndexByName("extension_exists", &index));
    // Lets go of this row's game before the next row loads another.
    ReleaseGameData();
  }
}

}  // namespace
}  // namespace host
