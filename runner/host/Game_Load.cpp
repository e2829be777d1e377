#include "runner/host/Game_Load.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include "runner/data/Data.h"
#include "runner/host/Extension_Package.h"
#include "runner/host/Game_Header.h"
#include "runner/host/Game_Options.h"
#include "runner/host/Game_Readers.h"
#include "runner/host/Host_Options.h"
#include "runner/host/Host_Parts.h"
#include "runner/host/Host_Services.h"
#include "runner/host/Window_Main.h"
#include "runner/input/Input.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"

namespace host {

namespace {

// The container size is a u32: no game data file is larger than this.
constexpr uint64_t kMaximumGameFileSize = uint64_t{UINT32_MAX} + 8;
constexpr size_t kChunkHeaderSize = 8;
constexpr size_t kMessageCapacity = 1024;
constexpr char kContainerTag[] = "FORM";
constexpr const char* kUnexpectedSizeMessage =
    "Error attempting to load wad file with unexpected size %llu szFORM %u\n";

using detail::DebugTables;
using detail::LoadState;

LoadState& HostLoad() {
  return HostSystem::State().load;
}

platform::TConsole& LoadLog() {
  return platform::ReleaseConsole();
}

// --- The chunk layout ------------------------------------------------------------------------------

struct ChunkPlace {
  uint32_t tag;
  size_t payload_offset;
  size_t size;
};

bool ContainerSizeMatches(std::span<const uint8_t> p_file, uint32_t* out_container_size) {
  platform::ByteReader reader(p_file);
  *out_container_size = reader.U32At(4);
  return p_file.size() >= kChunkHeaderSize && *out_container_size == p_file.size() - kChunkHeaderSize;
}

// Walks the chunks from offset 8 on, one at a time, keeping none: a file of millions of empty
// chunks costs no memory beyond itself.
class ChunkCursor {
 public:
  explicit ChunkCursor(std::span<const uint8_t> p_file) : m_file(p_file) {}

  // The next chunk, or false at the end of the file and at a chunk that does not fit (then
  // Problem() says why).
  bool Next(ChunkPlace* out_chunk) {
    if (m_offset >= m_file.size()) return false;
    size_t remaining = m_file.size() - m_offset;
    if (remaining < kChunkHeaderSize) {
      std::snprintf(m_problem, sizeof m_problem, "the %zu bytes at offset %zu do not hold a chunk header",
                    remaining, m_offset);
      return false;
    }
    platform::ByteReader reader(m_file);
    uint32_t tag = reader.U32At(m_offset);
    uint32_t size = reader.U32At(m_offset + 4);
    if (size > remaining - kChunkHeaderSize) {
      std::snprintf(m_problem, sizeof m_problem,
                    "chunk %s at offset %zu declares %u bytes but only %zu remain in the file",
                    ChunkTagName(tag).text, m_offset, size, remaining - kChunkHeaderSize);
      return false;
    }
    *out_chunk = ChunkPlace{tag, m_offset + kChunkHeaderSize, size};
    m_offset += kChunkHeaderSize + size;
    return true;
  }
  [[nodiscard]] const char* Problem() const { return m_problem[0] ? m_problem : nullptr; }

