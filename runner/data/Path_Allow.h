#pragma once
// The allowed-path lists: paths outside the sandbox's two roots that may nevertheless be read
// or written (files the user chose in a dialog, the temporary and cache directories, places an
// extension or the runner allowed). One list for reading and one for writing.
//
// A directory entry admits every path below it, compared exactly (case-sensitive) and by whole
// components: "/a/b" admits "/a/b/c" but not "/a/bc". A file entry admits only the whole path,
// compared without regard to case. Entries are pushed at the head, freed with the data owner.
//
// Threads: filled during start-up and by extensions, read by the sandbox's mappings without a
// lock: an entry is complete before it is published at the head.

#include <atomic>
#include <cstdint>

namespace data {

struct AllowedPath {
  AllowedPath* next;
  char* path;      // owned copy, as it was added
  bool directory;  // true: every path below it; false: only the whole path
};

// The head pointer of a list.
using PathList = std::atomic<AllowedPath*>;

// Pushes a copy of p_path at the head of the list; returns the copy.
const char* PathListAdd(PathList* p_list, const char* p_path, bool p_directory);
// True when an entry admits p_path (the first match wins).
[[nodiscard]] bool PathListMatches(const PathList& p_list, const char* p_path);
// The same with the file entries ignored.
[[nodiscard]] bool PathListMatchesDirectory(const PathList& p_list, const char* p_path);

// The sandbox's two lists, held by the data owner (which must exist).
PathList& ReadAllowList();
PathList& WriteAllowList();

}  // namespace data
