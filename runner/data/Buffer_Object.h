#pragma once
// The binary buffers scripts create: a block of bytes with one shared read/write position, a
// used size (the high-water mark of written bytes), an alignment and a kind that decides what
// happens at the end of the block. Every buffer is used through `IBuffer` and made as one of its
// two implementations, `Buffer_Standard` (kinds 0, 1, 2 and 4) or `Buffer_Fast` (kind 3).
//
// Invariants:
// - `m_data` is the first address of the block that is a multiple of the alignment (or the
//   memory given to the buffer); the block holds at least `m_size` bytes after it.
// - 0 <= m_used_size <= m_size; the alignment is a power of two from 1 to 1024.
// - No access ever touches a byte outside [m_data, m_data + m_size): reads past the end give
//   the outside marker -3, writes past the end fail (-2), grow, or wrap, by kind.
// - Multi-byte values are little-endian; typed reads and writes align the position first
//   (continuing the alignment across wrap-arounds through `m_wrap_phase`); peeks, pokes, raw
//   writes, block access and the region methods never align.
// - A wrap buffer of size 0 behaves like a fixed one at its end, so no wrap arithmetic ever
//   divides by zero.
//
// The buffer also serves as the script runtime's serialisation target (script::ValueStream).
//
// Threads: no lock inside. The main thread creates and uses buffers; a worker may read one
// whose user count it holds.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "runner/script/Buffer_Grow.h"
#include "runner/script/Script.h"

namespace data {

using script::RValue;

enum class BufferKind : int32_t {
  Fixed = 0,    // writes fail at the end, reads give the outside marker
  Grow = 1,     // writes, loads, decoding and copies enlarge the block
  Wrap = 2,     // positions wrap around to the start
  Fast = 3,     // byte access only, without alignment (Buffer_Fast)
  VBuffer = 4,  // stored as such, behaves as fixed
};

enum class BufferSeek : int32_t { Start = 0, Relative = 1, End = 2 };

// Status codes of typed and raw access.
inline constexpr int32_t kBufferDone = 0;
inline constexpr int32_t kBufferBadType = -1;  // also: a read outside (with the marker)
inline constexpr int32_t kBufferNoRoom = -2;
inline constexpr int32_t kBufferUnsupported = -4;  // a mode or type the buffer does not take
// The number a typed read outside the buffer leaves in its output value.
inline constexpr double kBufferOutsideMarker = -3.0;
inline constexpr int32_t kBufferMaxAlignment = 1024;
// The most bytes buffer_decompress gives: the largest buffer there can be.
inline constexpr int64_t kDecompressedLimit = INT32_MAX - kBufferMaxAlignment;

// The fixed byte count of a data type; 0 for the two texts and for unknown codes.
[[nodiscard]] int32_t BufferTypeSize(int32_t p_type);
// IEEE binary16 conversions; ties round away from zero.
[[nodiscard]] uint16_t FloatToHalf(double p_value);
[[nodiscard]] uint32_t HalfToFloat(uint16_t p_half);

// The interface every buffer is used through; one is made as a Buffer_Standard or a Buffer_Fast.
class IBuffer : public script::ValueStream {
 public:
  ~IBuffer() override;
  IBuffer(const IBuffer&) = delete;
  IBuffer& operator=(const IBuffer&) = delete;

  // --- Typed and raw access ---
  [[nodiscard]] virtual int32_t Write(int32_t p_type, const RValue& p_value);
  // Mode 1 only: p_count bytes at the position, without alignment.
  [[nodiscard]] virtual int32_t WriteRaw(int32_t p_mode, const void* p_bytes, int32_t p_count);
  // r_out becomes the value read (released first); -1 with the marker -3 when outside.
  [[nodiscard]] virtual int32_t Read(int32_t p_type, RValue* r_out);
  // The new position; an unknown base changes nothing.
  virtual int32_t Seek(int32_t p_base, int32_t p_offset);
  // Absolute access that neither aligns nor moves the position. A peek outside leaves r_out
  // untouched; a poke outside changes nothing and never grows the buffer.
  virtual void Peek(int32_t p_offset, int32_t p_type, RValue* r_out);
  virtual void Poke(int32_t p_offset, int32_t p_type, const RValue& p_value);
  // The used size afterwards; a negative size is refused (nothing changes).
  int32_t Resize(int32_t p_new_size);
  // Stream-style access without alignment; the bytes moved.
  int32_t WriteBlock(const void* p_bytes, int32_t p_element_size, int32_t p_count);
  int32_t ReadBlock(void* p_bytes, int32_t p_element_size, int32_t p_count);
  // The used size becomes min(max(used size, p_end), size).
  void UpdateUsedSize(int64_t p_end);

