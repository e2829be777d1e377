#pragma once
// Builders of the header chunks of a game data file: general settings, options, global
// scripts, function and variable references, code, texture pages and their entries, and the
// feature list. (The string table is placed by WadWriter::AddStringTable.)
//
// Each builder takes a plain description, writes the chunk in the layout the runner reads for
// the writer's format version and appends it to the writer. Every field that a test does not
// set has a value that keeps the runner on its ordinary path. Every payload ends at a multiple
// of 4 bytes and every record inside it starts at one.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/wad/Wad_Writer.h"

namespace wad {

// Window and game flags of the general settings.
inline constexpr uint32_t kGen8StartFullScreen = 0x1;
inline constexpr uint32_t kGen8KeepAspect = 0x10;
inline constexpr uint32_t kGen8ShowCursor = 0x20;
inline constexpr uint32_t kGen8Resizable = 0x40;
inline constexpr uint32_t kGen8NoExternalCalls = 0x1000;
inline constexpr uint32_t kGen8RoamingSaveArea = 0x2000;
inline constexpr uint32_t kGen8Borderless = 0x4000;
inline constexpr uint32_t kGen8ExtensionServiceFlag = 0x10000;

// General settings ("GEN8"; "GEN7" and "GENL" have the same layout). The format version byte is
// the writer's. Fields that a version does not have are not written; the room order moves
// with the version.
struct Gen8Desc {
  std::string tag = "GEN8";
  uint8_t debug_off = 1;                   // 0 turns the debugger log and profile dump on
  std::optional<std::string> config_name;  // none reads as "Default"
  uint32_t last_instance_id = 100000;
  uint32_t last_tile_id = 0;
  uint32_t game_id = 0;
  std::array<uint8_t, 16> identifier{};
  std::string project_name = "Game";
  uint32_t window_width = 640;              // version 8 on
  uint32_t window_height = 480;             // version 8 on
  uint32_t flags = 0;                       // kGen8*; version 8 on
  std::optional<std::string> display_name;  // version 10 on
  uint64_t stored_104 = 0;                  // version 11 on; kept, not used
  uint64_t feature_mask = ~uint64_t{0};     // version 12 on
  uint32_t stored_120 = 0;                  // version 13 on; kept, not used
  uint32_t stored_124 = 6502;               // version 14 on; kept, not used
  std::vector<uint32_t> room_order;
  float game_speed = 60.0f;  // version 14 on
};
void AddGeneralSettings(WadWriter& p_writer, const Gen8Desc& p_desc);

// Option flag bits (bit numbers of the u64).
inline constexpr int kOptnShowCursor = 4;
inline constexpr int kOptnAltEnterSwitch = 9;
inline constexpr int kOptnFreezeWhenInactive = 15;
inline constexpr int kOptnErrorsFatal = 21;
inline constexpr int kOptnIntegerCollisions = 27;
inline constexpr int kOptnSandboxOff = 28;
inline constexpr int kOptnCopyOnWriteArrays = 29;
inline constexpr int kOptnLenientJson = 30;
inline constexpr int kOptnLenientNumbers = 31;
inline constexpr int kOptnMethodOtherNotSelf = 32;
inline constexpr int kOptnAudioErrorsSilent = 33;

// Options ("OPTN"), the new layout: marker, layout version, flags, window colour, constants.
struct OptionsDesc {
  int32_t marker = INT32_MIN;  // negative: the new layout
  int32_t layout_version = 2;
  uint64_t flags = (uint64_t{1} << kOptnShowCursor) | (uint64_t{1} << kOptnAltEnterSwitch);
  uint32_t window_colour = 0xFFFFFF;
  std::vector<std::pair<std::string, std::string>> constants;  // name, value
};
void AddOptions(WadWriter& p_writer, const OptionsDesc& p_desc);

// Global scripts ("GLOB"): the code indices run once when the game is prepared.
struct GlobalScriptsDesc {
  std::vector<int32_t> code_indices;
};
void AddGlobalScripts(WadWriter& p_writer, const GlobalScriptsDesc& p_desc);

// One function reference ("FUNC" entry): its name and the chain of its uses in the bytecode.
struct FunctionRefDesc {
  std::string name;
  int32_t occurrences = 0;
  Offset first_occurrence;
};
// Version 15 on: a count, then the entries; before: the entries alone.
void AddFunctionRefs(WadWriter& p_writer, const std::vector<FunctionRefDesc>& p_refs);

// One variable reference ("VARI" entry).
struct VariableRefDesc {
  std::string name;
  int32_t instance_kind = -1;  // version 15 on
  int32_t variable_id = 0;     // version 15 on
  int32_t occurrences = 0;
  Offset first_occurrence;
};
struct VariableRefsDesc {
  uint32_t global_count = 0;    // version 15 on, as the three header words
  uint32_t instance_count = 0;  // 0 reads as 2
  uint32_t third_value = 0;
  std::vector<VariableRefDesc> entries;
};
void AddVariableRefs(WadWriter& p_writer, const VariableRefsDesc& p_desc);

// A use, inside a code entry's bytecode, of a name the loader binds: a variable (its reference
// word becomes the slot), a function (its operand becomes the function's number), or a constant
// string (its operand becomes the string's index in the string table).
enum class CodeUseKind : uint8_t { Variable, Function, String };
struct CodeUse {
  CodeUseKind kind = CodeUseKind::Variable;
  uint32_t offset = 0;  // of the instruction, in the entry's bytecode
  std::string name;     // or the string's text
  int32_t instance_kind = -1;
};

// One code entry ("CODE"). Before version 15: {u32 name, u32 bytecode length, bytecode}. From
// version 15 on, 32 bytes: {u32 name, u32 bytecode length, u16 locals, u16 arguments (the count,
// code flags in the top 3 bits), u32 bytecode, u32 start offset, u32 flags (bit 0: a script),
// u32 line table ({u32 count, pairs of u32 code offset and u32 source position}), u32 source},
// the bytecode and line tables following the entries. An entry without bytecode is compiled
// code's. When bytecode_start is set, it is bound to the first bytecode byte, so references can
// point into the bytecode.
struct CodeDesc {
  std::string name;
  std::vector<uint8_t> bytecode;
  std::optional<Label> bytecode_start;
  uint16_t locals = 0;
  uint16_t arguments = 0;
  uint8_t code_flags = 0;  // 1 arguments object, 2 keeps its locals, 4 without locals
  bool is_script = false;
  uint32_t start = 0;
  std::vector<std::pair<uint32_t, uint32_t>> lines{};  // {code offset, source position}
  std::optional<std::string> source{};
  std::vector<CodeUse> uses{};
};
// The reference tables the entries' uses need, for AddFunctionRefs and AddVariableRefs (merged
// with the caller's own entries): one per name, chaining its uses in file order.
struct CodeReferences {
  std::vector<FunctionRefDesc> functions;
  std::vector<VariableRefDesc> variables;
};
// Writes the chunk; each use's operand is rewritten to continue its chain (strings get their
// table index at once).
CodeReferences AddCode(WadWriter& p_writer, const std::vector<CodeDesc>& p_entries);

// One texture page ("TXTR" entry, 28 bytes). The image bytes follow the entries in the chunk;
// without image bytes the data offset and size are 0 (the image lives outside the file).
struct TexturePageDesc {
  uint32_t flags = 0;
  uint32_t level_count = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t group_index = 0;
  std::vector<uint8_t> image;
};
void AddTexturePages(WadWriter& p_writer, const std::vector<TexturePageDesc>& p_pages);

// One texture-page entry ("TPAG" entry): eleven int16 fields. When `at` is set it is bound to
// the entry, so sprite and font records can refer to it.
struct TexturePageEntryDesc {
  int16_t x = 0;
  int16_t y = 0;
  int16_t width = 0;
  int16_t height = 0;
  int16_t x_offset = 0;
  int16_t y_offset = 0;
  int16_t crop_width = 0;
  int16_t crop_height = 0;
  int16_t full_width = 0;
  int16_t full_height = 0;
  int16_t page = 0;
  std::optional<Label> at;
};
void AddTexturePageEntries(WadWriter& p_writer, const std::vector<TexturePageEntryDesc>& p_entries);

// Feature list ("FEAT"): a count, then the texts.
struct FeaturesDesc {
  std::vector<std::string> features;
};
void AddFeatures(WadWriter& p_writer, const FeaturesDesc& p_desc);

}  // namespace wad
