// Buffers and files: saving the used region and loading files through the save-area sandbox,
// and the built-ins that reach them. Main thread only.
#include <strings.h>

#include <cstring>

#include "runner/data/Buffer_Builtins.h"
#include "runner/data/File_Sandbox.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"

namespace data {

namespace {

// Moves bytes between a buffer and the file system, with thin script built-ins on top. A save cuts
// the asked range to the used bytes and hands it over in one write. A load reads the whole file
// into a temporary block and lets CopyMemoryIntoBuffer place it, so the buffer's kind decides
// whether it grows, wraps or clips. The built-ins do nothing for a null buffer, and only the one
// that makes a new buffer looks at the success flag.
bool IsWebAddress(const char* p_name) {
  return strncasecmp(p_name, "http://", 7) == 0 || strncasecmp(p_name, "https://", 8) == 0;
}

}  // namespace

bool IBuffer::SaveToFile(const char* p_name, int32_t p_offset, int32_t p_size) {
  int64_t start = 0, length = 0;
  if (m_used_size > 0) {
    // An offset at or past the used size falls back to the last used byte: with 10 used bytes,
    // offset 12 and size 5 give start 9 and length 1.
    start = p_offset < 0 ? 0 : (p_offset < m_used_size ? p_offset : m_used_size - 1);
    length = p_size < 0 ? m_used_size - start : std::min<int64_t>(p_size, m_used_size - start);
  }
  return WriteFileToSaveArea(p_name, m_data + start, int32_t(length));
}

bool IBuffer::LoadFromFile(const char* p_name, int32_t p_source_offset, int32_t p_source_size,
                           int32_t p_destination_offset) {
  if (!p_name || IsWebAddress(p_name)) return false;
  int32_t length = 0;
  unsigned char* bytes = nullptr;
  // The save area is asked first, so a saved file hides a bundled one of the same name.
  if (FileExistsInSaveArea(p_name))
    bytes = ReadSaveAreaFile(p_name, &length);
  else if (FileExistsInBundle(p_name))
    bytes = ReadBundleFile(p_name, &length);
  if (!bytes) return false;
  // An empty file counts as loaded and leaves the buffer as it was.
  if (length > 0)
    CopyMemoryIntoBuffer(this, bytes, length, p_source_offset, p_source_size, p_destination_offset,
                         m_kind == BufferKind::Grow, m_kind == BufferKind::Wrap, false);
  script::MemFree(bytes);
  return true;
}

DS_BUILTIN(BufferSave) {
  script::RValueFree(&r_result);
  script::RValueInitReal(&r_result, 0);
  if (IBuffer* buffer = ArgumentToBuffer(p_args, 0))
    (void)buffer->SaveToFile(script::ArgumentToString(p_args, 1), 0, -1);
}

DS_BUILTIN(BufferSaveExt) {
  if (IBuffer* buffer = ArgumentToBuffer(p_args, 0))
    (void)buffer->SaveToFile(script::ArgumentToString(p_args, 1), script::ArgumentToInt32(p_args, 2),
                             script::ArgumentToInt32(p_args, 3));
}

DS_BUILTIN(BufferLoad) {
  const char* name = script::ArgumentToString(p_args, 0);
  auto* buffer = new Buffer_Standard();
  // The buffer starts as an empty grow buffer, so the copy enlarges it to fit the file. Until
  // AdoptBuffer takes it, this function has to delete it.
  if (!buffer->LoadFromFile(name, 0, -1, 0)) {
    delete buffer;
    platform::ReleaseConsole().OutputError("ERROR!!! :: Failed to open file: %s for buffer_load()\n", name);
    script::RValueFree(&r_result);
    script::RValueInitReal(&r_result, -1);
    return;
  }
  ReturnBufferRef(r_result, AdoptBuffer(buffer));
}

DS_BUILTIN(BufferLoadExt) {
  if (IBuffer* buffer = ArgumentToBuffer(p_args, 0))
    (void)buffer->LoadFromFile(script::ArgumentToString(p_args, 1), 0, -1,
                               script::ArgumentToInt32(p_args, 2));
}

DS_BUILTIN(BufferLoadPartial) {
  if (IBuffer* buffer = ArgumentToBuffer(p_args, 0))
    (void)buffer->LoadFromFile(script::ArgumentToString(p_args, 1), script::ArgumentToInt32(p_args, 2),
                               script::ArgumentToInt32(p_args, 3), script::ArgumentToInt32(p_args, 4));
}

}  // namespace data