  // --- Region methods (Buffer_Region.cpp); none aligns or moves the position ---
  bool SaveToFile(const char* p_name, int32_t p_offset, int32_t p_size);
  bool LoadFromFile(const char* p_name, int32_t p_source_offset, int32_t p_source_size,
                    int32_t p_destination_offset);
  void Base64EncodeRegion(RValue* r_out, int32_t p_offset, int32_t p_size);
  [[nodiscard]] bool Base64DecodeInto(const char* p_text, int32_t p_offset, int32_t p_size);
  void Md5Region(RValue* r_out, int32_t p_offset, int32_t p_size);
  void Sha1Region(RValue* r_out, int32_t p_offset, int32_t p_size);
  void Crc32Region(RValue* r_out, int32_t p_offset, int32_t p_size);
  void CopyTo(int32_t p_offset, int32_t p_size, IBuffer* p_destination, int32_t p_destination_offset,
              bool p_only_if_used);
  void Fill(int32_t p_offset, int32_t p_size, int32_t p_type, const RValue& p_value, int32_t p_stride,
            bool p_zero_gaps);
  // Surface transfer through the renderer (data::BufferGraphics); nothing without one.
  void GetSurface(int32_t p_surface);
  [[nodiscard]] bool GetSurfaceDepth(int32_t p_surface);
  void SetSurface(int32_t p_surface, int32_t p_offset);
  [[nodiscard]] bool SetSurfaceDepth(int32_t p_surface, int32_t p_offset);
  // A new tracked block holding a zlib stream of the used region, or null (empty, zlib error).
  [[nodiscard]] unsigned char* CompressRegion(int32_t p_offset, int32_t p_size, int32_t* out_length);
  // A new tracked block holding the inflated used bytes, or null (the failure is printed). The
  // output stops at p_limit bytes: a stream that inflates to more fails like a damaged one.
  [[nodiscard]] unsigned char* Decompress(int32_t* out_length, int64_t p_limit = kDecompressedLimit);

  // --- The serialisation interface of script values (and of saved games, which also write
  // 32-bit floats) ---
  void WriteF32(float p_value);
  float ReadF32();
  void WriteU32(uint32_t p_value) override;
  void WriteS32(int32_t p_value) override;
  void WriteF64(double p_value) override;
  void WriteU64(uint64_t p_value) override;
  // Data type 11; a null text is written as the text of the one byte 0x04.
  void WriteString(const char* p_text) override;
  uint32_t ReadU32() override;
  int32_t ReadS32() override;
  double ReadF64() override;
  uint64_t ReadU64() override;
  // A tracked copy of the data-type-11 text read, or null when no text was read.
  char* ReadString() override;
  size_t Tell() const override { return m_position > 0 ? size_t(m_position) : 0; }
  void Seek(size_t p_position) override;
  bool AtEnd() const override { return m_position >= m_used_size; }
  bool Overran() const override { return m_overran; }

  // --- Fields ---
  [[nodiscard]] unsigned char* Data() const { return m_data; }
  [[nodiscard]] int32_t Size() const { return m_size; }
  [[nodiscard]] int32_t UsedSize() const { return m_used_size; }
  [[nodiscard]] int32_t Alignment() const { return m_alignment; }
  [[nodiscard]] BufferKind Kind() const { return m_kind; }
  [[nodiscard]] int32_t Position() const { return m_position; }
  [[nodiscard]] int32_t WrapPhase() const { return m_wrap_phase; }
  void SetUsedSize(int32_t p_used) { m_used_size = p_used < 0 ? 0 : (p_used > m_size ? m_size : p_used); }
  // Pending asynchronous users; a buffer with users cannot be deleted by scripts.
  std::atomic<int32_t> user_count{0};

