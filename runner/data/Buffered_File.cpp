/*
 * Gives stdio-style access to a file held entirely in an IBuffer, whose own position serves as the
 * file position. BufferedFileOpen copies the loaded bytes in and records whether and where to
 * save; the calls after it share that one position, so each starts where the last one stopped.
 * Changes stay in memory until BufferedFileClose saves them.
 */
#include "runner/data/Buffered_File.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runner/data/Buffer_Object.h"
#include "runner/data/File_Sandbox.h"
#include "runner/script/Script.h"

namespace data {

namespace {

constexpr unsigned char kByteOrderMark[3] = {0xEF, 0xBB, 0xBF};
constexpr int32_t kPastTheEndByte = 0xFF;
constexpr int32_t kNumberWindow = 1024;

bool Has(const char* p_mode, char p_letter) {
  return p_mode && std::strchr(p_mode, p_letter) != nullptr;
}

// The whole file from the game's folder, else from the save area; null when neither has it.
unsigned char* LoadWhole(const char* p_name, int32_t* out_size) {
  unsigned char* bytes = ReadBundleFile(p_name, out_size);
  return bytes ? bytes : ReadSaveAreaFile(p_name, out_size);
}

}  // namespace

// Defined here, where Buffer_Object.h completes IBuffer: the header just declares that class, and
// unique_ptr needs the full type to delete it.
BufferedFile::BufferedFile() = default;
BufferedFile::~BufferedFile() = default;

std::unique_ptr<BufferedFile> BufferedFileOpen(const char* p_name, const char* p_mode) {
  if (!p_name) return nullptr;
  bool text = Has(p_mode, 't');
  bool append = Has(p_mode, 'a');
  bool writes = Has(p_mode, 'w') || append || Has(p_mode, '+');
  std::unique_ptr<BufferedFile> file;
  if (Has(p_mode, 'r') || append) {
    int32_t size = 0;
    if (unsigned char* bytes = LoadWhole(p_name, &size)) {
      file = std::make_unique<BufferedFile>();
      file->buffer = std::make_unique<Buffer_Standard>(size, BufferKind::Grow, 1);
      if (size > 0) std::memcpy(file->buffer->Data(), bytes, size_t(size));
      // The memcpy bypasses the buffer's own writes, so the length is set by hand; the size, the
      // end tests and appending rely on it.
      file->buffer->SetUsedSize(size);
      script::MemFree(bytes);
      // Steps over the mark instead of removing it, so it still counts in the size and the
      // reported position starts at 3.
      if (text && size > 2 && std::memcmp(file->buffer->Data(), kByteOrderMark, 3) == 0)
        file->buffer->Seek(int32_t(BufferSeek::Start), 3);
    }
  }
  if (writes) {
    if (!file) {
      file = std::make_unique<BufferedFile>();
      file->buffer = std::make_unique<Buffer_Standard>(0, BufferKind::Grow, 1);
    } else if (append) {
      file->buffer->Seek(int32_t(BufferSeek::Start), file->buffer->UsedSize());
    }
    file->write_name = p_name;
    file->write_back = true;
  }
  if (file) file->text_mode = text;
  return file;
}

// Takes ownership, so the file is freed on return whatever the result. False also comes from a
// read-only file, not just from a failed save.
bool BufferedFileClose(std::unique_ptr<BufferedFile> p_file) {
  if (!p_file) return false;
  if (!p_file->write_back || p_file->write_name.empty()) return false;
  return p_file->buffer->SaveToFile(p_file->write_name.c_str(), 0, -1);
}

int32_t BufferedFileRead(void* p_destination, int32_t p_size, int32_t p_count, BufferedFile& p_file) {
  return p_file.buffer->ReadBlock(p_destination, p_size, p_count);
}

int32_t BufferedFileWrite(const void* p_source, int32_t p_size, int32_t p_count, BufferedFile& p_file) {
  return p_file.buffer->WriteBlock(p_source, p_size, p_count);
}

int32_t BufferedFileGetByte(BufferedFile& p_file) {
  IBuffer& buffer = *p_file.buffer;
  int32_t position = buffer.Position();
  // A stored 0xFF byte looks the same as the end; BufferedFileAtEnd, asked before the read, tells
  // them apart.
  int32_t byte = position >= 0 && position < buffer.UsedSize() ? buffer.Data()[position] : kPastTheEndByte;
  buffer.Seek(int32_t(BufferSeek::Start), position + 1);
  return byte;
}

int32_t BufferedFileSeek(BufferedFile& p_file, int32_t p_offset, int32_t p_origin) {
  IBuffer& buffer = *p_file.buffer;
  switch (p_origin) {
    case 0:
      buffer.Seek(int32_t(BufferSeek::Start), p_offset);
      break;
    case 1:
      buffer.Seek(int32_t(BufferSeek::Relative), p_offset);
      break;
    case 2:
      // Counted from the used size, so offset -10 in a 100-byte file asks for position 90.
      buffer.Seek(int32_t(BufferSeek::Start), buffer.UsedSize() + p_offset);
      break;
    default:
      break;
  }
  return buffer.Position();
}

int32_t BufferedFileTell(const BufferedFile& p_file) {
  return p_file.buffer->Position();
}
int32_t BufferedFileSize(const BufferedFile& p_file) {
  return p_file.buffer->UsedSize();
}

bool BufferedFileAtEnd(const BufferedFile& p_file) {
  return p_file.buffer->Position() >= p_file.buffer->UsedSize();
}

bool BufferedFileAtLineEnd(const BufferedFile& p_file) {
  // Must come first: it keeps the index below inside the used bytes.
  if (BufferedFileAtEnd(p_file)) return true;
  unsigned char next = p_file.buffer->Data()[p_file.buffer->Position()];
  return next == '\r' || next == '\n';
}

int32_t BufferedFileReadNumber(BufferedFile& p_file, double* out_number) {
  IBuffer& buffer = *p_file.buffer;
  int32_t position = buffer.Position() > 0 ? buffer.Position() : 0;
  int32_t end = buffer.UsedSize();
  while (position < end && std::isspace(buffer.Data()[position])) ++position;
  buffer.Seek(int32_t(BufferSeek::Start), position);
  // strtod needs a terminated text: a window of the bytes ahead, longer than any number.
  int32_t window = position < end ? std::min(end - position, kNumberWindow) : 0;
  std::string rest(reinterpret_cast<const char*>(buffer.Data()) + position, size_t(window));
  char* stop = nullptr;
  double number = std::strtod(rest.c_str(), &stop);
  int32_t taken = int32_t(stop - rest.c_str());
  *out_number = taken > 0 ? number : 0.0;
  // With "  12.5abc" read from 0, position is 2 and taken is 4, so the file stands at 6, on the
  // 'a'. With no number taken is 0, and the skipped white space stays skipped.
  buffer.Seek(int32_t(BufferSeek::Start), position + taken);
  return taken;
}

int32_t BufferedFileWriteText(BufferedFile& p_file, const char* p_text) {
  if (!p_text || !*p_text) return 0;
  std::string written;
  for (const char* at = p_text; *at; ++at) {
    // The test for the first character keeps at[-1] inside the text. "a\nb\r\n" becomes
    // "a\r\nb\r\n", and the count returned includes the added CR.
    if (*at == '\n' && (at == p_text || at[-1] != '\r')) written += '\r';
    written += *at;
  }
  return BufferedFileWrite(written.data(), 1, int32_t(written.size()), p_file);
}

}  // namespace data
