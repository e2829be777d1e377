// The save-area sandbox: path mapping, containment checks and whole-file operations.
#include "runner/data/File_Sandbox.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <vector>

#include "runner/data/Data.h"
#include "runner/data/Data_State.h"
#include "runner/data/File_Write.h"
#include "runner/data/Host_Paths.h"
#include "runner/data/Path_Allow.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"

namespace data {

namespace {

using detail::SandboxRoots;

// Turns a file name from a script into a full path inside the game's folder or the save area, and
// does whole-file work on such paths. A name is made absolute, resolved as text, compared with the
// roots, moved under the right one and checked once more through symlinks. A refused name comes
// out as an empty path, usually with status 0, so callers test both. The roots sit behind a mutex
// and are copied out before use, so no file work holds the lock. The wrappers at the end do no
// mapping and expect a path that has been through it.
SandboxRoots& Roots() {
  return DataSystem::State().sandbox;
}

// '\' becomes '/', then '.', '..' and repeated separators are resolved as text. p_path must be
// absolute; '..' never climbs above "/". The result has no trailing '/' (except "/" itself).
std::string Normalise(const std::string& p_path) {
  // "/a/./b//../c\d/" collects a and b, drops b at "..", then adds c and d, giving "/a/c/d".
  std::vector<std::string> parts;
  std::string part;
  auto flush = [&] {
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    part.clear();
  };
  for (char c : p_path) {
    if (c == '/' || c == '\\')
      flush();
    else
      part += c;
  }
  // The last component has no separator after it, so without this call "/a/b" would lose its b.
  flush();
  std::string result;
  for (const std::string& each : parts) result += "/" + each;
  return result.empty() ? "/" : result;
}

// Falls back to "/" when the directory cannot be read, so callers always get an absolute path.
std::string CurrentDirectory() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? Normalise(buffer) : std::string("/");
}

// The full path of p_name, a relative name taken from p_base.
std::string FullPath(const char* p_name, const std::string& p_base) {
  std::string name(p_name);
  // A leading backslash counts as absolute too: "\x\a.txt" becomes "/x/a.txt" whatever the base.
  // p_name must not be null.
  if (name[0] == '/' || name[0] == '\\') return Normalise(name);
  return Normalise(p_base + "/" + name);
}

// When p_path is p_directory or below it (whole components), the rest after it ("" or "/...").
bool Under(const std::string& p_path, const std::string& p_directory, std::string* out_rest = nullptr) {
  // An unset root contains nothing, so paths are refused, not accepted, when it is missing.
  if (p_directory.empty()) return false;
  // "/" needs its own case: the separator test below would look at the 'a' of "/a" and refuse it.
  if (p_directory == "/") {
    if (out_rest) *out_rest = p_path == "/" ? "" : p_path;
    return true;
  }
  if (p_path.compare(0, p_directory.size(), p_directory) != 0) return false;
  // Stops a match in the middle of a name: "/saveold/x" starts with "/save", but the next
  // character is 'o', so it is not inside.
  if (p_path.size() != p_directory.size() && p_path[p_directory.size()] != '/') return false;
  if (out_rest) *out_rest = p_path.substr(p_directory.size());
  return true;
}

// "/a/b" gives "/a", while "/a" and "/" both give "/".
std::string Parent(const std::string& p_path) {
  size_t slash = p_path.find_last_of('/');
  return slash == 0 || slash == std::string::npos ? "/" : p_path.substr(0, slash);
}

// p_path with its existing part resolved through symlinks.
std::string Resolved(const std::string& p_path) {
  // realpath fails on a file that is yet to be made, so components move from the end into rest
  // until what is left exists. If "/save" links to "/data/save", "/save/new/a.txt" becomes
  // "/data/save/new/a.txt". The path must be absolute.
  std::string existing = p_path;
  std::string rest;
  char buffer[PATH_MAX];
  while (!realpath(existing.c_str(), buffer)) {
    // "/" is its own parent, so the loop would never end without this exit.
    if (existing == "/") return p_path;
    size_t slash = existing.find_last_of('/');
    rest = existing.substr(slash) + rest;
    existing = Parent(existing);
  }
  return Normalise(std::string(buffer) + rest);
}

// The mapped path, followed through symlinks, is still inside the root.
bool StaysInside(const std::string& p_path, const std::string& p_root) {
  // Both sides are resolved because the root may itself be reached through a link; comparing
  // against its plain text would then refuse every path in it.
  return Under(Resolved(p_path), Resolved(p_root));
}

// Copies the result into the caller's buffer; a result that does not fit is refused.
void Emit(char* out_path, int32_t p_capacity, const std::string& p_result) {
  if (!out_path || p_capacity <= 0) return;
  // The terminator needs room as well, so a 10-character path needs a capacity of 11. A cut path
  // would name a different file, so the result is emptied instead.
  if (int64_t(p_result.size()) >= p_capacity) {
    out_path[0] = '\0';
    return;
  }
  std::memcpy(out_path, p_result.c_str(), p_result.size() + 1);
}

// A private copy of the roots, so a change made by a setter cannot reach a mapping already under
// way.
struct RootTexts {
  std::string bundle;
  std::string save;
  std::string working;
  bool has_working;
};

RootTexts CurrentRoots() {
  SandboxRoots& roots = Roots();
  std::lock_guard<std::mutex> guard(roots.lock);
  RootTexts texts;
  // A root given by SetSandboxRoots wins; an empty one falls back to the directory the runner
  // reports.
  texts.bundle = roots.bundle.empty() ? std::string(data::GetGameDirectory()) : roots.bundle;
  texts.save = roots.save.empty() ? std::string(data::GetSaveAreaPrefix()) : roots.save;
  texts.working = roots.working;
  texts.has_working = roots.has_working;
  // Roots are compared as normalised absolute paths; an empty save area stays empty (refused).
  if (!texts.bundle.empty())
    texts.bundle = Normalise(texts.bundle[0] == '/' ? texts.bundle : CurrentDirectory() + "/" + texts.bundle);
  // A relative save area is dropped, not completed from the current directory. With it empty, only
  // the write allow list can still permit a write.
  if (!texts.save.empty() && texts.save[0] == '/')
    texts.save = Normalise(texts.save);
  else
    texts.save.clear();
  if (texts.has_working)
    texts.working =
        Normalise(texts.working[0] == '/' ? texts.working : CurrentDirectory() + "/" + texts.working);
  return texts;
}

// The folder a whole-file write goes to exists; false after printing when it cannot be made.
bool EnsureParent(const std::string& p_path) {
  std::string parent = Parent(p_path);
  return DirectoryExistsUtf8(parent.c_str()) || CreateDirectoryTree(parent.c_str());
}

// Holds its own copy of the path, so the caller's name may go away before the job runs. The user
// pointer is only borrowed and must last until then.
struct ReadJob {
  std::string path;
  ReadFileCallback callback;
  void* user;
};

void RunReadJob(void* p_job) {
  std::unique_ptr<ReadJob> job(static_cast<ReadJob*>(p_job));
  int32_t size = 0;
  // A refused name arrives as an empty path and still calls back, with null and 0, so a job that
  // runs always answers.
  unsigned char* data = job->path.empty() ? nullptr : ReadFileUtf8(job->path.c_str(), &size);
  // The block passes to the callback; nothing here frees it afterwards.
  job->callback(data, data ? size : 0, job->user);
}

// A read dropped unrun (its queue went first) is freed without calling back.
void DiscardReadJob(void* p_job) {
  delete static_cast<ReadJob*>(p_job);
}

}  // namespace