 private:
  std::span<const uint8_t> m_file;
  size_t m_offset = kChunkHeaderSize;
  char m_problem[160] = {};
};

// True when every chunk header and payload lies inside the file and the last one ends at its
// end; otherwise the reason is logged, naming p_what.
bool ChunksTileTheFile(std::span<const uint8_t> p_file, const char* p_what) {
  ChunkCursor cursor(p_file);
  ChunkPlace chunk;
  while (cursor.Next(&chunk)) {
  }
  if (!cursor.Problem()) return true;
  LoadLog().OutputError("%s refused: %s\n", p_what, cursor.Problem());
  return false;
}

// --- The chunk table ----------------------------------------------------------------------------------

// A listed kind whose reader has not been built: the chunk is logged and skipped, and the load
// goes on as if it had been read.
ChunkStatus SkipUnreadChunk(ChunkInput& p_chunk) {
  platform::DebugConsole().Output("Chunk %s not read yet\n", p_chunk.Tag());
  return ChunkStatus::Read;
}

// One row a tag of the game data file. A reader registered by a subsystem takes precedence over
// the row, so the subsystem that comes to read a skipped kind ends its skip by registering.
struct ChunkTableRow {
  uint32_t tag;
  ChunkReader first_pass;              // null: left for the main pass
  ChunkReader main_pass;               // null: read by the subsystem that registers a reader for it
  bool is_skipped_until_read = false;  // no reader built yet: SkipUnreadChunk
};

constexpr ChunkReader kOwnedElsewhere = nullptr;
constexpr bool kNotReadYet = true;

constexpr ChunkTableRow kChunkTable[] = {
    {ChunkTagValue("GEN8"), ReadGeneralSettingsFirst, ReadGeneralSettingsMain},
    {ChunkTagValue("GEN7"), ReadGeneralSettingsFirst, ReadGeneralSettingsMain},
    {ChunkTagValue("GENL"), ReadGeneralSettingsFirst, ReadGeneralSettingsMain},
    {ChunkTagValue("STRG"), ReadStringTable, ReadNothing},
    {ChunkTagValue("CODE"), NoteCodeChunk, RenumberOldBytecode},
    {ChunkTagValue("VARI"), ReadVariableRefs, ReadNothing},
    {ChunkTagValue("EXTN"), ReadExtensionChunk, ReadNothing},
    {ChunkTagValue("GLOB"), nullptr, ReadGlobalScripts},
    {ChunkTagValue("FUNC"), nullptr, ReadFunctionRefs},
    {ChunkTagValue("NINE"), nullptr, LogNineSlice},
    {ChunkTagValue("TPAG"), nullptr, ReadTexturePageEntries},
    {ChunkTagValue("TXTR"), nullptr, ReadTexturePages},
    {ChunkTagValue("DAFL"), nullptr, ReadNothing},
    {ChunkTagValue("HELP"), nullptr, ReadNothing},
    {ChunkTagValue("RASP"), nullptr, ReadNothing},
    {ChunkTagValue("PSPS"), nullptr, ReadNothing},
    {ChunkTagValue("STAT"), nullptr, ReadNothing},
    {ChunkTagValue("TSEN"), nullptr, ReadGameEndScripts},
    {ChunkTagValue("OPTN"), nullptr, ReadOptionsChunk},
    {ChunkTagValue("FEAT"), nullptr, ReadFeatures},
    {ChunkTagValue("SCPT"), nullptr, ReadScripts},
    {ChunkTagValue("OBJT"), nullptr, kOwnedElsewhere},
    {ChunkTagValue("ROOM"), nullptr, kOwnedElsewhere},
    {ChunkTagValue("BGND"), nullptr, kOwnedElsewhere, kNotReadYet},
    {ChunkTagValue("SOND"), nullptr, kOwnedElsewhere, kNotReadYet},
    {ChunkTagValue("LANG"), nullptr, kOwnedElsewhere, kNotReadYet},
    {ChunkTagValue("PATH"), nullptr, kOwnedElsewhere, kNotReadYet},
    {ChunkTagValue("EMBI"), nullptr, kOwnedElsewhere, kNotReadYet},
    {ChunkTagValue("PSEM"), nullptr, kOwnedElsewhere, kNotReadYet},
    {ChunkTagValue("TGIN"), nullptr, kOwnedElsewhere, kNotReadYet},
    {ChunkTagValue("TMLN"), nullptr, kOwnedElsewhere, kNotReadYet},
    {ChunkTagValue("SEQN"), nullptr, kOwnedElsewhere, kNotReadYet},
    {ChunkTagValue("AUDO"), nullptr, kOwnedElsewhere, kNotReadYet},
    {ChunkTagValue("AGRP"), nullptr, kOwnedElsewhere, kNotReadYet},
    {ChunkTagValue("SHDR"), nullptr, kOwnedElsewhere, kNotReadYet},
    {ChunkTagValue("UILR"), nullptr, kOwnedElsewhere},
    {ChunkTagValue("FEDS"), nullptr, kOwnedElsewhere, kNotReadYet},
    {ChunkTagValue("TAGS"), nullptr, kOwnedElsewhere, kNotReadYet},
    {ChunkTagValue("PSYS"), nullptr, kOwnedElsewhere, kNotReadYet},
    {ChunkTagValue("FONT"), nullptr, kOwnedElsewhere, kNotReadYet},
    {ChunkTagValue("SPRT"), nullptr, kOwnedElsewhere, kNotReadYet},
    {ChunkTagValue("ACRV"), nullptr, kOwnedElsewhere, kNotReadYet},
};

ChunkReader FindReader(uint32_t p_tag, ChunkPass p_pass) {
  if (ChunkReader registered = FindRegisteredChunkReader(p_tag, p_pass)) return registered;
  for (const ChunkTableRow& row : kChunkTable) {
    if (row.tag != p_tag) continue;
    if (p_pass == ChunkPass::First) return row.first_pass;
    return row.is_skipped_until_read ? SkipUnreadChunk : row.main_pass;
  }
  return nullptr;
}

ChunkInput InputFor(std::span<uint8_t> p_data, const ChunkPlace& p_chunk) {
  return ChunkInput(p_chunk.tag, p_data, p_chunk.payload_offset, p_chunk.size, GetGeneralSettings().version);
}

// --- Files ---------------------------------------------------------------------------------------------

// The position of the last '/' (else the last '\\') in p_name, or npos.
size_t LastSeparator(const std::string& p_name) {
  size_t slash = p_name.rfind('/');
  return slash != std::string::npos ? slash : p_name.rfind('\\');
}

// `options.ini` in the game file's folder; not looked for when the name has no folder.
void ReadOptionsIni(LoadState& p_state) {
  p_state.options_file.reset();
  p_state.options_path = OptionsIniPathFor(p_state.game_file);
  if (!p_state.options_path.empty()) {
    LoadLog().Output("Checking if INIFile exists at %s\n", p_state.options_path.c_str());
    if (platform::RegularFileOpens(p_state.options_path)) {
      LoadLog().Output("INIFile %s Exists, loading....\n", p_state.options_path.c_str());
      p_state.options_file = data::IniFile::Load(p_state.options_path);
    }
  }
  ReadOptionsFile(p_state.options_file ? &*p_state.options_file : nullptr);
}

// --- Debug information ------------------------------------------------------------------------------------

void ReadDebugChunk(DebugTables& r_tables, const ChunkPlace& p_chunk) {
  platform::ByteReader payload =
      platform::ByteReader(r_tables.file).SubView(p_chunk.payload_offset, p_chunk.size);
  if (p_chunk.tag == ChunkTagValue("DBGI")) {
    uint32_t code_count = payload.U32();
    if (!payload.Fits(code_count, 4)) {
      LoadLog().OutputError("Debug file refused: its DBGI code count %u points past the end of the chunk\n",
                            code_count);
      return;
    }
    platform::ByteReader record_of_code = payload.Take(size_t{code_count} * 4);
    uint32_t record_count = payload.U32();
    if (!payload.Fits(record_count, 4)) {
      LoadLog().OutputError("Debug file refused: its DBGI record count %u points past the end of the chunk\n",
                            record_count);
      return;
    }
    r_tables.record_of_code = record_of_code;
    r_tables.record_offsets = payload.Take(size_t{record_count} * 4);
  } else if (p_chunk.tag == ChunkTagValue("SCPT")) {
    if (payload.Skip(4)) r_tables.scripts = payload.Take(payload.Remaining());
  } else if (p_chunk.tag == ChunkTagValue("INST")) {
    uint32_t count = payload.U32();
    if (payload.Failed()) return;
    r_tables.instance_count = count;
    r_tables.instances = payload.Take(payload.Remaining());
  }
}

// The game file's name with the extension of its last part replaced by ".vvdebug"; read and
// walked when it exists and its container size matches.
void ReadDebugFile(LoadState& p_state) {
  p_state.debug = DebugTables{};
  std::string path = DebugFilePathFor(p_state.game_file);
  if (path.empty()) return;
  platform::FileBytes file = platform::ReadRegularFile(path, kMaximumGameFileSize);
  if (file.status != platform::FileReadStatus::Read) return;
  uint32_t container_size = 0;
  if (!ContainerSizeMatches(file.bytes, &container_size)) return;
  p_state.debug.file = std::move(file.bytes);
  if (!ChunksTileTheFile(p_state.debug.file, "Debug file")) return;
  ChunkCursor cursor(p_state.debug.file);
  for (ChunkPlace chunk; cursor.Next(&chunk);) {
    LoadLog().Output("Process Chunk: %s   %d\n", ChunkTagName(chunk.tag).text, static_cast<int>(chunk.size));
    if (chunk.size != 0) ReadDebugChunk(p_state.debug, chunk);
  }
}

// --- The link record -------------------------------------------------------------------------------------

void ReleaseLinkRecord(LoadState& p_state) {
  if (script::LinkRecord() == p_state.link) script::SetLinkRecord(nullptr);
  delete p_state.link;
  p_state.link = nullptr;
}

void MakeLinkRecord(LoadState& p_state) {
  ReleaseLinkRecord(p_state);
  auto link = std::make_unique<script::CompiledCodeLinkRecord>();
  if (!Runner().FillLinkRecord(link.get())) return;
  p_state.link = link.release();
  script::SetLinkRecord(p_state.link);
}

GameFileResult Failure(const char* p_format, ...) __attribute__((format(printf, 1, 2)));
GameFileResult Failure(const char* p_format, ...) {
  char message[kMessageCapacity];
  va_list args;
  va_start(args, p_format);
  std::vsnprintf(message, sizeof message, p_format, args);
  va_end(args);
  std::string text(message);
  if (!text.empty() && text.back() == '\n') text.pop_back();  // the report adds its own
  return GameFileResult{false, 1, text};
}

GameFileResult GameMissing(GameFileResult p_result) {
  p_result.game_missing = true;
  return p_result;
}

// The size error, with a second line when the file does not even open with the container tag:
// then it is no game data file at all (a text file, an image, ...), not a damaged one. The sizes
// it names are the file's own; a file too short to hold a container size has none to name.
GameFileResult WrongContainerSize(const std::string& p_name, const platform::FileBytes& p_start) {
  const bool too_short = p_start.bytes.size() < kChunkHeaderSize;
  GameFileResult refused =
      too_short ? Failure("The game file %s holds %llu bytes, too few for a game data file's %zu-byte header",
                          p_name.c_str(), static_cast<unsigned long long>(p_start.size), kChunkHeaderSize)
                : Failure(kUnexpectedSizeMessage, static_cast<unsigned long long>(p_start.size),
                          platform::ByteReader(p_start.bytes).U32At(4));
  // The size error is reported as the runtime error it is; a file too short to hold a container
  // size is refused as a file, its note in its message.
  refused.is_runtime_error = !too_short;
  const bool has_tag = p_start.bytes.size() >= sizeof kContainerTag - 1 &&
                       std::memcmp(p_start.bytes.data(), kContainerTag, sizeof kContainerTag - 1) == 0;
  if (!has_tag) refused.note = p_name + " is not a game data file: no FORM header";
  if (too_short && !refused.note.empty()) refused.message += "\n" + refused.note;
  return refused;
}

// Reads the game file whole into r_data, or says why not. A file whose container size does not
// match its own size is refused from its first 8 bytes, before a large file is read for nothing.
std::optional<GameFileResult> ReadGameFile(const std::string& p_name, std::vector<uint8_t>& r_data) {
  platform::FileBytes start = platform::ReadRegularFileStart(p_name, kChunkHeaderSize);
  if (start.status == platform::FileReadStatus::Read) {
    if (start.size > kMaximumGameFileSize)
      return Failure("The game file %s is too large: %llu bytes, at most %llu", p_name.c_str(),
                     static_cast<unsigned long long>(start.size),
                     static_cast<unsigned long long>(kMaximumGameFileSize));
    uint32_t container_size = platform::ByteReader(start.bytes).U32At(4);
    if (start.size < kChunkHeaderSize || container_size != start.size - kChunkHeaderSize)
      return WrongContainerSize(p_name, start);
  }
  platform::FileBytes file = start.status == platform::FileReadStatus::Read
                                 ? platform::ReadRegularFile(p_name, kMaximumGameFileSize)
                                 : std::move(start);
  switch (file.status) {
    case platform::FileReadStatus::Read:
      r_data = std::move(file.bytes);
      return std::nullopt;
    case platform::FileReadStatus::Missing:
      return GameMissing(Failure("Unable to find game!!: %s", p_name.c_str()));
    case platform::FileReadStatus::NotRegular:
      return Failure("The game file %s is not a regular file", p_name.c_str());
    case platform::FileReadStatus::TooLarge:
      return Failure("The game file %s is too large: %llu bytes, at most %llu", p_name.c_str(),
                     static_cast<unsigned long long>(file.size),
                     static_cast<unsigned long long>(kMaximumGameFileSize));
    case platform::FileReadStatus::Failed:
      return Failure("The game file %s could not be read", p_name.c_str());
  }
  return Failure("Unable to find game!!: %s", p_name.c_str());
}

// Keeps the collector's new objects in the oldest generation for the scope.
class LoadingGenerationScope {
 public:
  LoadingGenerationScope() { script::GCSetLoadingGame(true); }
  ~LoadingGenerationScope() { script::GCSetLoadingGame(false); }
  LoadingGenerationScope(const LoadingGenerationScope&) = delete;
  LoadingGenerationScope& operator=(const LoadingGenerationScope&) = delete;
};

void RunInitialisationSteps() {
  RunLoadStep(LoadStep::Sprites);
  RunLoadStep(LoadStep::Backgrounds);
  RunLoadStep(LoadStep::Paths);
  script::Script_Init();
  RunLoadStep(LoadStep::Scripts);
  RunLoadStep(LoadStep::Fonts);
  RunLoadStep(LoadStep::Timelines);
  RunLoadStep(LoadStep::Objects);
  RunLoadStep(LoadStep::Rooms);
  ResetGameOptions();
  RunLoadStep(LoadStep::Options);
  RunLoadStep(LoadStep::Cameras);
}

// Every chunk of the main pass to its reader; false when one was unknown or refused.
bool WalkMainPass(std::span<uint8_t> p_data) {
  bool all_read = true;
  ChunkCursor cursor(p_data);
  for (ChunkPlace chunk; cursor.Next(&chunk);) {
    ChunkInput input = InputFor(p_data, chunk);
    LoadLog().Output("Process Chunk: %s   %u  (%4.2fMB)\n", input.Tag(), static_cast<unsigned>(chunk.size),
                     static_cast<double>(chunk.size) / 1048576.0);
    if (chunk.size == 0) continue;
    ChunkReader reader = FindReader(chunk.tag, ChunkPass::Main);
    if (!reader) {
      platform::DebugConsole().Output("unknown Chunk %s:%d\n", input.Tag(), static_cast<int32_t>(chunk.tag));
      all_read = false;
      continue;
    }
    if (reader(input) == ChunkStatus::Refused) all_read = false;
    if (HostLoad().exit_code != 0) return false;
  }
  return all_read;
}

}  // namespace

std::string OptionsIniPathFor(const std::string& p_game_file) {
  size_t separator = LastSeparator(p_game_file);
  return separator == std::string::npos ? std::string() : p_game_file.substr(0, separator) + "/options.ini";
}

std::string DebugFilePathFor(const std::string& p_game_file) {
  size_t separator = LastSeparator(p_game_file);
  size_t dot = p_game_file.rfind('.');
  // A '.' inside a folder name does not start an extension.
  if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) return {};
  return p_game_file.substr(0, dot) + ".vvdebug";
}

