#include "runner/data/Path_Allow.h"

#include <cstring>

#include "runner/data/Data.h"
#include "runner/data/Data_State.h"
#include "runner/script/Script.h"
#include "runner/script/Utf8_Text.h"

namespace data {

namespace {

// The directory entry's text begins p_path and ends there at a component boundary.
bool DirectoryAdmits(const char* p_entry, const char* p_path) {
  if (script::Utf8CompareN(p_path, p_entry, script::Utf8Length(p_entry)) != 0) return false;
  size_t length = std::strlen(p_entry);
  return length == 0 || p_entry[length - 1] == '/' || p_path[length] == '/' || p_path[length] == '\0';
}

bool Matches(const PathList& p_list, const char* p_path, bool p_files_too) {
  if (!p_path) return false;
  for (AllowedPath* entry = p_list.load(std::memory_order_acquire); entry; entry = entry->next) {
    if (entry->directory ? DirectoryAdmits(entry->path, p_path)
                         : p_files_too && script::Utf8CompareNoCase(entry->path, p_path) == 0)
      return true;
  }
  return false;
}

}  // namespace

const char* PathListAdd(PathList* p_list, const char* p_path, bool p_directory) {
  if (!p_list || !p_path) return nullptr;
  // Freed only with the data owner: readers walk the lists without a lock.
  auto* entry = new AllowedPath{nullptr, new char[std::strlen(p_path) + 1], p_directory};
  std::strcpy(entry->path, p_path);
  entry->next = p_list->load(std::memory_order_relaxed);
  while (!p_list->compare_exchange_weak(entry->next, entry, std::memory_order_release,
                                        std::memory_order_relaxed)) {
  }
  return entry->path;
}

bool PathListMatches(const PathList& p_list, const char* p_path) {
  return Matches(p_list, p_path, true);
}

bool PathListMatchesDirectory(const PathList& p_list, const char* p_path) {
  return Matches(p_list, p_path, false);
}

PathList& ReadAllowList() {
  return DataSystem::State().allowed_paths.read;
}

PathList& WriteAllowList() {
  return DataSystem::State().allowed_paths.write;
}

namespace detail {

// No thread of the run is left to walk the lists when their owner goes.
AllowLists::~AllowLists() {
  for (PathList* list : {&read, &write}) {
    AllowedPath* entry = list->exchange(nullptr, std::memory_order_acquire);
    while (entry) {
      AllowedPath* next = entry->next;
      delete[] entry->path;
      delete entry;
      entry = next;
    }
  }
}

}  // namespace detail

}  // namespace data
