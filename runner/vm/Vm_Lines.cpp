#include "runner/vm/Vm_Lines.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "runner/script/Utf8_Text.h"
#include "runner/vm/Vm_State.h"

namespace vm {

namespace {

constexpr size_t kLineTextLimit = 255;
constexpr const char kLineDirective[] = "#line ";
constexpr size_t kLineDirectiveLength = sizeof(kLineDirective) - 1;
constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

bool StartsCodePoint(char p_byte) {
  return (uint8_t(p_byte) & 0xC0) != 0x80;
}

// The bytes of the code point that starts at p_at (its lead byte and the continuation bytes after
// it); 0 at the text's end.
size_t CodePointBytes(const char* p_at) {
  if (!*p_at) return 0;
  size_t length = 1;
  while (p_at[length] && !StartsCodePoint(p_at[length])) ++length;
  return length;
}

bool IsSpace(char p_byte) {
  return p_byte == ' ' || p_byte == '\t' || p_byte == '\r' || p_byte == '\n';
}

bool IsBlank(char p_byte) {
  return p_byte == ' ' || p_byte == '\t';
}

bool IsDigit(char p_byte) {
  return p_byte >= '0' && p_byte <= '9';
}

// Reads "NAME NUMBER" of a directive at p_at; false when it is not one.
bool ReadDirective(const char* p_at, std::string* out_file, int32_t* out_line) {
  if (std::strncmp(p_at, kLineDirective, kLineDirectiveLength) != 0) return false;
  const char* name = p_at + kLineDirectiveLength;
  const char* end = name;
  while (*end && !IsSpace(*end)) ++end;
  if (end == name || !IsBlank(*end)) return false;
  // The number stands on the directive's own line: strtol alone would skip newlines to find one.
  const char* digits = end;
  while (IsBlank(*digits)) ++digits;
  const bool signed_number = *digits == '+' || *digits == '-';
  if (!IsDigit(digits[signed_number ? 1 : 0])) return false;
  errno = 0;
  const long number = std::strtol(digits, nullptr, 10);
  // A number a line cannot hold is no directive: cast, it would wrap to another line's number.
  if (errno == ERANGE || number < std::numeric_limits<int32_t>::min() ||
      number > std::numeric_limits<int32_t>::max())
    return false;
  *out_file = std::string(name, end);
  *out_line = int32_t(number);
  return true;
}

LineTable* CachedLineTable(const char* p_source) {
  LineTableCache& cache = VmSystem::State().line_tables;
  if (LineTable** found = cache.Find(p_source)) return *found;
  LineTable* table = BuildLineTable(p_source);
  cache.Insert(p_source, table);
  return table;
}

}  // namespace

bool FindLineEntry(const uint8_t* p_table, int32_t p_size, int32_t p_program_counter, LinePair* out_pair) {
  if (!p_table || p_size < int32_t(sizeof(LinePair))) return false;
  const int32_t count = p_size / int32_t(sizeof(LinePair));
  bool found = false;
  for (int32_t i = 0; i < count; ++i) {
    LinePair pair;
    std::memcpy(&pair, p_table + size_t(i) * sizeof pair, sizeof pair);
    if (int64_t(pair.code_offset) > p_program_counter) break;
    *out_pair = pair;
    found = true;
  }
  return found;
}

LineTable* BuildLineTable(const char* p_source) {
  auto* table = new LineTable;
  const char* text = p_source ? p_source : "";
  table->byte_length = int32_t(std::strlen(text));
  table->entries.push_back(LineEntry{0, 1, {}});
  int32_t line = 1;
  std::string file;
  int32_t index = 0;  // in code points
  for (const char* at = text; *at; ++at) {
    if (!StartsCodePoint(*at)) continue;
    if (*at == '\n') {
      int32_t directive_line = 0;
      std::string directive_file;
      // The directive stands at the second character of the line that begins here.
      const size_t first = CodePointBytes(at + 1);
      if (first && at[1] != '\n' && ReadDirective(at + 1 + first, &directive_file, &directive_line)) {
        line = directive_line;
        file = directive_file;
      } else if (line < std::numeric_limits<int32_t>::max()) {
        ++line;  // the lines after a directive naming the largest number keep it
      }
      table->entries.push_back(LineEntry{index, line, file});
      ++table->line_count;
    }
    ++index;
  }
  table->entries.push_back(LineEntry{index, line, {}});
  return table;
}

void DeleteLineTable(LineTable* p_table) {
  delete p_table;
}

int32_t LineOfPosition(const LinePair* p_pair, const char* p_source, std::string* out_file) {
  if (!p_pair || !p_source) return -1;
  const LineTable* table = CachedLineTable(p_source);
  const int64_t position = p_pair->source_position;
  // Entries 0 .. count - 1, each followed by the start of the next line.
  int32_t low = 0;
  int32_t high = int32_t(table->entries.size()) - 2;
  while (low <= high) {
    const int32_t middle = (low + high) / 2;
    const LineEntry& entry = table->entries[size_t(middle)];
    const LineEntry& next = table->entries[size_t(middle) + 1];
    if (entry.start > position) {
      high = middle - 1;
    } else if (next.start <= position) {
      low = middle + 1;
    } else {
      if (out_file && !entry.file.empty()) *out_file = entry.file;
      return entry.line;
    }
  }
  return -1;
}

std::string SourceLineText(const LinePair* p_pair, const char* p_source) {
  if (!p_pair) return "<unknown source line>";
  const char* text = p_source ? p_source : "";
  int32_t code_points = 0;
  for (const char* at = text; *at; ++at)
    if (StartsCodePoint(*at)) ++code_points;
  // Positions are unsigned 32-bit: any past the text's end hold to its last character.
  int64_t target = int64_t(p_pair->source_position);
  if (target > int64_t(code_points) - 1) target = int64_t(code_points) - 1;
  const char* line_start = text;
  int32_t index = 0;
  for (const char* at = text; *at && index < target; ++at) {
    if (!StartsCodePoint(*at)) continue;
    if (*at == '\n') line_start = at + 1;
    ++index;
  }
  // Whole code points re-encoded, until the text reaches the limit: well-formed ones as they
  // stand, each ill-formed part as one replacement character.
  const auto* at = reinterpret_cast<const unsigned char*>(line_start);
  const unsigned char* line_end = at + std::strcspn(line_start, "\n");
  std::string line;
  while (at < line_end && line.size() < kLineTextLimit) {
    size_t skip = 0;
    if (const size_t length = script::Utf8WellFormedLength(at, line_end, &skip)) {
      line.append(reinterpret_cast<const char*>(at), length);
      at += length;
    } else {
      line.append(kReplacement);
      at += skip;
    }
  }
  return line;
}

}  // namespace vm