GameLoadSwitches& GetGameLoadSwitches() {
  return HostLoad().switches;
}
void RequestLoadExit(int p_code) {
  HostLoad().exit_code = p_code;
}
int RequestedExitCode() {
  return HostLoad().exit_code;
}

std::string FindGameFile(std::string_view p_named) {
  std::error_code error;
  if (!p_named.empty()) {
    std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(p_named), error);
    return error ? std::string(p_named) : absolute.string();
  }
  std::string executable = data::GetExecutablePath();
  size_t separator = executable.rfind('/');
  if (separator == std::string::npos) return {};
  std::string beside = executable.substr(0, separator + 1) + "data.win";
  return platform::RegularFileOpens(beside) ? beside : std::string();
}

GameFileResult RunnerLoadGame() {
  LoadState& state = HostLoad();
  LoadLog().Output("RunnerLoadGame: %s\n", state.switches.game_file.c_str());
  MakeLinkRecord(state);
  const bool embedded = state.link && state.link->embedded_data && state.link->embedded_size > 0;
  std::string name;
  if (embedded) {
    name = data::GetExecutablePath();
  } else if (!state.switches.game_file.empty()) {
    name = state.switches.game_file;
  } else if (state.switches.headless) {
    return GameFileResult{false, 1, {}};
  } else {
    name = input::OpenFileDialog("All Files (*.*)|*.*", "", "", "").value_or(std::string());
    if (name.empty()) return GameMissing(GameFileResult{false, 1, {}});
  }
  LoadLog().Output("RunnerLoadGame() - %s\n", name.c_str());
  state.game_file = name;
  data::SetGameFileName(name.c_str());

  LoadLog().Output("VVG Game launching. Game file: %s\n", name.c_str());
  ReadOptionsIni(state);
  ReadDebugFile(state);

  LoadLog().Output("Reading File %s\n", name.c_str());
  state.data.clear();
  if (embedded) {
    const auto* bytes = static_cast<const uint8_t*>(state.link->embedded_data);
    // The chunk readers patch the data in place: they work on a copy.
    state.data.assign(bytes, bytes + state.link->embedded_size);
  } else if (std::optional<GameFileResult> failed = ReadGameFile(name, state.data)) {
    LoadLog().OutputError("FAILED to load File %s\n", name.c_str());
    return *failed;
  } else {
    LoadLog().Output("Loaded File %s(%llu)\n", name.c_str(),
                     static_cast<unsigned long long>(state.data.size()));
  }
  return GameFileResult{true, 0, {}};
}

