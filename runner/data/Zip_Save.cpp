// Zip archives made by scripts: zip_create gives a collected object that gathers (name in
// archive, source file) pairs with zip_add_file; zip_save reads every source (the save area's
// first, then the game's own), puts the archive together with libzip and writes it whole into
// the save area in the next asynchronous-events phase, then raises one save/load event (72)
// with "id" and "status" (0 written, -1 failed: a missing source writes no archive at all).
#include <zip.h>

#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runner/data/Async_Event.h"
#include "runner/data/Buffer_Manager.h"
#include "runner/data/Ds_Table.h"
#include "runner/data/File_Sandbox.h"
#include "runner/data/File_State.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"

namespace data {

using script::RValue;

namespace {

constexpr int32_t kMaximumLevel = 9;
// The object kind of a zip being put together by scripts.
constexpr script::ObjectKind kZipFileKind = static_cast<script::ObjectKind>(28);

// The object scripts hold; kept alive by the object container while a save runs.
class VVZipFile final : public script::VVObjectBase {
 public:
  VVZipFile() : VVObjectBase(uint32_t(script::ValueKind::Unset)) {
    m_kind = kZipFileKind;
    RegisterObject();
  }
  void Free(bool p_keep_map) override {
    FreeContents(p_keep_map, nullptr);
    delete this;
  }
  void ThreadFree(bool p_keep_map, script::GCFreeList* p_list) override {
    FreeContents(p_keep_map, p_list);
    delete this;
  }

  struct Entry {
    std::string name;
    std::string source;
  };
  std::vector<Entry> entries;
  bool is_saving = false;
};

// The archive of p_files (name, bytes) in memory, or none when libzip refuses it.
std::optional<std::string> BuildArchive(const std::vector<std::pair<std::string, std::string>>& p_files) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_error_fini(&error);
  if (!target) return std::nullopt;
  zip_source_keep(target);  // the bytes are read back after the close
  zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, nullptr);
  bool built = archive != nullptr;
  for (size_t i = 0; built && i < p_files.size(); ++i) {
    zip_source_t* source = zip_source_buffer(archive, p_files[i].second.data(), p_files[i].second.size(), 0);
    built = source && zip_file_add(archive, p_files[i].first.c_str(), source, ZIP_FL_ENC_UTF_8) >= 0;
    if (source && !built) zip_source_free(source);
  }
  if (archive && (!built || zip_close(archive) != 0)) {
    zip_discard(archive);
    built = false;
  }
  std::optional<std::string> bytes;
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (built && zip_source_stat(target, &stat) == 0 && zip_source_open(target) == 0) {
    bytes.emplace(size_t(stat.size), '\0');
    if (zip_source_read(target, bytes->data(), stat.size) != zip_int64_t(stat.size)) bytes.reset();
    zip_source_close(target);
  }
  zip_source_free(target);
  return bytes;
}

class ZipSaveRequest final : public HTTP_REQ_CONTEXT {
 public:
  ZipSaveRequest(VVZipFile* p_zip, std::string p_output)
      : HTTP_REQ_CONTEXT(nullptr, 0, Finish, EndSave, nullptr, false),
        zip(p_zip),
        output(std::move(p_output)) {
    per_frame = Process;
  }

  VVZipFile* zip;
  std::string output;
  int32_t outcome = -1;

  static void Process(HTTP_REQ_CONTEXT* p_record) {
    auto* request = static_cast<ZipSaveRequest*>(p_record);
    if (request->state == int32_t(RequestState::Complete)) return;
    request->state = int32_t(RequestState::Complete);
    std::vector<std::pair<std::string, std::string>> files;
    for (const VVZipFile::Entry& entry : request->zip->entries) {
      const char* source = entry.source.c_str();
      int32_t size = 0;
      unsigned char* bytes =
          FileExistsInSaveArea(source) ? ReadSaveAreaFile(source, &size) : ReadBundleFile(source, &size);
      if (!bytes) {
        platform::ReleaseConsole().OutputError("Couldn't load file: %s to add to zip: %s\n", source,
                                               request->output.c_str());
        return;
      }
      files.emplace_back(entry.name, std::string(reinterpret_cast<const char*>(bytes), size_t(size)));
      script::MemFree(bytes);
    }
    std::optional<std::string> archive = BuildArchive(files);
    if (!archive) {
      platform::ReleaseConsole().OutputError("Couldn't finish creation of zip: %s\n",
                                             request->output.c_str());
      return;
    }
    if (archive->size() > size_t(std::numeric_limits<int32_t>::max()) ||
        !WriteFileToSaveArea(request->output.c_str(), archive->data(), int32_t(archive->size()))) {
      platform::ReleaseConsole().OutputError("Couldn't write file: %s\n", request->output.c_str());
      return;
    }
    request->outcome = 0;
  }

