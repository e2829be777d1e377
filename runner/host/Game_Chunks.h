#pragma once
// The chunk reader registry: how each subsystem reads its chunks of the game data file.
//
// The game data file is a FORM container of tagged chunks (four ASCII letters, first letter in
// the lowest byte of the u32 tag; a u32 payload size; the payload). The loader walks the chunks
// twice in file order: a first pass before the window exists (string table, general settings,
// code, variables, extensions) and the main pass after graphics and input start, which hands
// every chunk to the reader of its tag. A subsystem registers its readers once at start-up:
//
//     host::ChunkStatus ReadObjects(host::ChunkInput& p_chunk) {
//       platform::ByteReader payload = p_chunk.Payload();
//       platform::ByteReader file = p_chunk.File();  // offsets inside payloads count from here
//       ... parse into locals; on a bad count or offset:
//       return p_chunk.Refuse("object %u has an offset past the end of the file", index);
//       ... commit, then:
//       return host::ChunkStatus::Read;
//     }
//     host::RegisterChunkReader("OBJT", ReadObjects);
//
// and, when it keeps per-game state, an initialiser that the main pass runs before any chunk:
//
//     host::RegisterLoadStep(host::LoadStep::Objects, ResetObjectTable);
//
// Contract of a reader:
// - It is called only for a chunk whose payload lies wholly inside the file; the views it gets
//   are bounds-checked (platform::ByteReader), and every read of the file goes through them.
// - It parses into staging and commits only when everything checked out: a refused chunk
//   changes nothing. A refusal names the problem through ChunkInput::Refuse; the load then
//   reports failure ("Failed to load the game") once the walk is over.
// - It may keep pointers into the file: the file stays in memory, unmoved, until shut-down.
// - Changes to the file itself (bytecode patched in place, page indices rewritten) go through
//   FilePatches, which checks each write and applies them together.
//
// The host's chunk table lists every tag the file may hold, with the readers the host keeps
// itself. A listed kind whose reader is not built yet is logged ("Chunk %s not read yet") and
// skipped; a tag with no reader that is not skipped, in the main pass, is logged as "unknown
// Chunk %s:%d" and makes the load report failure; the walk goes on. A registered reader takes
// precedence over the table's row for the same tag, so registering ends a skip.
//
// Threads: registration and loading happen on the main thread only.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {
class ByteReader;
}

namespace host {

// The u32 value of a four-letter tag ("GEN8" reads 'G' in the lowest byte). 0 for a text that
// is not four characters long.
[[nodiscard]] constexpr uint32_t ChunkTagValue(std::string_view p_tag) {
  if (p_tag.size() != 4) return 0;
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value |= uint32_t(static_cast<unsigned char>(p_tag[i])) << (8 * i);
  return value;
}

// A tag as printable text: its four letters, '?' for a byte that is not printable ASCII.
struct ChunkTagText {
  char text[5];
};
[[nodiscard]] ChunkTagText ChunkTagName(uint32_t p_tag);

// What a reader made of its chunk.
enum class ChunkStatus {
  Read,      // read (or deliberately ignored)
  Declined,  // not read for a reason the format allows (an options layout of another version);
             // nothing changed and loading goes on as if it had been read
  Refused,   // malformed: nothing changed, the reason was logged, and the load fails
};

// Which walk a reader belongs to.
enum class ChunkPass {
  First,  // before the window exists
  Main,   // after graphics and input started, after the load steps
};

// One chunk as a reader sees it. The file's bytes are owned by the loader.
class ChunkInput {
 public:
  ChunkInput(uint32_t p_tag, std::span<uint8_t> p_file, size_t p_payload_offset, size_t p_payload_size,
             uint8_t p_format_version);

