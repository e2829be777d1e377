// The header chunks: general settings, string table, code presence, global and game-end script
// lists, features, texture pages and their entries, scripts, and the chunks that are not read.

#include "runner/host/Game_Header.h"

#include <cstring>
#include <optional>

#include "runner/data/Data.h"
#include "runner/host/Game_Load.h"
#include "runner/host/Game_Readers.h"
#include "runner/host/Host_Parts.h"
#include "runner/host/Host_Services.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"

namespace host {

namespace {

// Seven u32 fields of 4 bytes each, as ReadTexturePages reads them.
constexpr size_t kTexturePageRecordSize = 28;

using detail::HeaderRecords;

HeaderRecords& Records() {
  return HostSystem::State().header;
}

platform::TConsole& Log() {
  return platform::ReleaseConsole();
}

// --- General settings -------------------------------------------------------------------------------

// Where the room order's count sits in the payload, by format version.
size_t RoomOrderAt(uint8_t p_version) {
  // Each version that adds a field in front of the room order pushes the count back by that
  // field's size: from 100 in version 9, a u32 gives 104, a u64 gives 112, another u64 gives 120,
  // and two more u32 give 124 and 128. A change here has to agree with the offsets in
  // ReadVersionedFields.
  if (p_version < 8) return 44;
  if (p_version <= 9) return 100;
  if (p_version == 10) return 104;
  if (p_version == 11) return 112;
  if (p_version == 12) return 120;
  if (p_version == 13) return 124;
  return 128;
}

// The text at a file offset; p_fallback for offset 0. Fails the file view when the text does not
// end inside the file.
std::string TextOrDefault(platform::ByteReader& p_file, uint32_t p_offset, const char* p_fallback) {
  // Offset 0 means "no text" and returns before the file view is touched, so it never counts as a
  // failure.
  if (p_offset == 0) return p_fallback;
  return std::string(p_file.TextAt(p_offset));
}

void ReadWindowFields(platform::ByteReader& p_payload, GeneralSettings& r_settings) {
  r_settings.window_width = p_payload.U32At(60);
  r_settings.window_height = p_payload.U32At(64);
  r_settings.window_flags = p_payload.U32At(68);
  // The load switch overrides what the game asks for by clearing only the full-screen bit; the
  // other flags stay as stored.
  if (GetGameLoadSwitches().in_a_window) r_settings.window_flags &= ~kWindowStartFullScreen;
}

void ReadVersionedFields(platform::ByteReader& p_payload, platform::ByteReader& p_file,
                         GeneralSettings& r_settings) {
  const uint8_t version = r_settings.version;
  // The conditions add up rather than exclude each other: a version 12 file also gets the fields
  // of versions 8, 10 and 11.
  if (version >= 8) ReadWindowFields(p_payload, r_settings);
  if (version >= 10) {
    uint32_t display = p_payload.U32At(100);
    // Recorded from the offset, so a display name that is present but empty can be told from one
    // that is missing.
    r_settings.has_display_name = display != 0;
    r_settings.display_name = TextOrDefault(p_file, display, "");
  }
  if (version >= 11) r_settings.stored_104 = p_payload.U64At(104);
  if (version >= 12) r_settings.feature_mask = p_payload.U64At(112);
  if (version >= 13) r_settings.stored_120 = p_payload.U32At(120);
  if (version >= 14) r_settings.stored_124 = p_payload.U32At(124);
}

// The room order and, from version 14, the game speed behind it. False when they do not fit.
bool ReadRoomOrder(platform::ByteReader& p_payload, GeneralSettings& r_settings) {
  size_t count_at = RoomOrderAt(r_settings.version);
  uint32_t count = p_payload.U32At(count_at);
  // The count comes from the file, so it is checked against the remaining bytes before the resize;
  // a corrupt count must not cause a huge allocation.
  if (!p_payload.Seek(count_at + 4) || !p_payload.Fits(count, 4)) return false;
  r_settings.room_order.resize(count);
  for (int32_t& room : r_settings.room_order) room = p_payload.I32();
  if (r_settings.version >= 14) {
    // With version 14 and three rooms, the count is at 128, the rooms fill 132 to 143, and the 40
    // skipped bytes put the game speed at 184.
    if (!p_payload.Skip(40)) return false;
    r_settings.game_speed = p_payload.F32();
    r_settings.has_game_speed = true;
  }
  return !p_payload.Failed();
}

// Builds the settings in a local value and leaves the stored records alone, so both passes can
// call it and a refusal changes nothing. The views remember a failed read, so fields are read in a
// run and checked once afterwards; until that check their values mean nothing.
std::optional<GeneralSettings> ParseGeneralSettings(ChunkInput& p_chunk) {
  platform::ByteReader payload = p_chunk.Payload();
  platform::ByteReader file = p_chunk.File();
  GeneralSettings settings;
  settings.read = true;
  settings.debug_off = payload.U8At(0);
  settings.version = payload.U8At(1);
  settings.header_offset = p_chunk.PayloadOffset();
  uint32_t config_at = payload.U32At(8);
  settings.last_instance_id = payload.U32At(12);
  settings.last_tile_id = payload.U32At(16);
  settings.game_id = payload.U32At(20);
  if (const uint8_t* identifier = payload.BytesAt(24, settings.identifier.size()))
    std::memcpy(settings.identifier.data(), identifier, settings.identifier.size());
  uint32_t project_at = payload.U32At(40);
  // The version byte chooses which fields are read, so it is used only when the fixed part was
  // read in full.
  if (!payload.Failed()) ReadVersionedFields(payload, file, settings);
  if (payload.Failed()) {
    p_chunk.Refuse("its %zu bytes are too few for the fields of format version %u", payload.Size(),
                   unsigned{settings.version});
    return std::nullopt;
  }
  // Read separately for the refusal message, since ReadRoomOrder reports only success or failure.
  uint32_t room_count = payload.U32At(RoomOrderAt(settings.version));
  if (!ReadRoomOrder(payload, settings)) {
    p_chunk.Refuse(
        "its room order of %u rooms (or the game speed behind it) points past the end of the chunk",
        room_count);
    return std::nullopt;
  }
  settings.config_name = TextOrDefault(file, config_at, "Default");
  settings.project_name = TextOrDefault(file, project_at, "");
  // One check covers all three names: a bad display name offset, read earlier in
  // ReadVersionedFields, has already failed this same view.
  if (file.Failed()) {
    p_chunk.Refuse("a name's text offset points outside the file");
    return std::nullopt;
  }
  settings.new_layouts = settings.version >= kNewLayoutsVersion;
  // These switches are derived from the window flags, which the chunk supplies only from version 8
  // on.
  settings.external_calls_off = (settings.window_flags & kGameNoExternalCalls) != 0;
  settings.extension_service_flag = (settings.window_flags & kGameExtensionServiceFlag) != 0;
  return settings;
}

// --- Tables of u32 or i32 ---------------------------------------------------------------------------

// The payload's count and the count 32-bit words after it. None when they do not fit.
std::optional<std::vector<int32_t>> ReadCountedWords(ChunkInput& p_chunk, const char* p_what) {
  platform::ByteReader payload = p_chunk.Payload();
  uint32_t count = payload.U32();
  // Checked before the vector is allocated, so its size is bounded by the chunk's own length.
  if (payload.Failed() || !payload.Fits(count, 4)) {
    p_chunk.Refuse("its %s count %u points past the end of the chunk", p_what, count);
    return std::nullopt;
  }
  std::vector<int32_t> words(count);
  // The words are kept signed for the script lists; readers that use them as file offsets cast
  // them back to unsigned, so an offset of 0x80000000 or more survives.
  for (int32_t& word : words) word = payload.I32();
  return words;
}

}  // namespace

// --- Records ------------------------------------------------------------------------------------------

const GeneralSettings& GetGeneralSettings() {
  return Records().general;
}
const StringTableInfo& GetStringTableInfo() {
  return Records().strings;
}
const VariableTableInfo& GetVariableTableInfo() {
  return Records().variables;
}
void SetVariableTableInfo(const VariableTableInfo& p_info) {
  Records().variables = p_info;
}
bool GameHasCodeChunk() {
  return Records().has_code;
}
// This span and those of the getters below view vectors owned by the records. Reading the chunk
// again or forgetting the records replaces the vectors, so a span must not be held across either.
std::span<const int32_t> GlobalScriptCodeIndices() {
  return Records().global_scripts;
}
std::span<const int32_t> GameEndCodeIndices() {
  return Records().game_end;
}
std::span<const std::string_view> GameFeatures() {
  return Records().features;
}
std::span<const TexturePageRecord> TexturePages() {
  return Records().pages;
}
std::span<const uint32_t> TexturePageEntryOffsets() {
  return Records().page_entries;
}

// Clears only the settings, string, variable and code records. Script lists, features and texture
// pages stay until ForgetHeaderRecords.
void ForgetFirstPassRecords() {
  HeaderRecords& records = Records();
  records.general = GeneralSettings{};
  records.strings = StringTableInfo{};
  records.variables = VariableTableInfo{};
  records.has_code = false;
}

void ForgetHeaderRecords() {
  Records() = HeaderRecords{};
}

// --- Readers --------------------------------------------------------------------------------------------

ChunkStatus ReadGeneralSettingsFirst(ChunkInput& p_chunk) {
  Log().Output("Get Header Information\n");
  std::optional<GeneralSettings> settings = ParseGeneralSettings(p_chunk);
  if (!settings) return ChunkStatus::Refused;
  // Stored before the calls below, so whatever they trigger already finds this game's settings.
  Records().general = std::move(*settings);
  const GeneralSettings& general = Records().general;
  // The save area refuses a project name that is not one plain folder name.
  data::SetProjectName(general.project_name.c_str());
  data::SetSaveAreaRoaming((general.window_flags & kGameRoamingSaveArea) != 0);
  Log().Output("InitTSLFunctions\n");
  // Kept to the first pass; the main pass parses the same chunk again without repeating the
  // registration or the save-area setup.
  Runner().RegisterAllBuiltins();
  return ChunkStatus::Read;
}

// Parses again and replaces the first pass's record as a whole; on a refusal the earlier record
// stays in place.
ChunkStatus ReadGeneralSettingsMain(ChunkInput& p_chunk) {
  std::optional<GeneralSettings> settings = ParseGeneralSettings(p_chunk);
  if (!settings) return ChunkStatus::Refused;
  Records().general = std::move(*settings);
  return ChunkStatus::Read;
}

ChunkStatus ReadStringTable(ChunkInput& p_chunk) {
  Log().Output("ID_STRG\n");
  platform::ByteReader payload = p_chunk.Payload();
  uint32_t count = payload.U32();
  // Each table slot is a 4-byte offset, so a count that fits here also bounds the reserve below.
  if (payload.Failed() || !payload.Fits(count, 4))
    return p_chunk.Refuse("its count %u points past the end of the chunk", count);
  std::vector<const char*> texts;
  texts.reserve(count);
  platform::ByteReader file = p_chunk.File();
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t offset = payload.U32();
    if (offset >= p_chunk.File().Size())
      return p_chunk.Refuse("string %u has the offset %u outside the file", i, offset);
    // The text lies behind its length; one that does not end inside the file stays absent.
    platform::ByteReader reader = file;
    // The 4 skips the u32 length in front of the characters. Each string is read through its own
    // copy of the view, because a failure would stick to a shared one and spoil the strings after
    // it.
    std::string_view text = reader.TextAt(size_t{offset} + 4);
    // Only the pointer is kept, not a copy of the text, so the constants depend on the file
    // staying in memory.
    texts.push_back(text.data());
  }
  // The table's first offset slot follows the 4-byte count, so a payload at 256 records 260.
  // Nothing is stored until every string has been checked.
  Records().strings = StringTableInfo{true, p_chunk.PayloadOffset() + 4, count};
  script::SetStringConstants(texts);
  return ChunkStatus::Read;
}

