#pragma once
// Builders of the debug-information file that sits beside a game data file (same name, the
// extension ".vvdebug"). It is a FORM container of its own, made with a WadWriter of its own;
// its offsets count from the start of the debug file, as every WadWriter's do.
//
// The tables behind these chunks belong to the debugger; here they are opaque bytes, written
// as given (no padding).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/wad/Wad_Writer.h"

namespace wad {

// "DBGI": u32 n, n i32 (the debug record number of each code index), u32 m, m u32 offsets of
// the records. The records follow the table in the chunk, each at a multiple of 4; an empty
// record is written as offset 0 (no record).
struct DebugInfoDesc {
  std::vector<int32_t> record_of_code;
  std::vector<std::vector<uint8_t>> records;
};
void AddDebugInfo(WadWriter& p_writer, const DebugInfoDesc& p_desc);

// "SCPT" of the debug file: a first u32, then the script debug table.
struct DebugScriptsDesc {
  uint32_t first_word = 0;
  std::vector<uint8_t> table;
};
void AddDebugScripts(WadWriter& p_writer, const DebugScriptsDesc& p_desc);

// "INST": u32 count, then the instance debug table.
struct DebugInstancesDesc {
  uint32_t count = 0;
  std::vector<uint8_t> table;
};
void AddDebugInstances(WadWriter& p_writer, const DebugInstancesDesc& p_desc);

// "INST" as the runner reads its entries: u32 count, count u32 offsets of the instance creation
// codes' names (each a NUL-terminated text behind the table in the chunk; 0 for a missing name).
struct DebugInstanceNamesDesc {
  std::vector<std::optional<std::string>> names;
};
void AddDebugInstanceNames(WadWriter& p_writer, const DebugInstanceNamesDesc& p_desc);

}  // namespace wad