  // The tag as printable text (ChunkTagName).
  [[nodiscard]] const char* Tag() const { return m_tag_text.text; }
  [[nodiscard]] uint32_t TagValue() const { return m_tag; }
  // Fresh views, position 0: the payload alone, and the whole file.
  [[nodiscard]] platform::ByteReader Payload() const;
  [[nodiscard]] platform::ByteReader File() const;
  // The loaded file itself, for readers that keep pointers into it (it outlives the game data).
  [[nodiscard]] std::span<uint8_t> FileBytes() const { return m_file; }
  [[nodiscard]] size_t PayloadOffset() const { return m_payload_offset; }
  [[nodiscard]] size_t PayloadSize() const { return m_payload_size; }
  // The format version of the general settings read in the first pass (0 before they are).
  [[nodiscard]] uint8_t FormatVersion() const { return m_format_version; }

  // Logs "Chunk <tag> refused: <reason>" on the release console and returns Refused. The format
  // is the reader's own text; anything taken from the file is passed as an argument.
  ChunkStatus Refuse(const char* p_format, ...) __attribute__((format(printf, 2, 3)));

 private:
  friend class FilePatches;
  uint32_t m_tag;
  ChunkTagText m_tag_text;
  std::span<uint8_t> m_file;
  size_t m_payload_offset;
  size_t m_payload_size;
  uint8_t m_format_version;
};

// Writes into the loaded file, collected while a reader checks its chunk and applied together
// by Commit. Each write is checked when it is added: a write that does not lie wholly inside the
// file is refused (false) and nothing is recorded for it. Writes apply in the order added.
class FilePatches {
 public:
  explicit FilePatches(ChunkInput& p_chunk) : m_file(p_chunk.m_file) {}
  FilePatches(const FilePatches&) = delete;
  FilePatches& operator=(const FilePatches&) = delete;

  [[nodiscard]] bool AddU16(size_t p_offset, uint16_t p_value) { return Add(p_offset, p_value, 2); }
  [[nodiscard]] bool AddU32(size_t p_offset, uint32_t p_value) { return Add(p_offset, p_value, 4); }
  [[nodiscard]] size_t Count() const { return m_writes.size(); }
  // Applies every write (little-endian) and forgets them.
  void Commit();

 private:
  struct Write {
    size_t offset;
    uint32_t value;
    uint8_t size;
  };
  bool Add(size_t p_offset, uint32_t p_value, uint8_t p_size);

  std::span<uint8_t> m_file;
  std::vector<Write> m_writes;
};

using ChunkReader = ChunkStatus (*)(ChunkInput& p_chunk);

// Installs p_reader for the four-letter tag in the given pass, replacing an earlier registration
// of the same tag and pass. A tag that is not four characters long is a programming error.
void RegisterChunkReader(std::string_view p_tag, ChunkReader p_reader, ChunkPass p_pass = ChunkPass::Main);
void UnregisterChunkReader(std::string_view p_tag, ChunkPass p_pass = ChunkPass::Main);
// The registered reader of a tag value, or null.
[[nodiscard]] ChunkReader FindRegisteredChunkReader(uint32_t p_tag, ChunkPass p_pass);

// The steps the main pass runs, in this order, before it reads any chunk (each subsystem resets
// its tables of the game's assets), and the step after the last chunk.
enum class LoadStep {
  Sprites,
  Backgrounds,  // backgrounds and tilesets
  Paths,
  Scripts,  // run by the host itself before the registered function
  Fonts,
  Timelines,
  Objects,
  Rooms,
  Options,  // the game options' defaults, run by the host itself before the registered function
  Cameras,
  AfterChunks,  // after the walk: texture-group fallback, font shaders
};
inline constexpr int kLoadStepCount = 11;
static_assert(static_cast<int>(LoadStep::AfterChunks) + 1 == kLoadStepCount, "one slot per load step");

// Sets the function run at p_step (one per step; a later registration replaces it; null clears).
void RegisterLoadStep(LoadStep p_step, void (*p_function)());
// Runs the function registered for p_step, if any.
void RunLoadStep(LoadStep p_step);

}  // namespace host