  // The zip is idle again before the event runs, so its handler may add files and save anew.
  static int32_t Finish(HTTP_REQ_CONTEXT* p_record, void*, int32_t* out_map) {
    auto* request = static_cast<ZipSaveRequest*>(p_record);
    EndSave(request);
    const char* keys[] = {"id", "status"};
    const double reals[] = {double(request->id), double(request->outcome)};
    *out_map = CreateDsMapFromPairs(2, keys, reals, nullptr);
    return kAsyncSubtypeSaveLoad;
  }

  // Ends the save once, whether its event ran or the pending events were discarded: the zip is
  // idle again and no longer kept alive for the save.
  static void EndSave(HTTP_REQ_CONTEXT* p_record) {
    auto* request = static_cast<ZipSaveRequest*>(p_record);
    if (request->zip == nullptr) return;
    request->zip->is_saving = false;
    script::RemoveFromObjectContainer(request->zip);
    request->zip = nullptr;
  }
};

// The zip object of argument p_index, or null.
VVZipFile* ZipArgument(const RValue* p_args, int32_t p_index) {
  if (!script::IsKind(p_args[p_index], script::ValueKind::Object) || !p_args[p_index].pObj) return nullptr;
  script::VVObjectBase* object = p_args[p_index].pObj;
  return object->m_kind == kZipFileKind ? static_cast<VVZipFile*>(object) : nullptr;
}

DS_BUILTIN(ZipCreate) {
  if (p_argc > 0) {
    const int32_t level = script::ArgumentToInt32(p_args, 0);
    if (level < 0 || level > kMaximumLevel)
      platform::ReleaseConsole().Output(
          "zip_create() - compression level must be between 0 and 9 but specified value was %d - reverting "
          "to "
          "default\n",
          level);
  }
  script::RValueSetObject(&r_result, new VVZipFile());
}

DS_BUILTIN(ZipAddFile) {
  script::RValueSetReal(&r_result, 0);
  if (p_argc < 3)
    return script::ReportRuntimeError("zip_add_file() - wrong number of arguments passed to function");
  VVZipFile* zip = ZipArgument(p_args, 0);
  if (!zip) return script::ReportRuntimeError("zip_add_file() - first argument should be zip file object");
  if (!script::IsKind(p_args[1], script::ValueKind::String))
    return script::ReportRuntimeError(
        "zip_add_file() - second argument should be path to destination location in zip file");
  if (!script::IsKind(p_args[2], script::ValueKind::String))
    return script::ReportRuntimeError("zip_add_file() - third argument should be path to source file");
  if (zip->is_saving)
    return script::ReportRuntimeError(
        "zip_add_file() - can't add new file as specified zip file is currently being saved");
  std::string name = script::ArgumentToString(p_args, 1);
  zip->entries.push_back({name, script::ArgumentToString(p_args, 2)});
}

DS_BUILTIN(ZipSave) {
  script::RValueSetReal(&r_result, -1);
  if (IsBufferGroupOpen())
    return script::ReportRuntimeError(
        "zip_save() not supported within buffer_async_group_begin()/buffer_async_group_end() block");
  if (p_argc != 2)
    return script::ReportRuntimeError("zip_save() - wrong number of arguments passed to function");
  VVZipFile* zip = ZipArgument(p_args, 0);
  if (!zip) return script::ReportRuntimeError("zip_save() - first argument should be zip file object");
  if (!script::IsKind(p_args[1], script::ValueKind::String))
    return script::ReportRuntimeError("zip_save() - second argument should be output path");
  if (zip->is_saving)
    return script::ReportRuntimeError(
        "zip_save() - can't trigger save as a save of the specified zip file is currently in progress");
  if (zip->entries.empty()) return;  // an archive without entries is never written
  zip->is_saving = true;
  script::AddToObjectContainer(zip);
  platform::MutexLock lock(HttpMutex());
  script::RValueSetReal(&r_result, (new ZipSaveRequest(zip, script::ArgumentToString(p_args, 1)))->id);
}

const DsBuiltinRow kZipSaveRows[] = {
    {"zip_create", -1, ZipCreate},
    {"zip_add_file", 3, ZipAddFile},
    {"zip_save", 2, ZipSave},
};

}  // namespace

std::span<const DsBuiltinRow> ZipSaveBuiltins() {
  return kZipSaveRows;
}

}  // namespace data
