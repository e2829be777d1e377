// 32-bit bitmaps: construction from colours, regions and decoded bitmaps, background removal
// and smoothing, resizing, opaque bounds and alpha from another bitmap.
#include "runner/graphics/Bitmap32.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace graphics {

namespace {

// Builds pixel images through static makers whose successful results all come out of FromPixels,
// the one place that marks a new bitmap valid. Decoded images are read through TBitmap::Lock;
// FromTBitmap sends formats other than 24 and 32 bits through ConvertTo32 first, so that one RGB
// path serves them all. Background removal then works on the finished copy, not on the source's
// pixels. The remaining methods test m_valid first and then read or rewrite m_pixels, indexing it
// as y * width + x.
constexpr uint32_t kAlphaMask = 0xFF000000;
constexpr uint32_t kSmoothStep = 0x20;

// Only the top byte decides: 0x00FFFFFF is transparent though its colour is white, while
// 0x01000000 is not.
bool IsTransparent(uint32_t p_pixel) {
  return p_pixel < 0x1000000;
}

// A 32-bit copy of a bitmap of another format. Bitmaps here carry no palette, so 1-, 4- and
// 8-bit samples are grey levels; 15- and 16-bit samples are 5-5-5 and 5-6-5 colour.
std::unique_ptr<TBitmap> ConvertTo32(TBitmap& p_source) {
  const int32_t width = p_source.GetWidth();
  const int32_t height = p_source.GetHeight();
  int32_t source_pitch = 0;
  const uint8_t* source = p_source.Lock(0, nullptr, &source_pitch);
  std::unique_ptr<TBitmap> out = TBitmap::Create();
  out->SetWidth(width);
  out->SetHeight(height);
  int32_t pitch = 0;
  uint8_t* pixels = out->Lock(0, nullptr, &pitch);
  // Lock answers null for a negative size. The bitmap returned here then still carries that size,
  // and FromTBitmapRGB turns it into an invalid CBitmap32.
  if (source == nullptr || pixels == nullptr) return out;
  const BitmapFormat format = p_source.GetPixelFormat();
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = source + size_t(y) * size_t(source_pitch);
    auto* out_row = reinterpret_cast<uint32_t*>(pixels + size_t(y) * size_t(pitch));
    for (int32_t x = 0; x < width; ++x) {
      uint32_t r = 0, g = 0, b = 0;
      if (format == BitmapFormat::Bits15 || format == BitmapFormat::Bits16) {
        // Stops before the two-byte sample would run past the row. The pixels left over keep the
        // zeros of the newly made block.
        if (2 * x + 1 >= source_pitch) break;
        const uint32_t v = uint32_t(row[2 * x]) | uint32_t(row[2 * x + 1]) << 8;
        const bool is_565 = format == BitmapFormat::Bits16;
        // Scales 5 bits to the full byte range, so 31 gives 255 and 16 gives 16 * 255 / 31 = 131.
        // Green in 5-6-5 has 6 bits and is divided by 63 instead.
        r = ((v >> (is_565 ? 11 : 10)) & 31) * 255 / 31;
        g = is_565 ? ((v >> 5) & 63) * 255 / 63 : ((v >> 5) & 31) * 255 / 31;
        b = (v & 31) * 255 / 31;
      } else {
        const int bits = format == BitmapFormat::Bits1 ? 1 : format == BitmapFormat::Bits4 ? 4 : 8;
        const int32_t bit = x * bits;
        // The pitch of packed formats is rounded down, so a row can hold fewer samples than the
        // width. At 1 bit and width 10 the pitch is 1 byte, and columns 8 and 9 end the row here.
        if (bit / 8 >= source_pitch) break;
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 1 gives bit 4 and a shift of
        // 8 - 4 - 4 = 0, which is the low half of byte 0.
        const uint32_t sample = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        r = g = b = sample * 255 / ((1u << bits) - 1);
      }
      out_row[x] = b | g << 8 | r << 16 | kAlphaMask;
    }
  }
  return out;
}

// Whether p_count pixels are all zero words (nothing opaque). The library's compare of the run
// with itself one pixel on answers far faster than a loop over the pixels (under the sanitizers
// it is checked once, not at each pixel); a frame read from a cleared surface is mostly such rows,
// and wholly so in a run that does not rasterise.
bool IsZeroRun(const uint32_t* p_pixels, size_t p_count) {
  // If the first word is zero and each word equals the next, all are zero. p_count must be at
  // least 1; at 1 the compare covers no bytes and the first test decides. Transparent pixels that
  // carry a colour are not zero words, so a false answer does not prove that something is opaque.
  return p_pixels[0] == 0 && std::memcmp(p_pixels, p_pixels + 1, (p_count - 1) * sizeof(uint32_t)) == 0;
}

}  // namespace