void SetSandboxRoots(const char* p_bundle_directory, const char* p_save_area) {
  SandboxRoots& roots = Roots();
  std::lock_guard<std::mutex> guard(roots.lock);
  // Null clears the root, which brings back the default in CurrentRoots.
  roots.bundle = p_bundle_directory ? p_bundle_directory : "";
  roots.save = p_save_area ? p_save_area : "";
}

void SetSandboxWorkingDirectory(const char* p_directory) {
  SandboxRoots& roots = Roots();
  std::lock_guard<std::mutex> guard(roots.lock);
  roots.has_working = p_directory && *p_directory;
  roots.working = roots.has_working ? p_directory : "";
}

std::string SandboxBundleDirectory() {
  return CurrentRoots().bundle;
}
std::string SandboxSaveArea() {
  return CurrentRoots().save;
}

int32_t MapPathForRead(char* out_path, int32_t p_capacity, const char* p_name) {
  // Cleared first, so each early return leaves an empty path behind. Only a null name gives -1; a
  // refused one still returns 0.
  Emit(out_path, p_capacity, "");
  if (!p_name) return -1;
  if (!*p_name) return 0;
  RootTexts roots = CurrentRoots();
  // Relative names start from the current directory and are then moved: in "/home/u" with the game
  // in "/opt/game", "data/a.txt" becomes "/home/u/data/a.txt", leaves "/data/a.txt" as the rest
  // and ends as "/opt/game/data/a.txt".
  std::string full = FullPath(p_name, CurrentDirectory());
  std::string rest;
  std::string result;
  if (Under(full, roots.bundle)) {
    result = full;
  } else if (Under(full, CurrentDirectory(), &rest) ||
             (roots.has_working && Under(full, roots.working, &rest))) {
    result = roots.bundle + rest;
  } else if (PathListMatches(ReadAllowList(), full.c_str())) {
    // An allowed path lies outside the game's folder, so it is given back unchanged and skips the
    // containment check below.
    Emit(out_path, p_capacity, full);
    return 0;
  }
  if (!result.empty() && StaysInside(result, roots.bundle)) Emit(out_path, p_capacity, result);
  return 0;
}

