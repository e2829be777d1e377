#pragma once
// Buffered files: a whole file loaded into a grow buffer when opened, read, written and seeked
// in memory, and written back whole when closed. The file built-ins never hold a system file
// open between calls.
//
// Open modes are letters anywhere in the mode text: 'r' loads the file (the game's folder first,
// then the save area), 'a' loads it and moves to its end, 'w' starts empty unless 'r' or 'a'
// loaded something; any of 'w', 'a' and '+' makes the close write the buffer back through the
// save-area mapping; 't' skips a UTF-8 byte-order mark.
//
// Threads: a buffered file belongs to its caller; no lock.

#include <cstdint>
#include <memory>
#include <string>

namespace data {

class IBuffer;

struct BufferedFile {
  BufferedFile();
  ~BufferedFile();
  BufferedFile(const BufferedFile&) = delete;
  BufferedFile& operator=(const BufferedFile&) = delete;

  std::unique_ptr<IBuffer> buffer;  // grow, alignment 1: the position is the file position
  bool text_mode = false;
  std::string write_name;  // where the close writes the buffer; empty: read only
  bool write_back = false;
};

// Null when no file was found and the mode has none of 'w', 'a' and '+'.
[[nodiscard]] std::unique_ptr<BufferedFile> BufferedFileOpen(const char* p_name, const char* p_mode);
// Writes the buffer back when the file was opened for writing; true when that save succeeded.
bool BufferedFileClose(std::unique_ptr<BufferedFile> p_file);
// Block access at the position; the byte counts moved.
int32_t BufferedFileRead(void* p_destination, int32_t p_size, int32_t p_count, BufferedFile& p_file);
int32_t BufferedFileWrite(const void* p_source, int32_t p_size, int32_t p_count, BufferedFile& p_file);
// The next byte; at or past the end 0xFF, and the position still moves on by one.
[[nodiscard]] int32_t BufferedFileGetByte(BufferedFile& p_file);
// Origin 0 from the start, 1 from the position, 2 from the end; another origin does not move.
// The new position.
int32_t BufferedFileSeek(BufferedFile& p_file, int32_t p_offset, int32_t p_origin);
[[nodiscard]] int32_t BufferedFileTell(const BufferedFile& p_file);
[[nodiscard]] int32_t BufferedFileSize(const BufferedFile& p_file);
[[nodiscard]] bool BufferedFileAtEnd(const BufferedFile& p_file);
// At the end, or before a CR or an LF.
[[nodiscard]] bool BufferedFileAtLineEnd(const BufferedFile& p_file);
// Skips white space, then reads a decimal number (0 when there is none); the bytes the number
// took, white space not counted.
int32_t BufferedFileReadNumber(BufferedFile& p_file, double* out_number);
// Writes the text with every LF that no CR precedes written as CR LF; the bytes written.
int32_t BufferedFileWriteText(BufferedFile& p_file, const char* p_text);

}  // namespace data
