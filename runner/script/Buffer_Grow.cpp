/*
 * Implements the growing byte buffer behind the value stream. Reads and writes share one position,
 * and the used size marks where reading must stop, whatever the block's capacity.
 */
#include "runner/script/Buffer_Grow.h"

#include <cstring>

#include "runner/script/Memory_Manager.h"

namespace script {

GrowBuffer::~GrowBuffer() {
  MemFree(m_data);
}

void GrowBuffer::WriteBytes(const void* p_bytes, size_t p_count) {
  size_t end = m_position + p_count;
  if (end > m_capacity) {
    // Doubling from 64 keeps appends cheap: an end of 200 gives 64, 128, then 256.
    size_t capacity = m_capacity ? m_capacity : 64;
    while (capacity < end) capacity *= 2;
    auto* grown = static_cast<unsigned char*>(MemRealloc(m_data, capacity));
    if (!grown) return;
    m_data = grown;
    m_capacity = capacity;
  }
  std::memcpy(m_data + m_position, p_bytes, p_count);
  m_position = end;
  // Overwriting earlier bytes after a seek leaves the used size alone.
  if (end > m_used) m_used = end;
}

bool GrowBuffer::ReadBytes(void* p_out, size_t p_count) {
  // A short read copies nothing, so ReadScalar returns its zeroed value.
  if (m_position + p_count > m_used) {
    m_position = m_used;
    m_overran = true;
    return false;
  }
  std::memcpy(p_out, m_data + m_position, p_count);
  m_position += p_count;
  return true;
}

void GrowBuffer::WriteString(const char* p_text) {
  static const char kMissingText[] = "\x04";
  const char* text = p_text ? p_text : kMissingText;
  WriteBytes(text, std::strlen(text) + 1);
}

char* GrowBuffer::ReadString() {
  if (m_position >= m_used) {
    m_overran = true;
    return nullptr;
  }
  const void* end = std::memchr(m_data + m_position, 0, m_used - m_position);
  // Without a terminator, the text takes all the remaining bytes.
  size_t length = end ? static_cast<const unsigned char*>(end) - (m_data + m_position) : m_used - m_position;
  auto* text = static_cast<char*>(MemAlloc(length + 1, false));
  if (!text) return nullptr;
  std::memcpy(text, m_data + m_position, length);
  text[length] = '\0';
  m_position += end ? length + 1 : length;
  if (!end) m_overran = true;  // the text ran into the end of the buffer
  return text;
}

}  // namespace script
