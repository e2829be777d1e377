#pragma once
// Little-endian writing over a byte span: the input file's frames, its pad blocks and the
// saved-game block of the virtual keys (read back with platform::ByteReader). The caller sizes
// the span; the writer does not check the end (the layouts are fixed and asserted where they are
// written).
//
// Threads: any; each writer is used by one thread.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

namespace input {

class ByteWriter {
 public:
  explicit ByteWriter(std::span<uint8_t> p_bytes) : m_bytes(p_bytes) {}
  void U32(uint32_t p_value) {
    for (int32_t shift = 0; shift < 32; shift += 8) m_bytes[m_at++] = uint8_t(p_value >> shift);
  }
  void U16(uint16_t p_value) {
    m_bytes[m_at++] = uint8_t(p_value);
    m_bytes[m_at++] = uint8_t(p_value >> 8);
  }
  void F32(float p_value) { U32(std::bit_cast<uint32_t>(p_value)); }
  void Byte(uint8_t p_value) { m_bytes[m_at++] = p_value; }
  [[nodiscard]] size_t At() const { return m_at; }

 private:
  std::span<uint8_t> m_bytes;
  size_t m_at = 0;
};

}  // namespace input
