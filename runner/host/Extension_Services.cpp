// The runner services for native extension libraries, in the order of their table.
#include "runner/host/Extension_Services.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "runner/data/Data.h"
#include "runner/host/Extension_Package.h"
#include "runner/host/Frame_Timing.h"
#include "runner/host/Game_Header.h"
#include "runner/host/Game_Load.h"
#include "runner/host/Host_Parts.h"
#include "runner/host/Host_Services.h"
#include "runner/host/Host_State.h"
#include "runner/host/Window_Main.h"
#include "runner/platform/Platform.h"
#include "runner/platform/Shared_Library.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"

namespace host {

namespace {

using script::RValue;
using script::ValueKind;
using script::VVObjectBase;

// --- Keeping script errors away from native frames ----------------------------------------------

// The script error kept by an entry until the native call returns (main thread only).
std::exception_ptr& KeptError() {
  return HostSystem::State().extension_services.kept;
}

// Runs p_body; a script error it raises is kept for RaiseKeptServiceError.
template <typename R, typename Body>
R Guarded(R p_fallback, Body&& p_body) noexcept {
  try {
    return p_body();
  } catch (...) {
    if (!KeptError()) KeptError() = std::current_exception();
    return p_fallback;
  }
}

template <typename Body>
void GuardedVoid(Body&& p_body) noexcept {
  Guarded(0, [&] {
    p_body();
    return 0;
  });
}

std::string FormatV(const char* p_format, va_list p_args) {
  if (!p_format) return {};
  va_list measure;
  va_copy(measure, p_args);
  const int length = std::vsnprintf(nullptr, 0, p_format, measure);
  va_end(measure);
  if (length <= 0) return {};
  std::string text(size_t(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), p_format, p_args);
  text.resize(size_t(length));
  return text;
}

// A text handed to a library stays valid until the same entry is called again.
const char* KeepText(std::string& r_holder, std::string p_text) {
  r_holder = std::move(p_text);
  return r_holder.c_str();
}

VVObjectBase* StructOf(RValue* p_value) {
  return p_value && script::IsKind(*p_value, ValueKind::Object) ? p_value->pObj : nullptr;
}

// --- 0-7: consoles, errors, memory --------------------------------------------------------------

void DebugPrint(const char* p_format, ...) noexcept {
  va_list args;
  va_start(args, p_format);
  char text[1024];
  std::vsnprintf(text, sizeof text, p_format ? p_format : "", args);
  va_end(args);
  platform::DebugConsole().Output("%s", text);
}

void ReleasePrint(const char* p_format, ...) noexcept {
  va_list args;
  va_start(args, p_format);
  std::string text = FormatV(p_format, args);
  va_end(args);
  platform::ReleaseConsole().Output("%s", text.c_str());
}

void ShowMessage(const char* p_text) noexcept {
  GuardedVoid([&] { ShowMessageBox(p_text ? p_text : ""); });
}

void ReportError(const char* p_format, ...) noexcept {
  va_list args;
  va_start(args, p_format);
  std::string text = FormatV(p_format, args);
  va_end(args);
  GuardedVoid([&] { script::ReportRuntimeError("%s", text.c_str()); });
}

void* Alloc(uint64_t p_size) noexcept {
  return script::MemAlloc(p_size, false);
}
void* Realloc(void* p_block, uint64_t p_size) noexcept {
  return script::MemRealloc(p_block, p_size);
}
void Free(void* p_block) noexcept {
  script::MemFree(p_block);
}
char* Duplicate(const char* p_text) noexcept {
  if (!p_text) return nullptr;
  const size_t length = std::strlen(p_text);
  char* copy = static_cast<char*>(script::MemAlloc(length + 1, false));
  std::memcpy(copy, p_text, length + 1);
  return copy;
}

// --- 8-16: argument converters ------------------------------------------------------------------

bool ArgBool(RValue* p_args, int p_index) noexcept {
  return Guarded(false, [&] { return script::ArgumentToBool(p_args, p_index); });
}
float ArgFloat(RValue* p_args, int p_index) noexcept {
  return Guarded(0.0f, [&] { return script::ArgumentToFloat(p_args, p_index); });
}
double ArgReal(RValue* p_args, int p_index) noexcept {
  return Guarded(0.0, [&] { return script::ArgumentToReal(p_args, p_index); });
}
int32_t ArgInt32(RValue* p_args, int p_index) noexcept {
  return Guarded(0, [&] { return script::ArgumentToInt32(p_args, p_index); });
}
uint32_t ArgUInt32(RValue* p_args, int p_index) noexcept {
  return Guarded(0u, [&] { return script::ArgumentToUInt32(p_args, p_index); });
}
int64_t ArgInt64(RValue* p_args, int p_index) noexcept {
  return Guarded(int64_t{0}, [&] { return script::ArgumentToInt64(p_args, p_index); });
}
void* ArgPointer(RValue* p_args, int p_index) noexcept {
  return Guarded(static_cast<void*>(nullptr), [&] { return script::ArgumentToPointer(p_args, p_index); });
}
int64_t ArgInt64OrPointer(RValue* p_args, int p_index) noexcept {
  return Guarded(int64_t{0}, [&] { return script::ArgumentToInt64OrPointer(p_args, p_index); });
}
const char* ArgString(RValue* p_args, int p_index) noexcept {
  return Guarded(static_cast<const char*>(nullptr),
                 [&] { return script::ArgumentToString(p_args, p_index); });
}

// --- 17-32: values, arrays, calls ----------------------------------------------------------------

bool ValueBool(const RValue* p_value) noexcept {
  return Guarded(false, [&] { return script::RValueToBool(*p_value); });
}
double ValueReal(const RValue* p_value) noexcept {
  return Guarded(0.0, [&] {
    return script::IsKind(*p_value, ValueKind::Real) ? p_value->val : script::RValueToReal(*p_value);
  });
}
intptr_t ValuePointer(const RValue* p_value) noexcept {
  return Guarded(intptr_t{0}, [&] { return script::RValueToPointer(*p_value); });
}
int64_t ValueInt64(const RValue* p_value) noexcept {
  return Guarded(int64_t{0}, [&] { return script::RValueToInt64(*p_value); });
}
int32_t ValueInt32(const RValue* p_value) noexcept {
  return Guarded(0, [&] { return script::RValueToInt32(*p_value); });
}
uint32_t ValueHash(const RValue* p_value) noexcept {
  return Guarded(0u, [&] { return script::RValueHash32(*p_value); });
}
void ArraySet(RValue* p_array, RValue* p_value, VVObjectBase* p_owner, int p_index) noexcept {
  GuardedVoid([&] { script::ArraySetElement(p_array, p_value, p_owner, p_index); });
}
void ArrayGet(RValue* r_result, RValue* p_array, VVObjectBase* p_owner, int p_index) noexcept {
  GuardedVoid([&] { script::ArrayIndexAccess(r_result, p_array, p_owner, p_index, false, false); });
}
void Assign(RValue* p_destination, const RValue* p_source) noexcept {
  GuardedVoid([&] { script::RValueAssign(p_destination, p_source); });
}
int32_t KindOf(const RValue* p_value) noexcept {
  return int32_t(p_value->kind & script::kKindMask);
}
void FreeValue(RValue* p_value) noexcept {
  GuardedVoid([&] { script::RValueSetUndefined(p_value); });
}
void SetStringCopy(RValue* p_value, const char* p_text) noexcept {
  GuardedVoid([&] { script::RValueSetStringCopy(p_value, p_text ? p_text : ""); });
}
void MakeRealArray(RValue* p_value, int p_count, const double* p_reals) noexcept {
  GuardedVoid([&] {
    script::RValueSetUndefined(p_value);
    script::RValueInitNewArray(p_value, p_count > 0 ? p_count : 0);
    for (int i = 0; i < p_count; ++i) {
      RValue element;
      script::RValueInitReal(&element, p_reals[i]);
      script::ArraySetElement(p_value, &element, nullptr, i);
    }
  });
}
int32_t FindScript(const char* p_name) noexcept {
  return Guarded(-1, [&] {
    const int32_t index = p_name ? script::FindScriptIndexByName(p_name) : -1;
    return index < 0                              ? -1
           : index < script::kFirstScriptFunction ? index + script::kFirstScriptFunction
                                                  : index;
  });
}
bool CallByIndex(int p_index, VVObjectBase* p_self, VVObjectBase* p_other, int p_argc, RValue* r_result,
                 RValue* p_args) noexcept {
  return Guarded(
      false, [&] { return script::CallFunctionByIndex(p_index, p_self, p_other, p_argc, r_result, p_args); });
}
bool FindFunction(const char* p_name, int* out_index) noexcept {
  return Guarded(false, [&] { return p_name && script::FindFunctionIndexByName(p_name, out_index); });
}

// --- 33-38: HTTP requests and sprite downloads, through the runner --------------------------------

void HttpGet(const char* p_url, ExtensionHttpProcess p_process, ExtensionHttpCleanup p_cleanup,
             void* p_user_data) noexcept {
  if (!p_url) return;
  GuardedVoid([&] { (void)Runner().ExtensionHttpGet(p_url, p_process, p_cleanup, p_user_data); });
}
void HttpPost(const char* p_url, const char* p_text, ExtensionHttpProcess p_process,
              ExtensionHttpCleanup p_cleanup, void* p_user_data) noexcept {
  if (!p_url) return;
  GuardedVoid([&] {
    (void)Runner().ExtensionHttpPost(p_url, p_text ? p_text : "", p_process, p_cleanup, p_user_data);
  });
}
// The library's last value is the request's time-out; the body is a text measured to its end (a
// length the library never gave is not read past it).
void HttpRequest(const char* p_url, const char* p_method, const char* p_headers, const char* p_body,
                 ExtensionHttpProcess p_process, ExtensionHttpCleanup p_cleanup, void* p_user_data,
                 int p_timeout_ms) noexcept {
  if (!p_url || !p_method) return;
  GuardedVoid([&] {
    (void)Runner().ExtensionHttpRequest(p_url, p_method, p_headers ? p_headers : "", p_body, p_process,
                                        p_cleanup, p_user_data, p_timeout_ms);
  });
}
int SpriteDownloadProcess(data::HTTP_REQ_CONTEXT* p_record, void* p_user_data, int* out_map) noexcept {
  return Guarded(0,
                 [&] { return int(Runner().ExtensionSpriteDownloadReply(p_record, p_user_data, out_map)); });
}
void SpriteDownloadCleanup(data::HTTP_REQ_CONTEXT* p_record) noexcept {
  GuardedVoid([&] { Runner().ExtensionSpriteDownloadFree(p_record); });
}
void* PrepareSpriteDownload(int* out_sprite, int p_x_origin, int p_y_origin, int p_frames,
                            int p_flags) noexcept {
  return Guarded(static_cast<void*>(nullptr), [&] {
    return Runner().ExtensionPrepareSpriteDownload(out_sprite, p_x_origin, p_y_origin, p_frames, p_flags);
  });
}

// --- 39-44: clock and locks -----------------------------------------------------------------------

int64_t TimeMicroseconds() noexcept {
  return GetTimeMicroseconds();
}
void Sleep(int64_t p_microseconds) noexcept {
  PreciseSleep(p_microseconds, true);
}
platform::Mutex* CreateLock(const char* p_name) noexcept {
  return Guarded(static_cast<platform::Mutex*>(nullptr),
                 [&] { return std::make_unique<platform::Mutex>(p_name).release(); });
}
void DestroyLock(platform::Mutex* p_lock) noexcept {
  std::unique_ptr<platform::Mutex> owned(p_lock);
}
void Lock(platform::Mutex* p_lock) noexcept {
  if (p_lock) p_lock->Lock();
}
void Unlock(platform::Mutex* p_lock) noexcept {
  if (p_lock) p_lock->Unlock();
}

// --- 45-60: events, maps, lists, buffers ---------------------------------------------------------

void PostEvent(int p_map, int p_subtype) noexcept {
  GuardedVoid([&] { data::PostAsyncEvent(p_map, p_subtype); });
}
void PostEventWithBuffer(int p_map, int p_buffer, int p_subtype) noexcept {
  GuardedVoid([&] { data::PostAsyncEventWithBuffer(p_map, p_buffer, p_subtype); });
}
// (count, key, real, text, key, real, text, ...): a null text makes the entry a number.
int MapFromPairs(int p_count, ...) noexcept {
  std::vector<const char*> keys;
  std::vector<double> reals;
  std::vector<const char*> texts;
  va_list args;
  va_start(args, p_count);
  for (int i = 0; i < p_count; ++i) {
    keys.push_back(va_arg(args, const char*));
    reals.push_back(va_arg(args, double));
    texts.push_back(va_arg(args, const char*));
  }
  va_end(args);
  const int32_t count = p_count > 0 ? p_count : 0;
  return Guarded(
      -1, [&] { return int(data::CreateDsMapFromPairs(count, keys.data(), reals.data(), texts.data())); });
}
bool MapAddReal(int p_map, const char* p_key, double p_value) noexcept {
  return Guarded(false, [&] { return data::DsMapAddReal(p_map, p_key, p_value); });
}
bool MapAddString(int p_map, const char* p_key, const char* p_text) noexcept {
  return Guarded(false, [&] { return data::DsMapAddString(p_map, p_key, p_text); });
}
bool MapAddInt64(int p_map, const char* p_key, int64_t p_value) noexcept {
  return Guarded(false, [&] {
    platform::MutexLock lock(data::DsMutex());
    return data::FindDsMapByIndex(p_map) != nullptr && data::DsMapAddInt64(p_map, p_key, p_value);
  });
}
bool BufferContents(int p_buffer, void** out_memory, int* out_size) noexcept {
  return Guarded(false, [&] {
    platform::MutexLock lock(BufferMutex());
    data::IBuffer* buffer = data::FindBufferByIndex(p_buffer);
    if (!buffer) return false;
    const int32_t used = buffer->UsedSize();
    *out_memory = nullptr;
    *out_size = 0;
    if (used > 0) {
      *out_memory = script::MemAlloc(uint64_t(used), false);
      std::memcpy(*out_memory, buffer->Data(), size_t(used));
      *out_size = used;
    }
    return true;
  });
}
int BufferWrite(int p_buffer, int p_offset, const void* p_memory, int p_size, bool p_grow,
                bool p_wrap) noexcept {
  return Guarded(-1, [&] {
    platform::MutexLock lock(BufferMutex());
    data::IBuffer* buffer = data::FindBufferByIndex(p_buffer);
    if (!buffer) return -1;
    return int(data::CopyMemoryIntoBuffer(buffer, static_cast<const unsigned char*>(p_memory), p_size, 0,
                                          p_size, p_offset, p_grow, p_wrap, false));
  });
}
int NewBuffer(int p_size, int p_kind, int p_alignment) noexcept {
  return Guarded(-1, [&] { return int(data::CreateBuffer(p_size, p_kind, p_alignment)); });
}
int ListCreate() noexcept {
  return Guarded(-1, [] { return int(data::DsListCreate()); });
}
void MapAddList(int p_map, const char* p_key, int p_list) noexcept {
  GuardedVoid([&] { data::DsMapAddList(p_map, p_key, p_list); });
}
void ListAddMap(int p_list, int p_map) noexcept {
  GuardedVoid([&] {
    platform::MutexLock lock(data::DsMutex());
    data::DsListAddMap(p_list, p_map);
  });
}
void MapClear(int p_map) noexcept {
  GuardedVoid([&] {
    platform::MutexLock lock(data::DsMutex());
    data::DsMapClear(p_map);
  });
}
void ListClear(int p_list) noexcept {
  GuardedVoid([&] {
    platform::MutexLock lock(data::DsMutex());
    data::DsListClear(p_list);
  });
}

// --- 61-70: files, base64, allowed paths ----------------------------------------------------------

bool ExistsForRead(const char* p_name) noexcept {
  return p_name && Guarded(false, [&] { return data::FileExistsInBundle(p_name); });
}
bool MapForRead(char* out_path, int p_size, const char* p_name) noexcept {
  if (!p_name) return false;
  GuardedVoid([&] { data::MapPathForRead(out_path, p_size, p_name); });
  return true;
}
bool ExistsInSaveArea(const char* p_name) noexcept {
  return p_name && Guarded(false, [&] { return data::FileExistsInSaveArea(p_name); });
}
bool MapForWrite(char* out_path, int p_size, const char* p_name) noexcept {
  if (!p_name) return false;
  GuardedVoid([&] { data::MapPathForWrite(out_path, p_size, p_name); });
  return true;
}
bool EncodeBase64(const void* p_memory, int p_size, char* out_text, int p_out_size) noexcept {
  const int groups = (p_size + 2) / 3;
  if (p_size < 0 || p_out_size < 4 || p_out_size / 4 - 1 < groups) return false;
  return Guarded(false,
                 [&] { return data::Base64Encode(p_memory, size_t(p_size), out_text, size_t(p_out_size)); });
}
void ListAddInt64(int p_list, int64_t p_value) noexcept {
  GuardedVoid([&] { data::DsListAddInt64(p_list, p_value); });
}
bool Allow(data::PathList& r_list, const char* p_path, bool p_directory) noexcept {
  if (!p_path) return true;
  GuardedVoid([&] {
    const bool covered =
        p_directory ? data::PathListMatchesDirectory(r_list, p_path) : data::PathListMatches(r_list, p_path);
    if (!covered) data::PathListAdd(&r_list, p_path, p_directory);
  });
  return true;
}
bool AllowReadDirectory(const char* p_path) noexcept {
  return Allow(data::ReadAllowList(), p_path, true);
}
bool AllowReadFile(const char* p_path) noexcept {
  return Allow(data::ReadAllowList(), p_path, false);
}
bool AllowWriteDirectory(const char* p_path) noexcept {
  return Allow(data::WriteAllowList(), p_path, true);
}
bool AllowWriteFile(const char* p_path) noexcept {
  return Allow(data::WriteAllowList(), p_path, false);
}

// --- 71-99: kinds, maps, structs, paths, options ---------------------------------------------------

const char* ValueKindName(const RValue* p_value) noexcept {
  return Guarded(static_cast<const char*>(""), [&] { return script::RValueKindName(*p_value); });
}
void MapAddBool(int p_map, const char* p_key, bool p_value) noexcept {
  if (!p_key) return;
  GuardedVoid([&] {
    platform::MutexLock lock(data::DsMutex());
    data::DsMapAddBoolSafe(p_map, p_key, p_value);
  });
}
void MapAddValue(int p_map, const char* p_key, const RValue* p_value) noexcept {
  if (!p_key || !p_value) return;
  GuardedVoid([&] {
    platform::MutexLock lock(data::DsMutex());
    data::DsMapAddValue(p_map, p_key, *p_value);
  });
}
void MapDestroy(int p_map) noexcept {
  GuardedVoid([&] {
    platform::MutexLock lock(data::DsMutex());
    data::DsMapDestroyIfExists(p_map);
  });
}
void NewStruct(RValue* out_value) noexcept {
  GuardedVoid([&] {
    script::RValueSetUndefined(out_value);
    script::RValueInitNewStruct(out_value);
  });
}
template <typename Set>
void StructSet(RValue* p_struct, const char* p_name, Set&& p_set) noexcept {
  VVObjectBase* object = StructOf(p_struct);
  if (!object || !p_name) return;
  GuardedVoid([&] {
    script::GcContextScope context(object);
    p_set(object);
  });
}
void StructSetBool(RValue* p_struct, const char* p_name, bool p_value) noexcept {
  StructSet(p_struct, p_name, [&](VVObjectBase* p_object) { p_object->SetMemberBool(p_name, p_value, 0); });
}
void StructSetReal(RValue* p_struct, const char* p_name, double p_value) noexcept {
  StructSet(p_struct, p_name, [&](VVObjectBase* p_object) { p_object->SetMemberReal(p_name, p_value, 0); });
}
void StructSetInt32(RValue* p_struct, const char* p_name, int32_t p_value) noexcept {
  StructSet(p_struct, p_name,
            [&](VVObjectBase* p_object) { p_object->SetMemberReal(p_name, double(p_value), 0); });
}
void StructSetValue(RValue* p_struct, const char* p_name, const RValue* p_value) noexcept {
  StructSet(p_struct, p_name, [&](VVObjectBase* p_object) { p_object->SetMemberRValue(p_name, p_value, 0); });
}
void StructSetText(RValue* p_struct, const char* p_name, const char* p_text) noexcept {
  StructSet(p_struct, p_name,
            [&](VVObjectBase* p_object) { p_object->SetMemberString(p_name, p_text ? p_text : "", 0); });
}
bool ReadListCoversDirectory(const char* p_path) noexcept {
  return p_path &&
         Guarded(false, [&] { return data::PathListMatchesDirectory(data::ReadAllowList(), p_path); });
}
bool WriteListMatches(const char* p_path) noexcept {
  return p_path && Guarded(false, [&] { return data::PathListMatches(data::WriteAllowList(), p_path); });
}
bool ReadListAdd(const char* p_path, bool p_directory) noexcept {
  if (p_path) GuardedVoid([&] { data::PathListAdd(&data::ReadAllowList(), p_path, p_directory); });
  return true;
}
bool IsDirectory(const char* p_path) noexcept {
  return p_path && data::DirectoryExistsUtf8(p_path);
}
data::IBuffer* FindBuffer(int p_buffer) noexcept {
  return data::FindBufferByIndex(p_buffer);
}
int BufferPosition(data::IBuffer* p_buffer) noexcept {
  return p_buffer ? int(p_buffer->Tell()) : 0;
}
void* BufferAddress(data::IBuffer* p_buffer) noexcept {
  return p_buffer ? p_buffer->Data() : nullptr;
}
const char* SaveAreaPrefix() noexcept {
  return data::GetSaveAreaPrefix();
}
void StructSetInt64(RValue* p_struct, const char* p_name, int64_t p_value) noexcept {
  StructSet(p_struct, p_name, [&](VVObjectBase* p_object) { p_object->SetMemberInt64(p_name, p_value, 0); });
}
RValue* StructMember(RValue* p_struct, const char* p_name) noexcept {
  VVObjectBase* object = StructOf(p_struct);
  if (!object || !p_name) return nullptr;
  return Guarded(static_cast<RValue*>(nullptr), [&] { return object->FindVariableByName(p_name); });
}
int StructMemberNames(RValue* p_struct, const char** out_names, int* r_count) noexcept {
  VVObjectBase* object = StructOf(p_struct);
  script::VariableMap* map = object ? object->Variables() : nullptr;
  if (!map) {
    if (r_count) *r_count = 0;
    return 0;
  }
  const int total = int(map->Used());
  if (!r_count) return total;
  int written = 0;
  map->ForEach([&](int32_t p_slot, RValue*&) {
    if (written < *r_count && out_names) out_names[written++] = script::VariableNameFromSlot(p_slot);
  });
  *r_count = written;
  return total;
}
RValue* ArgumentStruct(RValue* p_args, int p_index) noexcept {
  if (script::IsKind(p_args[p_index], ValueKind::Object)) return &p_args[p_index];
  GuardedVoid([&] {
    script::ReportRuntimeError("%s argument %d incorrect type (%s) expecting a struct (object)",
                               script::CurrentBuiltinName(), p_index + 1,
                               script::RValueKindName(p_args[p_index]));
  });
  return nullptr;
}
void OptionValue(RValue* out_value, const char* p_package, const char* p_option) noexcept {
  GuardedVoid([&] {
    ExtensionGetOptionValue(ExtensionFindPackage(p_package ? p_package : ""), p_option ? p_option : "",
                            out_value);
  });
}
const char* OptionText(const char* p_package, const char* p_option) noexcept {
  std::string& held = HostSystem::State().extension_services.option_text;
  return Guarded(static_cast<const char*>(""), [&] {
    script::ScopedRValue value;
    ExtensionGetOptionValue(ExtensionFindPackage(p_package ? p_package : ""), p_option ? p_option : "",
                            value.Get());
    return KeepText(held, script::ArgumentToString(value.Get(), 0));
  });
}
double OptionReal(const char* p_package, const char* p_option) noexcept {
  return Guarded(0.0, [&] {
    script::ScopedRValue value;
    ExtensionGetOptionValue(ExtensionFindPackage(p_package ? p_package : ""), p_option ? p_option : "",
                            value.Get());
    const bool is_number =
        script::IsKind(value.Value(), ValueKind::Real) || script::IsKind(value.Value(), ValueKind::Bool);
    return is_number ? value.Value().val : 0.0;
  });
}
int32_t GeneralFlag() noexcept {
  return GetGeneralSettings().extension_service_flag ? 1 : 0;
}
int32_t ArrayLength(const RValue* p_value) noexcept {
  if (!p_value || !script::IsKind(*p_value, ValueKind::Array) || !p_value->pArray) return -1;
  return script::ArrayLength(*p_value);
}
const char* ServiceExtensionVersion(const char* p_package) noexcept {
  std::string& held = HostSystem::State().extension_services.version_text;
  return Guarded(static_cast<const char*>(""), [&] {
    script::ScopedRValue value;
    ExtensionGetVersion(ExtensionFindPackage(p_package ? p_package : ""), value.Get());
    script::TextTriple text(64);
    text.AppendValue(value.Value());
    return KeepText(held, text.Text());
  });
}

template <typename F>
void* Entry(F* p_function) {
  return reinterpret_cast<void*>(p_function);
}

// Itanium names of `void VVExtensionInitialise(const VVRunnerInterface*, <64-bit size>)`, then a
// plain C export of the same name.
constexpr const char* kInitialiseSymbols[] = {
    "_Z21VVExtensionInitialisePK17VVRunnerInterfacey",
    "_Z21VVExtensionInitialisePK17VVRunnerInterfacem",
    "VVExtensionInitialise",
};

}  // namespace

void BuildRunnerInterface(VVRunnerInterface* out_table) {
  void* const entries[kRunnerInterfaceEntries] = {
      Entry(DebugPrint),
      Entry(ReleasePrint),
      Entry(ShowMessage),
      Entry(ReportError),
      Entry(Alloc),
      Entry(Realloc),
      Entry(Free),
      Entry(Duplicate),
      Entry(ArgBool),
      Entry(ArgFloat),
      Entry(ArgReal),
      Entry(ArgInt32),
      Entry(ArgUInt32),
      Entry(ArgInt64),
      Entry(ArgPointer),
      Entry(ArgInt64OrPointer),
      Entry(ArgString),
      Entry(ValueBool),
      Entry(ValueReal),
      Entry(ValuePointer),
      Entry(ValueInt64),
      Entry(ValueInt32),
      Entry(ValueHash),
      Entry(ArraySet),
      Entry(ArrayGet),
      Entry(Assign),
      Entry(KindOf),
      Entry(FreeValue),
      Entry(SetStringCopy),
      Entry(MakeRealArray),
      Entry(FindScript),
      Entry(CallByIndex),
      Entry(FindFunction),
      Entry(HttpGet),
      Entry(HttpPost),
      Entry(HttpRequest),
      Entry(SpriteDownloadProcess),
      Entry(SpriteDownloadCleanup),
      Entry(PrepareSpriteDownload),
      Entry(TimeMicroseconds),
      Entry(Sleep),
      Entry(CreateLock),
      Entry(DestroyLock),
      Entry(Lock),
      Entry(Unlock),
      Entry(PostEvent),
      Entry(PostEventWithBuffer),
      Entry(MapFromPairs),
      Entry(MapAddReal),
      Entry(MapAddString),
      Entry(MapAddInt64),
      Entry(BufferContents),
      Entry(BufferWrite),
      Entry(NewBuffer),
      &HostSystem::State().extension_services.unused_flag,
      data::AsyncRequestCounterAddress(),
      Entry(ListCreate),
      Entry(MapAddList),
      Entry(ListAddMap),
      Entry(MapClear),
      Entry(ListClear),
      Entry(ExistsForRead),
      Entry(MapForRead),
      Entry(ExistsInSaveArea),
      Entry(MapForWrite),
      Entry(EncodeBase64),
      Entry(ListAddInt64),
      Entry(AllowReadDirectory),
      Entry(AllowReadFile),
      Entry(AllowWriteDirectory),
      Entry(AllowWriteFile),
      Entry(ValueKindName),
      Entry(MapAddBool),
      Entry(MapAddValue),
      Entry(MapDestroy),
      Entry(NewStruct),
      Entry(StructSetBool),
      Entry(StructSetReal),
      Entry(StructSetInt32),
      Entry(StructSetValue),
      Entry(StructSetText),
      Entry(ReadListCoversDirectory),
      Entry(WriteListMatches),
      Entry(ReadListAdd),
      Entry(IsDirectory),
      Entry(FindBuffer),
      Entry(BufferPosition),
      Entry(BufferAddress),
      Entry(SaveAreaPrefix),
      Entry(StructSetInt32),
      Entry(StructSetInt64),
      Entry(StructMember),
      Entry(StructMemberNames),
      Entry(ArgumentStruct),
      Entry(OptionValue),
      Entry(OptionText),
      Entry(OptionReal),
      Entry(GeneralFlag),
      Entry(ArrayLength),
      Entry(ServiceExtensionVersion),
  };
  std::memcpy(out_table->entries, entries, sizeof entries);
}

void InitialiseLibrary(const platform::SharedLibrary& p_library) {
  for (const char* symbol : kInitialiseSymbols) {
    void* entry = p_library.Find(symbol);
    if (!entry) continue;
    VVRunnerInterface table;
    BuildRunnerInterface(&table);
    using Initialise = void (*)(const VVRunnerInterface*, uint64_t);
    reinterpret_cast<Initialise>(entry)(&table, sizeof table);
    RaiseKeptServiceError();
    return;
  }
}

void HandOverCallbacks(void* p_entry) {
  using RegisterCallbacks = void (*)(void*, void*, void*, void*);
  reinterpret_cast<RegisterCallbacks>(p_entry)(Entry(PostEvent), Entry(MapFromPairs), Entry(MapAddReal),
                                               Entry(MapAddString));
  RaiseKeptServiceError();
}

void RaiseKeptServiceError() {
  std::exception_ptr kept = KeptError();
  KeptError() = nullptr;
  if (kept) std::rethrow_exception(kept);
}

}  // namespace host
