// The platform group: the machine's answers, opening addresses, the clipboard, the pause event
// and the stubs of other platforms.
#include "runner/host/Platform_Builtins.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runner/data/Data.h"
#include "runner/data/Ds_Containers.h"
#include "runner/gal/Gal.h"
#include "runner/host/Command_Line_Builtins.h"
#include "runner/host/Host_Options.h"
#include "runner/host/Host_Services.h"
#include "runner/host/Platform_Queries.h"
#include "runner/host/Window_Main.h"
#include "runner/input/Input.h"
#include "runner/platform/Platform.h"
#include "runner/platform/Window_System.h"
#include "runner/script/Script.h"
#include "tests/host/Log_Capture.h"
#include "tests/support/Builtin_Call.h"
#include "tests/support/Input_Runner.h"
#include "tests/support/Temp_Folder.h"

namespace host {
namespace {

using testing_support::LogCapture;

TEST(PlatformQueries, LocaleNamesGiveLanguageAndRegion) {
  struct Case {
    const char* name;
    const char* language;
    const char* region;
  };
  // The codeset after the dot and the modifier after the at sign are cut off before the name is
  // judged, so "C.UTF-8" is treated like "C". A language without a region keeps the region empty;
  // no name at all falls back to "en" and "US". The last row has a language of twenty letters,
  // which is cut to fifteen while its region still comes through.
  const Case cases[] = {
      {"pt_BR.UTF-8", "pt", "BR"},
      {"de_DE@euro", "de", "DE"},
      {"fr", "fr", ""},
      {"C", "en", "US"},
      {"POSIX", "en", "US"},
      {"", "en", "US"},
      {"C.UTF-8", "en", "US"},
      {"abcdefghijklmnopqrst_XY", "abcdefghijklmno", "XY"},
  };
  for (const Case& c : cases) {
    LocaleParts parts = ParseLocaleName(c.name);
    EXPECT_EQ(parts.language, c.language) << c.name;
    EXPECT_EQ(parts.region, c.region) << c.name;
  }
}

TEST(PlatformQueries, KernelReleasesGiveMajorAndMinor) {
  struct Case {
    const char* release;
    double version;
  };
  // The version is major * 65536 + minor: "5.15" gives 327680 + 15 = 327695, and whatever follows
  // the minor number is ignored. A release without a minor number or with a major part that is no
  // number gives -1, which cannot be mistaken for a version.
  const Case cases[] = {
      {"6.1.0-18-amd64", 6 * 65536 + 1},
      {"5.15", 5 * 65536 + 15},
      {"10.0.0", 10 * 65536},
      {"6", -1},
      {"x.1", -1},
      {"", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(OsVersionFromRelease(c.release), c.version) << c.release;
  EXPECT_GT(GetOsVersion(), 0.0) << "the running kernel has a version";
}

TEST(PlatformQueries, AddressesAreNormalisedAndOnlyWebSchemesPass) {
  // Backslashes turn into slashes and runs of slashes shrink to one, except for the pair after the
  // scheme's colon. A run of three there is cut to two, and an address without a scheme gets no
  // such exception, so a leading pair becomes a single slash.
  EXPECT_EQ(NormaliseUrl("http:\\\\example.org\\\\a//b\\c"), "http://example.org/a/b/c");
  EXPECT_EQ(NormaliseUrl("//share//x"), "/share/x");
  EXPECT_EQ(NormaliseUrl("https:///x"), "https://x");
  struct Case {
    const char* address;
    UrlCheck check;
  };
  // The scheme is compared without regard to case, and "mailto:" passes although no slashes follow
  // it. A drive letter such as "C:" is not taken for a scheme, so a Windows path counts as having
  // no protocol, while a real but unwanted scheme is Unsupported. The two refusals lead to
  // different error texts in url_open.
  const Case cases[] = {
      {"https://example.org", UrlCheck::Web},
      {"HTTP://example.org", UrlCheck::Web},
      {"mailto:a@b.c", UrlCheck::Web},
      {"readme.txt", UrlCheck::MissingProtocol},
      {"C:\\games\\a.txt", UrlCheck::MissingProtocol},
      {"file:///etc/passwd", UrlCheck::Unsupported},
      {"JavaScript:alert(1)", UrlCheck::Unsupported},
      {"ftp://example.org", UrlCheck::Unsupported},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckUrl(c.address), c.check) << c.address;
  const std::string id = GetMachineId();
  // A machine without a readable id answers with the fixed text, so both forms must be accepted
  // here for the test to pass on differing hosts.
  EXPECT_TRUE(id == "NOT SUPPORTED" || id.size() == 40) << id;
}

// The renderer's device and swap chain as os_get_info reads them through the runner.
class DeviceRunner final : public NoRunnerServices {
 public:
  gal::Device* GraphicsDevice() override { return device; }
  gal::SwapChain* SwapChain() override { return swap_chain; }

  // Neither pointer is owned. Null is the answer of a runner without graphics, and a test that
  // sets them must keep the objects alive for as long as a built-in may ask for them.
  gal::Device* device = nullptr;
  gal::SwapChain* swap_chain = nullptr;
};

class PlatformBuiltinsTest : public ::testing_support::BuiltinCallTest {
 protected:
  // The window and the altered PATH must be in place before a test body calls a built-in; TearDown
  // undoes the steps in reverse order.
  void SetUp() override {
    BuiltinCallTest::SetUp();
    RegisterPlatformBuiltins();
    ASSERT_TRUE(CreateMainWindow(platform::CreateNullWindow(), 640, 480));
    // A stand-in "xdg-open" on PATH writes down each address it is started with.
    const char* path = std::getenv("PATH");
    // The value is copied because the setenv call below may invalidate the pointer that getenv
    // returned.
    m_saved_path = path ? path : "";
    std::ofstream script(m_tool.Path("xdg-open"));
    // The script appends one line for each start, so a second launch would show up as an extra
    // line instead of replacing the first.
    script << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << m_tool.Path("opened") << "'\n";
    // Closing writes the buffered text out and gives up the write handle before anything tries to
    // run the file.
    script.close();
    // A file made by ofstream has no execute permission, and a lookup on PATH needs it.
    chmod(m_tool.Path("xdg-open").c_str(), 0755);
    // The folder goes in front so that this script is found before an installed xdg-open; the old
    // value stays behind it so that other programs still resolve.
    setenv("PATH", (m_tool.Root() + ":" + m_saved_path).c_str(), 1);
    RunnerServicesService().Install(m_runner);
  }
  void TearDown() override {
    // The slot refers to a member of this fixture, so it has to be emptied before the fixture is
    // destroyed.
    RunnerServicesService().Remove();
    setenv("PATH", m_saved_path.c_str(), 1);
    DestroyMainWindow();
    BuiltinCallTest::TearDown();
  }
  // The addresses the desktop's handler was started with, once p_count of them arrived (the
  // handler is a real process, reaped on a thread of its own).
  std::vector<std::string> Opened(size_t p_count) const {
    std::vector<std::string> lines;
    // The wait lasts about five seconds at most, 500 tries of 10 ms. After that the lines found so
    // far are returned, so a missing launch fails the caller's comparison and does not hang the
    // run.
    for (int attempt = 0; attempt < 500; ++attempt) {
      // Each try reads the file again from its start, so lines from the try before must go. Until
      // the script first runs there is no file, which simply reads as no lines.
      lines.clear();
      std::ifstream file(m_tool.Path("opened"));
      for (std::string line; std::getline(file, line);) lines.push_back(line);
      if (lines.size() >= p_count) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return lines;
  }

  ::testing_support::TempFolder m_tool;
  std::string m_saved_path;
  DeviceRunner m_runner;
};

TEST_F(PlatformBuiltinsTest, UrlOpenHandsOnlyWebAddressesToTheDesktop) {
  struct Case {
    const char* address;
    const char* error;  // null: opened
  };
  // The refused ones first: the desktop's handler is started for the last one alone.
  const Case cases[] = {
      {"notes.txt", "Protocol missing from URL."},
      {"javascript:alert(1)", "Requested URI protocol is not supported."},
      {"FILE:/etc/passwd", "Requested URI protocol is not supported."},
      {"https:\\\\example.org\\\\page", nullptr},
  };
  for (const Case& c : cases) {
    // The call answers 0 for refused and opened addresses alike. Starting from -1 shows that the 0
    // came from the call; success itself is told apart by the empty error text.
    double result = -1;
    const std::string error = LastError([&] { result = Real(Call("url_open", {Str(c.address)})); });
    EXPECT_EQ(result, 0.0) << c.address;
    if (c.error)
      EXPECT_NE(error.find(c.error), std::string::npos) << c.address << ": " << error;
    else
      EXPECT_EQ(error, "") << c.address;
  }
  // The whole list is compared, so an address that should have been refused would show as another
  // line. The backslashes of the last row arrive as slashes, with the doubled pair before "page"
  // reduced to one, which shows that the handler gets the normalised address.
  EXPECT_EQ(Opened(1), std::vector<std::string>{"https://example.org/page"})
      << "the web address alone, mended";
}

TEST_F(PlatformBuiltinsTest, TheClipboardKeepsTextAndAnEmptyTextEmptiesIt) {
  EXPECT_EQ(Real(Call("clipboard_has_text")), 0.0);
  // The text holds a two-byte and a four-byte UTF-8 sequence, so a conversion that handles only
  // ASCII or only 16-bit characters would change it.
  const char* text = "Tiefsee \xC3\xBC \xF0\x9F\x90\x99";  // characters outside ASCII survive
  Call("clipboard_set_text", {Str(text)});
  EXPECT_EQ(Real(Call("clipboard_has_text")), 1.0);
  EXPECT_EQ(Text(Call("clipboard_get_text")), text);
  // Setting an empty text counts as having no text: has_text goes back to 0 and reading gives an
  // empty string, not an error.
  Call("clipboard_set_text", {Str("")});
  EXPECT_EQ(Real(Call("clipboard_has_text")), 0.0);
  EXPECT_EQ(Text(Call("clipboard_get_text")), "");
}

TEST_F(PlatformBuiltinsTest, APauseRequestLastsOneFrame) {
  EXPECT_EQ(Real(Call("os_is_paused")), 0.0);
  RequestPauseEvent();
  EXPECT_EQ(Real(Call("os_is_paused")), 0.0) << "the request waits for the frame";
  // The update turns the waiting request into the paused state. The next update finds no new
  // request and clears that state, so a script sees the pause for exactly the frame between the
  // two.
  UpdatePauseEvent();
  EXPECT_EQ(Real(Call("os_is_paused")), 1.0);
  UpdatePauseEvent();
  EXPECT_EQ(Real(Call("os_is_paused")), 0.0);
}

TEST_F(PlatformBuiltinsTest, TheMouseOnTheGuiLayerIsItsWindowPositionThroughTheGuiTransform) {
  input::IOInit();
  input::MouseMoveMessage(37, 21);
  // The posted move reaches the device queries through this update, so it must come before the
  // first read.
  input::InputUpdate();
  EXPECT_EQ(Real(Call("device_mouse_x_to_gui", {Num(0)})), 37.0);
  EXPECT_EQ(Real(Call("device_mouse_y_to_gui", {Num(0)})), 21.0);
  ::testing_support::InputRunnerStandIn runner;
  // The factors differ for each axis and leave fractions, so swapped axes or a missing rounding
  // would show: x is 37 * 0.5 + 0.75 = 19.25, read as 19, and y is 21 * 2 - 0.5 = 41.5, read as
  // 41.
  runner.to_gui = [](float p_x, float p_y, float* out_x, float* out_y) {
    *out_x = p_x * 0.5f + 0.75f;
    *out_y = p_y * 2.0f - 0.5f;
  };
  EXPECT_EQ(Real(Call("device_mouse_x_to_gui", {Num(0)})), 19.0) << "rounded down";
  EXPECT_EQ(Real(Call("device_mouse_y_to_gui", {Num(0)})), 41.0);
  // Devices are numbered 0 to 9. Outside that range the GUI queries answer undefined, unlike
  // device_mouse_x and device_mouse_y, which answer 0.
  EXPECT_TRUE(script::IsUndefined(Call("device_mouse_x_to_gui", {Num(10)}))) << "no tenth device";
  EXPECT_TRUE(script::IsUndefined(Call("device_mouse_y_to_gui", {Num(-1)})));
}

// The map's keys in order: the adapter, the device handles, then the device id and word size;
// without a device the adapter keys hold nothing and the handles are null pointers.
TEST_F(PlatformBuiltinsTest, OsGetInfoDescribesTheGraphicsDeviceAndTheMachine) {
  static const std::vector<std::string> keys = {"video_adapter_description",
                                                "video_adapter_vendorid",
                                                "video_adapter_deviceid",
                                                "video_adapter_subsysid",
                                                "video_adapter_revision",
                                                "video_adapter_dedicatedvideomemory",
                                                "video_adapter_dedicatedsystemmemory",
                                                "video_adapter_sharedsystemmemory",
                                                "video_d3d11_device",
                                                "video_d3d11_context",
                                                "video_d3d11_swapchain",
                                                "udid",
                                                "is64bit"};
  std::unique_ptr<platform::PlatformWindow> window = platform::CreateNullWindow();
  static gal::Device* s_device = nullptr;
  static gal::SwapChain* s_swap_chain = nullptr;
  std::unique_ptr<gal::Device> device;
  // The backend is looked up by name; if no "null" backend is registered the pointer stays empty
  // and the assertion below ends the test.
  for (const gal::Backend& backend : gal::Backends())
    if (backend.name == "null") device = backend.create_device(*window, {});
  ASSERT_NE(device, nullptr);
  gal::Made<gal::SwapChain> swap_chain = device->CreateSwapChain({.width = 8, .height = 8}, *window);
  ASSERT_NE(swap_chain.object, nullptr);
  // The same window, device and swap chain serve both rounds; what changes is whether the runner
  // hands them out.
  for (bool with_device : {false, true}) {
    SCOPED_TRACE(with_device ? "a device" : "no device");
    s_device = device.get();
    s_swap_chain = swap_chain.object.get();
    m_runner.device = with_device ? s_device : nullptr;
    m_runner.swap_chain = with_device ? s_swap_chain : nullptr;
    const script::RValue& result = Call("os_get_info");
    // The built-in answers with the index of a map it made, not with the map itself, so the index
    // is kept for the lookup and for destroying the map at the end of the round.
    const int32_t index = int32_t(result.v64);
    const data::CDS_Map* map = data::FindDsMapByIndex(index);
    ASSERT_NE(map, nullptr);
    std::vector<std::string> found;
    for (const script::RValue* key = map->FindFirst(); key != nullptr; key = map->FindNext(*key))
      found.push_back(Text(*key));
    // Both lists are sorted because the check is about which keys exist, not about the order in
    // which the map walks them. A missing, extra or doubled key still makes the lists differ.
    std::sort(found.begin(), found.end());
    std::vector<std::string> expected = keys;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
    // The lambda returns a reference, so the value that stands in for an absent key has to outlive
    // the call.
    static const script::RValue missing{};
    auto value = [&](const char* p_key) -> const script::RValue& {
      const data::DsMapEntry* entry = map->Find(Str(p_key));
      return entry != nullptr ? entry->value : missing;
    };
    EXPECT_EQ(Text(value("video_adapter_description")), with_device ? "null device" : "");
    EXPECT_EQ(Real(value("video_adapter_vendorid")), 0.0) << "no PCI adapter behind the headless device";
    const script::RValue& device_handle = value("video_d3d11_device");
    // Without a device the entry must still be of the pointer kind, holding null. Checking the
    // kind first keeps the pointer reads below from looking at some other kind of value.
    ASSERT_TRUE(script::IsKind(device_handle, script::ValueKind::Ptr));
    EXPECT_EQ(device_handle.ptr, with_device ? static_cast<void*>(device.get()) : nullptr);
    EXPECT_EQ(value("video_d3d11_context").ptr, device_handle.ptr) << "one object is device and context";
    EXPECT_EQ(value("video_d3d11_swapchain").ptr,
              with_device ? static_cast<void*>(swap_chain.object.get()) : nullptr);
    EXPECT_EQ(Real(value("is64bit")), 1.0);
    // The map outlives the call that made it. It is destroyed last, because device_handle refers
    // to a value inside it.
    data::DsMapDestroyIfExists(index);
  }
}

TEST_F(PlatformBuiltinsTest, StubsOfOtherPlatformsResolveAndAnswerTheirNumber) {
  struct Case {
    const char* name;
    double answer;
    const char* message;
  };
  // The answer belongs to the single name, not to its prefix: of the two kpc_ stubs one answers -1
  // and the other 0. A null message means that the console output is not checked for that row.
  const Case cases[] = {
      {"achievement_post", 0.0, nullptr},
      {"xboxone_get_user_count", -1.0, nullptr},
      {"switch_mask_profanity", -1.0, nullptr},
      {"extension_stubfunc_real", 0.0, nullptr},
      {"kpc_resume_movie_recording", -1.0, nullptr},
      {"kpc_file_sync", 0.0, nullptr},
      {"win8_search_enable", 0.0, "Windows8 functionality not supported\n"},
      {"uwp_appbar_enable", 0.0, "Windows UWP functionality not supported\n"},
      {"code_is_compiled", 1.0, nullptr},
      {"os_request_permission", 0.0, nullptr},
  };
  for (const Case& c : cases) {
    // A new capture for each row starts with empty text, so the count below covers this call
    // alone.
    LogCapture log;
    // Each stub gets the same number and string, so its answer has to come out right whatever
    // arguments a script passes.
    const script::RValue& result = Call(c.name, {Num(7), Str("x")});
    EXPECT_TRUE(script::IsKind(result, script::ValueKind::Real)) << c.name;
    EXPECT_EQ(result.val, c.answer) << c.name;
    if (c.message) {
      EXPECT_EQ(log.CountOf(c.message), 1u) << c.name;
    }
  }
}

TEST_F(PlatformBuiltinsTest, MisusedPlatformBuiltinsReportTheirErrors) {
  struct Case {
    const char* name;
    std::vector<script::RValue> args;
    const char* error;
  };
  // In the analytics row the pair after the event name is the wrong way round, a number and then a
  // string. The other rows pass a number out of range or a number where a string belongs.
  const Case cases[] = {
      {"os_is_network_connected",
       {Num(4)},
       "os_is_network_connected called with unsupported attempt_connection parameter (4)"},
      {"analytics_event_ext",
       {Str("e"), Num(1), Str("a")},
       "malformed analytics parameter must be string, number pair"},
      {"cloud_string_save", {Num(1), Num(2)}, "Illegal argument type"},
      {"url_open", {Num(1)}, "Illegal argument type"},
  };
  for (const Case& c : cases) {
    const std::string error = LastError([&] {
      int32_t index = -1;
      // A failed ASSERT leaves just the lambda, not the test. The error text then stays without
      // the expected words, so the check after it fails as well and names the row.
      ASSERT_TRUE(script::FindFunctionIndexByName(c.name, &index));
      // The function takes a pointer to arguments it may change, while the table is const, so it
      // works on a copy.
      std::vector<script::RValue> args = c.args;
      script::RValue result;
      script::RValueInitUndefined(&result);
      // The scope is a local of the lambda and so covers the call below, with the same table entry
      // that is then called.
      script::CurrentBuiltinScope current(script::BuiltinFunctionAt(index));
      script::BuiltinFunctionAt(index)->function(result, nullptr, nullptr, int(args.size()), args.data());
      script::RValueFree(&result);
    });
    EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
  }
}

// The mouse in room coordinates through whatever maps window points (a stand-in here).
TEST_F(PlatformBuiltinsTest, TheDeviceMouseInRoomCoordinates) {
  input::IOInit();
  input::MouseMoveMessage(37, 21);
  input::InputUpdate();
  EXPECT_EQ(Real(Call("device_mouse_x", {Num(0)})), 37.0) << "without a mapping the window point";
  ::testing_support::InputRunnerStandIn runner;
  // The results are x = 37 * 2 + 0.5 = 74.5, read as 74, and y = 21 - 100 = -79, so a room
  // position may be negative.
  runner.to_room = [](int32_t, float p_x, float p_y, float* out_x, float* out_y) {
    *out_x = p_x * 2 + 0.5f;
    *out_y = p_y - 100;
  };
  EXPECT_EQ(Real(Call("device_mouse_x", {Num(0)})), 74.0) << "truncated";
  EXPECT_EQ(Real(Call("device_mouse_y", {Num(0)})), -79.0);
  EXPECT_EQ(Real(Call("device_mouse_x", {Num(10)})), 0.0) << "no tenth device";
  EXPECT_EQ(Real(Call("device_mouse_y", {Num(-1)})), 0.0);
  input::IOShutdown();
}

// The command line reaches scripts token by token, the program first; the environment by name.
TEST_F(PlatformBuiltinsTest, CommandLineTokensAndEnvironmentVariablesReachScripts) {
  RegisterCommandLineBuiltins();
  ASSERT_TRUE(ParseCommandTokens(
      std::vector<std::string>{"/opt/game/runner", "-game", "data.win", "challenge=c9", "a=b=c"}));
  // The count includes the program at index 0, and an option's value such as "data.win" is a token
  // of its own.
  EXPECT_EQ(Real(Call("parameter_count")), 5);
  struct Row {
    double index;
    const char* token;
  };
  // A token with several equals signs stays whole. One past the end, a negative index and 1e12,
  // which does not fit in 32 bits, all read as an empty string.
  const Row rows[] = {{0, "/opt/game/runner"},
                      {1, "-game"},
                      {3, "challenge=c9"},
                      {4, "a=b=c"},
                      {5, ""},
                      {-1, ""},
                      {1e12, ""}};
  for (const Row& row : rows)
    EXPECT_EQ(Text(Call("parameter_string", {Num(row.index)})), row.token) << row.index;
  ASSERT_EQ(setenv("RUNNER_TEST_VARIABLE", "deep blue", 1), 0);
  EXPECT_EQ(Text(Call("environment_get_variable", {Str("RUNNER_TEST_VARIABLE")})), "deep blue");
  ASSERT_EQ(unsetenv("RUNNER_TEST_VARIABLE"), 0);
  // An unset variable reads as an empty string, so a script cannot tell it from one that is set to
  // nothing.
  EXPECT_EQ(Text(Call("environment_get_variable", {Str("RUNNER_TEST_VARIABLE")})), "");
  // The next tests start from an empty command line.
  EXPECT_TRUE(ParseCommandTokens(std::vector<std::string>{}));
  // The options are one object shared by the whole process, so whatever the tokens above left in
  // them is replaced by the defaults.
  GetHostOptions() = HostOptions{};
}

}  // namespace
}  // namespace host
