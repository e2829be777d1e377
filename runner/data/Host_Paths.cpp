/*
 * Works out the folders a run uses from the environment, the password database, the game file's
 * name and the project name, and keeps the results as C strings in one shared state behind one
 * lock. Setters supply the inputs; the getters for the executable, game, save and cache paths
 * build their text on the first call that succeeds and hand out the stored pointer after that. The
 * save and cache folders need the project name first. The temporary folder is made by an explicit
 * call and deleted again at release.
 */
#include "runner/data/Host_Paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "runner/data/Data.h"
#include "runner/data/Data_State.h"
#include "runner/data/File_System.h"
#include "runner/data/File_Write.h"
#include "runner/data/Path_Allow.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"

namespace data {

namespace {

constexpr size_t kExecutablePathCapacity = 4096;
// Owner-only access, used for the save area, the cache folder and the temporary folder alike.
constexpr unsigned kSaveAreaMode = 0700;
// The temporary folder's name when the project name cannot give one.
constexpr char kDefaultTempName[] = "Tessarine";
// Counters tried past folders that exist before the temporary folder is given up.
constexpr int kTempDirectoryAttempts = 1000;

using detail::HostPathState;

// Takes no lock itself: callers lock `state.lock` before they touch the fields.
HostPathState& State() {
  return DataSystem::State().paths;
}

// The source needs no terminator, which lets readlink's output and the front part of a longer name
// be copied directly. Null when the allocation fails.
char* CopyText(const char* p_text, size_t p_length) {
  auto* copy = static_cast<char*>(script::MemAlloc(p_length + 1, false));
  if (!copy) return nullptr;
  std::memcpy(copy, p_text, p_length);
  copy[p_length] = '\0';
  return copy;
}

// Clearing the pointer matters as much as freeing it: a getter takes a non-null field as its
// finished answer and would hand out freed memory.
void FreeText(char*& r_text) {
  script::MemFree(r_text);
  r_text = nullptr;
}

// The project name comes from the game data file: it must name one folder, so that it cannot
// lead the save area elsewhere.
bool IsPlainFolderName(const char* p_name) {
  // An empty name would put the files straight into the base folder, and ".." would climb out of
  // it.
  if (!p_name[0] || std::strcmp(p_name, ".") == 0 || std::strcmp(p_name, "..") == 0) return false;
  return std::strpbrk(p_name, "/\\") == nullptr;
}

// Accepts null, so a getenv result can be passed without a check.
bool IsAbsolute(const char* p_path) {
  return p_path && p_path[0] == '/';
}

// A relative HOME counts as unset and falls through to the password database; the result is empty
// when that gives no absolute path either.
std::string HomeDirectory() {
  const char* home = std::getenv("HOME");
  if (IsAbsolute(home)) return home;
  passwd entry;
  passwd* found = nullptr;
  char buffer[4096];
  // getpwuid_r returns 0 also when the user has no entry, hence the test of `found`. The directory
  // text lies in `buffer`, so it has to be copied into the returned string before this function
  // ends.
  if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && IsAbsolute(found->pw_dir))
    return found->pw_dir;
  return {};
}

// "/a//" becomes "/a", while the root "/" keeps its one slash.
std::string WithoutTrailingSlashes(std::string p_path) {
  while (p_path.size() > 1 && p_path.back() == '/') p_path.pop_back();
  return p_path;
}

// stat follows links, so a link to a folder counts as a folder.
bool IsDirectory(const char* p_path) {
  struct stat info;
  return stat(p_path, &info) == 0 && S_ISDIR(info.st_mode);
}

// Scripts may read and write below the scratch folders although they lie outside the save area.
void AllowBothWays(const char* p_folder) {
  (void)PathListAdd(&ReadAllowList(), p_folder, true);
  (void)PathListAdd(&WriteAllowList(), p_folder, true);
}

}  // namespace

std::string XdgBaseDirectory(XdgBase p_base) {
  const char* variable = p_base == XdgBase::Data ? "XDG_DATA_HOME" : "XDG_CACHE_HOME";
  const char* value = std::getenv(variable);
  // Relative values are invalid in the freedesktop layout and are ignored.
  if (IsAbsolute(value)) return WithoutTrailingSlashes(value);
  std::string home = HomeDirectory();
  if (home.empty()) return {};
  home = WithoutTrailingSlashes(home);
  // With the root as home, the result is "/.cache" rather than "//.cache".
  if (home == "/") home.clear();
  return home + (p_base == XdgBase::Data ? "/.local/share" : "/.cache");
}

