#include "runner/data/File_System.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace data {

namespace {

uint32_t AttributesOf(const struct stat& p_info, const char* p_base_name) {
  uint32_t bits = 0;
  if (!(p_info.st_mode & S_IWUSR)) bits |= kAttributeReadOnly;
  if (p_base_name[0] == '.') bits |= kAttributeHidden;
  if (S_ISDIR(p_info.st_mode))
    bits |= kAttributeDirectory;
  else if (S_ISREG(p_info.st_mode))
    bits |= kAttributeArchive;
  else
    bits |= kAttributeSystem;
  return bits;
}

const char* BaseName(const std::string& p_path) {
  size_t slash = p_path.find_last_of('/');
  return p_path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

// Whether a search with p_mask takes an entry with p_bits.
bool IsTaken(uint32_t p_bits, uint32_t p_mask) {
  if (p_bits & kAttributeDirectory) return (p_mask & kAttributeDirectory) != 0;
  if (p_mask == 0 || p_mask == kAttributeDirectory) return true;
  return (p_bits & p_mask & (kAttributeReadOnly | kAttributeHidden | kAttributeSystem | kAttributeArchive)) !=
         0;
}

// A DIR* that closes itself.
class FolderReader {
 public:
  explicit FolderReader(const std::string& p_path) : m_folder(opendir(p_path.c_str())) {}
  ~FolderReader() {
    if (m_folder) closedir(m_folder);
  }
  FolderReader(const FolderReader&) = delete;
  FolderReader& operator=(const FolderReader&) = delete;
  [[nodiscard]] bool IsOpen() const { return m_folder != nullptr; }
  [[nodiscard]] const dirent* Next() { return readdir(m_folder); }

 private:
  DIR* m_folder;
};

bool IsDotName(const char* p_name) {
  return std::strcmp(p_name, ".") == 0 || std::strcmp(p_name, "..") == 0;
}

// Folders nested deeper than this are not deleted (each level holds one open folder).
constexpr int kMaxDeleteDepth = 128;

// Deletes everything in the open folder p_folder (closed here). Every entry is reached through
// its parent's descriptor and a folder is opened only if it is not a link, so that nothing
// swapped in while the walk runs leads it outside. A folder its owner may not write is made
// writable first, so that its entries can go.
bool EmptyFolder(int p_folder, int p_depth) {
  DIR* folder = fdopendir(p_folder);
  if (!folder) {
    close(p_folder);
    return false;
  }
  const int at = dirfd(folder);
  bool emptied = true;
  while (const dirent* entry = readdir(folder)) {
    if (IsDotName(entry->d_name)) continue;
    struct stat info;
    if (fstatat(at, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
      emptied = false;
      break;
    }
    if (!S_ISDIR(info.st_mode)) {
      emptied = unlinkat(at, entry->d_name, 0) == 0;
    } else {
      const int child = p_depth < kMaxDeleteDepth
                            ? openat(at, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                            : -1;
      if (child >= 0 && (info.st_mode & S_IRWXU) != S_IRWXU) (void)fchmod(child, info.st_mode | S_IRWXU);
      emptied =
          child >= 0 && EmptyFolder(child, p_depth + 1) && unlinkat(at, entry->d_name, AT_REMOVEDIR) == 0;
    }
    if (!emptied) break;
  }
  closedir(folder);
  return emptied;
}

}  // namespace

int64_t FileAttributesOf(const char* p_path) {
  struct stat info;
  if (!p_path || !*p_path || lstat(p_path, &info) != 0) return -1;
  return AttributesOf(info, BaseName(p_path));
}

std::vector<std::string> FindMatchingNames(const std::string& p_pattern, uint32_t p_mask) {
  std::vector<std::string> names;
  const size_t slash = p_pattern.find_last_of('/');
  if (slash == std::string::npos) return names;
  const std::string folder = p_pattern.substr(0, slash + 1);
  const std::string wildcard = p_pattern.substr(slash + 1);
  FolderReader reader(folder);
  if (!reader.IsOpen()) return names;
  while (const dirent* entry = reader.Next()) {
    if (IsDotName(entry->d_name) || fnmatch(wildcard.c_str(), entry->d_name, 0) != 0) continue;
    struct stat info;
    if (lstat((folder + entry->d_name).c_str(), &info) != 0) continue;
    if (IsTaken(AttributesOf(info, entry->d_name), p_mask)) names.emplace_back(entry->d_name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool DeleteDirectoryTree(const std::string& p_path) {
  std::string path = p_path;
  // A trailing '/' would make the last component's link be followed.
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const int folder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return false;
  return EmptyFolder(folder, 0) && rmdir(path.c_str()) == 0;
}

}  // namespace data