int32_t MapPathForWrite(char* out_path, int32_t p_capacity, const char* p_name) {
  Emit(out_path, p_capacity, "");
  // Unlike the read mapping, an empty name is an error here too.
  if (!p_name || !*p_name) return -1;
  RootTexts roots = CurrentRoots();
  // Relative names start in the save area. With it at "/home/u/.game", "../x" becomes "/home/u/x";
  // if the current directory is "/home/u", the next step moves that back to "/home/u/.game/x".
  std::string full = FullPath(p_name, roots.save.empty() ? CurrentDirectory() : roots.save);
  bool allowed = PathListMatches(WriteAllowList(), full.c_str());
  std::string rest;
  std::string result;
  // The save area is tested first: it often lies below the current directory (a home folder).
  if (Under(full, roots.save)) {
    result = full;
  } else if (!roots.save.empty() && (Under(full, CurrentDirectory(), &rest) ||
                                     (roots.has_working && Under(full, roots.working, &rest)))) {
    result = roots.save + rest;
  }
  // The save area wins even for a path on the allow list; the warning then tells that the file
  // goes there.
  if (!result.empty() && StaysInside(result, roots.save)) {
    if (allowed)
      platform::ReleaseConsole().OutputError("Warning! Save location - redirected to: '%s'\n",
                                             result.c_str());
    Emit(out_path, p_capacity, result);
    return 0;
  }
  // Reached only when the name does not land in the save area.
  if (allowed) {
    Emit(out_path, p_capacity, full);
    return 0;
  }
  platform::ReleaseConsole().OutputError("Error! not allowing file operation with filename '%s'.\n",
                                         full.c_str());
  return 0;
}

bool FileExistsInBundle(const char* p_name) {
  char path[kMappedPathSize];
  return MapPathForRead(path, kMappedPathSize, p_name) == 0 && *path && FileExistsUtf8(path);
}

// Follows the write mapping, so a name on the write allow list is looked for at its own place
// outside the save area.
bool FileExistsInSaveArea(const char* p_name) {
  char path[kMappedPathSize];
  return MapPathForWrite(path, kMappedPathSize, p_name) == 0 && *path && FileExistsUtf8(path);
}

// The block comes from script::MemAlloc, so the caller frees it with script::MemFree.
unsigned char* ReadBundleFile(const char* p_name, int32_t* out_size) {
  char path[kMappedPathSize];
  if (MapPathForRead(path, kMappedPathSize, p_name) != 0 || !*path) return nullptr;
  return ReadFileUtf8(path, out_size);
}

unsigned char* ReadSaveAreaFile(const char* p_name, int32_t* out_size) {
  char path[kMappedPathSize];
  if (MapPathForWrite(path, kMappedPathSize, p_name) != 0 || !*path) return nullptr;
  return ReadFileUtf8(path, out_size);
}

bool WriteFileToSaveArea(const char* p_name, const void* p_data, int32_t p_length) {
  char path[kMappedPathSize];
  if (MapPathForWrite(path, kMappedPathSize, p_name) != 0 || !*path) return false;
  return WriteWholeFileUtf8(path, p_data, p_length);
}

bool DeleteSaveAreaFile(const char* p_name) {
  char path[kMappedPathSize];
  if (MapPathForWrite(path, kMappedPathSize, p_name) != 0 || !*path) return false;
  if (IsSaveAreaRoot(path)) return false;  // never the root itself
  return unlink(path) == 0;
}

// Compares the normalised text, so "/save/" and "/save/." both match a root of "/save". The path
// must be absolute.
bool IsSaveAreaRoot(const char* p_path) {
  return p_path && Normalise(p_path) == CurrentRoots().save;
}

bool ReadBundleFileAsync(platform::IJobQueue& p_jobs, const char* p_name, ReadFileCallback p_callback,
                         void* p_user) {
  // False means the callback will never run. A refused name is not caught here: it is queued and
  // answered with null data.
  if (!p_name || !p_callback) return false;
  char path[kMappedPathSize];
  (void)MapPathForRead(path, kMappedPathSize, p_name);
  auto job = std::make_unique<ReadJob>(ReadJob{path, p_callback, p_user});
  if (!p_jobs.QueueBackgroundJob(RunReadJob, job.get(), DiscardReadJob)) return false;
  // Only the pointer is forgotten, without touching the object, so this works even if the job has
  // already run and been freed.
  job.release();  // RunReadJob or DiscardReadJob frees it
  return true;
}

