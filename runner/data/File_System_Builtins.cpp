// The file-system built-ins: tests, copies, renames and deletions of files and folders, the
// wildcard search, attributes, file-name parts and load_csv. Every name goes through the
// save-area sandbox: tests look in the save area and the game's own files, changes happen only
// in the save area, and a refused name tests false and changes nothing.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "runner/data/Csv_File.h"
#include "runner/data/Ds_Table.h"
#include "runner/data/File_Sandbox.h"
#include "runner/data/File_State.h"
#include "runner/data/File_System.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/script/Utf8_Text.h"

namespace data {

using script::RValue;

namespace {

// Both mapping helpers drop the status code because the mapper leaves the buffer empty for a null
// or refused name, and also for a path that does not fit its 1024 bytes. An empty string is
// therefore the one sign of refusal, and callers test for it before handing the path to the
// operating system.
std::string MapForWrite(const char* p_name) {
  char path[kBuiltinPathSize];
  (void)MapPathForWrite(path, kBuiltinPathSize, p_name);
  return path;
}

std::string MapForRead(const char* p_name) {
  char path[kBuiltinPathSize];
  (void)MapPathForRead(path, kBuiltinPathSize, p_name);
  return path;
}

// The mapped path of an existing file: the save area's, else the game's own, else empty.
std::string MapExisting(const char* p_name) {
  if (FileExistsInSaveArea(p_name)) return MapForWrite(p_name);
  if (FileExistsInBundle(p_name)) return MapForRead(p_name);
  return {};
}

void ReturnSystemReal(RValue& r_result, double p_value) {
  script::RValueSetReal(&r_result, p_value);
}
// The value is set as a copy because callers pass locals and temporaries that are gone once the
// built-in returns.
void ReturnText(RValue& r_result, const std::string& p_text) {
  script::RValueSetStringCopy(&r_result, p_text.c_str());
}

DS_BUILTIN(FileDelete) {
  const char* name = script::ArgumentToString(p_args, 0);
  // A file found only in the bundle stops at the first test and answers 0, so no deletion is tried
  // for it.
  ReturnSystemReal(r_result, FileExistsInSaveArea(name) && DeleteSaveAreaFile(name) ? 1 : 0);
}

DS_BUILTIN(FileRename) {
  std::string from = script::ArgumentToString(p_args, 0);
  std::string to = script::ArgumentToString(p_args, 1);
  bool renamed = false;
  if (FileExistsInSaveArea(from.c_str())) {
    std::string mapped_from = MapForWrite(from.c_str());
    std::string mapped_to = MapForWrite(to.c_str());
    // A refusal of either name shows up as an empty path and must be caught before the rename. The
    // root test keeps the save area's own folder from becoming the target.
    renamed = !mapped_from.empty() && !mapped_to.empty() && !IsSaveAreaRoot(mapped_to.c_str()) &&
              RenameFileUtf8(mapped_from.c_str(), mapped_to.c_str()) == 0;
  }
  ReturnSystemReal(r_result, renamed ? 1 : 0);
}

// Answers 0 for success and -1 for failure, unlike the 1 and 0 of delete and rename. The whole
// source passes through memory, in a block this function owns and frees on the one path where the
// read succeeded.
DS_BUILTIN(FileCopy) {
  std::string source = script::ArgumentToString(p_args, 0);
  std::string destination = script::ArgumentToString(p_args, 1);
  int32_t size = 0;
  // The root is chosen by existence alone: a save-area file that exists but cannot be read is an
  // error, with no second try in the bundle.
  unsigned char* bytes = FileExistsInSaveArea(source.c_str()) ? ReadSaveAreaFile(source.c_str(), &size)
                                                              : ReadBundleFile(source.c_str(), &size);
  if (!bytes) {
    platform::ReleaseConsole().OutputError("Unable to open source file %s\n", source.c_str());
    return ReturnSystemReal(r_result, -1);
  }
  const bool written = WriteFileToSaveArea(destination.c_str(), bytes, size);
  script::MemFree(bytes);
  if (!written)
    platform::ReleaseConsole().OutputError("Unable to open destination file %s\n", destination.c_str());
  ReturnSystemReal(r_result, written ? 0 : -1);
}

DS_BUILTIN(DirectoryExists) {
  const char* name = script::ArgumentToString(p_args, 0);
  std::string saved = MapForWrite(name);
  bool exists = !saved.empty() && DirectoryExistsUtf8(saved.c_str());
  if (!exists) {
    std::string own = MapForRead(name);
    exists = !own.empty() && DirectoryExistsUtf8(own.c_str());
  }
  ReturnSystemReal(r_result, exists ? 1 : 0);
}

DS_BUILTIN(DirectoryCreate) {
  std::string path = MapForWrite(script::ArgumentToString(p_args, 0));
  ReturnSystemReal(r_result, !path.empty() && CreateDirectoryTree(path.c_str()) ? 1 : 0);
}

// Sets no result and drops the outcome of the walk, so a script has to ask directory_exists to
// learn whether the folder went.
DS_BUILTIN(DirectoryDestroy) {
  std::string path = MapForWrite(script::ArgumentToString(p_args, 0));
  // The save area itself is never removed, only what it holds by name.
  if (!path.empty() && !IsSaveAreaRoot(path.c_str()) && DirectoryExistsUtf8(path.c_str()))
    (void)DeleteDirectoryTree(path);
}

DS_BUILTIN(FileFindFirst) {
  FindList& find = Files().find;
  // Clearing first means a search that finds nothing also ends the previous one.
  find = FindList{};
  const char* wildcard = script::ArgumentToString(p_args, 0);
  const uint32_t mask = script::ArgumentToUInt32(p_args, 1);
  // The save area is searched before the bundle, and a refused mapping skips only its own root.
  // Each root's names arrive sorted but the joined list is not sorted again: b.txt and d.txt in
  // the save area with a.txt and b.txt in the bundle give b.txt, d.txt, a.txt.
  for (const std::string& pattern : {MapForWrite(wildcard), MapForRead(wildcard)}) {
    if (pattern.empty()) continue;
    for (std::string& name : FindMatchingNames(pattern, mask))
      if (std::find(find.names.begin(), find.names.end(), name) == find.names.end())
        find.names.push_back(std::move(name));
  }
  find.is_active = !find.names.empty();
  ReturnText(r_result, find.is_active ? find.names.front() : std::string());
}

DS_BUILTIN(FileFindNext) {
  FindList& find = Files().find;
  // The first name was already handed out by the search, so the index moves before it is read.
  // With three names, calls return entries 1 and 2; the next finds 2 + 1 >= 3, parks the index at
  // 3 and answers empty text, as does every later call until a new search.
  if (!find.is_active || find.index + 1 >= find.names.size()) {
    if (find.is_active) find.index = find.names.size();
    return ReturnText(r_result, {});
  }
  ReturnText(r_result, find.names[++find.index]);
}

DS_BUILTIN(FileFindClose) {
  Files().find = FindList{};
}

DS_BUILTIN(FileAttributes) {
  const char* name = script::ArgumentToString(p_args, 0);
  const uint32_t mask = script::ArgumentToUInt32(p_args, 1);
  std::string saved = MapForWrite(name);
  // The signed 64-bit type keeps -1, meaning nothing is there, apart from every 32-bit attribute
  // value.
  int64_t bits = saved.empty() ? -1 : FileAttributesOf(saved.c_str());
  if (bits < 0) {
    std::string own = MapForRead(name);
    bits = own.empty() ? -1 : FileAttributesOf(own.c_str());
  }
  // A read-only regular file carries 1 + 32 = 33, so mask 1 gives 1 and mask 2 gives 0. A missing
  // file gives 0 too.
  ReturnSystemReal(r_result, bits < 0 ? 0 : double(uint32_t(bits) & kAttributeMask & mask));
}

// The text of a file-name argument, or null when it is no text.
const char* NameArgument(const RValue* p_args) {
  // Checking the kind first keeps a number from being turned into text and treated as a name.
  return script::IsKind(p_args[0], script::ValueKind::String) ? script::ArgumentToString(p_args, 0) : nullptr;
}

DS_BUILTIN(FilenameName) {
  const char* name = NameArgument(p_args);
  if (!name) return ReturnText(r_result, {});
  // "saves/slot.ini" gives "slot.ini", "saves/" gives empty text, and a name without a separator
  // comes back whole.
  const char* separator = script::Utf8FindLast(name, '\\', '/');
  ReturnText(r_result, separator ? separator + 1 : name);
}

// The directory part of a name; a bare name is answered with the folder where the sandbox
// finds the file (empty when neither the save area nor the game's own files have it).
std::string DirectoryPart(const char* p_name, bool p_include_separator) {
  std::string part = ExtractFileDirectory(p_name, p_include_separator);
  if (!part.empty()) return part;
  std::string mapped = MapExisting(p_name);
  return mapped.empty() ? std::string() : ExtractFileDirectory(mapped.c_str(), p_include_separator);
}

DS_BUILTIN(FilenamePath) {
  const char* name = NameArgument(p_args);
  if (!name) {
    script::ReportRuntimeError("null string passed to filename_path");
    return ReturnText(r_result, {});
  }
  std::string path = *name ? DirectoryPart(name, true) : std::string();
  // The added '\' is accepted by the file built-ins, since the sandbox turns it into '/' when
  // mapping.
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  ReturnText(r_result, path);
}

DS_BUILTIN(FilenameDir) {
  const char* name = NameArgument(p_args);
  if (!name) {
    script::ReportRuntimeError("null string passed to filename_dir");
    return ReturnText(r_result, {});
  }
  std::string directory = ExtractFileDirectory(name, false);
  if (directory.empty()) {
    std::string mapped = MapExisting(name);
    directory = mapped.empty() ? std::string() : ExtractFileDirectory(mapped.c_str(), true);
  }
  // The mapped folder is fetched with its separator and trimmed here, so "/a/b/" becomes "/a/b".
  // The size test keeps a lone "/" from becoming empty.
  if (directory.size() > 1 && (directory.back() == '\\' || directory.back() == '/')) directory.pop_back();
  ReturnText(r_result, directory);
}

DS_BUILTIN(FilenameDrive) {
  const char* name = NameArgument(p_args);
  // The letter test fails on an empty name, so name[1] is never read past the terminator. The cast
  // is needed because isalpha is undefined for negative char values, which UTF-8 bytes can be.
  const bool has_drive = name && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':';
  ReturnText(r_result, has_drive ? std::string(name, 2) : std::string());
}

DS_BUILTIN(FilenameExt) {
  const char* name = NameArgument(p_args);
  const char* dot = name ? script::Utf8FindLast(name, '.', '.') : nullptr;
  ReturnText(r_result, dot ? dot : "");
}

DS_BUILTIN(FilenameChangeExt) {
  const char* name = NameArgument(p_args);
  if (!name) return ReturnText(r_result, {});
  std::string extension = script::ArgumentToString(p_args, 1);
  const char* dot = std::strrchr(name, '.');
  if (dot) return ReturnText(r_result, std::string(name, size_t(dot - name)) + extension);
  // "slot" becomes "slot.bak" with either "bak" or ".bak", and an empty extension leaves it as
  // "slot".
  const bool needs_dot = !extension.empty() && extension[0] != '.';
  ReturnText(r_result, std::string(name) + (needs_dot ? "." : "") + extension);
}

DS_BUILTIN(LoadCsv) {
  if (!script::IsKind(p_args[0], script::ValueKind::String)) {
    script::ReportRuntimeError("load_csv - parameter should be a filename");
    return;
  }
  InitDsHandle(&r_result, kTagDsGrid, LoadCsvIntoGrid(script::ArgumentToString(p_args, 0)));
}

// The number is the argument count. The bodies index p_args without checking it, so a row and its
// function must change together.
const DsBuiltinRow kFileSystemRows[] = {
    {"file_delete", 1, FileDelete},
    {"file_rename", 2, FileRename},
    {"file_copy", 2, FileCopy},
    {"directory_exists", 1, DirectoryExists},
    {"directory_create", 1, DirectoryCreate},
    {"directory_destroy", 1, DirectoryDestroy},
    {"file_find_first", 2, FileFindFirst},
    {"file_find_next", 0, FileFindNext},
    {"file_find_close", 0, FileFindClose},
    {"file_attributes", 2, FileAttributes},
    {"filename_name", 1, FilenameName},
    {"filename_path", 1, FilenamePath},
    {"filename_dir", 1, FilenameDir},
    {"filename_drive", 1, FilenameDrive},
    {"filename_ext", 1, FilenameExt},
    {"filename_change_ext", 2, FilenameChangeExt},
    {"load_csv", 1, LoadCsv},
};

}  // namespace

std::span<const DsBuiltinRow> FileSystemBuiltins() {
  return kFileSystemRows;
}

}  // namespace data
