#pragma once
// ByteReader: a bounds-checked, read-only view over bytes that come from outside the runner
// (the game data file, saved games, buffers, packets). Every chunk reader goes through it.
//
// Invariants:
// - A read never touches memory outside [data, data + size). Range checks are written so that
//   no addition can overflow: an offset is first compared with the size, then the count with
//   what remains behind the offset.
// - Failure is sticky. A read or seek that does not fit sets the failure flag, returns 0 (or a
//   null text, or an empty view) and leaves the position where it was. Once failed, every
//   further read yields 0/null as well, so a reader parses into staging, checks Failed() once
//   at the end and refuses the whole input when it is set.
// - Numbers are little-endian whatever the host; reads need no alignment.
//
// The view does not own the bytes; they must outlive it and every text or view taken from it.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace platform {

class ByteReader {
 public:
  ByteReader() = default;
  ByteReader(const void* p_data, size_t p_size);
  explicit ByteReader(std::span<const uint8_t> p_bytes) : ByteReader(p_bytes.data(), p_bytes.size()) {}

  [[nodiscard]] size_t Size() const { return m_size; }
  [[nodiscard]] size_t Position() const { return m_position; }
  [[nodiscard]] size_t Remaining() const { return m_size - m_position; }
  [[nodiscard]] bool Failed() const { return m_failed; }
  [[nodiscard]] const uint8_t* Data() const { return m_data; }

  // Marks the view as failed; for readers that find a value out of its allowed range.
  void Fail() { m_failed = true; }

  // Moves to an absolute position (the end itself is allowed). False, and failed, past the end.
  bool Seek(size_t p_position);
  // Moves forward by p_count bytes. False, and failed, when fewer remain.
  bool Skip(size_t p_count) {
    if (!Check(m_position, p_count)) return false;
    m_position += p_count;
    return true;
  }

  // True when p_count elements of p_element_size bytes fit in what remains, computed without
  // overflow. Does not fail the view: readers use it to check a count before trusting it.
  [[nodiscard]] bool Fits(uint64_t p_count, size_t p_element_size) const;

  // Sequential reads at the position, which advances on success.
  // Inline: the state and file readers call them for every field.
  [[nodiscard]] uint8_t U8() { return static_cast<uint8_t>(Load(1)); }
  [[nodiscard]] uint16_t U16() { return static_cast<uint16_t>(Load(2)); }
  [[nodiscard]] int16_t I16() { return static_cast<int16_t>(U16()); }
  [[nodiscard]] uint32_t U32() { return static_cast<uint32_t>(Load(4)); }
  [[nodiscard]] int32_t I32() { return static_cast<int32_t>(U32()); }
  [[nodiscard]] uint64_t U64() { return Load(8); }
  [[nodiscard]] int64_t I64() { return static_cast<int64_t>(U64()); }
  [[nodiscard]] float F32() { return std::bit_cast<float>(U32()); }
  [[nodiscard]] double F64() { return std::bit_cast<double>(U64()); }

  // Reads at an absolute offset; the position does not move.
  [[nodiscard]] uint8_t U8At(size_t p_offset);
  [[nodiscard]] uint16_t U16At(size_t p_offset);
  [[nodiscard]] int16_t I16At(size_t p_offset) { return static_cast<int16_t>(U16At(p_offset)); }
  [[nodiscard]] uint32_t U32At(size_t p_offset) { return static_cast<uint32_t>(LoadAt(p_offset, 4)); }
  [[nodiscard]] int32_t I32At(size_t p_offset) { return static_cast<int32_t>(U32At(p_offset)); }
  [[nodiscard]] uint64_t U64At(size_t p_offset);
  [[nodiscard]] float F32At(size_t p_offset);
  [[nodiscard]] double F64At(size_t p_offset);

  // The NUL-terminated text that starts at p_offset, without its NUL. The NUL must lie inside
  // the view; the returned view's data() is then a valid C string. Otherwise: failed, and a
  // view whose data() is null.
  [[nodiscard]] std::string_view TextAt(size_t p_offset);

  // p_size bytes at an absolute offset: a pointer into the view, or null (and failed) when
  // they do not fit.
  [[nodiscard]] const uint8_t* BytesAt(size_t p_offset, size_t p_size) {
    return Check(p_offset, p_size) ? m_data + p_offset : nullptr;
  }

  // A view of p_size bytes at an absolute offset, with its own position (0) and flag. When
  // the range does not fit, this view fails and the result is an empty, failed view.
  [[nodiscard]] ByteReader SubView(size_t p_offset, size_t p_size);
  // A view of the next p_size bytes; the position moves past them on success.
  [[nodiscard]] ByteReader Take(size_t p_size);

 private:
  // True when [p_offset, p_offset + p_count) lies inside the view and the view has not failed;
  // otherwise fails the view.
  bool Check(size_t p_offset, size_t p_count) {
    // Offset first, then the count against what lies behind it: neither test can overflow.
    if (m_failed || p_offset > m_size || p_count > m_size - p_offset) {
      m_failed = true;
      return false;
    }
    return true;
  }
  // The little-endian number of p_count bytes (at most 8) at p_offset; the range is checked.
  uint64_t LoadAt(size_t p_offset, size_t p_count) {
    if (!Check(p_offset, p_count)) return 0;
    uint64_t value = 0;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&value, m_data + p_offset, p_count);
    } else {
      for (size_t i = 0; i < p_count; ++i) value |= uint64_t{m_data[p_offset + i]} << (8 * i);
    }
    return value;
  }
  // The same at the position, advancing it on success.
  uint64_t Load(size_t p_count) {
    const uint64_t value = LoadAt(m_position, p_count);
    if (!m_failed) m_position += p_count;
    return value;
  }

  const uint8_t* m_data = nullptr;
  size_t m_size = 0;
  size_t m_position = 0;
  bool m_failed = false;
};

}  // namespace platform
