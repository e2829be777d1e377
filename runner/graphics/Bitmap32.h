#pragma once
// `CBitmap32`: the plain 32-bit pixel image in main memory that sprites keep per frame when
// they need pixels on the CPU side (collision masks, background removal, saving), and that
// texture pages can be made from.
//
// Pixels are width x height words, rows top first, no padding; alpha in bits 24-31 and below it
// three colour bytes in the order the source gave them. A word below 0x1000000 is transparent.
//
// Invariant: valid means the bitmap holds exactly width x height pixels; an invalid bitmap has
// no pixels and size 0 x 0. Every routine given an invalid input answers an invalid bitmap
// (or does nothing), never an error.
//
// Threads: main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "runner/graphics/Bitmap_Image.h"

namespace graphics {

struct OpaqueBounds {
  float left = 0, top = 0, right = 0, bottom = 0;
};

class CBitmap32 {
 public:
  CBitmap32() = default;
  virtual ~CBitmap32() = default;
  CBitmap32(const CBitmap32&) = default;
  CBitmap32& operator=(const CBitmap32&) = default;
  // A move takes the pixels and leaves the source invalid (0 x 0, no pixels), so that a frame
  // list growing moves its bitmaps instead of copying them.
  CBitmap32(CBitmap32&& r_other) noexcept;
  CBitmap32& operator=(CBitmap32&& r_other) noexcept;

  // At least 1 x 1; every pixel 0xFF000000 | red << 16 | green << 8 | blue of the BGR colour.
  [[nodiscard]] static CBitmap32 FromColour(int32_t p_width, int32_t p_height, uint32_t p_colour);
  // A copy of the rectangle; invalid when the source is invalid or the rectangle leaves it.
  [[nodiscard]] static CBitmap32 FromRegion(const CBitmap32& p_source, int32_t p_x, int32_t p_y,
                                            int32_t p_width, int32_t p_height);
  // 24- or 32-bit bitmaps as opaque pixels from their first three bytes; other formats invalid.
  [[nodiscard]] static CBitmap32 FromTBitmapRGB(TBitmap& p_bitmap, bool p_remove_background, bool p_smooth);
  // Any format: 24 and 32 bits directly, others through a converted copy.
  [[nodiscard]] static CBitmap32 FromTBitmap(TBitmap& p_bitmap, bool p_remove_background, bool p_smooth);
  // 32-bit bitmaps with their alpha; other formats invalid.
  [[nodiscard]] static CBitmap32 FromTBitmap32(TBitmap& p_bitmap, bool p_remove_background, bool p_smooth);
  [[nodiscard]] static CBitmap32 FromImage(TBitmap& p_bitmap, bool p_remove_background, bool p_smooth,
                                           bool p_keep_alpha);
  // Adopts p_width x p_height pixels (valid when the count matches and both sides are above 0).
  [[nodiscard]] static CBitmap32 FromPixels(std::vector<uint32_t> p_pixels, int32_t p_width,
                                            int32_t p_height);

  [[nodiscard]] bool IsValid() const { return m_valid; }
  [[nodiscard]] int32_t GetWidth() const { return m_width; }
  [[nodiscard]] int32_t GetHeight() const { return m_height; }
  [[nodiscard]] const std::vector<uint32_t>& GetPixels() const { return m_pixels; }
  [[nodiscard]] size_t ByteSize() const { return m_pixels.size() * 4; }

  // The smallest rectangle holding every pixel with alpha; all 0 when there is none.
  [[nodiscard]] OpaqueBounds GetOpaqueBounds() const;
  // A new 32-bit TBitmap holding the pixel bytes unchanged; null when invalid.
  [[nodiscard]] std::unique_ptr<TBitmap> ToTBitmap() const;
  // Nearest-pixel scaling to the new size; nothing when invalid or unchanged.
  void Resize(int32_t p_width, int32_t p_height);
  // Over the overlap, each alpha becomes min(alpha, mean of the other's three colour bytes).
  void SetAlphaFromBitmap(const CBitmap32* p_other);

 private:
  void RemoveBackground(bool p_smooth);

  bool m_valid = false;
  int32_t m_width = 0;
  int32_t m_height = 0;
  std::vector<uint32_t> m_pixels;
};

}  // namespace graphics