ChunkStatus NoteCodeChunk(ChunkInput& p_chunk) {
  Log().Output("Code_Load()\n");
  Records().has_code = true;
  return ReadBytecodeEntries(p_chunk);
}

ChunkStatus ReadGlobalScripts(ChunkInput& p_chunk) {
  std::optional<std::vector<int32_t>> indices = ReadCountedWords(p_chunk, "global script");
  if (!indices) return ChunkStatus::Refused;
  Records().global_scripts = std::move(*indices);
  return ChunkStatus::Read;
}

ChunkStatus ReadGameEndScripts(ChunkInput& p_chunk) {
  std::optional<std::vector<int32_t>> indices = ReadCountedWords(p_chunk, "game-end script");
  if (!indices) return ChunkStatus::Refused;
  Records().game_end = std::move(*indices);
  return ChunkStatus::Read;
}

ChunkStatus ReadFeatures(ChunkInput& p_chunk) {
  std::optional<std::vector<int32_t>> offsets = ReadCountedWords(p_chunk, "feature");
  if (!offsets) return ChunkStatus::Refused;
  platform::ByteReader file = p_chunk.File();
  std::vector<std::string_view> features;
  for (int32_t offset : *offsets) {
    // Offset 0 gives an empty feature and keeps the positions of the others. The rest are views
    // into the loaded file, not copies.
    features.push_back(offset == 0 ? std::string_view() : file.TextAt(static_cast<uint32_t>(offset)));
    if (file.Failed())
      return p_chunk.Refuse("feature %zu has a text offset outside the file", features.size() - 1);
  }
  Records().features = std::move(features);
  return ChunkStatus::Read;
}

