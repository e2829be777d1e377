/*
 * Makes, shares and frees the reference-counted text records behind string values, and builds new
 * strings by copying, joining and repeating. A record either owns its text or carries a flag
 * saying it does not, and the last release frees owned text along with the record. Functions with
 * Init in their name overwrite a value without releasing what it held, while the Set, Concat and
 * Repeat ones release it themselves. The allocation wrappers and number formatting at the end
 * serve as general helpers.
 */
#include "runner/script/String_Record.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "runner/script/Error_Report.h"
#include "runner/script/Memory_Manager.h"

namespace script {

namespace {

constexpr const char* kTextTag = "Files/Code/VM_Exec";
constexpr const char* kRuntimeTag = "Files/Code/Code_Main";

// The record starts with one reference, which belongs to the value it is stored in. Null when
// memory is exhausted.
StringRecord* NewRecord(const char* p_text, uint32_t p_length_field) {
  void* block = TrackedAlloc(sizeof(StringRecord), kTextTag, __LINE__, false);
  if (!block) return nullptr;
  return new (block) StringRecord{p_text, 1, p_length_field};
}

// Does not release the old contents, so a caller with a live value must free it first. A null
// record still gives a value of string kind, which readers must allow for.
void MakeString(RValue* p_value, StringRecord* p_record) {
  // Clears the full 64-bit payload before the pointer is stored, so no old bits remain where
  // pointers are narrower.
  p_value->v64 = 0;
  p_value->pString = p_record;
  p_value->flags = 0;
  p_value->kind = static_cast<uint32_t>(ValueKind::String);
}

// Copies p_length bytes into a new owned text; null when memory is exhausted.
char* CopyText(const char* p_text, size_t p_length) {
  auto* text = static_cast<char*>(TrackedAlloc(p_length + 1, kTextTag, __LINE__, false));
  if (!text) return nullptr;
  std::memcpy(text, p_text, p_length);
  text[p_length] = '\0';
  return text;
}

// Takes 64 bits so that a joined or repeated length is checked before it is narrowed to the
// record's 32-bit field. The limit itself is allowed.
bool LengthFits(uint64_t p_length) {
  if (p_length <= kMaxStringLength) return true;
  ReportRuntimeError("String too long: %llu bytes", static_cast<unsigned long long>(p_length));
  return false;
}

}  // namespace

void StringRecord::Release(StringRecord* p_record) {
  // fetch_sub returns the count before the decrement, so 1 means this was the last reference. The
  // acquire-release order makes other threads' earlier use of the record visible before it is
  // freed.
  if (p_record->m_count.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  if ((p_record->m_length & kStringNotOwned) == 0 && p_record->m_text)
    TrackedFree(const_cast<char*>(p_record->m_text));
  p_record->m_text = nullptr;
  p_record->m_length = 0;
  // The record was built by placement new in a tracked block, hence the explicit destructor call
  // before the block is freed.
  p_record->~StringRecord();
  TrackedFree(p_record);
}

// The text is not copied and must outlive every value sharing the record; the flag in the length
// keeps Release from freeing it.
void RValueInitStaticString(RValue* p_value, const char* p_text) {
  uint32_t length = p_text ? static_cast<uint32_t>(std::strlen(p_text)) | kStringNotOwned : 0;
  MakeString(p_value, NewRecord(p_text, length));
}

void RValueInitStringCopy(RValue* p_value, const char* p_text, size_t p_length) {
  if (!p_text) {
    MakeString(p_value, NewRecord(nullptr, 0));
    return;
  }
  // Text over the limit is reported and becomes an empty string, not a truncated one.
  if (!LengthFits(p_length)) p_length = 0;
  char* text = CopyText(p_text, p_length);
  MakeString(p_value, text ? NewRecord(text, static_cast<uint32_t>(p_length)) : nullptr);
}

void RValueInitStringCopy(RValue* p_value, const char* p_text) {
  RValueInitStringCopy(p_value, p_text, p_text ? std::strlen(p_text) : 0);
}

// Takes over p_text, which must come from the tracked allocator because Release frees it there.
// The mask keeps flag bits out of the length.
void RValueInitStringOwned(RValue* p_value, char* p_text, uint32_t p_length) {
  MakeString(p_value, NewRecord(p_text, p_length & kStringLengthMask));
}

void RValueSetStringCopy(RValue* p_value, const char* p_text) {
  RValueFree(p_value);
  RValueInitStringCopy(p_value, p_text);
}

void RValueSetStringRecord(RValue* p_value, StringRecord* p_record) {
  if (p_record) p_record->AddRef();  // before the release: p_value may hold p_record already
  RValueFree(p_value);
  MakeString(p_value, p_record);
}

// On false, p_value is untouched. RValueConcatAssign relies on this to keep its left side when
// joining fails.
bool RValueInitStringPair(RValue* p_value, const char* p_first, size_t p_first_length, const char* p_second,
                          size_t p_second_length) {
  const uint64_t length = uint64_t(p_first_length) + p_second_length;
  if (!LengthFits(length)) return false;
  auto* text = static_cast<char*>(RuntimeAlloc(length + 1));
  if (!text) return false;
  // The length tests keep memcpy from being called with a null pointer for an empty part.
  if (p_first_length > 0) std::memcpy(text, p_first, p_first_length);
  if (p_second_length > 0) std::memcpy(text + p_first_length, p_second, p_second_length);
  text[length] = '\0';
  RValueInitStringOwned(p_value, text, static_cast<uint32_t>(length));
  return true;
}

void RValueConcatAssign(RValue* p_lhs, const RValue* p_rhs) {
  RValue joined;
  if (!RValueInitStringPair(&joined, StringText(*p_lhs), StringLength(*p_lhs), StringText(*p_rhs),
                            StringLength(*p_rhs)))
    return;
  // The texts are copied before the old record goes, so `s += s` is safe.
  RValueFree(p_lhs);
  *p_lhs = joined;
}

// "ab" three times gives total 6, with copies at 0, 2 and 4. A count of 0 or less, or a result
// over the limit, gives an empty string; if allocation fails, p_lhs keeps its value.
void RValueRepeatString(RValue* p_lhs, int32_t p_count, const RValue* p_rhs) {
  const char* piece = StringText(*p_rhs);
  uint64_t piece_length = StringLength(*p_rhs);
  uint64_t total = p_count > 0 ? piece_length * uint64_t(p_count) : 0;
  if (!LengthFits(total)) total = 0;
  char* text = static_cast<char*>(RuntimeAlloc(total + 1));
  if (!text) return;
  for (uint64_t at = 0; at < total; at += piece_length) std::memcpy(text + at, piece, piece_length);
  text[total] = '\0';
  // Released only after the copying, since p_rhs may share p_lhs's text.
  RValueFree(p_lhs);
  RValueInitStringOwned(p_lhs, text, static_cast<uint32_t>(total));
}

char* DuplicateCString(const char* p_text) {
  return p_text ? CopyText(p_text, std::strlen(p_text)) : nullptr;
}

void* RuntimeAlloc(size_t p_size) {
  return TrackedAlloc(p_size, kRuntimeTag, __LINE__, false);
}
void* RuntimeRealloc(void* p_block, size_t p_size) {
  return TrackedRealloc(p_block, p_size, kRuntimeTag, __LINE__);
}
void RuntimeFree(void* p_block) {
  TrackedFree(p_block);
}

// Reads at most p_limit bytes, so the text need not be terminated: "abc" gives 3 with limit 10 and
// 2 with limit 2.
size_t BoundedStrLen(const char* p_text, size_t p_limit) {
  const void* end = std::memchr(p_text, 0, p_limit);
  return end ? static_cast<size_t>(static_cast<const char*>(end) - p_text) : p_limit;
}

// p_buffer needs up to 65 bytes: 64 binary digits and the terminator. Only base 10 writes a sign;
// other bases show the two's complement bits, so -1 in base 16 is sixteen f's. A radix outside 2
// to 36 becomes 10.
char* IntToAscii(int64_t p_value, char* p_buffer, int p_radix) {
  if (p_radix < 2 || p_radix > 36) p_radix = 10;
  char digits[72];
  int count = 0;
  bool negative = p_value < 0 && p_radix == 10;
  // Negating as unsigned also handles the lowest int64, whose magnitude does not fit the signed
  // type.
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(p_value) : static_cast<uint64_t>(p_value);
  // Digits come out lowest first and are reversed below; running the body once before the test
  // makes 0 print as "0".
  do {
    digits[count++] = "0123456789abcdefghijklmnopqrstuvwxyz"[magnitude % unsigned(p_radix)];
    magnitude /= unsigned(p_radix);
  } while (magnitude);
  char* out = p_buffer;
  if (negative) *out++ = '-';
  while (count) *out++ = digits[--count];
  *out = '\0';
  return p_buffer;
}

}  // namespace script