CBitmap32::CBitmap32(CBitmap32&& r_other) noexcept
    : m_valid(std::exchange(r_other.m_valid, false)),
      m_width(std::exchange(r_other.m_width, 0)),
      m_height(std::exchange(r_other.m_height, 0)),
      m_pixels(std::move(r_other.m_pixels)) {
  r_other.m_pixels.clear();
}

CBitmap32& CBitmap32::operator=(CBitmap32&& r_other) noexcept {
  // Without this test a self-move would put the old size and valid flag back and then clear the
  // pixels, leaving a valid bitmap with none.
  if (this == &r_other) return *this;
  m_valid = std::exchange(r_other.m_valid, false);
  m_width = std::exchange(r_other.m_width, 0);
  m_height = std::exchange(r_other.m_height, 0);
  m_pixels = std::move(r_other.m_pixels);
  r_other.m_pixels.clear();
  return *this;
}

CBitmap32 CBitmap32::FromPixels(std::vector<uint32_t> p_pixels, int32_t p_width, int32_t p_height) {
  CBitmap32 bitmap;
  // The signs are tested before the casts, because a negative side turned into size_t would become
  // a huge count.
  if (p_width <= 0 || p_height <= 0 || p_pixels.size() != size_t(p_width) * size_t(p_height)) return bitmap;
  bitmap.m_valid = true;
  bitmap.m_width = p_width;
  bitmap.m_height = p_height;
  bitmap.m_pixels = std::move(p_pixels);
  return bitmap;
}

CBitmap32 CBitmap32::FromColour(int32_t p_width, int32_t p_height, uint32_t p_colour) {
  const int32_t width = std::max(p_width, 1);
  const int32_t height = std::max(p_height, 1);
  // Swaps the outer two colour bytes and forces full alpha: 0x112233 becomes 0xFF332211. The top
  // byte of p_colour is ignored.
  const uint32_t word =
      kAlphaMask | (p_colour & 0xFF) << 16 | (p_colour & 0xFF00) | ((p_colour >> 16) & 0xFF);
  return FromPixels(std::vector<uint32_t>(size_t(width) * size_t(height), word), width, height);
}

CBitmap32 CBitmap32::FromRegion(const CBitmap32& p_source, int32_t p_x, int32_t p_y, int32_t p_width,
                                int32_t p_height) {
  // The sums are taken in 64 bits so that a large offset plus a large size cannot overflow and
  // slip past the bounds test.
  if (!p_source.m_valid || p_x < 0 || p_y < 0 || p_width <= 0 || p_height <= 0 ||
      int64_t{p_x} + p_width > p_source.m_width || int64_t{p_y} + p_height > p_source.m_height) {
    return {};
  }
  std::vector<uint32_t> pixels(size_t(p_width) * size_t(p_height));
  for (int32_t row = 0; row < p_height; ++row) {
    const uint32_t* from =
        p_source.m_pixels.data() + size_t(p_y + row) * size_t(p_source.m_width) + size_t(p_x);
    std::copy_n(from, p_width, pixels.data() + size_t(row) * size_t(p_width));
  }
  return FromPixels(std::move(pixels), p_width, p_height);
}

CBitmap32 CBitmap32::FromTBitmapRGB(TBitmap& p_bitmap, bool p_remove_background, bool p_smooth) {
  const BitmapFormat format = p_bitmap.GetPixelFormat();
  if (format != BitmapFormat::Bits24 && format != BitmapFormat::Bits32) return {};
  const int32_t width = p_bitmap.GetWidth();
  const int32_t height = p_bitmap.GetHeight();
  int32_t pitch = 0;
  // Lock allocates a zeroed block when the bitmap has none, so a sized bitmap without pixels reads
  // as opaque black here.
  const uint8_t* rows = p_bitmap.Lock(0, nullptr, &pitch);
  if (rows == nullptr || width <= 0 || height <= 0) return {};
  const size_t step = format == BitmapFormat::Bits24 ? 3 : 4;
  std::vector<uint32_t> pixels(size_t(width) * size_t(height));
  for (int32_t y = 0; y < height; ++y) {
    // Each row starts again from the pitch, which need not equal width * step. For 32-bit input
    // the fourth byte is stepped over and its alpha dropped.
    const uint8_t* in = rows + size_t(y) * size_t(pitch);
    for (int32_t x = 0; x < width; ++x, in += step)
      pixels[size_t(y) * size_t(width) + size_t(x)] =
          kAlphaMask | uint32_t(in[2]) << 16 | uint32_t(in[1]) << 8 | in[0];
  }
  CBitmap32 bitmap = FromPixels(std::move(pixels), width, height);
  if (p_remove_background) bitmap.RemoveBackground(p_smooth);
  return bitmap;
}