int ReportGameFileFailure(const GameFileResult& p_result) {
  if (p_result.is_runtime_error) {
    // The game's code is not loaded yet: the error is shown, not thrown.
    script::ReportRuntimeError("%s\n", p_result.message.c_str());
    if (!p_result.note.empty()) LoadLog().OutputError("%s\n", p_result.note.c_str());
  } else if (!p_result.message.empty()) {
    LoadLog().OutputError("%s\n", p_result.message.c_str());
    ShowMessageBox(p_result.message.c_str());
  }
  if (p_result.game_missing) {
    const std::string_view usage = UsageText();
    std::fwrite(usage.data(), 1, usage.size(), stderr);
  }
  return p_result.exit_code;
}

bool PreloadGameChunks(std::span<uint8_t> p_data) {
  LoadState& state = HostLoad();
  state.preloaded = nullptr;
  state.exit_code = 0;
  ForgetFirstPassRecords();
  uint32_t container_size = 0;
  if (!ContainerSizeMatches(p_data, &container_size)) {
    script::ReportRuntimeError(kUnexpectedSizeMessage, static_cast<unsigned long long>(p_data.size()),
                               container_size);
    return false;
  }
  if (!ChunksTileTheFile(p_data, "Game data file")) return false;
  bool all_read = true;
  ChunkCursor cursor(p_data);
  for (ChunkPlace chunk; cursor.Next(&chunk);) {
    if (chunk.size == 0) continue;
    ChunkReader reader = FindReader(chunk.tag, ChunkPass::First);
    if (!reader) continue;
    ChunkInput input = InputFor(p_data, chunk);
    if (reader(input) == ChunkStatus::Refused) all_read = false;
    if (state.exit_code != 0) return false;
  }
  if (all_read) {
    state.preloaded = p_data.data();
    state.preloaded_size = p_data.size();
  }
  return all_read;
}

