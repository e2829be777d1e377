#pragma once
// Zip archives unpacked into a folder of the save area (libzip reads them from memory).
//
// Every entry is checked before anything is written: a name that is empty, absolute, drive-like
// (a letter and ':'), holds a '..' component or a ':' (with '/' or '\' as separators), or that
// the platform cannot hold, and an entry the archive marks as a symbolic link, is skipped with
// the line "UNZIP: Suspicious zip entry file will be ignored: <path>". An archive whose entries
// together claim more than the limits (count, bytes an entry, bytes in all) is refused whole
// before anything is written. An entry is written only once all its bytes were read and matched
// its stored size and checksum, through the save area's whole-file writer, so a damaged or
// truncated entry leaves no file, not even a partial one, and a link inside the save area that
// points out of it is refused by the sandbox. Directory entries and empty files are skipped.
//
// Threads: any; nothing is kept between calls.

#include <cstdint>
#include <span>
#include <string>

namespace data {

struct UnpackLimits {
  int64_t max_entries = 65536;
  int64_t max_entry_bytes = int64_t(256) << 20;
  int64_t max_total_bytes = int64_t(1) << 30;
};

struct UnpackResult {
  bool opened = false;      // the bytes were a zip archive within the limits
  int32_t entry_count = 0;  // entries in the archive, skipped ones included
  int32_t written = 0;      // files written
  int32_t failed = 0;       // entries skipped as suspicious, unreadable or unwritable
};

// True when p_name, joined to a folder, stays inside it (the checks above).
[[nodiscard]] bool IsSafeEntryName(const std::string& p_name);

// Unpacks the archive held in p_bytes into p_folder (a mapped path in the save area); p_archive
// names it in messages.
[[nodiscard]] UnpackResult UnpackArchive(std::span<const uint8_t> p_bytes, const std::string& p_folder,
                                         const char* p_archive, const UnpackLimits& p_limits = {});

// Reads the archive of a script's name (the save area's first, then the game's own) and unpacks
// it into the save area's folder p_destination; the entry count, 0 when it cannot be opened.
[[nodiscard]] int32_t UnzipToDirectory(const char* p_archive, const char* p_destination);

}  // namespace data
