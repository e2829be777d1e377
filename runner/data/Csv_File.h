#pragma once
// Comma-separated files read into grids (`load_csv`), the directory part of a file name, and
// rounding a size up to a power of two.
//
// A CSV text is cut into lines at CR, LF or any run of them (empty lines are skipped); a double
// quote outside a quoted field opens one, inside it two double quotes stand for one and a single
// one closes it; CR, LF and commas inside a quoted field belong to the field. The grid has one
// column per field of the first line and one row per line; every field is a string cell, extra
// fields are dropped and missing ones leave the real 0. Reading is linear in the text's size.
//
// Threads: the parsing is pure; LoadCsvIntoGrid creates a grid and so runs on the main thread.

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace data {

// A grid larger than this many cells is not made from a file (a few bytes of commas and line
// breaks could otherwise claim gigabytes).
inline constexpr int64_t kCsvMaximumCells = int64_t(1) << 24;

// The lines of p_text as views into it (a NUL byte ends the text).
[[nodiscard]] std::vector<std::string_view> SplitCsvLines(std::string_view p_text);
// The fields of one line, quotes resolved.
[[nodiscard]] std::vector<std::string> SplitCsvFields(std::string_view p_line);
// Every row of p_text cut into fields; empty when the text has no line.
[[nodiscard]] std::vector<std::vector<std::string>> ParseCsv(std::string_view p_text);

// Reads the file (the save area's first, then the game's own) into a new grid; its index, or -1
// when neither has the file, it has no line, or the grid would exceed kCsvMaximumCells.
[[nodiscard]] int32_t LoadCsvIntoGrid(const char* p_name);

// The directory part of p_path up to its last '\' or '/', with that separator when
// p_include_separator; empty when there is none.
[[nodiscard]] std::string ExtractFileDirectory(const char* p_path, bool p_include_separator);

// The smallest power of two not below p_value: 1 -> 1, 5 -> 8, 64 -> 64; 0, and any value above
// 2^31 (whose power of two does not fit), give 0.
[[nodiscard]] constexpr uint32_t NextPowerOfTwo(uint32_t p_value) {
  if (p_value == 0 || p_value > (uint32_t(1) << 31)) return 0;
  return std::bit_ceil(p_value);
}

}  // namespace data
