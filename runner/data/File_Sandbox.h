#pragma once
// The save-area sandbox: every file name a script (or the runner) hands over is mapped onto one
// of two roots before the operating system sees it: the bundle directory (the game data file's
// folder, read only) or the save area ($XDG_DATA_HOME/<game>/, the only place the game writes).
// Also the whole-file reads and writes the rest of the runner uses.
//
// Mapping rules (all paths UTF-8; '\' becomes '/'; '.' and '..' are resolved as text, so a name
// can never climb above the root it is joined to):
// - read: a name under the current directory (relative names included) or under the working
//   directory is looked up at the same relative place in the bundle directory; a name already
//   in the bundle directory stays; anything else is refused unless the read allow-list admits it.
// - write: relative names land in the save area; a name under the save area stays; a name aimed
//   at the current or the working directory is redirected to the same relative place in the save
//   area; anything else is refused ("Error! not allowing file operation ...") unless the write
//   allow-list admits it.
// - containment is by whole components ("/save" does not contain "/saved"), and a mapped path
//   whose existing part resolves (through symlinks) outside its root is refused as well.
// - a mapped path that does not fit the caller's buffer is refused, never truncated.
// There is no switch that turns the sandbox off.
//
// Whole files are written to a temporary file in the same folder and renamed into place, so a
// crash mid-write leaves the old file whole.
//
// Threads: any thread may map and read; the roots are set on the main thread during start-up.

#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {
class IJobQueue;
}

namespace data {

// Capacities of mapped paths: the whole-file operations and the file built-ins.
inline constexpr int32_t kMappedPathSize = 2048;
inline constexpr int32_t kBuiltinPathSize = 1024;

// The roots; empty texts take the host's game directory and save area. Both end with '/'.
void SetSandboxRoots(const char* p_bundle_directory, const char* p_save_area);
// The script-visible working directory (with its trailing '/'), or null before it is known.
void SetSandboxWorkingDirectory(const char* p_directory);
[[nodiscard]] std::string SandboxBundleDirectory();
[[nodiscard]] std::string SandboxSaveArea();

// -1 for a null name (empty output), else 0; a refused name leaves the output empty.
int32_t MapPathForRead(char* out_path, int32_t p_capacity, const char* p_name);
// -1 for a null or empty name (empty output), else 0; a refused name leaves the output empty.
int32_t MapPathForWrite(char* out_path, int32_t p_capacity, const char* p_name);

[[nodiscard]] bool FileExistsInBundle(const char* p_name);
[[nodiscard]] bool FileExistsInSaveArea(const char* p_name);
// A tracked block of the whole file plus a NUL (the caller frees it), or null; out_size gets
// the byte count.
[[nodiscard]] unsigned char* ReadBundleFile(const char* p_name, int32_t* out_size);
[[nodiscard]] unsigned char* ReadSaveAreaFile(const char* p_name, int32_t* out_size);
// Creates the parent folders and replaces the file atomically; false (logged) when it cannot.
[[nodiscard]] bool WriteFileToSaveArea(const char* p_name, const void* p_data, int32_t p_length);
// True when the mapped p_path is the save area's own folder.
[[nodiscard]] bool IsSaveAreaRoot(const char* p_path);
// Deletes a file of the save area (never the save area itself).
[[nodiscard]] bool DeleteSaveAreaFile(const char* p_name);
// Reads a bundle file on a worker of p_jobs and calls p_callback(data, size, user) there (data
// null and size 0 when it does not open; the callback owns the block). False for a null name or
// callback, or when no job could be queued. A read the queue drops unrun is freed without a call.
using ReadFileCallback = void (*)(unsigned char* p_data, int32_t p_size, void* p_user);
[[nodiscard]] bool ReadBundleFileAsync(platform::IJobQueue& p_jobs, const char* p_name,
                                       ReadFileCallback p_callback, void* p_user);

// Plain wrappers: no mapping.
[[nodiscard]] FILE* FileOpenUtf8(const char* p_path, const char* p_mode);
// True when the path opens for reading and is not a directory.
[[nodiscard]] bool FileExistsUtf8(const char* p_path);
[[nodiscard]] unsigned char* ReadFileUtf8(const char* p_path, int32_t* out_size);
[[nodiscard]] bool DirectoryExistsUtf8(const char* p_path);
[[nodiscard]] bool CreateDirectoryUtf8(const char* p_path);
[[nodiscard]] bool CreateDirectoryTree(const char* p_path);
void CreateParentDirectory(const char* p_path);
// 0 on success, as rename().
[[nodiscard]] int RenameFileUtf8(const char* p_from, const char* p_to);
// Writes the whole file through a temporary file in the same folder and a rename; a failure is
// logged with the file and the reason ("Unable to write file PATH: REASON"), the old file kept.
[[nodiscard]] bool WriteWholeFileUtf8(const char* p_path, const void* p_data, int32_t p_length);

}  // namespace data
