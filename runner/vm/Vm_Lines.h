#pragma once
// Source lines of bytecode: from a position in a code block to the line of its source text and
// the text of that line, for error reports and the debugger's stepping.
//
// A code block's line-position table is pairs {code offset, source position} in increasing code
// offset; positions count code points of the block's UTF-8 source. A source's line table (made
// once per source text and kept in a cache for the run) holds the start of every line, its
// number and the file name a "#line NAME NUMBER" directive gave it. A directive whose number
// int32 cannot hold is not one (the line counts on), and counting stops at int32's largest.
//
// Threads: main thread only.

#include <cstdint>
#include <string>
#include <vector>

namespace vm {

struct LinePair {
  uint32_t code_offset;
  uint32_t source_position;
};

struct LineEntry {
  int32_t start;  // in code points
  int32_t line;
  std::string file;  // empty: none
};
struct LineTable {
  int32_t line_count = 0;
  int32_t byte_length = 0;
  std::vector<LineEntry> entries;  // line_count + 2, the last closing the text
};

// The last pair whose code offset is at or below p_program_counter; false when there is no
// table or its first offset lies above. p_size is the table's size in bytes.
bool FindLineEntry(const uint8_t* p_table, int32_t p_size, int32_t p_program_counter, LinePair* out_pair);
// The line of a pair's position in p_source (-1 without a pair or a line that holds it); the file
// name of its "#line" directive in out_file when asked and present.
int32_t LineOfPosition(const LinePair* p_pair, const char* p_source, std::string* out_file = nullptr);
// The text of the line holding the pair's position, whole code points until it reaches 255 bytes;
// "<unknown source line>" without a pair.
std::string SourceLineText(const LinePair* p_pair, const char* p_source);
// A new line table of p_source (LineOfPosition keeps them cached).
LineTable* BuildLineTable(const char* p_source);
void DeleteLineTable(LineTable* p_table);

}  // namespace vm
