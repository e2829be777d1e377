#include "runner/host/Game_Load.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

#include "runner/data/Data.h"
#include "runner/host/Game_Header.h"
#include "runner/host/Game_Options.h"
#include "runner/host/Game_Readers.h"
#include "runner/host/Host_Paths.h"
#include "runner/script/Script.h"
#include "runner/vm/Vm.h"

namespace host {

namespace {

// The container size is a u32: no game data file is larger than this.
constexpr uint64_t kMaximumGameFileSize = uint64_t{UINT32_MAX} + 8;
constexpr size_t kChunkHeaderSize = 8;
constexpr size_t kMessageCapacity = 1024;

// The chunks of the debug-information file.
struct DebugTables {
  std::vector<uint8_t> file;
  platform::ByteReader record_of_code;  // n i32
  platform::ByteReader record_offsets;  // m u32
  platform::ByteReader scripts;
  platform::ByteReader instances;
  uint32_t instance_count = 0;
};

struct LoadState {
  GameLoadSwitches switches;
  GameLoadServices services;
  std::vector<uint8_t> data;
  std::string game_file;
  std::string options_path;
  std::optional<data::IniFile> options_file;
  script::CompiledCodeLinkRecord* link = nullptr;
  DebugTables debug;
  const uint8_t* preloaded = nullptr;  // the data the first pass walked successfully
  size_t preloaded_size = 0;
  int exit_code = 0;
};

LoadState& State() {
  static LoadState* state = new LoadState();
  return *state;
}

vm::TConsole& Log() {
  return vm::ReleaseConsole();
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

// The chunks from offset 8 on, or none (with the reason logged, naming p_what) when a header or
// a payload does not lie inside the file or the last chunk does not end at its end.
std::optional<std::vector<ChunkPlace>> ListChunks(std::span<const uint8_t> p_file, const char* p_what) {
  platform::ByteReader reader(p_file);
  std::vector<ChunkPlace> chunks;
  size_t offset = kChunkHeaderSize;
  while (offset < p_file.size()) {
    size_t remaining = p_file.size() - offset;
    if (remaining < kChunkHeaderSize) {
      Log().Output("%s refused: the %zu bytes at offset %zu do not hold a chunk header\n", p_what, remaining,
                   offset);
      return std::nullopt;
    }
    uint32_t tag = reader.U32At(offset);
    uint32_t size = reader.U32At(offset + 4);
    if (size > remaining - kChunkHeaderSize) {
      Log().Output("%s refused: chunk %s at offset %zu declares %u bytes but only %zu remain in the file\n",
                   p_what, ChunkTagName(tag).text, offset, size, remaining - kChunkHeaderSize);
      return std::nullopt;
    }
    chunks.push_back(ChunkPlace{tag, offset + kChunkHeaderSize, size});
    offset += kChunkHeaderSize + size;
  }
  return chunks;
}

// --- The chunk table ----------------------------------------------------------------------------------

// A listed kind whose reader has not been built: the chunk is logged and skipped, and the load
// goes on as if it had been read.
ChunkStatus SkipUnreadChunk(ChunkInput& p_chunk) {
  vm::DebugConsole().Output("Chunk %s not read yet\n", p_chunk.Tag());
  return ChunkStatus::Read;
}

// One row a tag of the game data file. A reader registered by a subsystem takes precedence over
// the row, so the subsystem that comes to read a skipped kind ends its skip by registering.
struct ChunkTableRow {
  uint32_t tag;
  ChunkReader first_pass;  // null: left for the main pass
  ChunkReader main_pass;   // null: read by the subsystem that registers a reader for it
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
    {ChunkTagValue("EXTN"), nullptr, ReadNothing},  // the extensions register their first-pass reader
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
    {ChunkTagValue("UILR"), nullptr, kOwnedElsewhere, kNotReadYet},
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

// The whole regular file at p_path, or none when it cannot be opened or read or is too large.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& p_path, uint64_t p_limit) {
  FILE* file = std::fopen(p_path.c_str(), "rb");
  if (!file) return std::nullopt;
  std::optional<std::vector<uint8_t>> bytes;
  struct stat info;
  if (fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
      static_cast<uint64_t>(info.st_size) <= p_limit) {
    std::vector<uint8_t> read(static_cast<size_t>(info.st_size));
    if (std::fread(read.data(), 1, read.size(), file) == read.size()) bytes = std::move(read);
  }
  std::fclose(file);
  return bytes;
}

bool FileOpensForReading(const std::string& p_path) {
  FILE* file = std::fopen(p_path.c_str(), "rb");
  if (!file) return false;
  std::fclose(file);
  return true;
}

// The position of the last '/' (else the last '\\') in p_name, or npos.
size_t LastSeparator(const std::string& p_name) {
  size_t slash = p_name.rfind('/');
  return slash != std::string::npos ? slash : p_name.rfind('\\');
}

// `options.ini` in the game file's folder; not looked for when the name has no folder.
void ReadOptionsIni(LoadState& p_state) {
  p_state.options_path.clear();
  p_state.options_file.reset();
  size_t separator = LastSeparator(p_state.game_file);
  if (separator != std::string::npos) {
    p_state.options_path = p_state.game_file.substr(0, separator) + "/options.ini";
    Log().Output("Checking if INIFile exists at %s\n", p_state.options_path.c_str());
    if (FileOpensForReading(p_state.options_path)) {
      Log().Output("INIFile %s Exists, loading....\n", p_state.options_path.c_str());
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
      Log().Output("Debug file refused: its DBGI code count %u points past the end of the chunk\n",
                   code_count);
      return;
    }
    platform::ByteReader record_of_code = payload.Take(size_t{code_count} * 4);
    uint32_t record_count = payload.U32();
    if (!payload.Fits(record_count, 4)) {
      Log().Output("Debug file refused: its DBGI record count %u points past the end of the chunk\n",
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
  size_t separator = LastSeparator(p_state.game_file);
  size_t dot = p_state.game_file.rfind('.');
  // A '.' inside a folder name does not start an extension.
  if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) return;
  std::string path = p_state.game_file.substr(0, dot) + ".vvdebug";
  std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(path, kMaximumGameFileSize);
  if (!bytes) return;
  uint32_t container_size = 0;
  if (!ContainerSizeMatches(*bytes, &container_size)) return;
  p_state.debug.file = std::move(*bytes);
  std::optional<std::vector<ChunkPlace>> chunks = ListChunks(p_state.debug.file, "Debug file");
  if (!chunks) return;
  for (const ChunkPlace& chunk : *chunks) {
    Log().Output("Process Chunk: %s   %d\n", ChunkTagName(chunk.tag).text, static_cast<int>(chunk.size));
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
  if (!p_state.services.fill_link_record) return;
  p_state.link = new script::CompiledCodeLinkRecord{};
  p_state.services.fill_link_record(p_state.link);
  script::SetLinkRecord(p_state.link);
}

GameFileResult NotFound(const std::string& p_name) {
  char message[kMessageCapacity];
  std::snprintf(message, sizeof message, "Unable to find game!!: %s", p_name.c_str());
  return GameFileResult{false, 1, message};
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
bool WalkMainPass(std::span<uint8_t> p_data, const std::vector<ChunkPlace>& p_chunks) {
  bool all_read = true;
  for (const ChunkPlace& chunk : p_chunks) {
    ChunkInput input = InputFor(p_data, chunk);
    Log().Output("Process Chunk: %s   %u  (%4.2fMB)\n", input.Tag(), static_cast<unsigned>(chunk.size),
                 static_cast<double>(chunk.size) / 1048576.0);
    if (chunk.size == 0) continue;
    ChunkReader reader = FindReader(chunk.tag, ChunkPass::Main);
    if (!reader) {
      vm::DebugConsole().Output("unknown Chunk %s:%d\n", input.Tag(), static_cast<int32_t>(chunk.tag));
      all_read = false;
      continue;
    }
    if (reader(input) == ChunkStatus::Refused) all_read = false;
    if (State().exit_code != 0) return false;
  }
  return all_read;
}

}  // namespace

GameLoadSwitches& GetGameLoadSwitches() {
  return State().switches;
}
GameLoadServices& GetGameLoadServices() {
  return State().services;
}

void RequestLoadExit(int p_code) {
  State().exit_code = p_code;
}
int RequestedExitCode() {
  return State().exit_code;
}

std::string FindGameFile(std::string_view p_named) {
  std::error_code error;
  if (!p_named.empty()) {
    std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(p_named), error);
    return error ? std::string(p_named) : absolute.string();
  }
  std::string executable = GetExecutablePath();
  size_t separator = executable.rfind('/');
  if (separator == std::string::npos) return {};
  std::string beside = executable.substr(0, separator + 1) + "data.win";
  return FileOpensForReading(beside) ? beside : std::string();
}

GameFileResult RunnerLoadGame() {
  LoadState& state = State();
  Log().Output("RunnerLoadGame: %s\n", state.switches.game_file.c_str());
  MakeLinkRecord(state);
  const bool embedded = state.link && state.link->embedded_data && state.link->embedded_size > 0;
  std::string name;
  if (embedded) {
    name = GetExecutablePath();
  } else if (!state.switches.game_file.empty()) {
    name = state.switches.game_file;
  } else if (state.switches.headless) {
    return GameFileResult{false, 1, {}};
  } else {
    name = state.services.open_game_file_dialog ? state.services.open_game_file_dialog() : std::string();
    if (name.empty()) return GameFileResult{false, 1, {}};
  }
  Log().Output("RunnerLoadGame() - %s\n", name.c_str());
  state.game_file = name;
  SetGameFileName(name.c_str());

  Log().Output("VVG Game launching. Game file: %s\n", name.c_str());
  ReadOptionsIni(state);
  ReadDebugFile(state);

  Log().Output("Reading File %s\n", name.c_str());
  state.data.clear();
  if (embedded) {
    const auto* bytes = static_cast<const uint8_t*>(state.link->embedded_data);
    // The chunk readers patch the data in place: they work on a copy.
    state.data.assign(bytes, bytes + state.link->embedded_size);
  } else if (std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(name, kMaximumGameFileSize)) {
    state.data = std::move(*bytes);
    Log().Output("Loaded File %s(%d)\n", name.c_str(), static_cast<int>(state.data.size()));
  } else {
    Log().Output("FAILED to load File %s\n", name.c_str());
    return NotFound(name);
  }
  return GameFileResult{true, 0, {}};
}

int ReportGameFileFailure(const GameFileResult& p_result) {
  if (!p_result.message.empty()) {
    Log().Output("%s\n", p_result.message.c_str());
    if (GameLoadServices& services = State().services; services.show_message_box)
      services.show_message_box(p_result.message.c_str());
  }
  return p_result.exit_code;
}

bool PreloadGameChunks(std::span<uint8_t> p_data) {
  LoadState& state = State();
  state.preloaded = nullptr;
  state.exit_code = 0;
  ForgetFirstPassRecords();
  uint32_t container_size = 0;
  if (!ContainerSizeMatches(p_data, &container_size)) {
    script::ReportRuntimeError("Error attempting to load wad file with unexpected size %d szFORM %d\n",
                               static_cast<int>(p_data.size()), static_cast<int>(container_size));
    return false;
  }
  std::optional<std::vector<ChunkPlace>> chunks = ListChunks(p_data, "Game data file");
  if (!chunks) return false;
  bool all_read = true;
  for (const ChunkPlace& chunk : *chunks) {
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
  Log().Output("LoadGameData()\n");
  return ProcessGameChunks(State().data);
}

bool ProcessGameChunks(std::span<uint8_t> p_data) {
  LoadState& state = State();
  Log().Output("initialise everything! %p, %u\n", static_cast<void*>(p_data.data()),
               static_cast<unsigned>(p_data.size()));
  // No chunk is read from data whose first pass did not succeed: the container size, the chunk
  // layout or a first-pass chunk was refused, and that was reported then.
  if (!state.preloaded || state.preloaded != p_data.data() || state.preloaded_size != p_data.size()) {
    Log().Output("The game data was not read: its first pass did not succeed\n");
    return false;
  }
  // Until the link at the end, errors are shown rather than thrown into code that is not there.
  script::GetErrorState().game_code_loaded = false;
  RunInitialisationSteps();
  InstallScriptNameResolver();
  PrepareVariableSlots();
  bool result = false;
  {
    LoadingGenerationScope loading;
    CreateGlobalStruct();
    std::optional<std::vector<ChunkPlace>> chunks = ListChunks(p_data, "Game data file");
    if (chunks) result = WalkMainPass(p_data, *chunks);
    if (state.exit_code == 0) {
      RunLoadStep(LoadStep::AfterChunks);
      LinkCompiledCode();
    }
  }
  return result && state.exit_code == 0;
}

void ReleaseGameData() {
  LoadState& state = State();
  state.data = std::vector<uint8_t>();
  state.preloaded = nullptr;
  state.preloaded_size = 0;
  state.exit_code = 0;
  state.game_file.clear();
  state.options_path.clear();
  state.options_file.reset();
  state.debug = DebugTables{};
  ReleaseLinkRecord(state);
  ForgetHeaderRecords();
  script::GetErrorState().game_code_loaded = false;
}

std::span<uint8_t> GameData() {
  return State().data;
}
const std::string& GameFileName() {
  return State().game_file;
}
const std::string& OptionsFilePath() {
  return State().options_path;
}
const data::IniFile* OptionsFile() {
  const LoadState& state = State();
  return state.options_file ? &*state.options_file : nullptr;
}

script::StackTraceFrame** CompiledStackFrameHead() {
  const script::CompiledCodeLinkRecord* link = State().link;
  return link ? link->stack_frame_head : nullptr;
}

platform::ByteReader GetCodeDebugInfo(int32_t p_code_index) {
  DebugTables& tables = State().debug;
  if (p_code_index < 0 || size_t(p_code_index) >= tables.record_of_code.Size() / 4) return {};
  int32_t record = tables.record_of_code.I32At(size_t(p_code_index) * 4);
  if (record < 0 || size_t(record) >= tables.record_offsets.Size() / 4) return {};
  uint32_t offset = tables.record_offsets.U32At(size_t(record) * 4);
  if (offset == 0 || offset >= tables.file.size()) return {};
  return platform::ByteReader(tables.file.data() + offset, tables.file.size() - offset);
}

platform::ByteReader ScriptDebugTable() {
  return State().debug.scripts;
}
uint32_t InstanceDebugCount() {
  return State().debug.instance_count;
}
platform::ByteReader InstanceDebugTable() {
  return State().debug.instances;
}

}  // namespace host
