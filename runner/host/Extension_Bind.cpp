// Loading extension libraries from the game folder, binding their exports, calling them, and
// the per-id tables that compiled code calls through.
#include "runner/host/Extension_Bind.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <span>
#include <system_error>
#include <vector>

#include "runner/data/Data.h"
#include "runner/host/Extension_Native.h"
#include "runner/host/Extension_Package.h"
#include "runner/host/Extension_Services.h"
#include "runner/host/Host_Options.h"
#include "runner/host/Host_Parts.h"
#include "runner/host/Host_Services.h"
#include "runner/platform/Platform.h"
#include "runner/platform/Shared_Library.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"

namespace host {

namespace {

using script::RValue;
using script::ValueKind;
using script::VVObjectBase;

// Packages of this origin are never bound.
constexpr std::string_view kUnboundOrigin = "VornGames";
// Function ids above this are refused by the binding tables (they size to the highest id).
constexpr int32_t kHighestFunctionId = 0xFFFFF;

// --- The runner's stand-ins --------------------------------------------------------------------

// Every call of a stand-in answers the real 0: the service is not available here.
void AnswerNotAvailable(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue*) {
  script::RValueSetReal(&r_result, 0.0);
}

}  // namespace

struct detail::StandInLibrary {
  std::string_view file_name;
  std::string_view service;
  std::span<const std::string_view> exports;
};

namespace {

using detail::Bindings;
using detail::BindState;
using detail::DllFunction;
using detail::ExtensionModule;
using detail::StandInLibrary;

constexpr std::string_view kStoreExports[] = {
    "steam_initialised",
    "steam_update",
    "steam_shutdown",
    "steam_get_achievement",
    "steam_set_achievement",
    "steam_clear_achievement",
    "steam_is_screenshot_requested",
    "steam_send_screenshot",
    "steam_utils_is_steam_running_on_steam_deck",
};
constexpr std::string_view kPresenceExports[] = {
    "np_initdiscord", "np_setpresence_timestamps", "np_update", "np_setpresence", "np_clearpresence",
};
constexpr StandInLibrary kStandIns[] = {
    {"store_service.so", "store", kStoreExports},
    {"presence_service.so", "presence", kPresenceExports},
};

const StandInLibrary* FindStandIn(std::string_view p_file_name) {
  for (const StandInLibrary& stand_in : kStandIns)
    if (stand_in.file_name == p_file_name) return &stand_in;
  return nullptr;
}

// --- State ---------------------------------------------------------------------------------------

// Main thread only.
Bindings& State() {
  return HostSystem::State().bindings;
}

// The game folder's real path, or empty when it cannot be resolved.
std::filesystem::path GameFolder() {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::canonical(data::GetGameDirectory(), error);
  return error ? std::filesystem::path() : folder;
}

int32_t FindOpenModule(const std::string& p_path) {
  const std::vector<ExtensionModule>& modules = State().modules;
  for (size_t i = 0; i < modules.size(); ++i)
    if (modules[i].is_open && modules[i].path == p_path) return int32_t(i);
  return -1;
}

int32_t AddModule(ExtensionModule p_module) {
  State().modules.push_back(std::move(p_module));
  return int32_t(State().modules.size() - 1);
}

// The real path of p_name inside the game folder, or empty (with the reason) when the file is
// not a regular file there or its real path leads out of the folder.
std::string ResolveInGameFolder(std::string_view p_name, std::string* out_looked_for,
                                std::string* out_reason) {
  std::filesystem::path folder = GameFolder();
  if (folder.empty()) {
    *out_reason = "the game folder cannot be resolved";
    return {};
  }
  std::filesystem::path path = folder / std::string(p_name);
  *out_looked_for = path.string();
  std::error_code error;
  std::filesystem::path real = std::filesystem::canonical(path, error);
  if (error) {
    *out_reason = "no such file in the game folder";
    return {};
  }
  if (real.parent_path() != folder || !std::filesystem::is_regular_file(real, error)) {
    *out_reason = "not a regular file of the game folder";
    return {};
  }
  return real.string();
}

// The symbol of a function with a built-in's signature, as this platform's C++ names it:
// void name(RValue&, CInstance*, CInstance*, int, RValue*).
std::string RunnerSignatureSymbol(const std::string& p_name) {
  return "_Z" + std::to_string(p_name.size()) + p_name + "R6RValueP9CInstanceS2_iPS_";
}

// The "_name@bytes" form: 4 bytes for a text argument, 8 for a number.
std::string DecoratedSymbol(const std::string& p_name, int32_t p_count, uint32_t p_text_flags) {
  int32_t bytes = 0;
  for (int32_t i = 0; i < p_count && i < 32; ++i) bytes += ((p_text_flags >> i) & 1u) ? 4 : 8;
  return "_" + p_name + "@" + std::to_string(bytes);
}

std::string FlagList(int32_t p_count, uint32_t p_text_flags) {
  std::string list;
  for (int32_t i = 0; i < p_count && i < kExtensionArgumentLimit; ++i) {
    if (i > 0) list += ", ";
    list += ((p_text_flags >> i) & 1u) ? "1" : "0";
  }
  return list;
}

uint32_t TextFlagsOf(const CExtensionFunction& p_function) {
  uint32_t flags = 0;
  for (int32_t i = 0; i < kExtensionArgumentLimit; ++i)
    if (p_function.ArgumentIsText(i)) flags |= 1u << i;
  return flags;
}

// Argument i as a native call sees it.
NativeArgument ToNative(const RValue* p_args, int32_t p_index) {
  const RValue& value = p_args[p_index];
  NativeArgument argument;
  switch (script::KindOf(value)) {
    case ValueKind::Real:
    case ValueKind::Int32:
    case ValueKind::Int64:
    case ValueKind::Bool:
    case ValueKind::Ref:
      argument.number = script::ArgumentToReal(p_args, p_index);
      break;
    case ValueKind::String:
      argument.text = value.pString ? script::StringText(value) : nullptr;
      break;
    default:
      break;
  }
  // A pointer with no flag bits in its kind word travels as itself.
  if (value.kind == uint32_t(ValueKind::Ptr)) argument.text = static_cast<const char*>(value.ptr);
  return argument;
}

}  // namespace

int32_t BoundExtensionFunctions::FindByName(const char* p_name) {
  return ExtensionFindFunction(p_name ? p_name : "");
}

void BoundExtensionFunctions::Call(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result,
                                   int32_t p_id, int p_argc, RValue* p_args) {
  static_cast<void>(CallExtensionFunctionById(p_self, p_other, p_id, p_argc, p_args, &r_result));
}

namespace {

// The highest function id of the packages that are bound, at least 0.
int32_t HighestFunctionId() {
  int32_t highest = 0;
  for (const std::unique_ptr<CExtensionPackage>& package : ExtensionPackages()) {
    if (!package || package->origin_name == kUnboundOrigin) continue;
    for (const CExtensionFile& file : package->files)
      for (const CExtensionFunction& function : file.functions)
        if (function.id > highest) highest = function.id;
  }
  return highest;
}

void BindFile(const CExtensionFile& p_file) {
  Bindings& state = State();
  std::string path;
  const int32_t module = LoadExtensionLibrary(p_file.file_name, &path);
  for (const CExtensionFunction& function : p_file.functions) {
    if (function.id < 0 || size_t(function.id) >= state.function_by_id.size()) {
      platform::ReleaseConsole().Output("Extension function %s has an id outside 0 to %d and is not bound\n",
                                        function.name.c_str(), kHighestFunctionId);
      continue;
    }
    const size_t id = size_t(function.id);
    state.function_by_id[id] = &function;
    state.dll_index_by_id[id] = BindDllFunction(module, path, function.external_name, function.argument_count,
                                                TextFlagsOf(function), true, function.ReturnsText());
    state.state_by_id[id] = BindState::Bound;
  }
  if (module >= 0 && state.modules[size_t(module)].library)
    InitialiseLibrary(*state.modules[size_t(module)].library);
}

// The runner's temporary instance for one file's init or final function, ended on every way out.
class FileFunctionSelf {
 public:
  explicit FileFunctionSelf(bool p_initialise) : m_self(Runner().ExtensionFileSelfBegin(p_initialise)) {}
  ~FileFunctionSelf() {
    if (m_self) Runner().ExtensionFileSelfEnd(m_self);
  }
  FileFunctionSelf(const FileFunctionSelf&) = delete;
  FileFunctionSelf& operator=(const FileFunctionSelf&) = delete;
  [[nodiscard]] VVObjectBase* Get() const { return m_self; }

