#pragma once
// What the header chunks of the loaded game data file say about the game as a whole: the
// general settings, the string table's place, the variable table's counts, the global-script
// and game-end lists, the feature list, and the texture pages with their entries as the file
// gives them (the graphics subsystem creates the textures and rewrites the entries' page
// indices through RewriteTexturePageIndices).
//
// Invariants: every record was read whole from one chunk and checked against the file's bounds
// before it replaced the previous one; pointers and text views point into the loaded file and
// stay valid until the game data is released. A record no chunk has filled yet holds its
// defaults.
//
// Threads: written while loading, read afterwards; main thread only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// Window and game flags of the general settings.
inline constexpr uint32_t kWindowStartFullScreen = 0x1;
inline constexpr uint32_t kWindowKeepAspect = 0x10;
inline constexpr uint32_t kWindowShowCursor = 0x20;
inline constexpr uint32_t kWindowResizable = 0x40;
inline constexpr uint32_t kGameNoExternalCalls = 0x1000;
inline constexpr uint32_t kGameRoamingSaveArea = 0x2000;
inline constexpr uint32_t kWindowBorderless = 0x4000;
inline constexpr uint32_t kGameExtensionServiceFlag = 0x10000;

// The first format version with the counted function table, the variable table header and the
// code layout without inline bytecode offsets.
inline constexpr uint8_t kNewLayoutsVersion = 15;

// The general settings ("GEN8"; "GEN7" and "GENL" read the same).
struct GeneralSettings {
  bool read = false;         // a general settings chunk was read
  uint8_t debug_off = 1;     // 0: debugger message log and profile dump on
  uint8_t version = 0;       // the format version
  size_t header_offset = 0;  // the payload's offset in the file
  std::string config_name = "Default";
  std::string project_name;
  uint32_t last_instance_id = 0;
  uint32_t last_tile_id = 0;
  uint32_t game_id = 0;
  std::array<uint8_t, 16> identifier{};
  // Window (version 8 on): the requested client size and the flags (kWindow*, kGame*), with
  // the full-screen bit cleared when the command line asked for a window.
  uint32_t window_width = 0;
  uint32_t window_height = 0;
  uint32_t window_flags = 0;
  bool has_display_name = false;  // version 10 on, when the offset is not 0
  std::string display_name;
  uint64_t stored_104 = 0;               // version 11 on; kept, not used
  uint64_t feature_mask = ~uint64_t{0};  // version 12 on; all groups before
  uint32_t stored_120 = 0;               // version 13 on; kept, not used
  uint32_t stored_124 = 6502;            // version 14 on; kept, not used
  std::vector<int32_t> room_order;
  bool has_game_speed = false;          // version 14 on
  float game_speed = 0.0f;              // frames per second
  bool new_layouts = false;             // version >= kNewLayoutsVersion
  bool external_calls_off = false;      // flag 0x1000
  bool extension_service_flag = false;  // flag 0x10000
};
[[nodiscard]] const GeneralSettings& GetGeneralSettings();

// The string table ("STRG"): where its offsets start in the file, and how many there are.
struct StringTableInfo {
  bool read = false;
  size_t offsets_at = 0;
  uint32_t count = 0;
};
[[nodiscard]] const StringTableInfo& GetStringTableInfo();

// The variable table ("VARI") as the first pass found it.
struct VariableTableInfo {
  bool read = false;
  size_t payload_offset = 0;
  size_t word_count = 0;        // payload size / 4
  uint32_t global_count = 0;    // counted layout only
  uint32_t instance_count = 0;  // counted layout only; 0 in the file reads as 2
  uint32_t third_value = 0;     // counted layout only
};
[[nodiscard]] const VariableTableInfo& GetVariableTableInfo();

// Whether the first pass met a code chunk (a compiled game takes its code count from its link
// record instead).
[[nodiscard]] bool GameHasCodeChunk();

// The code indices of the global scripts ("GLOB"), run when the game is prepared, and of the
// game-end scripts ("TSEN").
[[nodiscard]] std::span<const int32_t> GlobalScriptCodeIndices();
[[nodiscard]] std::span<const int32_t> GameEndCodeIndices();

// The feature list ("FEAT"), as texts inside the file.
[[nodiscard]] std::span<const std::string_view> GameFeatures();

// One texture page ("TXTR" entry) as the file gives it.
struct TexturePageRecord {
  uint32_t flags = 0;  // bit 0 is passed to texture creation
  uint32_t level_count = 0;
  uint32_t data_size = 0;
  uint32_t width = 0;  // used when the texture is not created at once
  uint32_t height = 0;
  uint32_t group_index = 0;
  uint32_t data_offset = 0;       // 0: the image lives outside the file
  const uint8_t* data = nullptr;  // data_size bytes inside the file, or null
};
[[nodiscard]] std::span<const TexturePageRecord> TexturePages();

// The file offsets of the texture-page entries ("TPAG"); each entry is 22 bytes, its page
// index (16 bits) at byte 20.
inline constexpr size_t kTexturePageEntrySize = 22;
inline constexpr size_t kTexturePageIndexAt = 20;
[[nodiscard]] std::span<const uint32_t> TexturePageEntryOffsets();

// Rewrites the page index of every texture-page entry to the created texture's id (the low 16
// bits of p_texture_ids[index]). An index outside the array logs "what!!!!\n" on the debug
// console and stays. Called by the graphics subsystem once it has created the pages' textures.
void RewriteTexturePageIndices(std::span<const int32_t> p_texture_ids);

}  // namespace host