CBitmap32 CBitmap32::FromTBitmap(TBitmap& p_bitmap, bool p_remove_background, bool p_smooth) {
  const BitmapFormat format = p_bitmap.GetPixelFormat();
  if (format == BitmapFormat::Bits24 || format == BitmapFormat::Bits32)
    return FromTBitmapRGB(p_bitmap, p_remove_background, p_smooth);
  // The copy has the default 32-bit format of a new TBitmap, so it passes the format test of
  // FromTBitmapRGB. Removal and smoothing happen only in that call.
  std::unique_ptr<TBitmap> converted = ConvertTo32(p_bitmap);
  return FromTBitmapRGB(*converted, p_remove_background, p_smooth);
}

CBitmap32 CBitmap32::FromTBitmap32(TBitmap& p_bitmap, bool p_remove_background, bool p_smooth) {
  if (p_bitmap.GetPixelFormat() != BitmapFormat::Bits32) return {};
  const int32_t width = p_bitmap.GetWidth();
  const int32_t height = p_bitmap.GetHeight();
  int32_t pitch = 0;
  const uint8_t* rows = p_bitmap.Lock(0, nullptr, &pitch);
  if (rows == nullptr || width <= 0 || height <= 0) return {};
  std::vector<uint32_t> pixels(size_t(width) * size_t(height));
  for (int32_t y = 0; y < height; ++y)
    std::memcpy(pixels.data() + size_t(y) * size_t(width), rows + size_t(y) * size_t(pitch),
                size_t(width) * 4);
  CBitmap32 bitmap = FromPixels(std::move(pixels), width, height);
  if (p_remove_background) bitmap.RemoveBackground(p_smooth);
  return bitmap;
}

CBitmap32 CBitmap32::FromImage(TBitmap& p_bitmap, bool p_remove_background, bool p_smooth,
                               bool p_keep_alpha) {
  // With p_keep_alpha set there is no conversion: a bitmap that is not 32-bit gives an invalid
  // result instead of an opaque one.
  return p_keep_alpha ? FromTBitmap32(p_bitmap, p_remove_background, p_smooth)
                      : FromTBitmap(p_bitmap, p_remove_background, p_smooth);
}

// The key colour is the bottom-left pixel's; pixels of that colour become transparent and take
// the colour of their first opaque neighbour (left, right, above, below) so that filtering
// shows no fringe; with smoothing, every transparent pixel then takes kSmoothStep of alpha off
// each pixel of its 3 x 3 neighbourhood that has at least that much.
void CBitmap32::RemoveBackground(bool p_smooth) {
  if (!m_valid || m_pixels.empty()) return;
  const size_t width = size_t(m_width);
  const size_t height = size_t(m_height);
  // Rows run top first, so the bottom-left pixel starts the last row. Alpha is masked off here and
  // in the comparison below, so pixels match on colour alone.
  const uint32_t key = m_pixels[(height - 1) * width] & 0xFFFFFF;
  for (uint32_t& pixel : m_pixels)
    if ((pixel & 0xFFFFFF) == key) pixel &= 0xFFFFFF;
  for (size_t y = 0; y < height; ++y) {
    for (size_t x = 0; x < width; ++x) {
      uint32_t& pixel = m_pixels[y * width + x];
      if (!IsTransparent(pixel)) continue;
      // An index outside the image may wrap around for the first row or column. That does no harm
      // because inside is tested before the index is used.
      const struct {
        bool inside;
        size_t at;
      } neighbours[4] = {{x > 0, y * width + x - 1},
                         {x + 1 < width, y * width + x + 1},
                         {y > 0, (y - 1) * width + x},
                         {y + 1 < height, (y + 1) * width + x}};
      for (const auto& n : neighbours) {
        if (n.inside && !IsTransparent(m_pixels[n.at])) {
          // Only the colour is taken and alpha stays 0. A filled pixel therefore never counts as
          // an opaque neighbour, and the colour spreads just one pixel outwards.
          pixel = m_pixels[n.at] & 0xFFFFFF;
          break;
        }
      }
    }
  }
  if (!p_smooth) return;
  // This has to follow the colour fill: lowering alpha first could change which neighbours count
  // as opaque.
  for (size_t y = 0; y < height; ++y) {
    for (size_t x = 0; x < width; ++x) {
      if (!IsTransparent(m_pixels[y * width + x])) continue;
      for (size_t ny = y > 0 ? y - 1 : 0; ny <= std::min(y + 1, height - 1); ++ny) {
        for (size_t nx = x > 0 ? x - 1 : 0; nx <= std::min(x + 1, width - 1); ++nx) {
          uint32_t& other = m_pixels[ny * width + nx];
          // The test keeps the subtraction from borrowing below zero. An opaque pixel beside a
          // straight transparent edge has three such neighbours and drops from 0xFF to 0x9F; one
          // surrounded by eight stops at 0x1F, because the last step no longer fits.
          if ((other >> 24) >= kSmoothStep) other -= kSmoothStep << 24;
        }
      }
    }
  }
}