ChunkStatus ReadTexturePages(ChunkInput& p_chunk) {
  std::optional<std::vector<int32_t>> offsets = ReadCountedWords(p_chunk, "texture page");
  if (!offsets) return ChunkStatus::Refused;
  platform::ByteReader file = p_chunk.File();
  std::vector<TexturePageRecord> pages;
  for (int32_t offset : *offsets) {
    // The offset counts from the start of the file, not of the chunk. The narrow view keeps the
    // seven reads inside one record.
    platform::ByteReader entry = file.SubView(static_cast<uint32_t>(offset), kTexturePageRecordSize);
    // The braces matter: they guarantee evaluation from left to right, so the reads fill the
    // fields in file order. As arguments of a function call they could run in any order.
    TexturePageRecord page{entry.U32(), entry.U32(), entry.U32(), entry.U32(),
                           entry.U32(), entry.U32(), entry.U32()};
    // An offset of 0 means the page has no image in the file, so its data pointer is left at its
    // default and the size is not checked.
    if (page.data_offset != 0) page.data = file.BytesAt(page.data_offset, page.data_size);
    if (file.Failed() || entry.Failed())
      return p_chunk.Refuse("texture page %zu or its image lies outside the file", pages.size());
    pages.push_back(page);
  }
  Records().pages = std::move(pages);
  return ChunkStatus::Read;
}

