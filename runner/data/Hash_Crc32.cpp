/*
 * Computes a reflected CRC-32 one byte at a time through a 256-entry table of constants, so the
 * init function has no work to do. The counted and the NUL-terminated form run the same step and
 * agree on the same bytes.
 */
#include "runner/data/Hash_Crc32.h"

#include <array>

namespace data {
namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;

// Built at compile time, so "building the table" can never race.
constexpr std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t crc = i;
    // Entry 128 shows the division: seven shifts bring it to 1, and the eighth drops that bit and
    // leaves 0xEDB88320.
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ kPolynomial : crc >> 1;
    table[i] = crc;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kTable = MakeTable();

}  // namespace

void Crc32InitTable() {}

uint32_t Crc32Bytes(const void* p_bytes, size_t p_length) {
  auto* bytes = static_cast<const unsigned char*>(p_bytes);
  uint32_t crc = 0xFFFFFFFFu;
  // The nine bytes "123456789" give 0x340BC6D9.
  for (size_t i = 0; i < p_length; ++i) crc = (crc >> 8) ^ kTable[(crc ^ bytes[i]) & 0xFF];
  return crc;
}

uint32_t Crc32CString(const char* p_text) {
  uint32_t crc = 0xFFFFFFFFu;
  if (!p_text) return crc;
  for (auto* byte = reinterpret_cast<const unsigned char*>(p_text); *byte; ++byte)
    crc = (crc >> 8) ^ kTable[(crc ^ *byte) & 0xFF];
  return crc;
}

}  // namespace data
