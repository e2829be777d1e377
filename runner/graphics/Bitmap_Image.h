#pragma once
// Decoded-image bitmaps as the sprite and image loaders pass them around: `TBitmap`, a
// device-independent bitmap of one of seven pixel formats held in one bitmap block, and
// `BitmapLoader`, which hands out the frames of a decoded 32-bit image as new bitmaps.
//
// A bitmap block is a 52-byte header and the pixel rows (top to bottom, no row alignment):
// byte 8 the offset of the rows (u32, 52 in blocks made here), 12 the info-header size (40),
// 16 width (i32), 20 height (i32), 24 planes (u16, 1), 26 bits per pixel (u16), 28 compression
// (0). The row pitch of a format is integer arithmetic on the width (1-bit: width / 8).
//
// Invariants: a bitmap either has no block or a block whose pixel offset and rows lie inside
// it (blocks from outside are checked when attached); the change counter rises at every change
// of size, format or pixels.
//
// Threads: a bitmap belongs to whoever holds it; nothing here is shared.

#include <cstdint>
#include <memory>
#include <vector>

namespace graphics {

// Pixel formats of a TBitmap.
enum class BitmapFormat : int32_t {
  Bits1 = 1,
  Bits4 = 2,
  Bits8 = 3,
  Bits15 = 4,
  Bits16 = 5,
  Bits24 = 6,
  Bits32 = 7,
};

inline constexpr size_t kBitmapHeaderSize = 52;

// A block of kBitmapHeaderSize + pitch x height bytes with the header filled in.
[[nodiscard]] std::vector<uint8_t> MakeBitmapBlock(int32_t p_width, int32_t p_height,
                                                   uint16_t p_bits_per_pixel, int32_t p_pitch);

class TBitmap {
 public:
  // A new bitmap: format 32-bit, 0 x 0, no block.
  [[nodiscard]] static std::unique_ptr<TBitmap> Create() { return std::make_unique<TBitmap>(); }

  void SetWidth(int32_t p_width);
  [[nodiscard]] int32_t GetWidth() const { return m_width; }
  void SetHeight(int32_t p_height);
  [[nodiscard]] int32_t GetHeight() const { return m_height; }
  void SetPixelFormat(BitmapFormat p_format);
  [[nodiscard]] BitmapFormat GetPixelFormat() const { return m_format; }
  [[nodiscard]] int32_t GetPitch() const { return m_pitch; }
  [[nodiscard]] int32_t ChangeCount() const { return m_changes; }
  [[nodiscard]] bool HasBlock() const { return !m_block.empty(); }

  // The pixels, allocating a block of pitch x height first when there is none; out_row (when
  // given) receives the address of row p_row and out_pitch the pitch. Null for a negative size.
  uint8_t* Lock(int32_t p_row, uint8_t** out_row, int32_t* out_pitch);
  void Unlock() {}
  // Takes a copy of the other's block, size and format (by its bits per pixel).
  void Assign(const TBitmap& p_other);
  void FreePixels();
  // Takes ownership of a 32-bit bitmap block; false (nothing changes) when its header does not
  // describe rows that lie inside it.
  [[nodiscard]] bool Attach(std::vector<uint8_t> p_block);

 private:
  void Recompute();

  std::vector<uint8_t> m_block;
  size_t m_pixel_offset = 0;
  BitmapFormat m_format = BitmapFormat::Bits32;
  int32_t m_width = 0;
  int32_t m_height = 0;
  int32_t m_pitch = 0;
  int32_t m_changes = -1;
};

// One decoded 32-bit image, handed out as one frame (callers cut strips out of it).
class BitmapLoader {
 public:
  // A loader of one frame holding a copy of p_width x p_height pixels.
  [[nodiscard]] static std::unique_ptr<BitmapLoader> CreateFromPixels(const uint32_t* p_pixels,
                                                                      int32_t p_width, int32_t p_height);
  [[nodiscard]] bool IsMultiFrame() const { return false; }
  [[nodiscard]] int32_t FrameCount() const { return m_frames; }
  // A new bitmap of frame p_index, or null when there is no such frame.
  [[nodiscard]] std::unique_ptr<TBitmap> Frame(int32_t p_index) const;

 private:
  std::vector<uint8_t> m_block;
  int32_t m_frames = 0;
};

}  // namespace graphics
