/*
 * Reads, seeks and sub-views pass through Check, directly or by way of LoadAt, before memory is
 * touched, and a refusal sets the sticky flag that makes later reads yield zero or null.
 */
#include "runner/platform/Byte_Reader.h"

#include <bit>
#include <cstring>

namespace platform {

// A null pointer gets size 0, so a read of one byte or more fails instead of following it.
ByteReader::ByteReader(const void* p_data, size_t p_size)
    : m_data(static_cast<const uint8_t*>(p_data)), m_size(p_data ? p_size : 0) {}

bool ByteReader::Fits(uint64_t p_count, size_t p_element_size) const {
  if (m_failed) return false;
  if (p_element_size == 0) return true;
  // Dividing avoids the overflow a product could have: with 10 bytes left and 4-byte elements, 10
  // / 4 = 2, so a count of 3 is refused.
  return p_count <= Remaining() / p_element_size;
}

bool ByteReader::Seek(size_t p_position) {
  if (!Check(p_position, 0)) return false;
  m_position = p_position;
  return true;
}

uint8_t ByteReader::U8At(size_t p_offset) {
  return static_cast<uint8_t>(LoadAt(p_offset, 1));
}
uint16_t ByteReader::U16At(size_t p_offset) {
  return static_cast<uint16_t>(LoadAt(p_offset, 2));
}
uint64_t ByteReader::U64At(size_t p_offset) {
  return LoadAt(p_offset, 8);
}
float ByteReader::F32At(size_t p_offset) {
  return std::bit_cast<float>(U32At(p_offset));
}
double ByteReader::F64At(size_t p_offset) {
  return std::bit_cast<double>(U64At(p_offset));
}

std::string_view ByteReader::TextAt(size_t p_offset) {
  // An offset equal to the size leaves no room for the NUL: refused like one beyond it.
  if (!Check(p_offset, 1)) return {};
  const void* nul = std::memchr(m_data + p_offset, 0, m_size - p_offset);
  if (!nul) {
    m_failed = true;
    return {};
  }
  const char* text = reinterpret_cast<const char*>(m_data + p_offset);
  return {text, static_cast<size_t>(static_cast<const char*>(nul) - text)};
}

ByteReader ByteReader::SubView(size_t p_offset, size_t p_size) {
  if (!Check(p_offset, p_size)) {
    // The flag is set by hand because a default view is empty but not failed.
    ByteReader failed;
    failed.m_failed = true;
    return failed;
  }
  return ByteReader(m_data + p_offset, p_size);
}

ByteReader ByteReader::Take(size_t p_size) {
  ByteReader view = SubView(m_position, p_size);
  if (!view.Failed()) m_position += p_size;
  return view;
}

}  // namespace platform
