/*
 * Turns CSV text into a grid in two passes: SplitCsvLines finds line bounds as views without
 * copying, then SplitCsvFields copies each line's fields out with quotes resolved. Both passes
 * track quotes on their own, so a change to the quoting rules has to be made in both.
 * LoadCsvIntoGrid fetches the bytes, runs the passes and fills the grid; ExtractFileDirectory is a
 * separate path helper.
 */
#include "runner/data/Csv_File.h"

#include <algorithm>

#include "runner/data/Ds_Table.h"
#include "runner/data/File_Sandbox.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/script/Utf8_Text.h"

namespace data {

namespace {

constexpr char kQuote = '"';

// The line scan shared by counting and cutting: a line starts at its first content character
// and ends at a CR or LF outside a quoted field.
struct LineScan {
  bool at_line_start = true;
  // Kept apart from at_line_start, but either flag means no content yet, so the LF of a CR LF pair
  // adds no second line.
  bool after_cr = false;
  bool in_quotes = false;
  int32_t quote_run = 0;

  [[nodiscard]] bool HasContent() const { return !at_line_start && !after_cr; }
};

}  // namespace

std::vector<std::string_view> SplitCsvLines(std::string_view p_text) {
  std::vector<std::string_view> lines;
  LineScan scan;
  size_t start = 0;
  auto content = [&](size_t p_at) {
    if (!scan.HasContent()) start = p_at;
    scan.at_line_start = false;
    scan.after_cr = false;
  };
  // Without a NUL, find gives npos, the largest size_t, and min falls back to the text's size.
  size_t end = std::min(p_text.find('\0'), p_text.size());
  for (size_t i = 0; i < end; ++i) {
    const char character = p_text[i];
    if (scan.in_quotes) {
      if (character != kQuote) {
        // An odd quote in a run closes the field unless another quote follows. In "a""b" the first
        // inner quote has a follower, the second makes the run even, and the last one closes.
        scan.quote_run = 0;
      } else if (++scan.quote_run % 2 == 1 && (i + 1 >= end || p_text[i + 1] != kQuote)) {
        scan.in_quotes = false;
        scan.quote_run = 0;
      }
    } else if (character == kQuote) {
      content(i);
      scan.in_quotes = true;
    } else if (character == '\r' || character == '\n') {
      if (scan.HasContent()) lines.push_back(p_text.substr(start, i - start));
      scan.after_cr = character == '\r';
      scan.at_line_start = character == '\n';
    } else {
      content(i);
    }
  }
  if (scan.HasContent()) lines.push_back(p_text.substr(start, end - start));
  return lines;
}

std::vector<std::string> SplitCsvFields(std::string_view p_line) {
  // Starts with one field, so "a," gives two: "a" and an empty one.
  std::vector<std::string> fields(1);
  bool in_quotes = false;
  for (size_t i = 0; i < p_line.size(); ++i) {
    const char character = p_line[i];
    if (!in_quotes && character == kQuote) {
      in_quotes = true;
    } else if (!in_quotes && character == ',') {
      fields.emplace_back();
    } else if (in_quotes && character == kQuote) {
      if (i + 1 < p_line.size() && p_line[i + 1] == kQuote)
        fields.back().push_back(p_line[++i]);  // a doubled quote stands for one
      else
        in_quotes = false;
    } else {
      fields.back().push_back(character);
    }
  }
  return fields;
}

std::vector<std::vector<std::string>> ParseCsv(std::string_view p_text) {
  std::vector<std::vector<std::string>> rows;
  for (std::string_view line : SplitCsvLines(p_text)) rows.push_back(SplitCsvFields(line));
  return rows;
}

int32_t LoadCsvIntoGrid(const char* p_name) {
  int32_t size = 0;
  // A save-area file that exists but cannot be read gives -1; the game's own copy is not tried
  // then.
  unsigned char* bytes =
      FileExistsInSaveArea(p_name) ? ReadSaveAreaFile(p_name, &size) : ReadBundleFile(p_name, &size);
  if (!bytes) return -1;
  std::vector<std::vector<std::string>> rows =
      ParseCsv(std::string_view(reinterpret_cast<const char*>(bytes), size_t(size)));
  // The rows own copies of their text, so the bytes can go now.
  script::MemFree(bytes);
  if (rows.empty()) return -1;
  const int64_t width = int64_t(rows.front().size());
  const int64_t height = int64_t(rows.size());
  // Multiplied in 64 bits and tested before the casts to int32_t below; 4096 x 4096 is exactly the
  // limit and passes.
  if (width * height > kCsvMaximumCells) {
    platform::ReleaseConsole().OutputError(
        "load_csv: %s would make a grid of %lld x %lld cells: not loaded\n", p_name,
        static_cast<long long>(width), static_cast<long long>(height));
    return -1;
  }
  const int32_t grid = DsGridCreateSized(int32_t(width), int32_t(height));
  if (grid < 0) return -1;
  script::RValue cell;
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size() && int64_t(x) < width; ++x) {
      script::RValueInitStringCopy(&cell, rows[y][x].c_str(), rows[y][x].size());
      DsGridStore(grid, int32_t(x), int32_t(y), cell);
      script::RValueFree(&cell);
    }
  return grid;
}

std::string ExtractFileDirectory(const char* p_path, bool p_include_separator) {
  if (!p_path) return {};
  const char* separator = script::Utf8FindLast(p_path, '\\', '/');
  if (!separator) return {};
  // For "a/b.txt" the separator is at 1, giving "a", or "a/" with it included.
  const size_t length = size_t(separator - p_path) + (p_include_separator ? 1 : 0);
  return std::string(p_path, length);
}

}  // namespace data