OpaqueBounds CBitmap32::GetOpaqueBounds() const {
  if (!m_valid || m_width <= 0 || m_height <= 0 || m_pixels.size() < size_t(m_width) * size_t(m_height))
    return {};
  // These start values mean nothing found yet: any opaque pixel lowers left and raises right, and
  // top == m_height marks that no row has counted so far.
  int32_t left = m_width, top = m_height, right = -1, bottom = -1;
  // Each row is read from both ends only as far as its first opaque pixel: a row adds nothing
  // to the box between those two.
  const uint32_t* pixels = m_pixels.data();
  if (IsZeroRun(pixels, size_t(m_width) * size_t(m_height))) return {};
  for (int32_t y = 0; y < m_height; ++y) {
    const uint32_t* row = pixels + size_t(y) * size_t(m_width);
    if (IsZeroRun(row, size_t(m_width))) continue;
    int32_t first = 0;
    while (first < m_width && (row[first] >> 24) == 0) ++first;
    // A row can hold transparent pixels with a colour, as RemoveBackground leaves them. Such a row
    // passes the zero test yet has no alpha.
    if (first == m_width) continue;
    // The backward scan needs no lower limit, since it stops at first at the latest.
    int32_t last = m_width - 1;
    while ((row[last] >> 24) == 0) --last;
    left = std::min(left, first), right = std::max(right, last);
    if (top == m_height) top = y;
    bottom = y;
  }
  if (right < 0) return {};
  // Right and bottom are the last opaque column and row, not one past them: a single pixel at (3,
  // 2) gives 3, 2, 3, 2. A lone pixel at (0, 0) gives the same four zeros as an empty bitmap.
  return {float(left), float(top), float(right), float(bottom)};
}

std::unique_ptr<TBitmap> CBitmap32::ToTBitmap() const {
  if (!m_valid) return nullptr;
  std::unique_ptr<TBitmap> bitmap = TBitmap::Create();
  // Format and size must be set before Lock, which allocates the block from them.
  bitmap->SetPixelFormat(BitmapFormat::Bits32);
  bitmap->SetWidth(m_width);
  bitmap->SetHeight(m_height);
  uint8_t* pixels = bitmap->Lock(0, nullptr, nullptr);
  // One copy is enough because the 32-bit pitch is 4 * width, so neither side has row padding.
  std::memcpy(pixels, m_pixels.data(), ByteSize());
  return bitmap;
}

void CBitmap32::Resize(int32_t p_width, int32_t p_height) {
  if (!m_valid || p_width <= 0 || p_height <= 0 || (p_width == m_width && p_height == m_height)) return;
  std::vector<uint32_t> pixels(size_t(p_width) * size_t(p_height), 0);
  for (int32_t row = 0; row < p_height; ++row) {
    // Rounds down to a source row, in 64 bits so the product cannot overflow. Going from 4 rows to
    // 2 picks rows 0 and 2; going from 2 to 4 picks 0, 0, 1, 1.
    const int64_t sy = int64_t{m_height} * row / p_height;
    for (int32_t column = 0; column < p_width; ++column) {
      const int64_t sx = int64_t{m_width} * column / p_width;
      if (sx < m_width && sy < m_height)
        pixels[size_t(row) * size_t(p_width) + size_t(column)] =
            m_pixels[size_t(sy) * size_t(m_width) + size_t(sx)];
    }
  }
  // The old pixels and size are replaced only after the loop, which still indexes by the old
  // width.
  m_pixels = std::move(pixels);
  m_width = p_width;
  m_height = p_height;
}

void CBitmap32::SetAlphaFromBitmap(const CBitmap32* p_other) {
  if (p_other == nullptr || !m_valid || !p_other->m_valid) return;
  const int32_t width = std::min(m_width, p_other->m_width);
  const int32_t height = std::min(m_height, p_other->m_height);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      uint32_t& pixel = m_pixels[size_t(y) * size_t(m_width) + size_t(x)];
      const uint32_t other = p_other->m_pixels[size_t(y) * size_t(p_other->m_width) + size_t(x)];
      const uint32_t mean = ((other & 0xFF) + ((other >> 8) & 0xFF) + ((other >> 16) & 0xFF)) / 3;
      // Taking the minimum means alpha can fall but never rise. Colour bytes 255, 128 and 1 have
      // the mean 128, so alpha 255 becomes 128 while alpha 100 stays. Pixels outside the overlap
      // are left alone.
      pixel = (pixel & 0xFFFFFF) | std::min(pixel >> 24, mean) << 24;
    }
  }
}

}  // namespace graphics