ChunkStatus ReadTexturePageEntries(ChunkInput& p_chunk) {
  std::optional<std::vector<int32_t>> offsets = ReadCountedWords(p_chunk, "texture page entry");
  if (!offsets) return ChunkStatus::Refused;
  platform::ByteReader file = p_chunk.File();
  std::vector<uint32_t> entries;
  for (int32_t offset : *offsets) {
    // The bytes are fetched only to prove that the whole entry lies inside the file. The offset is
    // what gets stored, because RewriteTexturePageIndices later changes the entry in place.
    if (!file.BytesAt(static_cast<uint32_t>(offset), kTexturePageEntrySize))
      return p_chunk.Refuse("texture page entry %zu lies outside the file", entries.size());
    entries.push_back(static_cast<uint32_t>(offset));
  }
  Records().page_entries = std::move(entries);
  return ChunkStatus::Read;
}

ChunkStatus ReadScripts(ChunkInput& p_chunk) {
  platform::ByteReader payload = p_chunk.Payload();
  platform::ByteReader file = p_chunk.File();
  // The whole file goes along with the payload because the script names and records are checked
  // against the file's bounds.
  if (!script::ScriptTableLoad(payload.Data(), payload.Size(), file.Data(), file.Size()))
    return p_chunk.Refuse("a script's count, record or name lies outside the file");
  return ChunkStatus::Read;
}

ChunkStatus LogNineSlice(ChunkInput& p_chunk) {
  platform::DebugConsole().Output("Nine-slice resource type not handled yet\n");
  // Reported as read, so a game with this chunk still loads.
  return ChunkStatus::Read;
}

ChunkStatus ReadNothing(ChunkInput& p_chunk) {
  return ChunkStatus::Read;
}

// Replaces the page index in each entry with the texture id that p_texture_ids holds for that
// page. Run it once per loaded file: afterwards the entries hold ids, and a second run would take
// those ids for page indices.
void RewriteTexturePageIndices(std::span<const int32_t> p_texture_ids) {
  std::span<uint8_t> file = GameData();
  for (uint32_t entry : Records().page_entries) {
    size_t at = size_t{entry} + kTexturePageIndexAt;
    // The entries were checked against this file when they were read; it is released together
    // with them, so this only guards against a caller holding a stale list.
    if (at > file.size() || file.size() - at < 2) continue;
    // Assembled from two bytes, lowest first, which needs no alignment. The signed type turns
    // 0xFFFF into -1, so such an entry is logged and left unchanged.
    auto index = static_cast<int16_t>(file[at] | (file[at + 1] << 8));
    if (index < 0 || size_t(index) >= p_texture_ids.size()) {
      platform::DebugConsole().Output("what!!!!\n");
      continue;
    }
    // The bytes 02 00 select element 2; if that id is 300 (0x012C), the entry becomes 2C 01. The
    // field has room for the id's low 16 bits only.
    auto id = static_cast<uint16_t>(p_texture_ids[size_t(index)]);
    file[at] = static_cast<uint8_t>(id);
    file[at + 1] = static_cast<uint8_t>(id >> 8);
  }
}

}  // namespace host