// --- Plain wrappers ---------------------------------------------------------------------------

FILE* FileOpenUtf8(const char* p_path, const char* p_mode) {
  return p_path && p_mode ? std::fopen(p_path, p_mode) : nullptr;
}

bool FileExistsUtf8(const char* p_path) {
  struct stat info;
  if (!p_path || stat(p_path, &info) != 0 || S_ISDIR(info.st_mode)) return false;
  // A file that is there but cannot be opened for reading counts as missing.
  FILE* file = std::fopen(p_path, "rb");
  if (file) std::fclose(file);
  return file != nullptr;
}

unsigned char* ReadFileUtf8(const char* p_path, int32_t* out_size) {
  FILE* file = FileOpenUtf8(p_path, "rb");
  if (!file) return nullptr;
  struct stat info;
  // Only regular files are read, and the size limit leaves room for the extra zero byte within an
  // int32_t.
  if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > INT32_MAX - 1) {
    std::fclose(file);
    return nullptr;
  }
  // The stream uses this memory until fclose, so it must outlive the stream, and it has to be set
  // before the first read.
  std::vector<char> stdio_buffer(32 * 1024);
  std::setvbuf(file, stdio_buffer.data(), _IOFBF, stdio_buffer.size());
  auto size = int32_t(info.st_size);
  // The extra byte holds a terminating zero that out_size does not count. An empty file gives a
  // one-byte block, so null always means failure, and out_size is then left alone.
  auto* block = static_cast<unsigned char*>(script::MemAlloc(uint64_t(size) + 1, false));
  if (block) {
    size_t read = std::fread(block, 1, size_t(size), file);
    size = int32_t(read);  // a file that shrank meanwhile gives what was there
    block[size] = 0;
    if (out_size) *out_size = size;
  }
  std::fclose(file);
  return block;
}

bool DirectoryExistsUtf8(const char* p_path) {
  struct stat info;
  return p_path && stat(p_path, &info) == 0 && S_ISDIR(info.st_mode);
}

// Makes one level only, and fails when the directory is already there.
bool CreateDirectoryUtf8(const char* p_path) {
  return p_path && mkdir(p_path, 0755) == 0;
}

bool CreateDirectoryTree(const char* p_path) {
  if (!p_path || !*p_path) return false;
  if (DirectoryExistsUtf8(p_path)) return true;
  std::string path(p_path);
  size_t slash = path.find_last_of('/');
  std::string parent = slash == std::string::npos ? "" : path.substr(0, slash);
  // Parents come first: for "/save/a/b" with only "/save" there, the inner call makes "/save/a".
  // Its failure is already logged, so nothing is printed here.
  if (!parent.empty() && !CreateDirectoryTree(parent.c_str())) return false;
  // Something else may make the directory between the check and mkdir. That counts as success, but
  // a plain file of that name does not.
  if (mkdir(p_path, 0755) == 0 || (errno == EEXIST && DirectoryExistsUtf8(p_path))) return true;
  platform::ReleaseConsole().OutputError("Error creating directory %s (error code %u)\n", p_path,
                                         unsigned(errno));
  return false;
}

void CreateParentDirectory(const char* p_path) {
  if (!p_path) return;
  std::string path(p_path);
  size_t slash = path.find_last_of("\\/");
  // A slash at position 0 means the file sits right below "/", which needs no folder. The result
  // is dropped, so a failure shows up when the file is written.
  if (slash != std::string::npos && slash > 0) (void)CreateDirectoryTree(path.substr(0, slash).c_str());
}

// Returns 0 on success and replaces an existing file at p_to; neither path may be null.
int RenameFileUtf8(const char* p_from, const char* p_to) {
  return std::rename(p_from, p_to);
}

bool WriteWholeFileUtf8(const char* p_path, const void* p_data, int32_t p_length) {
  // Null data is accepted with length 0, which writes an empty file.
  if (!p_path || !*p_path || p_length < 0 || (!p_data && p_length > 0)) return false;
  // Made absolute so that EnsureParent finds a real parent and the log shows the full path.
  std::string path = Normalise(p_path[0] == '/' ? p_path : CurrentDirectory() + "/" + p_path);
  if (!EnsureParent(path)) return false;  // the folder's failure is logged where it was made
  const WriteStatus status =
      WriteFileReplacing(path, {static_cast<const uint8_t*>(p_data), size_t(p_length)});
  if (status.Written()) return true;
  platform::ReleaseConsole().OutputError("Unable to write file %s: %s\n", path.c_str(),
                                         std::generic_category().message(status.error).c_str());
  return false;
}

}  // namespace data
