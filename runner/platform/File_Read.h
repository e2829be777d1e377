#pragma once
// Reading whole files that come from outside the runner (the game data file, `options.ini`,
// the debug-information file).
//
// Only a regular file is read: a folder, a named pipe, a device or a socket is refused without
// waiting on it (the file is opened without blocking and checked before any read). A file above
// the caller's size limit is refused before anything is allocated for it. A regular file that
// does not hold the size it gives (the kernel's own files under /proc and /sys give 0 or a page)
// is read to its end instead, up to 64 MiB, and its size is what it held: every size and byte
// reported is the file's own.
//
// Threads: any thread; nothing is shared.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class FileReadStatus {
  Read,        // the whole file is in the bytes
  Missing,     // it cannot be opened (absent, or no permission)
  NotRegular,  // a folder, a named pipe, a device or a socket
  TooLarge,    // larger than the limit asked for
  Failed,      // a read failed or the file changed size while it was read
};

struct FileBytes {
  FileReadStatus status = FileReadStatus::Missing;
  uint64_t size = 0;  // the file's size when it was examined (0 when it could not be)
  std::vector<uint8_t> bytes;
};

// A limit that refuses no size.
inline constexpr uint64_t kAnyFileSize = UINT64_MAX;

// The whole regular file at p_path when it holds at most p_limit bytes.
[[nodiscard]] FileBytes ReadRegularFile(const std::string& p_path, uint64_t p_limit);
// The first min(p_count, size) bytes of the regular file at p_path, whatever its size, and its
// size: a header can be checked before a large file is read whole.
[[nodiscard]] FileBytes ReadRegularFileStart(const std::string& p_path, size_t p_count);
// True when p_path names a regular file that opens for reading (without waiting on it).
[[nodiscard]] bool RegularFileOpens(const std::string& p_path);

}  // namespace platform
