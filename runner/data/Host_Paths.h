#pragma once
// Host paths and environment: values computed once and cached for the whole run.
//
// - the executable's full path (read from /proc/self/exe);
// - the game directory: the directory part of the game file's name with a trailing '/';
// - the save-area prefix: "<data home>/<project name>/", under which the game's files are
//   sandboxed. The data home is $XDG_DATA_HOME when it holds an absolute path, else
//   $HOME/.local/share (HOME from the password database when unset). The folder is created
//   (mode 0700) when the prefix is first formed, and the temporary files that runs stopped in
//   the middle of a save left in it are removed then (RemoveStaleTemporaryFiles). It stays
//   empty while the project name is empty, is not a single plain folder name, or the folder
//   cannot be made.
// - a reader of environment variables that hands back a copy the caller frees.
//
// Every cached text is UTF-8 in tracked memory, held by the data subsystem's owner: a returned pointer
// stays valid until the cache it comes from is reset. Linux has no roaming profile: the
// roaming setting is kept but the save area lives under the data home either way.
//
// Threads: the getters may be called from any thread (one lock guards the caches). The
// setters and resets belong to the main thread during start-up, relaunch and shut-down, when
// no other thread holds a returned pointer.

#include <string>

namespace data {

// Inputs of the caches, given by start-up once they are known.
// The game file's name as the command line or the entry found it; empties the directory cache.
void SetGameFileName(const char* p_name);
// The project name of the game's general settings.
void SetProjectName(const char* p_name);
// The project name given, or "" before it is known.
[[nodiscard]] std::string GetProjectName();
// The general settings' flag asking for the roaming application data folder.
void SetSaveAreaRoaming(bool p_roaming);

// The executable's full path, or an empty text when it cannot be read.
[[nodiscard]] const char* GetExecutablePath();
// The game file's directory with a trailing '/' ("./" for a name without a directory).
[[nodiscard]] const char* GetGameDirectory();
// The save-area directory with a trailing '/', or an empty text when it cannot be formed.
// Logs "SavePrePend = %s\n" to the start-up console when it is formed.
[[nodiscard]] const char* GetSaveAreaPrefix();
// The cache folder ($XDG_CACHE_HOME/<project name>/), made on first use and put on the sandbox's
// read and write allow-lists; null when it cannot be made or the project name cannot name a folder.
// It is kept between runs.
[[nodiscard]] const char* GetCacheDirectory();
// Start-up: the run's temporary folder, "<$TMPDIR or /tmp>/<project name>.<counter>/" (the name
// "Tessarine" when the project name is empty or not a plain folder name), the counter starting at
// the time in seconds and counting up past folders that exist; made with mode 0700 and put on
// both allow-lists. False (logged) when it cannot be made: the run has none.
bool CreateTempDirectory();
// The temporary folder with a trailing '/', or null when none was made.
[[nodiscard]] const char* GetTempDirectory();
// Shut-down: deletes the temporary folder and everything in it (links removed, never followed);
// nothing when none was made.
void DeleteTempDirectory();
// A new copy (tracked memory; the caller frees it with script::MemFree) of the variable's
// value, or null when it is not set.
[[nodiscard]] char* GetEnvironmentVariableUTF8(const char* p_name);

// Relaunch for another game: empties the save-area prefix and the project name, so that the
// next game's values are computed anew.
void ResetSaveAreaPrefix();
// Shut-down: deletes the temporary folder, frees every cache and input.
void ReleaseHostPaths();

// The base folders of the freedesktop layout, without a trailing '/'.
enum class XdgBase {
  Data,   // $XDG_DATA_HOME, else $HOME/.local/share
  Cache,  // $XDG_CACHE_HOME, else $HOME/.cache
};
// Empty when neither the variable (absolute paths only) nor a home folder gives one.
[[nodiscard]] std::string XdgBaseDirectory(XdgBase p_base);

// Creates p_path and its missing parents with mode p_mode. True when it exists as a folder.
[[nodiscard]] bool MakeDirectories(const std::string& p_path, unsigned p_mode);

}  // namespace data
