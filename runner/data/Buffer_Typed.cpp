// Buffers: construction, the data types, typed access, seeks, peeks, pokes, raw and block access,
// resizing and the byte-only fast kind.
#include <bit>
#include <climits>
#include <cstring>

#include "runner/data/Buffer_Object.h"
#include "runner/script/Script.h"

namespace data {

namespace {

// A new type needs a case in EncodeValue, DecodeValue and BufferTypeSize, and IsKnownType's range
// check works only while the codes stay without gaps.
constexpr int32_t kTypeU8 = 1, kTypeS8 = 2, kTypeU16 = 3, kTypeS16 = 4, kTypeU32 = 5, kTypeS32 = 6,
                  kTypeF16 = 7, kTypeF32 = 8, kTypeF64 = 9, kTypeBool = 10, kTypeString = 11, kTypeU64 = 12,
                  kTypeText = 13;

[[nodiscard]] bool IsTextType(int32_t p_type) {
  return p_type == kTypeString || p_type == kTypeText;
}
[[nodiscard]] bool IsKnownType(int32_t p_type) {
  return p_type >= kTypeU8 && p_type <= kTypeText;
}

// Gives the smallest power of two that reaches the request, up to kBufferMaxAlignment: 5 becomes 8
// if the limit allows it, and zero or a negative request becomes 1. AlignPosition builds a bit
// mask from the result, which works only for powers of two.
int32_t RoundAlignment(int32_t p_requested) {
  int32_t alignment = 1;
  while (alignment < p_requested && alignment < kBufferMaxAlignment) alignment <<= 1;
  return alignment;
}

// p_value mod p_modulus in [0, p_modulus), p_modulus > 0.
int64_t TypedMod(int64_t p_value, int64_t p_modulus) {
  return ((p_value % p_modulus) + p_modulus) % p_modulus;
}

int32_t ClampToInt32(int64_t p_value) {
  return p_value > INT32_MAX ? INT32_MAX : (p_value < INT32_MIN ? INT32_MIN : int32_t(p_value));
}

// A value as the bytes of a data type: fixed types in `bytes`, texts by pointer.
struct EncodedValue {
  unsigned char bytes[8] = {};
  // For fixed types this points into the struct itself, so a copied EncodedValue would still refer
  // to the source's bytes. For texts it borrows the characters and owns nothing.
  const unsigned char* data = bytes;
  int32_t length = 0;
};

template <typename T>
void Store(EncodedValue* r_encoded, T p_value) {
  std::memcpy(r_encoded->bytes, &p_value, sizeof p_value);
  r_encoded->length = int32_t(sizeof p_value);
}

// Converts p_value by the data-type table; -1 for an unknown type or a string without text.
// p_fill_rules: the fill's conversions (16 and 32-bit unsigned types through the int32 form).
int32_t EncodeValue(int32_t p_type, const RValue& p_value, EncodedValue* r_encoded,
                    bool p_fill_rules = false) {
  const RValue* value = &p_value;
  switch (p_type) {
    case kTypeU8:
    case kTypeS8:
      // Signed and unsigned bytes share one encoding, the low eight bits: 300 is stored as 44 and
      // -1 as 0xFF. Only DecodeValue tells the two types apart.
      Store(r_encoded, uint8_t(script::ArgumentToInt32(value, 0)));
      return kBufferDone;
    case kTypeU16:
      Store(r_encoded, uint16_t(p_fill_rules ? uint32_t(script::ArgumentToInt32(value, 0))
                                             : script::ArgumentToUInt32(value, 0)));
      return kBufferDone;
    case kTypeS16:
      Store(r_encoded, uint16_t(script::ArgumentToInt32(value, 0)));
      return kBufferDone;
    case kTypeU32:
      Store(r_encoded,
            p_fill_rules ? uint32_t(script::ArgumentToInt32(value, 0)) : script::ArgumentToUInt32(value, 0));
      return kBufferDone;
    case kTypeS32:
      Store(r_encoded, script::ArgumentToInt32(value, 0));
      return kBufferDone;
    case kTypeF16:
      Store(r_encoded, FloatToHalf(script::ArgumentToReal(value, 0)));
      return kBufferDone;
    case kTypeF32:
      Store(r_encoded, script::ArgumentToFloat(value, 0));
      return kBufferDone;
    case kTypeF64:
      Store(r_encoded, script::ArgumentToReal(value, 0));
      return kBufferDone;
    case kTypeBool:
      Store(r_encoded, uint8_t(script::ArgumentToBool(value, 0) ? 1 : 0));
      return kBufferDone;
    case kTypeU64:
      // The 64 bits are stored as they are, and DecodeValue loads them as a signed number, so a
      // value with the top bit set reads back negative.
      Store(r_encoded, script::RValueToInt64(p_value));
      return kBufferDone;
    case kTypeString:
    case kTypeText: {
      // A string value without a string object is refused before any conversion is tried.
      if (script::IsKind(p_value, script::ValueKind::String) && !p_value.pString) return kBufferBadType;
      const char* text = script::ArgumentToString(value, 0);
      if (!text) return kBufferBadType;
      r_encoded->data = reinterpret_cast<const unsigned char*>(text);
      // kTypeString also stores the terminating zero and kTypeText does not: "abc" takes 4 bytes
      // as the first and 3 as the second.
      r_encoded->length = int32_t(std::strlen(text)) + (p_type == kTypeString ? 1 : 0);
      return kBufferDone;
    }
    default:
      return kBufferBadType;
  }
}

template <typename T>
T Load(const unsigned char* p_bytes) {
  T value;
  // Copying the bytes out lets p_bytes have any alignment, which a cast to T* would not.
  std::memcpy(&value, p_bytes, sizeof value);
  return value;
}

// r_out (already a number) becomes the value of the fixed-size type in p_bytes.
void DecodeValue(int32_t p_type, const unsigned char* p_bytes, RValue* r_out) {
  switch (p_type) {
    case kTypeU8:
      script::RValueInitInt32(r_out, p_bytes[0]);
      return;
    case kTypeS8:
      script::RValueInitInt32(r_out, int8_t(p_bytes[0]));
      return;
    case kTypeU16:
      script::RValueInitInt32(r_out, Load<uint16_t>(p_bytes));
      return;
    case kTypeS16:
      script::RValueInitInt32(r_out, Load<int16_t>(p_bytes));
      return;
    case kTypeU32:
      // Held as a 64-bit integer because values above 2147483647 do not fit the int32 form used
      // for the smaller types.
      script::RValueInitInt64(r_out, Load<uint32_t>(p_bytes));
      return;
    case kTypeS32:
      script::RValueInitInt32(r_out, Load<int32_t>(p_bytes));
      return;
    case kTypeF16:
      // HalfToFloat returns the bit pattern of a float, not a number, so it has to be
      // reinterpreted rather than converted.
      script::RValueInitReal(r_out, std::bit_cast<float>(HalfToFloat(Load<uint16_t>(p_bytes))));
      return;
    case kTypeF32:
      script::RValueInitReal(r_out, Load<float>(p_bytes));
      return;
    case kTypeF64:
      script::RValueInitReal(r_out, Load<double>(p_bytes));
      return;
    case kTypeBool:
      script::RValueInitInt32(r_out, p_bytes[0]);
      return;
    case kTypeU64:
      script::RValueInitInt64(r_out, Load<int64_t>(p_bytes));
      return;
    default:
      script::RValueInitReal(r_out, 0);
      return;
  }
}

void SetTypedNumber(RValue* r_out, double p_value) {
  script::RValueSetReal(r_out, p_value);
}

}  // namespace

// Texts and unknown types both give 0. Callers therefore handle texts first and can then take 0 to
// mean an unknown type.
int32_t BufferTypeSize(int32_t p_type) {
  switch (p_type) {
    case kTypeU8:
    case kTypeS8:
    case kTypeBool:
      return 1;
    case kTypeU16:
    case kTypeS16:
    case kTypeF16:
      return 2;
    case kTypeU32:
    case kTypeS32:
    case kTypeF32:
      return 4;
    case kTypeF64:
    case kTypeU64:
      return 8;
    default:
      return 0;
  }
}

// Narrows to float first, then rebuilds sign, exponent and fraction for 16 bits. The float
// exponent is biased by 127 and the half exponent by 15, hence the offset of 112: 1.0 has exponent
// 127 and becomes 15 << 10, or 0x3C00.
uint16_t FloatToHalf(double p_value) {
  uint32_t bits = std::bit_cast<uint32_t>(float(p_value));
  uint32_t sign = (bits >> 16) & 0x8000u;
  int32_t exponent = int32_t((bits >> 23) & 0xFF);
  uint32_t fraction = bits & 0x7FFFFFu;
  uint32_t rounded = fraction + ((fraction & 0x1000u) << 1);  // half away from zero at bit 13
  if (exponent == 255 && (fraction & 0x400000u)) return uint16_t(sign | 0x7E00u);
  // Exponent 143 stands for 2^16, beyond the largest finite half, so such values and infinity
  // itself become infinity with the sign kept.
  if (exponent >= 143) return uint16_t(sign | 0x7C00u);
  if (exponent >= 113) {
    // Rounding carried out of the fraction, so the exponent goes up by one and the fraction
    // becomes zero. 65520 has exponent 142 and fraction 0x7FF000, which rounds to 0x801000 and
    // yields 31 << 10, the half infinity.
    if (rounded & 0x800000u) return uint16_t(sign | (uint32_t(exponent - 111) << 10));
    return uint16_t(sign | (uint32_t(exponent - 112) << 10) | (rounded >> 13));
  }
  if (exponent >= 103) return uint16_t(sign | (((rounded | 0x800000u) & 0xFFFFFFu) >> (126 - exponent)));
  // Magnitudes below 2^-24, the smallest subnormal half, become zero but keep their sign.
  return uint16_t(sign);
}

uint32_t HalfToFloat(uint16_t p_half) {
  uint32_t sign = uint32_t(p_half & 0x8000u) << 16;
  uint32_t exponent = (p_half >> 10) & 0x1F;
  uint32_t fraction = p_half & 0x3FFu;
  if (exponent == 31) return sign | 0x7F800000u | (fraction << 13);
  // Rebiasing adds 127 - 15 = 112: 0x3C00 has exponent 15, which becomes 127, the float 1.0.
  if (exponent != 0) return sign | ((exponent + 112) << 23) | (fraction << 13);
  if (fraction == 0) return sign;
  // A subnormal half: normalise the fraction.
  int32_t shift = 0;
  // Ends because the fraction is known to be non-zero here. For 0x0001 it shifts 10 times, so the
  // exponent is 113 - 10 = 103 and the result 2^-24. The leading bit found is implicit in a float
  // and is masked off below.
  while (!(fraction & 0x400u)) {
    fraction <<= 1;
    ++shift;
  }
  return sign | (uint32_t(113 - shift) << 23) | ((fraction & 0x3FFu) << 13);
}

// --- Construction -------------------------------------------------------------------------------

IBuffer::IBuffer(int32_t p_size, BufferKind p_kind, int32_t p_alignment)
    : m_alignment(RoundAlignment(p_alignment)), m_kind(p_kind) {
  script::RValueInitReal(&m_scratch_value, 0);
  int32_t size = p_size > 0 ? p_size : 0;
  // The block must fit the 32-bit count with its alignment: a larger buffer is not made, as when
  // the memory runs out.
  if (size > INT32_MAX - kBufferMaxAlignment) return;
  // The extra m_alignment bytes leave room to move m_data up to an aligned address. With alignment
  // 8 and a block at 0x1003, the step is 8 - 3 = 5, giving 0x1008; the outer modulo turns a step
  // of 8 into 0 for a block that is already aligned.
  m_allocated_bytes = size + m_alignment;
  m_raw_block = static_cast<unsigned char*>(script::MemAlloc(uint64_t(m_allocated_bytes), true));
  if (!m_raw_block) {
    m_allocated_bytes = 0;
    return;
  }
  uintptr_t address = reinterpret_cast<uintptr_t>(m_raw_block);
  m_data =
      m_raw_block + ((uintptr_t(m_alignment) - address % uintptr_t(m_alignment)) % uintptr_t(m_alignment));
  m_size = size;
}

// Uses the caller's memory in place and does not move m_data to an aligned address; alignment then
// applies to offsets only. With p_owns set, the destructor or Resize releases the block through
// script::MemFree, so it must come from a matching allocation. Null memory gives size 0.
IBuffer::IBuffer(void* p_memory, int32_t p_size, BufferKind p_kind, int32_t p_alignment, bool p_owns)
    : m_raw_block(static_cast<unsigned char*>(p_memory)),
      m_allocated_bytes(p_size),
      m_data(static_cast<unsigned char*>(p_memory)),
      m_size(p_memory && p_size > 0 ? p_size : 0),
      m_alignment(RoundAlignment(p_alignment)),
      m_kind(p_kind),
      m_owns_memory(p_owns) {
  script::RValueInitReal(&m_scratch_value, 0);
}

IBuffer::IBuffer() {
  script::RValueInitReal(&m_scratch_value, 0);
}

IBuffer::~IBuffer() {
  // Borrowed memory is left to its owner. m_raw_block is freed, not m_data, which may lie a few
  // bytes further on.
  if (m_owns_memory) script::MemFree(m_raw_block);
  script::RValueFree(&m_scratch_value);
  m_raw_block = nullptr;
  m_data = nullptr;
  m_size = m_allocated_bytes = m_used_size = 0;
}

// Keeps the furthest end written so far, limited to m_size. The 64-bit parameter lets callers pass
// an end beyond the buffer without overflow.
void IBuffer::UpdateUsedSize(int64_t p_end) {
  int64_t used = p_end > m_used_size ? p_end : m_used_size;
  m_used_size = int32_t(used < m_size ? used : m_size);
}

// --- Typed access -------------------------------------------------------------------------------

void IBuffer::AlignPosition() {
  int64_t mask = m_alignment - 1;
  // Rounds the position up to the alignment, counted along the unwrapped stream. m_wrap_phase is
  // how far the start of the current lap lies past an aligned point. With size 10 and alignment 4,
  // the second lap has phase 2, so position 0 moves to ((0 + 2 + 3) & ~3) - 2 = 2, which is stream
  // offset 12.
  int64_t position = ((int64_t{m_position} + m_wrap_phase + mask) & ~mask) - m_wrap_phase;
  if (IsWrap() && position >= m_size) position = WrapIntoRange(position);
  m_position = ClampToInt32(position);
}

// Folds a position into the buffer and adjusts the phase for the laps skipped. It divides by
// m_size, so callers test IsWrap() first.
int64_t IBuffer::WrapIntoRange(int64_t p_position) {
  const int64_t size = m_size;
  const int64_t alignment = m_alignment;
  // Whole sizes skipped: positive forward, negative backward (rounded so the rest is 0..size-1).
  int64_t wraps = p_position / size;
  // Division truncates toward zero, so a negative remainder needs one more lap back. With size 10,
  // position -3 gives wraps -1 and result 7; with alignment 4 and phase 0, the phase becomes -2 +
  // 4 = 2.
  if (p_position % size < 0) --wraps;
  const int64_t phase = (m_wrap_phase + (wraps % alignment) * (size % alignment)) % alignment;
  m_wrap_phase = int32_t(phase < 0 ? phase + alignment : phase);
  return p_position - wraps * size;
}

void IBuffer::WrapStep(int64_t* r_position) {
  if (++*r_position >= m_size) {
    *r_position = 0;
    // Each lap shifts the phase by the buffer size, the same rule WrapIntoRange applies for many
    // laps at once.
    m_wrap_phase = int32_t((m_wrap_phase + m_size) % m_alignment);
  }
}

bool IBuffer::GrowToFit(int64_t p_end) {
  // Doubles from the current size, or from 4 when empty, until p_end fits: size 100 and end 450
  // give 800.
  int64_t size = m_size == 0 ? 4 : int64_t{m_size} * 2;
  while (size < p_end) size *= 2;
  if (size > INT32_MAX - kBufferMaxAlignment) return false;
  Resize(int32_t(size));
  // Resize returns the used size even when it fails, so success shows only in m_size.
  return m_size >= p_end;
}

int32_t IBuffer::Write(int32_t p_type, const RValue& p_value) {
  // Alignment comes before the checks, so even a refused write can move the position.
  AlignPosition();
  // A position at or past the end is acceptable only for a Grow buffer, which can be enlarged to
  // reach it.
  if (m_position >= m_size && m_kind != BufferKind::Grow) return kBufferNoRoom;
  if (!IsKnownType(p_type)) return kBufferBadType;
  EncodedValue encoded;
  if (EncodeValue(p_type, p_value, &encoded) != kBufferDone) return kBufferBadType;
  int64_t position = m_position;
  int64_t end = position + encoded.length;
  if (end > m_size) {
    if (m_kind == BufferKind::Grow) {
      if (!GrowToFit(end)) return kBufferNoRoom;
    } else if (!IsWrap()) {
      return kBufferNoRoom;
    }
  }
  if (IsWrap()) {
    // Goes byte by byte because the value may cross the end: with size 10, four bytes at 8 land at
    // 8, 9, 0 and 1, leaving the position at 2. A value longer than the buffer overwrites its own
    // first bytes.
    for (int32_t i = 0; i < encoded.length; ++i) {
      m_data[position] = encoded.data[i];
      if (encoded.length == 1) UpdateUsedSize(position + 1);
      WrapStep(&position);
    }
    m_position = int32_t(position);
    if (encoded.length != 1) UpdateUsedSize(position);
    return kBufferDone;
  }
  std::memcpy(m_data + position, encoded.data, size_t(encoded.length));
  m_position = int32_t(end);
  UpdateUsedSize(end);
  return kBufferDone;
}

// Returns the text length without the terminator. The search stops at the end of the buffer, also
// for Wrap buffers, so text without a zero runs to the last byte, and an offset at or past the end
// gives an empty string.
int32_t IBuffer::ReadText(int32_t p_offset, RValue* r_out) {
  int32_t start = p_offset < m_size ? p_offset : m_size;
  const unsigned char* begin = m_data + start;
  const void* zero = start < m_size ? std::memchr(begin, 0, size_t(m_size - start)) : nullptr;
  int32_t length = zero ? int32_t(static_cast<const unsigned char*>(zero) - begin) : m_size - start;
  script::RValueFree(r_out);
  script::RValueInitStringCopy(r_out, reinterpret_cast<const char*>(begin), size_t(length));
  return length;
}

int32_t IBuffer::Read(int32_t p_type, RValue* r_out) {
  SetTypedNumber(r_out, 0);
  AlignPosition();
  if (m_position >= m_size && !IsWrap()) {
    SetTypedNumber(r_out, kBufferOutsideMarker);
    return kBufferBadType;
  }
  if (IsTextType(p_type)) {
    int32_t length = ReadText(m_position, r_out);
    // Steps over the terminator even if none was found: five unterminated bytes in a buffer of
    // size 5 leave the position at 6. The next Read then reports outside, or folds the position
    // back in a wrapping buffer.
    m_position = ClampToInt32(int64_t{m_position} + length + 1);
    return kBufferDone;
  }
  int32_t count = BufferTypeSize(p_type);
  int64_t position = m_position;
  // A value that would only partly fit is not read at all; the position stays where alignment left
  // it.
  if (position + count > m_size && !IsWrap()) {
    SetTypedNumber(r_out, kBufferOutsideMarker);
    return kBufferBadType;
  }
  unsigned char bytes[8] = {};
  if (IsWrap()) {
    for (int32_t i = 0; i < count; ++i) {
      bytes[i] = m_data[position];
      WrapStep(&position);
    }
  } else {
    std::memcpy(bytes, m_data + position, size_t(count));
    position += count;
  }
  m_position = int32_t(position);
  // Only an unknown type has size 0 here, since texts returned earlier; r_out keeps the 0 set at
  // the start.
  if (count == 0) return kBufferBadType;
  DecodeValue(p_type, bytes, r_out);
  return kBufferDone;
}

int32_t IBuffer::Seek(int32_t p_base, int32_t p_offset) {
  switch (static_cast<BufferSeek>(p_base)) {
    case BufferSeek::Start:
      // Not limited to the size: a position past the end is kept, and the next read or write deals
      // with it.
      m_position = p_offset > 0 ? p_offset : 0;
      m_wrap_phase = 0;
      break;
    case BufferSeek::Relative: {
      // Added in 64 bits so that a large offset cannot overflow before the clamp.
      int64_t position = int64_t{m_position} + p_offset;
      if (IsWrap()) {
        position = WrapIntoRange(position);
      } else if (position < 0) {
        position = 0;
      }
      m_position = ClampToInt32(position);
      break;
    }
    case BufferSeek::End: {
      // The offset counts backward from the end: with size 100, 10 gives position 90. A negative
      // offset gives the end itself, and one larger than the size gives 0.
      int32_t back = p_offset > 0 ? p_offset : 0;
      m_position = m_size - (back < m_size ? back : m_size);
      m_wrap_phase = 0;
      break;
    }
    default:
      break;
  }
  return m_position;
}

// Neither aligns nor moves the position. A negative or outside offset returns with r_out
// untouched, so the caller's earlier value stays.
void IBuffer::Peek(int32_t p_offset, int32_t p_type, RValue* r_out) {
  if (p_offset < 0) return;
  int64_t offset = p_offset;
  if (IsWrap()) {
    // Text has type size 0 in the check below, so an offset equal to m_size passes and reads as an
    // empty string.
    offset %= m_size;
  } else if (m_kind == BufferKind::Wrap || offset > int64_t{m_size} - BufferTypeSize(p_type)) {
    return;
  }
  if (IsTextType(p_type)) {
    ReadText(int32_t(offset), r_out);
    return;
  }
  SetTypedNumber(r_out, 0);
  int32_t count = BufferTypeSize(p_type);
  if (count == 0) return;
  unsigned char bytes[8] = {};
  for (int32_t i = 0; i < count; ++i) bytes[i] = m_data[(offset + i) % m_size];
  DecodeValue(p_type, bytes, r_out);
}

// Writes the whole value or nothing, and never enlarges the buffer, not even a Grow one. The
// position is not used or changed.
void IBuffer::Poke(int32_t p_offset, int32_t p_type, const RValue& p_value) {
  if (p_offset < 0 || !IsKnownType(p_type)) return;
  EncodedValue encoded;
  if (EncodeValue(p_type, p_value, &encoded) != kBufferDone) return;
  int64_t offset = p_offset;
  if (IsWrap()) {
    offset %= m_size;
  } else if (m_kind == BufferKind::Wrap || offset > int64_t{m_size} - encoded.length) {
    return;
  }
  // For a wrapping buffer the end may lie past m_size; UpdateUsedSize then limits it to the full
  // size.
  UpdateUsedSize(offset + encoded.length);
  for (int32_t i = 0; i < encoded.length; ++i) m_data[(offset + i) % m_size] = encoded.data[i];
}

// --- Raw, resize and block access ------------------------------------------------------------

int32_t IBuffer::WriteRaw(int32_t p_mode, const void* p_bytes, int32_t p_count) {
  if (p_mode != 1) return kBufferUnsupported;
  if (p_count <= 0 || !p_bytes) return kBufferDone;
  int64_t position = m_position > 0 ? m_position : 0;
  int64_t end = position + p_count;
  if (end > m_size) {
    if (m_kind != BufferKind::Grow) return kBufferNoRoom;
    // Takes the larger of double the size and the exact need: from size 100, an end of 150 gives
    // 200 and an end of 350 gives 350.
    int64_t size = int64_t{m_size} * 2 > end ? int64_t{m_size} * 2 : end;
    if (size > INT32_MAX - kBufferMaxAlignment) return kBufferNoRoom;
    Resize(int32_t(size));
    if (m_size < end) return kBufferNoRoom;
  }
  std::memcpy(m_data + position, p_bytes, size_t(p_count));
  m_position = int32_t(end);
  UpdateUsedSize(end);
  return kBufferDone;
}

// Moves the contents to a new block, so earlier pointers into the buffer become invalid. On a
// refused size or failed allocation nothing has changed yet and the old block stays in use;
// callers have to compare m_size to notice.
int32_t IBuffer::Resize(int32_t p_new_size) {
  if (p_new_size < 0 || p_new_size > INT32_MAX - kBufferMaxAlignment) return m_used_size;
  int32_t allocated = p_new_size + m_alignment;
  auto* block = static_cast<unsigned char*>(script::MemAlloc(uint64_t(allocated), false));
  if (!block) return m_used_size;
  uintptr_t address = reinterpret_cast<uintptr_t>(block);
  unsigned char* data =
      block + ((uintptr_t(m_alignment) - address % uintptr_t(m_alignment)) % uintptr_t(m_alignment));
  int32_t kept = m_size < p_new_size ? m_size : p_new_size;
  if (kept > 0) std::memcpy(data, m_data, size_t(kept));
  std::memset(data + kept, 0, size_t(p_new_size - kept));
  // A borrowed block is not freed. From here on the buffer holds its own copy, so it takes
  // ownership of the new block.
  if (m_owns_memory) script::MemFree(m_raw_block);
  m_owns_memory = true;
  m_raw_block = block;
  m_allocated_bytes = allocated;
  m_data = data;
  m_size = p_new_size;
  // A position no longer inside the buffer returns to the start, along with its phase. The used
  // size is then cut to the new size and raised again if the position lies beyond it.
  if (m_position >= m_size) {
    m_position = 0;
    m_wrap_phase = 0;
  }
  m_used_size = m_used_size < m_size ? m_used_size : m_size;
  UpdateUsedSize(m_position);
  return m_used_size;
}

// Returns the number of bytes written, not elements: 3 elements of size 4 give 12. The position is
// not aligned first.
int32_t IBuffer::WriteBlock(const void* p_bytes, int32_t p_element_size, int32_t p_count) {
  int64_t count = int64_t{p_element_size} * p_count;
  if (!p_bytes || count <= 0 || count > INT32_MAX) {
    UpdateUsedSize(m_position);
    return 0;
  }
  auto* bytes = static_cast<const unsigned char*>(p_bytes);
  if (m_kind == BufferKind::Grow) {
    int64_t start = m_position > 0 ? m_position : 0;
    if (start + count > m_size) {
      if (start + count > INT32_MAX - kBufferMaxAlignment) return 0;
      // Grows to exactly the size needed, without the doubling that GrowToFit uses.
      Resize(int32_t(start + count));
      if (start + count > m_size) return 0;
    }
    std::memcpy(m_data + start, bytes, size_t(count));
    m_position = int32_t(start + count);
    UpdateUsedSize(m_position);
    return int32_t(count);
  }
  if (m_size < 1) return 0;
  if (m_kind == BufferKind::Wrap) {
    int64_t position = TypedMod(m_position, m_size);
    for (int64_t done = 0; done < count;) {
      // Copies up to the end of the buffer, then continues at 0: with size 10, position 8 and 5
      // bytes, the pieces are 2 and 3.
      int64_t piece = count - done < m_size - position ? count - done : m_size - position;
      std::memcpy(m_data + position, bytes + done, size_t(piece));
      done += piece;
      position += piece;
      UpdateUsedSize(position);
      // Data ending exactly at the end leaves the position at m_size; the next block call folds it
      // to 0 through TypedMod.
      if (position == m_size && done < count) position = 0;
    }
    m_position = int32_t(position);
    return int32_t(count);
  }
  int64_t start = m_position > 0 ? m_position : 0;
  if (start >= m_size) return 0;
  // A fixed buffer takes what fits: 16 bytes at position 90 of 100 write 10, and the return value
  // shows the shortfall.
  if (count > m_size - start) count = m_size - start;
  std::memcpy(m_data + start, bytes, size_t(count));
  m_position = int32_t(start + count);
  UpdateUsedSize(m_position);
  return int32_t(count);
}

// Mirrors WriteBlock, but a Grow buffer also stops at the end and gives a short count. The limit
// is m_size, not the used size, and p_bytes must have room for p_element_size * p_count bytes.
int32_t IBuffer::ReadBlock(void* p_bytes, int32_t p_element_size, int32_t p_count) {
  int64_t count = int64_t{p_element_size} * p_count;
  if (!p_bytes || count <= 0 || m_size < 1) return 0;
  auto* bytes = static_cast<unsigned char*>(p_bytes);
  if (m_kind == BufferKind::Wrap) {
    int64_t position = TypedMod(m_position, m_size);
    for (int64_t done = 0; done < count;) {
      int64_t piece = count - done < m_size - position ? count - done : m_size - position;
      std::memcpy(bytes + done, m_data + position, size_t(piece));
      done += piece;
      position += piece;
      if (position == m_size && done < count) position = 0;
    }
    m_position = int32_t(position);
    return int32_t(count);
  }
  int64_t start = m_position > 0 ? m_position : 0;
  if (start >= m_size) return 0;
  if (count > m_size - start) count = m_size - start;
  std::memcpy(bytes, m_data + start, size_t(count));
  m_position = int32_t(start + count);
  return int32_t(count);
}

// --- The serialisation interface ---------------------------------------------------------------

void IBuffer::WriteU32(uint32_t p_value) {
  // Passed as a 64-bit integer so that the full unsigned range survives. These helpers share
  // m_scratch_value, so each call replaces what the one before left there.
  script::RValueSetInt64(&m_scratch_value, p_value);
  (void)Write(kTypeU32, m_scratch_value);
}
void IBuffer::WriteS32(int32_t p_value) {
  script::RValueSetReal(&m_scratch_value, p_value);
  (void)Write(kTypeS32, m_scratch_value);
}
void IBuffer::WriteF32(float p_value) {
  script::RValueSetReal(&m_scratch_value, p_value);
  (void)Write(kTypeF32, m_scratch_value);
}
void IBuffer::WriteF64(double p_value) {
  script::RValueSetReal(&m_scratch_value, p_value);
  (void)Write(kTypeF64, m_scratch_value);
}
void IBuffer::WriteU64(uint64_t p_value) {
  // Goes through the integer form because a double holds whole numbers exactly only up to 2^53.
  script::RValueSetInt64(&m_scratch_value, int64_t(p_value));
  (void)Write(kTypeU64, m_scratch_value);
}
void IBuffer::WriteString(const char* p_text) {
  // A null pointer is stored as a one-character text, two bytes with its terminator. ReadString
  // returns it as that text, not as null.
  script::RValueSetStringCopy(&m_scratch_value, p_text ? p_text : "\x04");
  (void)Write(kTypeString, m_scratch_value);
  script::RValueSetUndefined(&m_scratch_value);
}

uint32_t IBuffer::ReadU32() {
  if (Read(kTypeU32, &m_scratch_value) != kBufferDone) {
    // A returned 0 can also be real data, so m_overran is what marks the failure. Later successful
    // reads leave it set; Seek(size_t) clears it.
    m_overran = true;
    return 0;
  }
  return uint32_t(script::RValueToInt64(m_scratch_value));
}
int32_t IBuffer::ReadS32() {
  if (Read(kTypeS32, &m_scratch_value) != kBufferDone) {
    m_overran = true;
    return 0;
  }
  return int32_t(script::RValueToInt64(m_scratch_value));
}
float IBuffer::ReadF32() {
  if (Read(kTypeF32, &m_scratch_value) != kBufferDone) {
    m_overran = true;
    return 0;
  }
  return float(script::RValueToReal(m_scratch_value));
}
double IBuffer::ReadF64() {
  if (Read(kTypeF64, &m_scratch_value) != kBufferDone) {
    m_overran = true;
    return 0;
  }
  return script::RValueToReal(m_scratch_value);
}
uint64_t IBuffer::ReadU64() {
  if (Read(kTypeU64, &m_scratch_value) != kBufferDone) {
    m_overran = true;
    return 0;
  }
  return uint64_t(script::RValueToInt64(m_scratch_value));
}
// Returns a copy made with script::MemAlloc, which the caller has to release, or null. A failed
// read sets m_overran; a failed allocation returns null without setting it.
char* IBuffer::ReadString() {
  char* copy = nullptr;
  if (Read(kTypeString, &m_scratch_value) == kBufferDone &&
      script::IsKind(m_scratch_value, script::ValueKind::String) && m_scratch_value.pString &&
      m_scratch_value.pString->m_text) {
    const char* text = m_scratch_value.pString->m_text;
    size_t length = std::strlen(text);
    copy = static_cast<char*>(script::MemAlloc(length + 1, false));
    if (copy) std::memcpy(copy, text, length + 1);
  } else {
    m_overran = true;
  }
  script::RValueSetUndefined(&m_scratch_value);
  return copy;
}
void IBuffer::Seek(size_t p_position) {
  Seek(int32_t(BufferSeek::Start), p_position > size_t(INT32_MAX) ? INT32_MAX : int32_t(p_position));
  m_overran = false;
}

// --- The fast kind -----------------------------------------------------------------------------

int32_t Buffer_Fast::Write(int32_t p_type, const RValue& p_value) {
  if (p_type != kTypeU8) return kBufferUnsupported;
  // The fast kind skips alignment and wrapping, so this range check alone guards the byte access
  // below.
  if (m_position < 0 || m_position >= m_size) return kBufferNoRoom;
  UpdateUsedSize(int64_t{m_position} + 1);
  m_data[m_position++] = uint8_t(script::ArgumentToInt32(&p_value, 0));
  return kBufferDone;
}

int32_t Buffer_Fast::Read(int32_t p_type, RValue* r_out) {
  SetTypedNumber(r_out, 0);
  if (p_type != kTypeU8) return kBufferUnsupported;
  if (m_position < 0 || m_position >= m_size) return kBufferNoRoom;
  // Gives the byte as a real number, whereas IBuffer::Read gives an int32 for the same type.
  SetTypedNumber(r_out, m_data[m_position++]);
  return kBufferDone;
}

void Buffer_Fast::Peek(int32_t p_offset, int32_t p_type, RValue* r_out) {
  // Set before the checks, so a wrong type or offset gives 0, unlike IBuffer::Peek, which leaves
  // r_out alone for an outside offset.
  SetTypedNumber(r_out, 0);
  if (p_type == kTypeU8 && p_offset >= 0 && p_offset < m_size) SetTypedNumber(r_out, m_data[p_offset]);
}

void Buffer_Fast::Poke(int32_t p_offset, int32_t p_type, const RValue& p_value) {
  if (p_type != kTypeU8 || p_offset < 0 || p_offset >= m_size) return;
  UpdateUsedSize(int64_t{p_offset} + 1);
  m_data[p_offset] = uint8_t(script::ArgumentToInt32(&p_value, 0));
}

}  // namespace data
