// The platform group's built-ins and variables.
#include "runner/host/Platform_Builtins.h"

#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "runner/data/Data.h"
#include "runner/gal/Gal.h"
#include "runner/host/Frame_Timing.h"
#include "runner/host/Game_Header.h"
#include "runner/host/Host_Parts.h"
#include "runner/host/Host_Services.h"
#include "runner/host/Platform_Queries.h"
#include "runner/host/Platform_Tables.h"
#include "runner/host/Window_Main.h"
#include "runner/input/Input.h"
#include "runner/platform/Platform.h"
#include "runner/platform/Window_System.h"
#include "runner/script/Script.h"

namespace host {

namespace {

using script::RValue;
using script::ValueKind;
using script::VVObjectBase;

// Longest machine id, in bytes, that os_get_info puts in its map; a longer one is cut at this
// length.
constexpr int32_t kUdidLimit = 2047;

using detail::PauseState;

// Main thread only.
PauseState& Pause() {
  // A reference into the shared host state, so what RequestPauseEvent and UpdatePauseEvent write
  // here is what os_is_paused reads.
  return HostSystem::State().pause;
}

// Gives every handler the one signature that the function column of the table takes. The bodies
// use the parameter names spelled here, so renaming one means changing them all. It also works
// behind a template header, as DeviceMouseRoom does.
#define PLATFORM_BUILTIN(name) \
  void name(RValue& r_result, VVObjectBase* p_self, VVObjectBase* p_other, int p_argc, RValue* p_args)

// --- Cloud, analytics, permissions, orientation: nothing happens here --------------------------------

// cloud_file_save and cloud_string_save: checked, then handed to a cloud service this platform
// does not have; the result is the request id all the same.
bool CloudArgumentsOk(int p_argc, const RValue* p_args) {
  // The count is tested first because the kind test below reads both arguments.
  if (p_argc != 2) {
    script::ReportRuntimeError("Illegal argument count");
    return false;
  }
  if (p_args[0].kind != uint32_t(ValueKind::String) && p_args[1].kind != uint32_t(ValueKind::String)) {
    script::ReportRuntimeError("Illegal argument type");
    return false;
  }
  return true;
}

PLATFORM_BUILTIN(CloudFileSave) {
  // Set before any check, so that each early return leaves 0 and not a request id.
  script::RValueSetReal(&r_result, 0.0);
  if (!CloudArgumentsOk(p_argc, p_args)) return;
  const char* name = script::ArgumentToString(p_args, 0);
  // The file has to be missing from both the save area and the bundle to be refused. Only its
  // existence is tested: the contents are not read, and a refusal goes to the debug console, not
  // to the script as a runtime error.
  if (!data::FileExistsInSaveArea(name) && !data::FileExistsInBundle(name)) {
    platform::DebugConsole().OutputError("ERROR!!! :: Failed to open file: %s\n", name);
    return;
  }
  // Asked for only once the checks have passed, so a refused call takes no request id.
  script::RValueSetReal(&r_result, data::NextAsyncRequestId());
}

PLATFORM_BUILTIN(CloudStringSave) {
  script::RValueSetReal(&r_result, 0.0);
  if (!CloudArgumentsOk(p_argc, p_args)) return;
  script::RValueSetReal(&r_result, data::NextAsyncRequestId());
}

PLATFORM_BUILTIN(CloudSynchronise) {
  script::RValueSetReal(&r_result, data::NextAsyncRequestId());
}

// Shared by table rows with quite different names, such as the permission calls and the tilt axes.
// The arguments are not read, so their kinds do not matter. A change here changes all of those
// rows.
PLATFORM_BUILTIN(AnswerZero) {
  script::RValueSetReal(&r_result, 0.0);
}
PLATFORM_BUILTIN(AnswerOne) {
  script::RValueSetReal(&r_result, 1.0);
}
// The argument is converted and the value dropped, so whatever the conversion reports about a bad
// argument still reaches the script. The result is left as the caller passed it in.
PLATFORM_BUILTIN(ReadBool) {
  static_cast<void>(script::ArgumentToBool(p_args, 0));
}
PLATFORM_BUILTIN(ReadText) {
  static_cast<void>(script::ArgumentToString(p_args, 0));
}
// Like ReadBool, this converts its argument for the conversion's own checks only, but it also
// answers 0.
PLATFORM_BUILTIN(LockOrientation) {
  static_cast<void>(script::ArgumentToInt32(p_args, 0));
  script::RValueSetReal(&r_result, 0.0);
}
PLATFORM_BUILTIN(SetOrientationLock) {
  static_cast<void>(script::ArgumentToBool(p_args, 0));
  static_cast<void>(script::ArgumentToBool(p_args, 1));
  script::RValueSetReal(&r_result, 0.0);
}
PLATFORM_BUILTIN(ShopLeaveRating) {
  // The second bound keeps a call with fewer than four arguments from reading past the end of
  // p_args.
  for (int i = 0; i < 4 && i < p_argc; ++i) static_cast<void>(script::ArgumentToString(p_args, i));
}

// analytics_event_ext(event, key, value, ...): the pairs must be (string, number); nothing is sent.
PLATFORM_BUILTIN(AnalyticsEventExt) {
  // The table registers this built-in with -1 instead of a fixed argument count, so the handler
  // itself must make sure that the event name exists before reading it.
  if (p_argc < 1) return;
  static_cast<void>(script::ArgumentToString(p_args, 0));
  // Keys sit at the odd indices and values right after them. With five arguments the pairs are (1,
  // 2) and (3, 4); with four, only (1, 2) is tested, since index 3 has no partner. The kinds are
  // compared exactly, so a value of a kind other than Real is reported, and the first bad pair
  // ends the check.
  for (int i = 1; i + 1 < p_argc; i += 2) {
    if (p_args[i].kind != uint32_t(ValueKind::String) || p_args[i + 1].kind != uint32_t(ValueKind::Real)) {
      script::ReportRuntimeError("malformed analytics parameter must be string, number pair");
      return;
    }
  }
}

// --- Addresses -------------------------------------------------------------------------------------

// url_open and its two variants, which read only their first argument.
void OpenUrlArgument(RValue& r_result, int p_argc, int p_expected, const RValue* p_args) {
  // The 0 stays as the result of every refusal below; only the Web case replaces it.
  script::RValueSetReal(&r_result, 0.0);
  // The three variants differ in nothing but p_expected: 1, 2 or 3.
  if (p_argc != p_expected) {
    script::ReportRuntimeError("Illegal argument count");
    return;
  }
  if (p_args[0].kind != uint32_t(ValueKind::String)) {
    script::ReportRuntimeError("Illegal argument type");
    return;
  }
  // A value of string kind can still hold a null pointer, which is taken as empty text and not
  // read.
  const std::string address = p_args[0].pString ? script::StringText(p_args[0]) : "";
  // CheckUrl sorts the address before anything is opened: the two refusals report their own error,
  // and only an address classed as Web goes to OpenURL, whose answer becomes the result.
  switch (CheckUrl(address)) {
    case UrlCheck::MissingProtocol:
      script::ReportRuntimeError(
          "Protocol missing from URL. Should start with http, https, mailto etc or reference a saved or "
          "included "
          "file.");
      return;
    case UrlCheck::Unsupported:
      script::ReportRuntimeError("Requested URI protocol is not supported.");
      return;
    case UrlCheck::Web:
      script::RValueSetReal(&r_result, OpenURL(address));
      return;
  }
}
PLATFORM_BUILTIN(UrlOpen) {
  OpenUrlArgument(r_result, p_argc, 1, p_args);
}
PLATFORM_BUILTIN(UrlOpenExt) {
  OpenUrlArgument(r_result, p_argc, 2, p_args);
}
PLATFORM_BUILTIN(UrlOpenFull) {
  OpenUrlArgument(r_result, p_argc, 3, p_args);
}
PLATFORM_BUILTIN(UrlGetDomain) {
  // The table asks for one argument, but it is not read: the answer is the same whatever is
  // passed.
  script::RValueSetStringCopy(&r_result, "localhost");
}

// --- Operating system ------------------------------------------------------------------------------

PLATFORM_BUILTIN(GetTimer) {
  // A double holds whole numbers exactly up to 2^53, which in microseconds is about 285 years, so
  // the conversion loses nothing in practice.
  script::RValueSetReal(&r_result, double(GetTimeMicroseconds()));
}
PLATFORM_BUILTIN(OsGetConfig) {
  script::RValueSetStringCopy(&r_result, GetGeneralSettings().config_name.c_str());
}
PLATFORM_BUILTIN(OsGetRegion) {
  script::RValueSetStringCopy(&r_result, GetOsLocale().region.c_str());
}

// The graphics adapter's keys, then the device, its immediate context (the same device object
// here, as the device layer is one interface for both) and the swap chain as pointer values.
void AddAdapterKeys(int32_t p_map) {
  gal::Device* device = Runner().GraphicsDevice();
  gal::SwapChain* swap_chain = Runner().SwapChain();
  // Without a device the keys are still added, filled from a default AdapterInfo, so a script
  // finds the same set of keys either way.
  const gal::AdapterInfo adapter = device != nullptr ? device->GetAdapterInfo() : gal::AdapterInfo{};
  static_cast<void>(data::DsMapAddString(p_map, "video_adapter_description", adapter.description.c_str()));
  const std::pair<const char*, double> numbers[] = {
      {"video_adapter_vendorid", adapter.vendor_id},
      {"video_adapter_deviceid", adapter.device_id},
      {"video_adapter_subsysid", adapter.subsystem_id},
      {"video_adapter_revision", adapter.revision},
      {"video_adapter_dedicatedvideomemory", double(adapter.dedicated_video_memory)},
      {"video_adapter_dedicatedsystemmemory", double(adapter.dedicated_system_memory)},
      {"video_adapter_sharedsystemmemory", double(adapter.shared_system_memory)},
  };
  for (const auto& [key, number] : numbers) static_cast<void>(data::DsMapAddReal(p_map, key, number));
  const std::pair<const char*, void*> handles[] = {
      {"video_d3d11_device", device}, {"video_d3d11_context", device}, {"video_d3d11_swapchain", swap_chain}};
  // These go in as pointer values, not as reals like the numbers above. When there is no device or
  // swap chain the key is still present and holds a null pointer.
  for (const auto& [key, pointer] : handles) {
    RValue value;
    script::RValueInitPtr(&value, pointer);
    data::DsMapAddValue(p_map, key, value);
  }
}

// os_get_info: a new map with the graphics adapter, the device id and the word size.
PLATFORM_BUILTIN(OsGetInfo) {
  int32_t map = -1;
  {
    // One lock spans the creation of the map and every key added to it, so no other thread that
    // takes this lock can see the map half filled. It is released before the result is written.
    platform::MutexLock lock(data::DsMutex());
    map = data::CreateDsMapFromPairs(0, nullptr, nullptr, nullptr);
    AddAdapterKeys(map);
    // substr takes at most kUdidLimit bytes and returns a shorter id whole, so no length test is
    // needed.
    const std::string udid = GetMachineId().substr(0, kUdidLimit);
    static_cast<void>(data::DsMapAddString(map, "udid", udid.c_str()));
    static_cast<void>(data::DsMapAddReal(map, "is64bit", 1.0));
  }
  // What the result held is released before the reference is written over it. The reference is
  // tagged as a ds map, and nothing here destroys the map: from now on it is the script's to
  // dispose of.
  script::RValueFree(&r_result);
  script::RValueInitRef(&r_result, data::kTagDsMap, map);
}

// Registered for both display_get_dpi_x and display_get_dpi_y, so the two axes always give the
// same number.
PLATFORM_BUILTIN(DisplayDpi) {
  script::RValueSetReal(&r_result, GetDisplayDpi());
}

PLATFORM_BUILTIN(MouseRawX) {
  const int32_t device = script::ArgumentToInt32(p_args, 0);
  script::RValueSetReal(&r_result, input::GetDeviceMouseRawX(device));
}
PLATFORM_BUILTIN(MouseRawY) {
  const int32_t device = script::ArgumentToInt32(p_args, 0);
  script::RValueSetReal(&r_result, input::GetDeviceMouseRawY(device));
}
// device_mouse_x_to_gui(device), device_mouse_y_to_gui(device): the device's position on the GUI
// layer, rounded down; no result for a device outside 0 to 9.
PLATFORM_BUILTIN(MouseToGuiX) {
  float x = 0, y = 0;
  // Both coordinates are computed and one is used. Rounding down differs from the truncation in
  // device_mouse_x for negative positions: -0.25 gives -1 here and 0 there.
  if (input::DeviceMouseToGui(script::ArgumentToInt32(p_args, 0), &x, &y))
    script::RValueSetReal(&r_result, std::floor(x));
}
PLATFORM_BUILTIN(MouseToGuiY) {
  float x = 0, y = 0;
  if (input::DeviceMouseToGui(script::ArgumentToInt32(p_args, 0), &x, &y))
    script::RValueSetReal(&r_result, std::floor(y));
}

PLATFORM_BUILTIN(OsIsPaused) {
  // True from the UpdatePauseEvent call that takes up a request until the next call that finds no
  // new one.
  script::RValueSetReal(&r_result, Pause().paused ? 1.0 : 0.0);
}
PLATFORM_BUILTIN(WindowHasFocus) {
  platform::PlatformWindow* window = MainWindow();
  // The && binds tighter than the ?:, so a missing window answers 0 without being asked for its
  // focus.
  script::RValueSetReal(&r_result, window && window->HasFocus() ? 1.0 : 0.0);
}

// os_is_network_connected(attempt mode = 1): modes 0 to 3 ask the system.
PLATFORM_BUILTIN(OsIsNetworkConnected) {
  const int32_t mode = p_argc > 0 ? script::ArgumentToInt32(p_args, 0) : 1;
  // The mode is only checked for its range. It is not passed on to the query, so all four accepted
  // values give the same answer.
  if (mode < 0 || mode > 3) {
    script::ReportRuntimeError(
        "os_is_network_connected called with unsupported attempt_connection parameter (%d)\n", mode);
    script::RValueSetBool(&r_result, false);
    return;
  }
  script::RValueSetBool(&r_result, IsInternetConnected());
}

PLATFORM_BUILTIN(TslReleaseMode) {
  // The sense is inverted: an argument of 1 is not below 0.5 and switches built-in checking off,
  // while 0 switches it on.
  script::SetBuiltinChecking(script::ArgumentToReal(p_args, 0) < 0.5);
}
// application_surface_draw_enable(on): whether the room draw copies the application surface to
// the window itself.
PLATFORM_BUILTIN(ApplicationSurfaceDrawEnable) {
  // Script booleans arrive as reals: above 0.5 means on, and exactly 0.5 still means off.
  Runner().ApplicationSurfaceDrawEnable(script::ArgumentToReal(p_args, 0) > 0.5);
}
// application_get_position(): the application surface's area in the window, in window pixels.
PLATFORM_BUILTIN(ApplicationGetPosition) {
  // Starts as zeros, so that any entry ApplicationPosition does not write reads as 0 in the array.
  double rect[4] = {0, 0, 0, 0};
  Runner().ApplicationPosition(rect);
  script::RValueInitNewArray(&r_result, 4);
  for (int32_t i = 0; i < 4; ++i)
    if (RValue* element = script::ArrayGetElementForWrite(&r_result, i))
      script::RValueSetReal(element, rect[i]);
}
PLATFORM_BUILTIN(ApplicationSurfaceEnable) {
  Runner().ApplicationSurfaceEnable(script::ArgumentToReal(p_args, 0) > 0.5);
}
PLATFORM_BUILTIN(ApplicationSurfaceIsEnabled) {
  script::RValueSetReal(&r_result, Runner().ApplicationSurfaceIsEnabled() ? 1 : 0);
}
// The text counterpart of AnswerZero: the result is of string kind, not a real.
PLATFORM_BUILTIN(StubfuncString) {
  script::RValueSetStringCopy(&r_result, "");
}
PLATFORM_BUILTIN(DebugInputRecord) {
  input::InputRecorderStart(script::ArgumentToInt32(p_args, 0));
}
PLATFORM_BUILTIN(DebugInputSave) {
  input::InputRecorderSave(script::ArgumentToString(p_args, 0));
}
PLATFORM_BUILTIN(DebugInputPlayback) {
  // Loading has to come before the start of playback; both happen in this one call, so the script
  // needs no second one.
  input::InputRecorderLoad(script::ArgumentToString(p_args, 0));
  input::InputRecorderStartPlayback();
}

// device_mouse_x(device), device_mouse_y(device): the device's mouse in room coordinates,
// truncated; 0 for a device outside 0 to 9.
template <bool kY>
PLATFORM_BUILTIN(DeviceMouseRoom) {
  const int32_t device = script::ArgumentToInt32(p_args, 0);
  // The device number indexes the devices array below, so this test must stay ahead of that read.
  if (device < 0 || device >= input::kPointerDevices) {
    script::RValueSetReal(&r_result, 0.0);
    return;
  }
  const input::MouseDeviceState& mouse = input::GetInputState().devices[device];
  float x = float(mouse.x), y = float(mouse.y);
  // x and y go in as window pixels and come back as room coordinates in the same variables. Both
  // are converted in one call even though each instantiation returns just one of them.
  input::InputRunnerService().Get().WindowToRoom(-1, x, y, &x, &y);
  // kY is fixed at compile time: the table uses false for device_mouse_x and true for
  // device_mouse_y. Truncation goes towards zero, so -3.7 becomes -3.
  script::RValueSetReal(&r_result, std::trunc(kY ? y : x));
}

// --- Clipboard and window --------------------------------------------------------------------------

PLATFORM_BUILTIN(ClipboardHasText) {
  platform::PlatformWindow* window = MainWindow();
  script::RValueSetBool(&r_result, window && window->HasClipboardText());
}
PLATFORM_BUILTIN(ClipboardGetText) {
  platform::PlatformWindow* window = MainWindow();
  // The pointer from c_str() lasts only as long as the string it came from, which may be a
  // temporary, so the text has to be copied within this statement.
  script::RValueSetStringCopy(&r_result, window ? window->ClipboardText().c_str() : "");
}
// An empty text empties the clipboard.
PLATFORM_BUILTIN(ClipboardSetText) {
  const char* text = script::ArgumentToString(p_args, 0);
  // A null text is not the same as an empty one: it answers 0 and leaves the clipboard as it was.
  if (!text) {
    script::RValueSetReal(&r_result, 0.0);
    return;
  }
  if (platform::PlatformWindow* window = MainWindow()) static_cast<void>(window->SetClipboardText(text));
}
PLATFORM_BUILTIN(WindowHandle) {
  platform::PlatformWindow* window = MainWindow();
  script::RValueFree(&r_result);
  // Without a window the result is still of pointer kind, holding null, so a script can test it in
  // the same way in both cases.
  script::RValueInitPtr(&r_result, window ? window->NativeHandle() : nullptr);
}
// There is no Direct3D device here: the pointer is null.
PLATFORM_BUILTIN(WindowDevice) {
  script::RValueFree(&r_result);
  script::RValueInitPtr(&r_result, nullptr);
}

// --- The table ---------------------------------------------------------------------------------------

struct PlatformRow {
  // The name scripts call. It is also compared with the `after` name of each stub group to decide
  // where that group is registered.
  const char* name;
  // How many arguments the built-in takes; -1 for analytics_event_ext, whose count varies.
  int32_t argument_count;
  script::BuiltinRoutine function;
};

// The order of the rows matters: RegisterPlatformBuiltins walks them from top to bottom and
// registers a stub group directly after the row it names, so moving a row moves its groups too.
// Names must stay unique, because a repeated name would register its groups twice.
constexpr PlatformRow kPlatformBuiltins[] = {
    {"cloud_file_save", 2, CloudFileSave},
    {"cloud_string_save", 2, CloudStringSave},
    {"cloud_synchronise", 0, CloudSynchronise},
    {"url_open", 1, UrlOpen},
    {"url_open_ext", 2, UrlOpenExt},
    {"url_open_full", 3, UrlOpenFull},
    {"url_get_domain", 1, UrlGetDomain},
    {"shop_leave_rating", 4, ShopLeaveRating},
    {"get_timer", 0, GetTimer},
    {"os_get_config", 0, OsGetConfig},
    {"os_get_info", 0, OsGetInfo},
    {"os_get_region", 0, OsGetRegion},
    {"os_request_permission", 1, AnswerZero},
    {"os_check_permission", 1, AnswerZero},
    {"code_is_compiled", 0, AnswerOne},
    {"display_get_dpi_x", 0, DisplayDpi},
    {"display_get_dpi_y", 0, DisplayDpi},
    {"Vorn_IsKeypadOpen", 0, AnswerZero},
    {"device_mouse_x", 1, DeviceMouseRoom<false>},
    {"device_mouse_y", 1, DeviceMouseRoom<true>},
    {"device_mouse_raw_x", 1, MouseRawX},
    {"device_mouse_raw_y", 1, MouseRawY},
    {"device_mouse_x_to_gui", 1, MouseToGuiX},
    {"device_mouse_y_to_gui", 1, MouseToGuiY},
    {"device_get_tilt_x", 0, AnswerZero},
    {"device_get_tilt_y", 0, AnswerZero},
    {"device_get_tilt_z", 0, AnswerZero},
    {"device_is_keypad_open", 0, AnswerZero},
    {"os_is_paused", 0, OsIsPaused},
    {"window_has_focus", 0, WindowHasFocus},
    {"os_is_network_connected", 0, OsIsNetworkConnected},
    {"os_powersave_enable", 1, ReadBool},
    {"os_lock_orientation", 1, LockOrientation},
    {"os_set_orientation_lock", 2, SetOrientationLock},
    {"analytics_event", 1, ReadText},
    {"analytics_event_ext", -1, AnalyticsEventExt},
    {"tsl_release_mode", 1, TslReleaseMode},
    {"application_surface_draw_enable", 1, ApplicationSurfaceDrawEnable},
    {"application_get_position", 0, ApplicationGetPosition},
    {"application_surface_enable", 1, ApplicationSurfaceEnable},
    {"application_surface_is_enabled", 0, ApplicationSurfaceIsEnabled},
    {"extension_stubfunc_string", 0, StubfuncString},
    {"debug_input_record", 1, DebugInputRecord},
    {"debug_input_save", 1, DebugInputSave},
    {"debug_input_playback", 1, DebugInputPlayback},
    {"clipboard_has_text", 0, ClipboardHasText},
    {"clipboard_get_text", 0, ClipboardGetText},
    {"clipboard_set_text", 1, ClipboardSetText},
    {"window_handle", 0, WindowHandle},
    {"window_device", 0, WindowDevice},
};

// All names of a group share one handler, p_group.answer, and differ only in their argument
// counts.
void RegisterStubGroup(const StubGroup& p_group) {
  for (const StubName& stub : p_group.names)
    script::RegisterBuiltinFunction(stub.name, p_group.answer, stub.argument_count);
}

// Compares the characters, not the pointers, since the group names and the row names come from
// separate tables.
bool IsInTable(const char* p_name) {
  for (const PlatformRow& row : kPlatformBuiltins)
    if (std::strcmp(row.name, p_name) == 0) return true;
  return false;
}

// --- Variables -------------------------------------------------------------------------------------------

bool SetReal(RValue* r_out, double p_value) {
  // Returning true here lets each getter below be a single return statement.
  script::RValueSetReal(r_out, p_value);
  return true;
}
bool GetOsType(VVObjectBase*, int32_t, RValue* r_out) {
  return SetReal(r_out, 0.0);
}
bool GetOsDevice(VVObjectBase*, int32_t, RValue* r_out) {
  return SetReal(r_out, -1.0);
}
bool GetOsVersionVariable(VVObjectBase*, int32_t, RValue* r_out) {
  return SetReal(r_out, GetOsVersion());
}
bool GetOsBrowser(VVObjectBase*, int32_t, RValue* r_out) {
  return SetReal(r_out, -1.0);
}
// Answers with the client area of the runner's own window, or 0 while there is no window.
bool GetBrowserWidth(VVObjectBase*, int32_t, RValue* r_out) {
  platform::PlatformWindow* window = MainWindow();
  return SetReal(r_out, window ? window->ClientWidth() : 0);
}
bool GetBrowserHeight(VVObjectBase*, int32_t, RValue* r_out) {
  platform::PlatformWindow* window = MainWindow();
  return SetReal(r_out, window ? window->ClientHeight() : 0);
}

}  // namespace

// Every stub group is registered exactly once. Those whose `after` name is not in the table go
// first; each of the others follows its row in the loop below, and groups that name the same row
// keep their order in the list. IsInTable and the strcmp below must agree on what counts as a
// match, or a group would be skipped or registered twice.
void RegisterPlatformBuiltins() {
  // Groups placed after built-ins another group registers come first.
  for (const StubGroup& group : OtherPlatformStubGroups())
    if (!IsInTable(group.after)) RegisterStubGroup(group);
  for (const PlatformRow& row : kPlatformBuiltins) {
    script::RegisterBuiltinFunction(row.name, row.function, row.argument_count);
    for (const StubGroup& group : OtherPlatformStubGroups())
      if (std::strcmp(group.after, row.name) == 0) RegisterStubGroup(group);
  }
  RegisterUnsupportedPlatformBuiltins();
}

// The only routine given for each variable is its getter, so a value is worked out anew on each
// read: browser_width follows the window as it is resized.
void RegisterPlatformVariables() {
  script::RegisterBuiltinVariable("os_type", GetOsType, nullptr);
  script::RegisterBuiltinVariable("os_device", GetOsDevice, nullptr);
  script::RegisterBuiltinVariable("os_version", GetOsVersionVariable, nullptr);
  script::RegisterBuiltinVariable("os_browser", GetOsBrowser, nullptr);
  script::RegisterBuiltinVariable("browser_width", GetBrowserWidth, nullptr);
  script::RegisterBuiltinVariable("browser_height", GetBrowserHeight, nullptr);
}

// Turns requests into a paused state that lasts from one call to the next. A request made before
// call 1 sets `paused` there; if none follows, call 2 clears it. A new request before call 2 keeps
// it set, and several requests between two calls count as one.
void UpdatePauseEvent() {
  PauseState& state = Pause();
  if (state.requested) {
    platform::DebugConsole().Output("Pause event has been registered for this frame\n");
    state.paused = true;
    // Without this reset the branch below could not be reached, and the paused state would never
    // end.
    state.requested = false;
  } else if (state.paused) {
    platform::DebugConsole().Output("Pause event has been unregistered\n");
    state.paused = false;
  }
}

void RequestPauseEvent() {
  // Only notes the request. `paused` changes in UpdatePauseEvent alone, so os_is_paused keeps its
  // answer between two updates.
  Pause().requested = true;
}

}  // namespace host
