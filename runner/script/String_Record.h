#pragma once
// Script strings: immutable, reference-counted texts shared by every value that holds them.
//
// A `StringRecord` (16 bytes) holds the text (NUL-terminated UTF-8, or null which reads as ""),
// the count of values holding it, and the length in bytes in the low 31 bits; bit 31 set means
// the text is a static constant the record does not own and never frees. Records never change
// after they are built except for their count: every "change" builds a new record.
//
// Counts rise and fall atomically, so a value may be copied on any thread; the record and its
// owned text are freed by whoever drops the last reference.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "runner/script/Value.h"

namespace script {

inline constexpr uint32_t kStringNotOwned = 0x80000000u;
inline constexpr uint32_t kStringLengthMask = 0x7FFFFFFFu;

struct StringRecord {
  const char* m_text;
  std::atomic<int32_t> m_count;
  uint32_t m_length;  // bit 31: text not owned

  [[nodiscard]] uint32_t Length() const { return m_length & kStringLengthMask; }
  [[nodiscard]] const char* Text() const { return m_text ? m_text : ""; }
  void AddRef() { m_count.fetch_add(1, std::memory_order_relaxed); }
  // Drops one reference; the last one frees the record and, unless not owned, its text.
  static void Release(StringRecord* p_record);
};
static_assert(sizeof(StringRecord) == 16, "a string record is 16 bytes");

// The runtime's one shared empty text.
inline constexpr const char* kEmptyText = "";

// A string value referring to a static text without copying it (length bit 31 set).
void RValueInitStaticString(RValue* p_value, const char* p_text);
// A string value holding its own copy of p_text (null gives a record with a null text).
void RValueInitStringCopy(RValue* p_value, const char* p_text);
// As above, from p_length bytes that need not be NUL-terminated.
void RValueInitStringCopy(RValue* p_value, const char* p_text, size_t p_length);
// Releases the old reference, then as RValueInitStringCopy.
void RValueSetStringCopy(RValue* p_value, const char* p_text);
// Releases the old reference, then shares p_record (one more reference).
void RValueSetStringRecord(RValue* p_value, StringRecord* p_record);
// A string value taking ownership of a text made by RuntimeAlloc (no copy).
void RValueInitStringOwned(RValue* p_value, char* p_text, uint32_t p_length);

// The text of a string value ("" for a null record).
[[nodiscard]] inline const char* StringText(const RValue& p_value) {
  return p_value.pString ? p_value.pString->Text() : kEmptyText;
}
[[nodiscard]] inline uint32_t StringLength(const RValue& p_value) {
  return p_value.pString ? p_value.pString->Length() : 0;
}

// A string value holding p_first's p_first_length bytes followed by p_second's; false, with
// p_value untouched, when the two together are too long (reported) or memory ran out.
[[nodiscard]] bool RValueInitStringPair(RValue* p_value, const char* p_first, size_t p_first_length,
                                        const char* p_second, size_t p_second_length);
// lhs += rhs for two string values; always a fresh record, and `s += s` works.
void RValueConcatAssign(RValue* p_lhs, const RValue* p_rhs);
// lhs = rhs's text repeated p_count times (p_count <= 0 gives "").
void RValueRepeatString(RValue* p_lhs, int32_t p_count, const RValue* p_rhs);

// The longest text a string may hold: lengths are computed in 64 bits and refused above this.
inline constexpr uint64_t kMaxStringLength = kStringLengthMask - 1;

// A copy of a NUL-terminated text from the memory manager; null for null.
[[nodiscard]] char* DuplicateCString(const char* p_text);
// Uncleared allocation, reallocation and release for texts and text buffers.
[[nodiscard]] void* RuntimeAlloc(size_t p_size);
[[nodiscard]] void* RuntimeRealloc(void* p_block, size_t p_size);
void RuntimeFree(void* p_block);
inline void FreeBuffer(void* p_block) {
  RuntimeFree(p_block);
}
// Length of a text, or p_limit when no NUL lies within it.
[[nodiscard]] size_t BoundedStrLen(const char* p_text, size_t p_limit);
// The integer in p_radix (2 to 36) written into p_buffer; returns p_buffer.
char* IntToAscii(int64_t p_value, char* p_buffer, int p_radix);

}  // namespace script
