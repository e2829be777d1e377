#pragma once
// Hash functions of the runtime's hash containers.

#include <cstddef>
#include <cstdint>

namespace script {

// MurmurHash3, 32-bit x86 form, seed 0, over p_length bytes.
[[nodiscard]] uint32_t MurmurHash3(const void* p_bytes, size_t p_length, uint32_t p_seed = 0);
// MurmurHash3 of a NUL-terminated text without its terminator. Callers clear bit 31 themselves.
[[nodiscard]] uint32_t HashString(const char* p_text);

// 1 - key * 1640531535 with 32-bit wrap-around: the hash of the integer-keyed maps.
[[nodiscard]] constexpr uint32_t HashInt32(int32_t p_key) {
  return 1u - static_cast<uint32_t>(p_key) * 1640531535u;
}
[[nodiscard]] constexpr bool IntKeyEquals(int32_t p_a, int32_t p_b) {
  return p_a == p_b;
}

// ((pointer >> 6) * 7) + 1: the hash of pointer-keyed maps.
[[nodiscard]] inline uint32_t HashPointer(const void* p_pointer) {
  return static_cast<uint32_t>(((reinterpret_cast<uintptr_t>(p_pointer) >> 6) * 7) + 1);
}

// CRC-32 (polynomial 0xEDB88320, initial value 0xFFFFFFFF, no final inversion) of a
// NUL-terminated text; 0xFFFFFFFF for null. The hash key of string values.
[[nodiscard]] uint32_t Crc32CString(const char* p_text);
// The same CRC-32 over p_length bytes; 0xFFFFFFFF for none.
[[nodiscard]] uint32_t Crc32Bytes(const void* p_bytes, size_t p_length);

// Three-way comparison of two 64-bit values: -1, 0 or 1.
[[nodiscard]] constexpr int Compare64(int64_t p_a, int64_t p_b) {
  return (p_a > p_b) - (p_a < p_b);
}

}  // namespace script