bool LoadGameData() {
  LoadLog().Output("LoadGameData()\n");
  return ProcessGameChunks(HostLoad().data);
}

bool ProcessGameChunks(std::span<uint8_t> p_data) {
  LoadState& state = HostLoad();
  LoadLog().Output("initialise everything! %p, %u\n", static_cast<void*>(p_data.data()),
                   static_cast<unsigned>(p_data.size()));
  // No chunk is read from data whose first pass did not succeed: the container size, the chunk
  // layout or a first-pass chunk was refused, and that was reported then.
  if (!state.preloaded || state.preloaded != p_data.data() || state.preloaded_size != p_data.size()) {
    LoadLog().Output("The game data was not read: its first pass did not succeed\n");
    return false;
  }
  // Until the link at the end, errors are shown rather than thrown into code that is not there.
  script::GetErrorState().game_code_loaded = false;
  RunInitialisationSteps();
  PrepareVariableSlots();
  bool result = false;
  {
    LoadingGenerationScope loading;
    CreateGlobalStruct();
    if (ChunksTileTheFile(p_data, "Game data file")) result = WalkMainPass(p_data);
    if (state.exit_code == 0) {
      RunLoadStep(LoadStep::AfterChunks);
      LinkCompiledCode();
    }
  }
  return result && state.exit_code == 0;
}

