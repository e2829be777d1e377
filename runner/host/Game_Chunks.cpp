/*
 * Keeps the chunk readers and load-step functions in the host state and implements what a reader
 * works through while it handles a chunk. Readers are found by tag and pass together, so one tag
 * can have a different reader in each pass. A reader takes views from its ChunkInput, queues file
 * changes in a FilePatches and ends with Commit or with the status Refuse returns. Dropping a
 * FilePatches without Commit leaves the file as it was.
 */
#include "runner/host/Game_Chunks.h"

#include <cstdarg>
#include <cstdio>

#include "runner/host/Host_Parts.h"
#include "runner/platform/Platform.h"

namespace host {

namespace {

using detail::ChunkRegistry;
using detail::Registration;

ChunkRegistry& Registry() {
  return HostSystem::State().chunks;
}

uint32_t CheckedTag(std::string_view p_tag) {
  uint32_t tag = ChunkTagValue(p_tag);
  RUNNER_ASSERT(tag != 0, "a chunk tag has four characters");
  return tag;
}

}  // namespace

// --- ChunkInput ----------------------------------------------------------------------------------

ChunkTagText ChunkTagName(uint32_t p_tag) {
  ChunkTagText name{};
  for (size_t i = 0; i < 4; ++i) {
    // The first letter sits in the lowest byte, so shifting by 0, 8, 16 and 24 yields the letters
    // in reading order.
    auto byte = static_cast<unsigned char>(p_tag >> (8 * i));
    name.text[i] = byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '?';
  }
  return name;
}

ChunkInput::ChunkInput(uint32_t p_tag, std::span<uint8_t> p_file, size_t p_payload_offset,
                       size_t p_payload_size, uint8_t p_format_version)
    : m_tag(p_tag),
      m_tag_text(ChunkTagName(p_tag)),
      m_file(p_file),
      m_payload_offset(p_payload_offset),
      m_payload_size(p_payload_size),
      m_format_version(p_format_version) {
  // The offset is checked first so that the subtraction cannot wrap below zero.
  RUNNER_ASSERT(p_payload_offset <= p_file.size() && p_payload_size <= p_file.size() - p_payload_offset,
                "a chunk's payload lies inside the file");
}

platform::ByteReader ChunkInput::Payload() const {
  return platform::ByteReader(m_file.data() + m_payload_offset, m_payload_size);
}

platform::ByteReader ChunkInput::File() const {
  return platform::ByteReader(m_file.data(), m_file.size());
}

ChunkStatus ChunkInput::Refuse(const char* p_format, ...) {
  char reason[512];
  va_list args;
  va_start(args, p_format);
  // A reason longer than 511 characters is cut, not overrun.
  std::vsnprintf(reason, sizeof reason, p_format, args);
  va_end(args);
  platform::ReleaseConsole().OutputError("Chunk %s refused: %s\n", m_tag_text.text, reason);
  return ChunkStatus::Refused;
}

// --- FilePatches ---------------------------------------------------------------------------------

bool FilePatches::Add(size_t p_offset, uint32_t p_value, uint8_t p_size) {
  // Subtracting instead of adding avoids overflow: in a file of 100 bytes, 4 bytes at offset 98
  // are refused because only 2 remain.
  if (p_offset > m_file.size() || p_size > m_file.size() - p_offset) return false;
  m_writes.push_back(Write{p_offset, p_value, p_size});
  return true;
}

void FilePatches::Commit() {
  // The value goes out lowest byte first: 0x1234 with size 2 writes 0x34, then 0x12. No bounds
  // check is needed here, as Add admitted only writes that fit.
  for (const Write& write : m_writes)
    for (uint8_t i = 0; i < write.size; ++i)
      m_file[write.offset + i] = static_cast<uint8_t>(write.value >> (8 * i));
  m_writes.clear();
}

// --- Registry ------------------------------------------------------------------------------------

void RegisterChunkReader(std::string_view p_tag, ChunkReader p_reader, ChunkPass p_pass) {
  uint32_t tag = CheckedTag(p_tag);
  RUNNER_ASSERT(p_reader != nullptr, "a registered chunk reader is a function");
  for (Registration& registration : Registry().readers)
    if (registration.tag == tag && registration.pass == p_pass) {
      // Replacing in place keeps at most one entry per tag and pass, which lets the lookup stop at
      // its first match.
      registration.reader = p_reader;
      return;
    }
  Registry().readers.push_back(Registration{tag, p_pass, p_reader});
}

void UnregisterChunkReader(std::string_view p_tag, ChunkPass p_pass) {
  uint32_t tag = CheckedTag(p_tag);
  std::erase_if(Registry().readers, [&](const Registration& p_registration) {
    return p_registration.tag == tag && p_registration.pass == p_pass;
  });
}

ChunkReader FindRegisteredChunkReader(uint32_t p_tag, ChunkPass p_pass) {
  for (const Registration& registration : Registry().readers)
    if (registration.tag == p_tag && registration.pass == p_pass) return registration.reader;
  return nullptr;
}

void RegisterLoadStep(LoadStep p_step, void (*p_function)()) {
  Registry().steps[static_cast<int>(p_step)] = p_function;
}

void RunLoadStep(LoadStep p_step) {
  // A step without a function is skipped.
  if (void (*function)() = Registry().steps[static_cast<int>(p_step)]) function();
}

}  // namespace host