 private:
  VVObjectBase* m_self;
};

// Runs one init or final function named p_name of p_package, with p_self as self and other.
// False after the runtime error.
bool RunFileFunction(const CExtensionPackage& p_package, const std::string& p_name, VVObjectBase* p_self,
                     const char* p_missing_format) {
  std::string script_name = "tsl_Script_" + p_name;
  int32_t script = script::FindScriptIndexByName(script_name.c_str());
  if (script < 0) script = script::FindScriptIndexByName(p_name.c_str());
  if (script >= 0) {
    const int32_t number =
        script < script::kFirstScriptFunction ? script + script::kFirstScriptFunction : script;
    script::ScopedRValue result;
    if (!script::CallFunctionByIndex(number, p_self, p_self, 0, result.Get(), nullptr)) {
      script::ReportRuntimeError("%s", script::CodeErrorText());
      return false;
    }
    return true;
  }
  const CExtensionFunction* function = p_package.FindFunction(p_name);
  if (!function) {
    script::ReportRuntimeError(p_missing_format, p_name.c_str());
    return false;
  }
  const Bindings& state = State();
  if (function->id >= 0 && size_t(function->id) < state.state_by_id.size() &&
      state.state_by_id[size_t(function->id)] == BindState::Bound) {
    script::ScopedRValue result;
    CallDLLFunction(p_self, p_self, state.dll_index_by_id[size_t(function->id)], 0, nullptr, result.Get());
  }
  return true;
}

bool RunFileFunctions(bool p_initialise) {
  for (const std::unique_ptr<CExtensionPackage>& package : ExtensionPackages()) {
    if (!package) continue;
    for (const CExtensionFile& file : package->files) {
      const std::string& name = p_initialise ? file.init_function : file.final_function;
      if (name.empty()) continue;
      const char* missing = p_initialise ? "Could not locate initialization function %s"
                                         : "Could not locate finalization function %s";
      const FileFunctionSelf self(p_initialise);
      if (!RunFileFunction(*package, name, self.Get(), missing)) return false;
    }
  }
  return true;
}

}  // namespace

void* detail::ExtensionModule::Find(const std::string& p_symbol) const {
  if (!is_open) return nullptr;
  if (library) return library->Find(p_symbol.c_str());
  for (std::string_view name : stand_in->exports)
    if (name == p_symbol) return reinterpret_cast<void*>(&AnswerNotAvailable);
  return nullptr;
}

bool IsPlainLibraryName(std::string_view p_name) {
  if (p_name.empty() || p_name == "." || p_name == "..") return false;
  return p_name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

bool IsLibraryFileName(std::string_view p_name) {
  const size_t dot = p_name.rfind('.');
  return dot != std::string_view::npos && p_name.substr(dot + 1, 3) != "tsl";
}

int32_t LoadExtensionLibrary(std::string_view p_name, std::string* out_path) {
  out_path->assign(p_name);
  if (const StandInLibrary* stand_in = FindStandIn(p_name)) {
    if (int32_t module = FindOpenModule(std::string(p_name)); module >= 0) return module;
    platform::DebugConsole().Output(
        "Extension library %s: the %s service is not available on this platform\n",
        stand_in->file_name.data(), stand_in->service.data());
    ExtensionModule module;
    module.path = std::string(p_name);
    module.stand_in = stand_in;
    return AddModule(std::move(module));
  }
  platform::TConsole& log = platform::ReleaseConsole();
  if (!IsPlainLibraryName(p_name)) {
    log.OutputError(
        "Extension library \"%.*s\" refused: only a plain file name of the game folder is loaded\n",
        int(p_name.size()), p_name.data());
    return -1;
  }
  std::string reason;
  std::string real = ResolveInGameFolder(p_name, out_path, &reason);
  if (real.empty()) {
    log.OutputError("Unable to load extension library \"%s\": %s\n", out_path->c_str(), reason.c_str());
    return -1;
  }
  *out_path = real;
  if (int32_t module = FindOpenModule(real); module >= 0) return module;
  std::unique_ptr<platform::SharedLibrary> library = platform::SharedLibrary::Open(real, &reason);
  if (!library) {
    log.OutputError("Unable to load extension library \"%s\": %s\n", real.c_str(), reason.c_str());
    return -1;
  }
  ExtensionModule module;
  module.path = real;
  module.library = std::move(library);
  return AddModule(std::move(module));
}

int32_t BindDllFunction(int32_t p_module, const std::string& p_path, const std::string& p_function,
                        int32_t p_count, uint32_t p_text_flags, bool p_has_flags, bool p_returns_text) {
  Bindings& state = State();
  if (p_module < 0 || size_t(p_module) >= state.modules.size()) return -1;
  int32_t index = -1;
  // An entry whose library was freed is not reused: binding again loads the library anew.
  for (size_t i = 0; i < state.functions.size(); ++i)
    if (state.functions[i].module >= 0 && state.functions[i].library_path == p_path &&
        state.functions[i].function_name == p_function)
      index = int32_t(i);
  if (index < 0) {
    const ExtensionModule& module = state.modules[size_t(p_module)];
    DllFunction bound;
    // The stand-ins answer by plain name with a built-in's signature. A library's export is looked
    // for under its plain name, its decorated name, then the name of a built-in's signature.
    bound.call_kind = module.stand_in ? DllCallKind::RunnerSignature : DllCallKind::Plain;
    bound.entry = module.Find(p_function);
    if (!bound.entry && !module.stand_in) {
      bound.call_kind = DllCallKind::Decorated;
      bound.entry = module.Find(DecoratedSymbol(p_function, p_count, p_text_flags));
    }
    if (!bound.entry && !module.stand_in) {
      bound.call_kind = DllCallKind::RunnerSignature;
      bound.entry = module.Find(RunnerSignatureSymbol(p_function));
    }
    if (bound.call_kind != DllCallKind::RunnerSignature || !bound.entry) {
      const uint32_t used_flags =
          p_count >= 32 ? p_text_flags : p_text_flags & ((1u << std::max(p_count, 0)) - 1u);
      if (p_count > kExtensionArgumentLimit) {
        platform::DebugConsole().OutputError(
            "ERROR :: Extension function %s has too many parameters (limit 16) - has %d\n",
            p_function.c_str(), p_count);
        return -1;
      }
      if (p_count > kNativeMixedArgumentLimit && used_flags != 0) {
        platform::DebugConsole().Output(
            "ERROR :: Extension function %s has more than 4 parameters and they are not all numbers\n",
            p_function.c_str());
        return -1;
      }
    }
    if (!bound.entry) {
      if (p_has_flags)
        platform::ReleaseConsole().Output(
            "Could not find function \"%s\" in \"%s\" with argument types [%s].\n", p_function.c_str(),
            p_path.c_str(), FlagList(p_count, p_text_flags).c_str());
      return -1;
    }
    bound.library_path = p_path;
    bound.module = p_module;
    bound.function_name = p_function;
    state.functions.push_back(std::move(bound));
    index = int32_t(state.functions.size() - 1);
  }
  DllFunction& entry = state.functions[size_t(index)];
  entry.argument_count = p_count;
  entry.text_flags = p_count >= kExtensionArgumentLimit ? p_text_flags & 0xFFFFu
                                                        : p_text_flags & ((1u << std::max(p_count, 0)) - 1u);
  entry.returns_text = p_returns_text;
  if (entry.function_name.find("RegisterCallbacks") != std::string::npos &&
      entry.call_kind != DllCallKind::RunnerSignature)
    HandOverCallbacks(entry.entry);
  return index;
}

void CallDLLFunction(VVObjectBase* p_self, VVObjectBase* p_other, int32_t p_index, int32_t p_count,
                     RValue* p_args, RValue* r_result) {
  script::RValueSetReal(r_result, 0.0);
  const Bindings& state = State();
  if (p_index < 0 || size_t(p_index) >= state.functions.size()) return;
  const DllFunction& entry = state.functions[size_t(p_index)];
  if (entry.module < 0 || !entry.entry) return;
  if (entry.call_kind == DllCallKind::RunnerSignature) {
    if (GetHostOptions().extension_calls_off) return;
    reinterpret_cast<script::BuiltinRoutine>(entry.entry)(*r_result, p_self, p_other, p_count, p_args);
    RaiseKeptServiceError();
    return;
  }
  if (p_count != entry.argument_count) return;
  NativeArgument arguments[kExtensionArgumentLimit];
  for (int32_t i = 0; i < p_count; ++i) arguments[i] = ToNative(p_args, i);
  if (GetHostOptions().extension_calls_off) return;
  const uint32_t mask = p_count <= kNativeMixedArgumentLimit ? entry.text_flags : 0;
  NativeResult result = CallNativeEntry(entry.entry, p_count, mask, entry.returns_text, arguments);
  RaiseKeptServiceError();
  if (entry.returns_text)
    script::RValueSetStringCopy(r_result, result.text ? result.text : "");
  else
    script::RValueSetReal(r_result, result.number);
}

bool CallExtensionFunctionById(VVObjectBase* p_self, VVObjectBase* p_other, int32_t p_id, int32_t p_count,
                               RValue* p_args, RValue* r_result) {
  const Bindings& state = State();
  if (p_id < 0 || size_t(p_id) >= state.state_by_id.size() ||
      state.state_by_id[size_t(p_id)] != BindState::Bound)
    return false;
  CallDLLFunction(p_self, p_other, state.dll_index_by_id[size_t(p_id)], p_count, p_args, r_result);
  return true;
}

void ExtensionLoad() {
  Bindings& state = State();
  const size_t rows = size_t(std::min(HighestFunctionId(), kHighestFunctionId)) + 1;
  state.dll_index_by_id.assign(rows, -1);
  state.state_by_id.assign(rows, BindState::Unbound);
  state.function_by_id.assign(rows, nullptr);
  for (const std::unique_ptr<CExtensionPackage>& package : ExtensionPackages()) {
    if (!package || package->origin_name == kUnboundOrigin) continue;
    for (const CExtensionFile& file : package->files)
      if (IsLibraryFileName(file.file_name)) BindFile(file);
  }
}

void InstallExtensionFunctions() {
  script::ExtensionFunctionsService().Install(State().service);
}

bool ExtensionInitialize() {
  return RunFileFunctions(true);
}
bool ExtensionFinalize() {
  return RunFileFunctions(false);
}

int32_t DefineExternalFunction(std::string_view p_library, const std::string& p_function, int32_t p_count,
                               uint32_t p_text_flags, bool p_returns_text) {
  bool declared = false;
  for (const std::unique_ptr<CExtensionPackage>& package : ExtensionPackages())
    if (package)
      for (const CExtensionFile& file : package->files) declared = declared || file.file_name == p_library;
  if (!declared) {
    platform::ReleaseConsole().Output("external_define: \"%.*s\" is not a library the game declares\n",
                                      int(p_library.size()), p_library.data());
    return -1;
  }
  std::string path;
  const int32_t module = LoadExtensionLibrary(p_library, &path);
  return BindDllFunction(module, path, p_function, p_count, p_text_flags, true, p_returns_text);
}

void FreeExternalLibrary(std::string_view p_library) {
  Bindings& state = State();
  std::string path(p_library);
  if (!FindStandIn(p_library) && IsPlainLibraryName(p_library)) {
    std::string reason;
    std::string looked_for;
    std::string real = ResolveInGameFolder(p_library, &looked_for, &reason);
    path = real.empty() ? looked_for : real;
  }
  for (DllFunction& function : state.functions) {
    if (function.module < 0 || function.library_path != path) continue;
    ExtensionModule& module = state.modules[size_t(function.module)];
    module.is_open = false;
    module.library.reset();
    function.module = -1;
  }
}

int32_t DllFunctionCount() {
  return int32_t(State().functions.size());
}

void ReleaseExtensionBindings() {
  Bindings& state = State();
  state.functions.clear();
  state.modules.clear();
  state.dll_index_by_id.clear();
  state.state_by_id.clear();
  state.function_by_id.clear();
}

}  // namespace host
