#pragma once
// Short runs of bytes copied and compared without a call: the texts and variable names of rollback
// states are mostly a few bytes long, and a run of up to two words is moved as two words that may
// overlap. Longer runs go to the C library.
//
// Threads: any (pure functions).

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace rollback {

inline void CopyBytes(uint8_t* p_to, const char* p_from, size_t p_size) {
  constexpr size_t kWord = sizeof(uint64_t);
  if (p_size > 2 * kWord) {
    std::memcpy(p_to, p_from, p_size);
  } else if (p_size >= kWord) {
    std::memcpy(p_to, p_from, kWord);
    std::memcpy(p_to + p_size - kWord, p_from + p_size - kWord, kWord);
  } else {
    for (size_t i = 0; i < p_size; ++i) p_to[i] = uint8_t(p_from[i]);
  }
}

[[nodiscard]] inline bool SameBytes(const uint8_t* p_bytes, const char* p_text, size_t p_size) {
  constexpr size_t kWord = sizeof(uint64_t);
  if (p_size > 2 * kWord) return std::memcmp(p_bytes, p_text, p_size) == 0;
  if (p_size >= kWord) {
    uint64_t a[2], b[2];
    std::memcpy(&a[0], p_bytes, kWord);
    std::memcpy(&a[1], p_bytes + p_size - kWord, kWord);
    std::memcpy(&b[0], p_text, kWord);
    std::memcpy(&b[1], p_text + p_size - kWord, kWord);
    return a[0] == b[0] && a[1] == b[1];
  }
  for (size_t i = 0; i < p_size; ++i)
    if (p_bytes[i] != uint8_t(p_text[i])) return false;
  return true;
}

}  // namespace rollback
