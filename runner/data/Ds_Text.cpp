// The data-structure text form: streams, value records and the container records.
#include "runner/data/Ds_Text.h"

#include <cstring>
#include <vector>

#include "runner/data/Ds_Containers.h"
#include "runner/data/Ds_Grid.h"
#include "runner/data/Ds_Sequence.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"

namespace data {

using script::RValueFree;
using script::ValueKind;

// ---------------------------------------------------------------------------------------------
// Streams
// ---------------------------------------------------------------------------------------------

CMemoryStream::CMemoryStream(int64_t p_size) : m_capacity(p_size) {
  // A size of 0, the default, leaves the data null; the first write then gets its storage from
  // MakeRoom.
  if (p_size > 0) m_data = static_cast<uint8_t*>(script::MemAlloc(uint64_t(p_size), true));
}

// The bytes are read in place, so they must outlive the stream; with m_owns false the destructor
// leaves them alone.
CMemoryStream::CMemoryStream(const uint8_t* p_data, int64_t p_size)
    : m_owns(false), m_capacity(p_size), m_data(const_cast<uint8_t*>(p_data)) {}

CMemoryStream::~CMemoryStream() {
  if (m_owns) script::MemFree(m_data);
}

namespace {

// Returns -1 for everything that is no hex digit, the terminator included, which lets FromHex use
// it as its stop test.
int HexDigit(char p_char) {
  if (p_char >= '0' && p_char <= '9') return p_char - '0';
  if (p_char >= 'A' && p_char <= 'F') return p_char - 'A' + 10;
  if (p_char >= 'a' && p_char <= 'f') return p_char - 'a' + 10;
  return -1;
}

}  // namespace

// Null or empty text leaves the stream as it was, so on a new stream the first number read sets
// the overrun flag and the text is refused.
void CMemoryStream::FromHex(const char* p_text) {
  if (!p_text || !*p_text) return;
  int64_t pairs = 0;
  // The second character is looked at only when the first is not the terminator. An unpaired last
  // digit is dropped: "2F010" gives the two bytes 2F and 01.
  while (p_text[2 * pairs] && p_text[2 * pairs + 1] && HexDigit(p_text[2 * pairs]) >= 0 &&
         HexDigit(p_text[2 * pairs + 1]) >= 0)
    ++pairs;
  if (m_owns) script::MemFree(m_data);
  m_owns = true;
  m_data = pairs ? static_cast<uint8_t*>(script::MemAlloc(uint64_t(pairs), false)) : nullptr;
  if (!m_data) pairs = 0;  // refused storage (reported): the stream reads as empty
  for (int64_t i = 0; i < pairs; ++i)
    m_data[i] = uint8_t(HexDigit(p_text[2 * i]) << 4 | HexDigit(p_text[2 * i + 1]));
  m_capacity = pairs;
  m_position = 0;
  m_overrun = false;
}

// Dumps up to the position, not the capacity, because growth leaves unused zero bytes behind the
// last one written.
char* CMemoryStream::ToHex() const {
  if (m_position <= 0 || m_failed) return nullptr;
  static constexpr char kDigits[] = "0123456789ABCDEF";
  auto* text = static_cast<char*>(script::MemAlloc(uint64_t(m_position) * 2 + 1, false));
  if (!text) return nullptr;  // reported by the memory manager
  for (int64_t i = 0; i < m_position; ++i) {
    text[2 * i] = kDigits[m_data[i] >> 4];
    text[2 * i + 1] = kDigits[m_data[i] & 0xF];
  }
  text[2 * m_position] = '\0';
  return text;
}

// Growth at least doubles the capacity: with 4-byte writes into an empty stream it goes 4, 8, 16,
// 32.
bool CMemoryStream::MakeRoom(int64_t p_bytes) {
  if (m_capacity - m_position >= p_bytes) return true;
  int64_t grown = std::max(2 * m_capacity, m_position + p_bytes);
  // Borrowed bytes do not belong to the memory manager, so null is passed for them and they are
  // copied into the new block below.
  auto* data = static_cast<uint8_t*>(script::MemRealloc(m_owns ? m_data : nullptr, uint64_t(grown)));
  if (!data) {
    // Reported by the memory manager; the old data stay, and what follows is not written.
    m_failed = true;
    return false;
  }
  if (!m_owns && m_data) std::memcpy(data, m_data, size_t(m_capacity));
  std::memset(data + m_capacity, 0, size_t(grown - m_capacity));
  m_data = data;
  m_owns = true;
  m_capacity = grown;
  return true;
}

int64_t CMemoryStream::WriteBytes(const void* p_bytes, int64_t p_count) {
  // After one refused write all later ones are dropped too, so a record never has a gap in its
  // middle, and ToHex returns null for it.
  if (p_count <= 0 || !p_bytes || m_failed || !MakeRoom(p_count)) return 0;
  std::memcpy(m_data + m_position, p_bytes, size_t(p_count));
  m_position += p_count;
  return p_count;
}

void CMemoryStream::WriteInt32(int32_t p_value) {
  WriteBytes(&p_value, 4);
}
void CMemoryStream::WriteInt64(int64_t p_value) {
  WriteBytes(&p_value, 8);
}
void CMemoryStream::WriteReal(double p_value) {
  WriteBytes(&p_value, 8);
}

// The length goes first and no terminator follows. A null text is written like an empty one, as
// length 0 alone.
void CMemoryStream::WriteString(const char* p_text) {
  int32_t length = p_text ? int32_t(std::strlen(p_text)) : 0;
  WriteInt32(length);
  WriteBytes(p_text, length);
}

bool CMemoryStream::Take(void* p_out, int64_t p_bytes) {
  if (Remaining() < p_bytes) {
    // A number cut short reads as 0, and nothing after it can be trusted.
    std::memset(p_out, 0, size_t(p_bytes));
    if (m_position < m_capacity || p_bytes > 0) m_overrun = true;
    // Moving to the end makes the reads that follow fail as well: with 3 bytes left, ReadInt32
    // gives 0 and the next call finds nothing remaining.
    m_position = std::max(m_position, m_capacity);
    return false;
  }
  std::memcpy(p_out, m_data + m_position, size_t(p_bytes));
  m_position += p_bytes;
  return true;
}

// A 0 may be real data or a failed read; only Overrun() tells them apart.
int32_t CMemoryStream::ReadInt32() {
  int32_t value;
  Take(&value, 4);
  return value;
}

int64_t CMemoryStream::ReadInt64() {
  int64_t value;
  Take(&value, 8);
  return value;
}

double CMemoryStream::ReadReal() {
  double value;
  Take(&value, 8);
  return value;
}

// Unlike the number reads, a short read here leaves the overrun flag clear; the returned count is
// the only sign of it.
int64_t CMemoryStream::ReadBytes(void* p_buffer, int64_t p_count) {
  if (!p_buffer || p_count <= 0) return 0;
  int64_t count = std::min(p_count, Remaining());
  if (count > 0) std::memcpy(p_buffer, m_data + m_position, size_t(count));
  m_position += count;
  return count;
}

// Origin 0 counts from the start, 1 from the position and 2 from the capacity; another origin just
// returns the position.
int64_t CMemoryStream::Seek(int64_t p_offset, int32_t p_origin) {
  if (p_origin == 0)
    m_position = p_offset;
  else if (p_origin == 1)
    m_position += p_offset;
  else if (p_origin == 2)
    m_position = m_capacity + p_offset;
  return m_position;
}

// ---------------------------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------------------------

namespace {

void WriteValueAt(CMemoryStream* p_stream, const RValue& p_value, int32_t p_depth) {
  // The reader switches on the bare kind, so bits outside the mask are not saved.
  int32_t kind = int32_t(p_value.kind & script::kKindMask);
  p_stream->WriteInt32(kind);
  switch (ValueKind(kind)) {
    case ValueKind::Real:
    case ValueKind::Bool:
      p_stream->WriteReal(p_value.val);
      return;
    case ValueKind::String:
      p_stream->WriteString(p_value.pString ? p_value.pString->m_text : nullptr);
      return;
    case ValueKind::Array: {
      const script::ArrayRecord* array = p_value.pArray;
      // An array that holds itself (or absurd nesting) is cut short rather than followed forever.
      if (!array || p_depth >= kMaxReadDepth) {
        // A count of 0 reads back as an empty array. Arrays at depth 64 are the deepest written,
        // and ValueReader::Read refuses only depths above 64, so the text stays readable.
        p_stream->WriteInt32(0);
        return;
      }
      p_stream->WriteInt32(array->m_length);
      for (int32_t i = 0; i < array->m_length; ++i) WriteValueAt(p_stream, array->m_elements[i], p_depth + 1);
      return;
    }
    case ValueKind::Ptr:
    case ValueKind::Int64:
    case ValueKind::Ref:
      // A handle is saved as its tag and slot index, without the contents of the container it
      // names.
      p_stream->WriteInt64(p_value.v64);
      return;
    case ValueKind::Int32:
      p_stream->WriteInt32(p_value.v32);
      return;
    case ValueKind::Undefined:
      // The kind alone is the whole record, 4 bytes, which is the smallest record the reader's
      // count checks assume.
      return;
    default:
      // The kind is already in the stream without a payload. ReadLater takes none for such a kind
      // either, so the values after it stay aligned.
      platform::DebugConsole().Output("Attempting to WriteValue for unsupported type %d\n",
                                      int(p_value.kind));
      return;
  }
}

char* Finish(CMemoryStream& p_stream) {
  return p_stream.ToHex();
}

}  // namespace

void WriteValue(CMemoryStream* p_stream, const RValue& p_value) {
  WriteValueAt(p_stream, p_value, 0);
}

char* WriteList(const CDS_List& p_list) {
  CMemoryStream stream;
  // The version is the reader's base, 300, plus 3, which selects arrays nested to any depth. The
  // text thus starts with "2F010000", 303 in little-endian order.
  stream.WriteInt32(303);
  stream.WriteInt32(p_list.GetSize());
  for (int32_t i = 0; i < p_list.GetSize(); ++i) WriteValue(&stream, p_list.Elements()[i]);
  return Finish(stream);
}

char* WriteMap(const CDS_Map& p_map) {
  CMemoryStream stream;
  stream.WriteInt32(403);
  // The count is of entries, and ReadMap takes twice as many values, key before value.
  stream.WriteInt32(p_map.GetSize());
  p_map.ForEach([&](const DsMapEntry& p_entry) {
    WriteValue(&stream, p_entry.key);
    WriteValue(&stream, p_entry.value);
  });
  return Finish(stream);
}

char* WriteGrid(const CDS_Grid& p_grid) {
  CMemoryStream stream;
  stream.WriteInt32(603);
  stream.WriteInt32(p_grid.Width());
  stream.WriteInt32(p_grid.Height());
  // Cells lie row by row but are written column by column, the order ReadGrid stores them in: a
  // grid 3 wide and 2 high writes cells 0, 3, 1, 4, 2, 5.
  if (p_grid.HasCells())
    for (int32_t x = 0; x < p_grid.Width(); ++x)
      for (int32_t y = 0; y < p_grid.Height(); ++y)
        WriteValue(&stream, p_grid.Cells()[int64_t(y) * p_grid.Width() + x]);
  return Finish(stream);
}

char* WriteStack(const CDS_Stack& p_stack) {
  CMemoryStream stream;
  stream.WriteInt32(103);
  stream.WriteInt32(p_stack.GetSize());
  for (int32_t i = 0; i < p_stack.GetSize(); ++i) WriteValue(&stream, p_stack.Slots()[i]);
  return Finish(stream);
}

char* WriteQueue(const CDS_Queue& p_queue) {
  CMemoryStream stream;
  stream.WriteInt32(203);
  // Tail comes before head, and ReadQueue relies on that order.
  stream.WriteInt32(p_queue.TailIndex());
  stream.WriteInt32(p_queue.HeadIndex());
  stream.WriteInt32(p_queue.Capacity());
  // Head and tail are slot positions, so all slots are written, not just those between them: head
  // 2, tail 5 and capacity 8 give 8 values.
  for (int32_t i = 0; i < p_queue.Capacity(); ++i) WriteValue(&stream, p_queue.Slots()[i]);
  return Finish(stream);
}

char* WritePriority(const CDS_Priority& p_priority) {
  CMemoryStream stream;
  stream.WriteInt32(503);
  stream.WriteInt32(p_priority.GetSize());
  // All priorities come before all values; with 3 entries ReadPriority takes records 0 to 2 as
  // priorities and 3 to 5 as values.
  for (int32_t i = 0; i < p_priority.GetSize(); ++i) WriteValue(&stream, p_priority.Priorities()[i]);
  for (int32_t i = 0; i < p_priority.GetSize(); ++i) WriteValue(&stream, p_priority.Values()[i]);
  return Finish(stream);
}

}  // namespace data