 protected:
  [[nodiscard]] bool IsWrap() const { return m_kind == BufferKind::Wrap && m_size > 0; }
  // Aligns the position (storing it at once); a wrap buffer brings it back into range.
  void AlignPosition();
  // A wrap buffer's stream position brought into 0..size-1, the phase moved by every wrap-around
  // skipped (forward: + size each; backward: - size each), in a few operations however far.
  [[nodiscard]] int64_t WrapIntoRange(int64_t p_position);
  // Advances a wrap position by one byte, wrapping at the end.
  void WrapStep(int64_t* r_position);
  // r_out = the string of the bytes from p_offset to the first 0 (never past the size).
  int32_t ReadText(int32_t p_offset, RValue* r_out);
  // Grows a grow buffer so that p_end bytes fit (doubling); false when it cannot.
  bool GrowToFit(int64_t p_end);

  unsigned char* m_raw_block = nullptr;
  int32_t m_allocated_bytes = 0;
  unsigned char* m_data = nullptr;
  int32_t m_size = 0;
  int32_t m_alignment = 1;
  BufferKind m_kind = BufferKind::Grow;
  int32_t m_position = 0;
  int32_t m_used_size = 0;
  int32_t m_wrap_phase = 0;
  RValue m_scratch_value;
  bool m_owns_memory = true;
  bool m_overran = false;  // a serialisation read ran out of bytes (until the next Seek)

  // For the implementations: a new zeroed block of p_size bytes (the alignment rounded up to a
  // power of two <= 1024).
  IBuffer(int32_t p_size, BufferKind p_kind, int32_t p_alignment);
  // Over existing tracked memory; with p_owns the buffer frees it.
  IBuffer(void* p_memory, int32_t p_size, BufferKind p_kind, int32_t p_alignment, bool p_owns);
  // Empty: size 0, alignment 1, kind grow.
  IBuffer();
};

// The kinds 0, 1, 2 and 4.
class Buffer_Standard final : public IBuffer {
 public:
  Buffer_Standard(int32_t p_size, BufferKind p_kind, int32_t p_alignment)
      : IBuffer(p_size, p_kind, p_alignment) {}
  Buffer_Standard(void* p_memory, int32_t p_size, BufferKind p_kind, int32_t p_alignment, bool p_owns)
      : IBuffer(p_memory, p_size, p_kind, p_alignment, p_owns) {}
  Buffer_Standard() = default;
};

// Kind 3: byte-at-a-time access with no alignment, type dispatch or growth.
class Buffer_Fast final : public IBuffer {
 public:
  Buffer_Fast(int32_t p_size, int32_t p_alignment) : IBuffer(p_size, BufferKind::Fast, p_alignment) {}
  [[nodiscard]] int32_t Write(int32_t p_type, const RValue& p_value) override;
  [[nodiscard]] int32_t Read(int32_t p_type, RValue* r_out) override;
  void Peek(int32_t p_offset, int32_t p_type, RValue* r_out) override;
  void Poke(int32_t p_offset, int32_t p_type, const RValue& p_value) override;
  using IBuffer::Seek;
};

// The shared copy routine: p_source_size bytes (the whole source when negative) from
// p_source_offset of a block of p_source_length bytes into p_destination at
// p_destination_offset. The destination offset after the last byte, or -1 when nothing can go.
int32_t CopyMemoryIntoBuffer(IBuffer* p_destination, const unsigned char* p_source, int32_t p_source_length,
                             int32_t p_source_offset, int32_t p_source_size, int32_t p_destination_offset,
                             bool p_grow, bool p_destination_wrap, bool p_source_wrap);
// The same between two plain blocks (no growth, no used size).
int32_t CopyMemoryRegion(unsigned char* p_destination, int32_t p_destination_length,
                         const unsigned char* p_source, int32_t p_source_length, int32_t p_source_offset,
                         int32_t p_source_size, int32_t p_destination_offset, bool p_destination_wrap,
                         bool p_source_wrap);

}  // namespace data