// Makes the parents from the top down: "/a/b/c" tries "/a", "/a/b" and then the whole path. The
// search starts at index 1 so that the leading slash does not yield an empty part. The mode
// applies to the folders made here; those that exist keep theirs.
bool MakeDirectories(const std::string& p_path, unsigned p_mode) {
  std::string path = WithoutTrailingSlashes(p_path);
  if (path.empty()) return false;
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    std::string part = slash == std::string::npos ? path : path.substr(0, slash);
    if (mkdir(part.c_str(), static_cast<mode_t>(p_mode)) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  // EEXIST was accepted above for anything of that name, a regular file included, so the last part
  // still has to be checked.
  return IsDirectory(path.c_str());
}

// The game directory is derived from this name, so both go together; pointers from
// GetGameDirectory end here.
void SetGameFileName(const char* p_name) {
  HostPathState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  FreeText(state.game_file_name);
  FreeText(state.game_directory);
  if (p_name) state.game_file_name = CopyText(p_name, std::strlen(p_name));
}

// A save-area prefix already formed keeps the old name until ResetSaveAreaPrefix drops it. That
// call also frees the project name, so on a relaunch it has to come before this one.
void SetProjectName(const char* p_name) {
  HostPathState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  FreeText(state.project_name);
  if (p_name) state.project_name = CopyText(p_name, std::strlen(p_name));
}

// Returns a copy made under the lock, which stays valid when the name is set again.
std::string GetProjectName() {
  HostPathState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.project_name ? state.project_name : "";
}

void SetSaveAreaRoaming(bool p_roaming) {
  HostPathState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  state.roaming = p_roaming;
}

// A failure is not cached, so the next call tries again.
const char* GetExecutablePath() {
  HostPathState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  if (state.executable_path) return state.executable_path;
  char path[kExecutablePathCapacity];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  // A result that fills the buffer may have been cut short: no path is better than a wrong one.
  if (length <= 0 || static_cast<size_t>(length) >= sizeof path) return "";
  // readlink writes no terminating NUL; the length it returned marks the end.
  state.executable_path = CopyText(path, static_cast<size_t>(length));
  return state.executable_path ? state.executable_path : "";
}

// A '/' anywhere in the name wins; a backslash is looked for when there is none. "games/a.win"
// gives "games/", and "C:\g\a.win" gives "C:\g/", since the separator found is stored as '/'.
const char* GetGameDirectory() {
  HostPathState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  if (state.game_directory) return state.game_directory;
  const char* name = state.game_file_name ? state.game_file_name : "";
  const char* separator = std::strrchr(name, '/');
  if (!separator) separator = std::strrchr(name, '\\');
  // A name without a directory lies in the working directory.
  if (!separator) {
    state.game_directory = CopyText("./", 2);
  } else {
    auto length = static_cast<size_t>(separator - name);
    // One character past the directory part is copied to make room for the separator, which is
    // then overwritten.
    state.game_directory = CopyText(name, length + 1);
    if (state.game_directory) state.game_directory[length] = '/';
  }
  return state.game_directory ? state.game_directory : "";
}

// The lock is held from the first check to the stored result, so one caller forms the prefix while
// others wait. Failures return "" without being cached, so a call made before the project name is
// known does not spoil a later one.
const char* GetSaveAreaPrefix() {
  HostPathState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  if (state.save_area_prefix) return state.save_area_prefix;
  if (!state.project_name || !IsPlainFolderName(state.project_name)) return "";
  std::string prefix = XdgBaseDirectory(XdgBase::Data);
  if (prefix.empty()) return "";
  // The base has no trailing slash unless it is the root itself, where a second one would be
  // added.
  if (prefix.back() != '/') prefix += '/';
  prefix += state.project_name;
  prefix += '/';
  if (!MakeDirectories(prefix, kSaveAreaMode)) return "";
  platform::StartupConsole().Output("SavePrePend = %s\n", prefix.c_str());  // with -debugoutput only
  // A run stopped between naming a written file and renaming it left its temporary file; each
  // such stop would add one.
  if (const int32_t removed = RemoveStaleTemporaryFiles(prefix); removed > 0)
    platform::StartupConsole().Output("Removed %d temporary files of ended runs from the save area\n",
                                      removed);
  // Stored after the removal above, which also takes temporary names carrying this process's own
  // id. Callers waiting on the lock get the prefix once that is over, so their new writes cannot
  // lose a file to it.
  state.save_area_prefix = CopyText(prefix.c_str(), prefix.size());
  return state.save_area_prefix ? state.save_area_prefix : "";
}

// Built like the save area but under the cache base, and failure is null here rather than an empty
// text.
const char* GetCacheDirectory() {
  HostPathState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  if (state.cache_directory) return state.cache_directory;
  if (!state.project_name || !IsPlainFolderName(state.project_name)) return nullptr;
  std::string path = XdgBaseDirectory(XdgBase::Cache);
  if (path.empty()) return nullptr;
  path += '/';
  path += state.project_name;
  path += '/';
  if (!MakeDirectories(path, kSaveAreaMode)) {
    platform::DebugConsole().OutputError("Unable to create cache directory %s (%u)\n", path.c_str(),
                                         unsigned(errno));
    return nullptr;
  }
  state.cache_directory = CopyText(path.c_str(), path.size());
  // Runs when the path is first stored; later calls return early and do not add it to the lists
  // again.
  if (state.cache_directory) AllowBothWays(state.cache_directory);
  return state.cache_directory;
}

// Without TMPDIR and a usable project name, at time 1700000000 the first try is
// "/tmp/Tessarine.1700000000/"; if that exists, the next ends in 1700000001. A second call keeps
// the folder already made.
bool CreateTempDirectory() {
  HostPathState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  if (state.temp_directory) return true;
  const char* base = std::getenv("TMPDIR");
  const std::string folder = WithoutTrailingSlashes(IsAbsolute(base) ? base : "/tmp");
  const bool named = state.project_name && IsPlainFolderName(state.project_name);
  const std::string prefix = folder + "/" + (named ? state.project_name : kDefaultTempName) + ".";
  auto counter = static_cast<long long>(std::time(nullptr));
  for (int attempt = 0; attempt < kTempDirectoryAttempts; ++attempt, ++counter) {
    const std::string path = prefix + std::to_string(counter) + "/";
    // mkdir makes a new folder or fails: a link or a folder someone else made is never taken.
    if (mkdir(path.c_str(), kSaveAreaMode) == 0) {
      state.temp_directory = CopyText(path.c_str(), path.size());
      if (!state.temp_directory) return false;
      AllowBothWays(state.temp_directory);
      return true;
    }
    // Another number helps only against a name in use; a missing parent or a lack of permission
    // would fail the same way for each counter.
    if (errno != EEXIST) {
      platform::DebugConsole().Output("Unable to create temporary directory %s (%u)\n", path.c_str(),
                                      unsigned(errno));
      return false;
    }
  }
  platform::DebugConsole().Output("Unable to create temporary directory %s (%u)\n", prefix.c_str(),
                                  unsigned(EEXIST));
  return false;
}

// The pointer is valid until DeleteTempDirectory frees it.
const char* GetTempDirectory() {
  HostPathState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.temp_directory;
}

void DeleteTempDirectory() {
  HostPathState& state = State();
  std::string path;
  {
    // The path is copied and the field cleared under the lock, and the tree is deleted after the
    // lock is released. Getters then return null at once instead of waiting for the deletion, and
    // a second call finds nothing to do.
    std::lock_guard<std::mutex> guard(state.lock);
    if (!state.temp_directory) return;
    path = state.temp_directory;
    FreeText(state.temp_directory);
  }
  (void)DeleteDirectoryTree(WithoutTrailingSlashes(path));
}

// A variable set to nothing gives an empty copy, unlike an unset one. Nothing is cached, so each
// call reads the current value.
char* GetEnvironmentVariableUTF8(const char* p_name) {
  if (!p_name) return nullptr;
  const char* value = std::getenv(p_name);
  if (!value) return nullptr;
  return CopyText(value, std::strlen(value));
}

// With the project name gone too, GetSaveAreaPrefix returns "" until SetProjectName supplies the
// next one.
void ResetSaveAreaPrefix() {
  HostPathState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  FreeText(state.save_area_prefix);
  FreeText(state.project_name);
}

void ReleaseHostPaths() {
  // Has to run before the guard below: it takes the same lock, and a std::mutex locked twice by
  // one thread is undefined behaviour. It also frees `temp_directory`, which is why that field is
  // absent from the list that follows.
  DeleteTempDirectory();
  HostPathState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  FreeText(state.executable_path);
  FreeText(state.game_file_name);
  FreeText(state.game_directory);
  FreeText(state.save_area_prefix);
  FreeText(state.project_name);
  FreeText(state.cache_directory);
  state.roaming = false;
}

}  // namespace data
