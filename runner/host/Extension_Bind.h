#pragma once
// Binding and calling extension functions: the native libraries the packages declare, the table
// of bound native functions, the per-id tables that compiled code calls through, and the init
// and final functions of package files.
//
// Safe form of loading: a library is loaded only from the game's own folder, by a plain file
// name the game data file declares (no folder part, no "." or "..", no search path, no
// alternative names). The file must be a regular file whose real path lies in the game folder.
// The runner's own stand-ins (the store and presence services, which this platform does not
// have) are bound by file name instead of a library: their calls answer "not available".
// A library that is absent or refused leaves its functions answering the real 0, with one line
// on the release console; a function missing from its library logs one line and answers 0.
//
// Invariants: an entry of the bound-function table keeps its index (its DLL index) for the
// process; the per-id tables have one row per function id of the package table once
// ExtensionLoad has run. A call never reaches a native entry with fewer arguments than it
// was bound with.
//
// Threads: main thread only.

#include <cstdint>
#include <string>
#include <string_view>

#include "runner/host/Host.h"
#include "runner/script/Script.h"

namespace script {
struct RValue;
class VVObjectBase;
}  // namespace script

namespace host {

// How a bound export is called.
enum class DllCallKind : int32_t {
  Plain = 0,            // the export's own name: C calling convention, doubles and text pointers
  Decorated = 1,        // the "_name@bytes" form of the same call
  RunnerSignature = 2,  // a built-in's signature: (result, self, other, count, arguments)
};

// True for a name that can only name a file directly inside one folder: not empty, no '/' or
// '\\', no NUL, and not "." or "..".
[[nodiscard]] bool IsPlainLibraryName(std::string_view p_name);
// True when a file of this name is a native library (it has an extension that does not begin
// with "tsl"); otherwise it is a script file whose functions stay unbound.
[[nodiscard]] bool IsLibraryFileName(std::string_view p_name);

// Loads (or finds already loaded) the declared library p_name from the game folder, or finds
// the runner's stand-in of that name. Returns a module id, or -1 after one logged line.
// *out_path receives the path the library was looked for under.
[[nodiscard]] int32_t LoadExtensionLibrary(std::string_view p_name, std::string* out_path);
// Binds the export p_function of module p_module: the entry reused for the same path and name,
// or a new one. p_text_flags names the text arguments (bit i: argument i), p_has_flags whether
// the declaration gave types at all (a failed lookup is logged only then). Returns the DLL index
// or -1 (logged when the argument rules refuse the declaration).
[[nodiscard]] int32_t BindDllFunction(int32_t p_module, const std::string& p_path,
                                      const std::string& p_function, int32_t p_count, uint32_t p_text_flags,
                                      bool p_has_flags, bool p_returns_text);
// Calls bound function p_index. The result becomes the real 0 first; nothing else happens for an
// index that names no bound entry, a library that was freed, a plain call whose argument count
// differs from the declared one, or when extension calls are switched off (-ext).
void CallDLLFunction(script::VVObjectBase* p_self, script::VVObjectBase* p_other, int32_t p_index,
                     int32_t p_count, script::RValue* p_args, script::RValue* r_result);
// Calls extension function p_id through its DLL index. False (result untouched) for an id
// outside the tables or one that is not bound.
bool CallExtensionFunctionById(script::VVObjectBase* p_self, script::VVObjectBase* p_other, int32_t p_id,
                               int32_t p_count, script::RValue* p_args, script::RValue* r_result);

// Binds every package of the table (Extension_Package.h) and hands each library its runner
// services; compiled code finds and calls them through the installed BoundExtensionFunctions.
void ExtensionLoad();
// ExtensionInitialize and ExtensionFinalize, which the runner calls, are in Host.h.

// `external_define`: binds p_function of the declared library p_library. -1 when the library is
// not one the game declares, cannot be loaded, or has no such export.
[[nodiscard]] int32_t DefineExternalFunction(std::string_view p_library, const std::string& p_function,
                                             int32_t p_count, uint32_t p_text_flags, bool p_returns_text);
// `external_free`: every entry of that library loses its module; the library is closed.
void FreeExternalLibrary(std::string_view p_library);

// The number of entries of the bound-function table (tests and diagnostics).
[[nodiscard]] int32_t DllFunctionCount();
// Forgets every binding and closes every library.
void ReleaseExtensionBindings();

// The bound functions as the script runtime calls them (script::ExtensionFunctions): no function
// while nothing is bound. The host owner holds one; the runner's start-up installs it
// (InstallExtensionFunctions, Host.h) and the owner takes it out when it goes.
class BoundExtensionFunctions final : public script::ExtensionFunctions {
 public:
  int32_t FindByName(const char* p_name) override;
  void Call(script::VVObjectBase* p_self, script::VVObjectBase* p_other, script::RValue& r_result,
            int32_t p_id, int p_argc, script::RValue* p_args) override;
};

}  // namespace host
