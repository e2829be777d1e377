#pragma once
// Writing whole files so that a run stopped at any moment (killed, or the machine losing power
// once the call has returned) leaves either the old file or the new one, whole, under the name.
// Every file written whole into the save area goes through here (WriteWholeFileUtf8).
//
// The bytes go to a file without a name in the same folder (or, where the file system has no
// such files, to a temporary name beside the target), reach the disk, and only then take the
// target's name in one rename; the folder is flushed after the rename. A temporary name exists
// only from the moment the written file is named until the rename (the fallback: while it is
// written), so a stop in that moment can leave one file "<name>.tmp-<process>-..." beside the
// target; RemoveStaleTemporaryFiles takes such files away once their process has ended.
//
// A device, named pipe or socket under the name is written in place, never renamed over (which
// would put a regular file where /dev/null was); a named pipe with no reader is not waited on.
//
// Threads: any thread; writers of the same name each rename a whole file of their own, so the
// last rename wins and no file is ever mixed.

#include <cstdint>
#include <span>
#include <string>

namespace data {

// How a replacing write ended: error is 0 when the file was replaced, else the errno of the
// step that failed.
struct WriteStatus {
  int error = 0;
  [[nodiscard]] bool Written() const { return error == 0; }
};

// Replaces (or creates) the file at p_path with p_bytes; its folder must exist. On failure the
// old file is untouched and no temporary file is left.
[[nodiscard]] WriteStatus WriteFileReplacing(const std::string& p_path, std::span<const uint8_t> p_bytes);

// Removes, in p_folder and the folders under it (links not followed), the regular files that
// WriteFileReplacing's temporary names name ("<name>.tmp-<process>-<suffix>") for a process that
// is no longer running, or for this one: called before this process writes there, each is what a
// stop between naming a written file and renaming it left. Other files are never touched. The
// count removed.
int32_t RemoveStaleTemporaryFiles(const std::string& p_folder);

}  // namespace data