void ReleaseGameData() {
  LoadState& state = HostLoad();
  state.data = std::vector<uint8_t>();
  state.bytecode_variables.clear();  // they pointed into the data
  state.preloaded = nullptr;
  state.preloaded_size = 0;
  state.exit_code = 0;
  state.game_file.clear();
  state.options_path.clear();
  state.options_file.reset();
  state.debug = DebugTables{};
  ReleaseLinkRecord(state);
  ForgetHeaderRecords();
  ReleaseExtensions();
  script::GetErrorState().game_code_loaded = false;
}

std::span<uint8_t> GameData() {
  return HostLoad().data;
}
const std::string& GameFileName() {
  return HostLoad().game_file;
}
const std::string& OptionsFilePath() {
  return HostLoad().options_path;
}
const data::IniFile* OptionsFile() {
  const LoadState& state = HostLoad();
  return state.options_file ? &*state.options_file : nullptr;
}

script::StackTraceFrame** CompiledStackFrameHead() {
  const script::CompiledCodeLinkRecord* link = HostLoad().link;
  return link ? link->stack_frame_head : nullptr;
}

platform::ByteReader GetCodeDebugInfo(int32_t p_code_index) {
  DebugTables& tables = HostLoad().debug;
  if (p_code_index < 0 || size_t(p_code_index) >= tables.record_of_code.Size() / 4) return {};
  int32_t record = tables.record_of_code.I32At(size_t(p_code_index) * 4);
  if (record < 0 || size_t(record) >= tables.record_offsets.Size() / 4) return {};
  uint32_t offset = tables.record_offsets.U32At(size_t(record) * 4);
  if (offset == 0 || offset >= tables.file.size()) return {};
  return platform::ByteReader(tables.file.data() + offset, tables.file.size() - offset);
}

std::span<const uint8_t> DebugFileBytes() {
  return HostLoad().debug.file;
}

platform::ByteReader ScriptDebugTable() {
  return HostLoad().debug.scripts;
}
uint32_t InstanceDebugCount() {
  return HostLoad().debug.instance_count;
}
platform::ByteReader InstanceDebugTable() {
  return HostLoad().debug.instances;
}
const char* InstanceDebugName(uint32_t p_number) {
  const DebugTables& tables = HostLoad().debug;
  if (p_number >= tables.instance_count) return nullptr;
  platform::ByteReader entries = tables.instances;
  const uint32_t offset = entries.U32At(size_t{p_number} * 4);
  if (entries.Failed() || offset == 0) return nullptr;
  platform::ByteReader file(tables.file);
  const std::string_view name = file.TextAt(offset);
  return name.data();
}

}  // namespace host
