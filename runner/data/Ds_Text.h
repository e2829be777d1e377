#pragma once
// The data-structure text form: every container written as the uppercase hexadecimal dump of a
// little-endian record (a version, the header fields, then each value as kind and payload),
// and read back from such a text, older versions included. Saved games depend on the form byte
// for byte.
//
// Reading takes outside text: a count that runs past the bytes present, a value cut short or
// arrays nested beyond kMaxReadDepth refuse the whole text (false, and a line on the debug
// console); the container then keeps what it held (a map has already been cleared, as its
// reader always clears first). Nothing is allocated for a count before it is checked against the
// bytes that remain.
//
// Threads: main thread (values are created and released).

#include <cstdint>

#include "runner/script/Script.h"

namespace data {

using script::RValue;
class CDS_List;
class CDS_Map;
class CDS_Grid;
class CDS_Stack;
class CDS_Queue;
class CDS_Priority;

inline constexpr int32_t kMaxReadDepth = 64;

// A byte stream over a tracked block: written by growing, read within its capacity.
class CMemoryStream {
 public:
  explicit CMemoryStream(int64_t p_size = 0);
  // A stream that reads p_size bytes it does not own.
  CMemoryStream(const uint8_t* p_data, int64_t p_size);
  ~CMemoryStream();
  CMemoryStream(const CMemoryStream&) = delete;
  CMemoryStream& operator=(const CMemoryStream&) = delete;

  // The data become the bytes the text's leading hex digit pairs spell; position 0.
  void FromHex(const char* p_text);
  // A new tracked text of the bytes written so far, or null when none were, a write was refused
  // storage, or the text's own storage is refused.
  [[nodiscard]] char* ToHex() const;

  void WriteInt32(int32_t p_value);
  void WriteInt64(int64_t p_value);
  void WriteReal(double p_value);
  void WriteString(const char* p_text);
  int64_t WriteBytes(const void* p_bytes, int64_t p_count);

  // Reads past the end yield 0 and set the overrun flag (the position never passes the end).
  [[nodiscard]] int32_t ReadInt32();
  [[nodiscard]] int64_t ReadInt64();
  [[nodiscard]] double ReadReal();
  int64_t ReadBytes(void* p_buffer, int64_t p_count);
  int64_t Seek(int64_t p_offset, int32_t p_origin);

  [[nodiscard]] int64_t Remaining() const { return m_capacity > m_position ? m_capacity - m_position : 0; }
  [[nodiscard]] int64_t Position() const { return m_position; }
  [[nodiscard]] int64_t Capacity() const { return m_capacity; }
  [[nodiscard]] const uint8_t* Data() const { return m_data; }
  [[nodiscard]] bool Overrun() const { return m_overrun; }
  void SetPosition(int64_t p_position) { m_position = p_position; }

 private:
  // False when the memory manager refuses the growth (the stream is then failed).
  bool MakeRoom(int64_t p_bytes);
  bool Take(void* p_out, int64_t p_bytes);

  bool m_owns = true;
  bool m_overrun = false;
  bool m_failed = false;  // a write found no storage: the record is incomplete
  int64_t m_capacity = 0;
  int64_t m_position = 0;
  uint8_t* m_data = nullptr;
};

// Inflates the zlib block at the stream's position (length-prefixed, or the whole input when
// the length is 0) into a new stream at position 0; null on a bad or cut-short block.
[[nodiscard]] CMemoryStream* ZDecompressStream(CMemoryStream* p_input);

void WriteValue(CMemoryStream* p_stream, const RValue& p_value);

// A new tracked hex text of the container (the caller frees it).
[[nodiscard]] char* WriteList(const CDS_List& p_list);
[[nodiscard]] char* WriteMap(const CDS_Map& p_map);
[[nodiscard]] char* WriteGrid(const CDS_Grid& p_grid);
[[nodiscard]] char* WriteStack(const CDS_Stack& p_stack);
[[nodiscard]] char* WriteQueue(const CDS_Queue& p_queue);
[[nodiscard]] char* WritePriority(const CDS_Priority& p_priority);

// False when the version is not the container's or the text is refused (see above).
bool ReadList(CDS_List* p_list, const char* p_text, bool p_legacy);
bool ReadMap(CDS_Map* p_map, const char* p_text);
bool ReadGrid(CDS_Grid* p_grid, const char* p_text, bool p_legacy);
bool ReadStack(CDS_Stack* p_stack, const char* p_text, bool p_legacy);
bool ReadQueue(CDS_Queue* p_queue, const char* p_text, bool p_legacy);
bool ReadPriority(CDS_Priority* p_priority, const char* p_text, bool p_legacy);

}  // namespace data
