#pragma once
// The file system as scripts see it: attributes in the bits scripts mask with, and the names of
// a folder that match a wildcard. Internal to the data subsystem (the file-system built-ins).
//
// Attribute bits on this platform: 1 read-only (the owner may not write), 2 hidden (the name
// starts with '.'), 4 system (neither a regular file nor a folder: a device, pipe or socket),
// 16 directory, 32 archive (a regular file). A symbolic link is described by itself, never by
// what it points at, so a search never looks outside the folder it lists.
//
// Threads: any; nothing is kept between calls.

#include <cstdint>
#include <string>
#include <vector>

namespace data {

enum FileAttribute : uint32_t {
  kAttributeReadOnly = 1,
  kAttributeHidden = 2,
  kAttributeSystem = 4,
  kAttributeDirectory = 16,
  kAttributeArchive = 32,
  kAttributeMask = 0x37,
};

// The attribute bits of p_path, or -1 when it does not exist.
[[nodiscard]] int64_t FileAttributesOf(const char* p_path);
// The names in the folder of p_pattern whose last component ('*' and '?' wildcards) they match
// and whose attributes p_mask takes, in byte order; never "." or "..".
[[nodiscard]] std::vector<std::string> FindMatchingNames(const std::string& p_pattern, uint32_t p_mask);
// Deletes the folder p_path and everything in it (links are removed, never followed, p_path itself
// included: a link there deletes nothing; read-only files and folders too). The walk never leaves
// the folder, even when an entry is swapped for a link while it runs. False at the first failure,
// which leaves the rest in place.
[[nodiscard]] bool DeleteDirectoryTree(const std::string& p_path);

}  // namespace data
