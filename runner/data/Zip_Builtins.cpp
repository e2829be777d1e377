// The zip unpacking built-ins: zip_unzip unpacks at once; zip_unzip_async unpacks in the next
// asynchronous-events phase and reports with one save/load event (72) holding "id" and "status"
// (0 when every entry was written, -1 otherwise). Both paths go through the save-area sandbox.
#include <string>

#include "runner/data/Async_Event.h"
#include "runner/data/Buffer_Manager.h"
#include "runner/data/Ds_Table.h"
#include "runner/data/File_Sandbox.h"
#include "runner/data/File_State.h"
#include "runner/data/Zip_Archive.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"

namespace data {

using script::RValue;

namespace {

// One pending unpack. Process does the work and stores the outcome, and Finish later turns that
// into the event's map. The request holds its own copies of both paths, so it does not depend on
// the script's strings.
class UnzipRequest final : public HTTP_REQ_CONTEXT {
 public:
  UnzipRequest(std::string p_archive, std::string p_destination)
      : HTTP_REQ_CONTEXT(nullptr, 0, Finish, nullptr, nullptr, false),
        archive(std::move(p_archive)),
        destination(std::move(p_destination)) {
    per_frame = Process;
  }

  std::string archive;
  std::string destination;
  // Starts as failure, so an archive that cannot be loaded reports -1 without further code.
  int32_t outcome = -1;

  static void Process(HTTP_REQ_CONTEXT* p_record) {
    auto* request = static_cast<UnzipRequest*>(p_record);
    // A repeated call after completion must not unpack the archive again.
    if (request->state == int32_t(RequestState::Complete)) return;
    int32_t size = 0;
    const char* name = request->archive.c_str();
    unsigned char* bytes =
        FileExistsInSaveArea(name) ? ReadSaveAreaFile(name, &size) : ReadBundleFile(name, &size);
    if (!bytes) {
      platform::ReleaseConsole().OutputError("Couldn't load zip file: %s\n", name);
    } else {
      char folder[kBuiltinPathSize];
      (void)MapPathForWrite(folder, kBuiltinPathSize, request->destination.c_str());
      UnpackResult result = UnpackArchive(std::span<const uint8_t>(bytes, size_t(size)), folder, name);
      script::MemFree(bytes);
      // One failed entry makes the whole status -1, though files already written stay: with two
      // written and one refused, the script gets -1 and two files.
      request->outcome = result.opened && result.failed == 0 ? 0 : -1;
    }
    // Set on the failure path too, so a missing archive also counts as complete.
    request->state = int32_t(RequestState::Complete);
  }

  static int32_t Finish(HTTP_REQ_CONTEXT* p_record, void*, int32_t* out_map) {
    auto* request = static_cast<UnzipRequest*>(p_record);
    const char* keys[] = {"id", "status"};
    const double reals[] = {double(request->id), double(request->outcome)};
    *out_map = CreateDsMapFromPairs(2, keys, reals, nullptr);
    return kAsyncSubtypeSaveLoad;
  }
};

// The result is the archive's entry count, not the number of files written: a folder and two files
// give 3, even if one file failed.
DS_BUILTIN(ZipUnzip) {
  std::string archive = script::ArgumentToString(p_args, 0);
  std::string destination = script::ArgumentToString(p_args, 1);
  script::RValueSetReal(&r_result, UnzipToDirectory(archive.c_str(), destination.c_str()));
}

DS_BUILTIN(ZipUnzipAsync) {
  // Set first, so the early return below leaves -1 instead of a request id.
  script::RValueSetReal(&r_result, -1);
  if (IsBufferGroupOpen()) {
    script::ReportRuntimeError(
        "zip_unzip_async() not supported within buffer_async_group_begin()/buffer_async_group_end() block");
    return;
  }
  std::string archive = script::ArgumentToString(p_args, 0);
  std::string destination = script::ArgumentToString(p_args, 1);
  // The arguments are converted before the lock is taken, which keeps that work outside it. The
  // request is created and its id read while the lock is held; the script receives just that id,
  // to compare with "id" in the event.
  platform::MutexLock lock(HttpMutex());
  script::RValueSetReal(&r_result, (new UnzipRequest(std::move(archive), std::move(destination)))->id);
}

const DsBuiltinRow kZipRows[] = {
    {"zip_unzip", 2, ZipUnzip},
    {"zip_unzip_async", 2, ZipUnzipAsync},
};

}  // namespace

std::span<const DsBuiltinRow> ZipBuiltins() {
  return kZipRows;
}

}  // namespace data
