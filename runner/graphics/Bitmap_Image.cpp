// Decoded-image bitmaps and the loader of decoded frames.
#include "runner/graphics/Bitmap_Image.h"

#include <cstring>

namespace graphics {

namespace {

// Keeps each image as one byte block, header and rows together, and reads or writes the header
// fields at fixed offsets. A TBitmap gets its block in one of three ways: Lock makes a zeroed one
// on demand, Assign copies another bitmap's, and Attach adopts one after checking it. BitmapLoader
// builds a block from raw pixels and passes a copy through Attach for each frame requested.
constexpr size_t kOffsetAt = 8;
constexpr size_t kWidthAt = 16;
constexpr size_t kHeightAt = 20;
constexpr size_t kBitsAt = 26;

int32_t PitchOf(BitmapFormat p_format, int32_t p_width) {
  switch (p_format) {
    case BitmapFormat::Bits1:
      return p_width / 8;
    case BitmapFormat::Bits4:
      return p_width / 2;
    case BitmapFormat::Bits8:
      return p_width;
    case BitmapFormat::Bits15:
    case BitmapFormat::Bits16:
      return 2 * p_width;
    case BitmapFormat::Bits24:
      return 3 * p_width;
    case BitmapFormat::Bits32:
      break;
  }
  // Reached by the 32-bit case, which breaks out of the switch, and by any value without a case.
  return 4 * p_width;
}

BitmapFormat FormatOfBits(uint16_t p_bits) {
  switch (p_bits) {
    case 1:
      return BitmapFormat::Bits1;
    case 4:
      return BitmapFormat::Bits4;
    case 8:
      return BitmapFormat::Bits8;
    case 15:
      return BitmapFormat::Bits15;
    case 16:
      return BitmapFormat::Bits16;
    case 24:
      return BitmapFormat::Bits24;
    default:
      return BitmapFormat::Bits32;
  }
}

uint16_t BitsOfFormat(BitmapFormat p_format) {
  // Indexed by the enum value, which starts at 1, so entry 0 is filler. The order must follow
  // BitmapFormat.
  constexpr uint16_t kBits[] = {0, 1, 4, 8, 15, 16, 24, 32};
  return kBits[static_cast<int32_t>(p_format)];
}

void Put(std::vector<uint8_t>& p_block, size_t p_at, uint32_t p_value, int p_bytes) {
  // Writes the lowest byte first whatever the machine's byte order, so 52 is stored as 34 00 00 00
  // in hex. Neither this nor Get checks the range; callers make sure the field lies in the block.
  for (int i = 0; i < p_bytes; ++i) p_block[p_at + size_t(i)] = uint8_t(p_value >> (8 * i));
}

uint32_t Get(const std::vector<uint8_t>& p_block, size_t p_at, int p_bytes) {
  uint32_t value = 0;
  for (int i = 0; i < p_bytes; ++i) value |= uint32_t(p_block[p_at + size_t(i)]) << (8 * i);
  return value;
}

}  // namespace

std::vector<uint8_t> MakeBitmapBlock(int32_t p_width, int32_t p_height, uint16_t p_bits_per_pixel,
                                     int32_t p_pitch) {
  // The sizes must not be negative, since the casts would make them huge. Even a 0 x 0 bitmap gets
  // its header, so a block made here is never empty.
  std::vector<uint8_t> block(kBitmapHeaderSize + size_t(p_pitch) * size_t(p_height), 0);
  Put(block, kOffsetAt, kBitmapHeaderSize, 4);
  Put(block, 12, 40, 4);
  Put(block, kWidthAt, uint32_t(p_width), 4);
  Put(block, kHeightAt, uint32_t(p_height), 4);
  Put(block, 24, 1, 2);
  Put(block, kBitsAt, p_bits_per_pixel, 2);
  return block;
}

void TBitmap::Recompute() {
  m_pitch = PitchOf(m_format, m_width);
  ++m_changes;
}

void TBitmap::SetWidth(int32_t p_width) {
  m_width = p_width;
  Recompute();
}

void TBitmap::SetHeight(int32_t p_height) {
  m_height = p_height;
  Recompute();
}

void TBitmap::SetPixelFormat(BitmapFormat p_format) {
  m_format = p_format;
  Recompute();
}

uint8_t* TBitmap::Lock(int32_t p_row, uint8_t** out_row, int32_t* out_pitch) {
  // A block that exists is returned as it is, even if a setter has run since. Set size and format
  // before the first Lock, or call FreePixels so that the next one builds a new block. On a null
  // return the out parameters are not written.
  if (m_block.empty()) {
    if (m_width < 0 || m_height < 0 || m_pitch < 0) return nullptr;
    m_block = MakeBitmapBlock(m_width, m_height, BitsOfFormat(m_format), m_pitch);
    m_pixel_offset = kBitmapHeaderSize;
  }
  uint8_t* pixels = m_block.data() + m_pixel_offset;
  if (out_pitch != nullptr) *out_pitch = m_pitch;
  if (out_row != nullptr) *out_row = pixels + size_t(p_row) * size_t(m_pitch);
  return pixels;
}

void TBitmap::Assign(const TBitmap& p_other) {
  m_block.clear();
  m_width = p_other.m_width;
  m_height = p_other.m_height;
  if (p_other.m_block.empty()) {
    ++m_changes;
    return;
  }
  m_block = p_other.m_block;
  m_pixel_offset = p_other.m_pixel_offset;
  // Size and format come from the copied header, and Recompute then derives the pitch from them.
  m_width = static_cast<int32_t>(Get(m_block, kWidthAt, 4));
  m_height = static_cast<int32_t>(Get(m_block, kHeightAt, 4));
  m_format = FormatOfBits(static_cast<uint16_t>(Get(m_block, kBitsAt, 2)));
  Recompute();
}

void TBitmap::FreePixels() {
  // Size and format stay, so a later Lock allocates a zeroed block of the same shape.
  m_block.clear();
  ++m_changes;
}

bool TBitmap::Attach(std::vector<uint8_t> p_block) {
  // Must come first: the Get calls below read header bytes without a range check.
  if (p_block.size() < kBitmapHeaderSize) return false;
  const uint32_t offset = Get(p_block, kOffsetAt, 4);
  const auto width = static_cast<int32_t>(Get(p_block, kWidthAt, 4));
  const auto height = static_cast<int32_t>(Get(p_block, kHeightAt, 4));
  // The offset is compared with the block size before it is subtracted, so the difference cannot
  // wrap. The product is taken in 64 bits; a 2 x 2 image at offset 52 needs 68 bytes.
  if (width < 0 || height < 0 || offset < kBitmapHeaderSize || offset > p_block.size() ||
      uint64_t(width) * uint64_t(height) * 4 > p_block.size() - offset) {
    return false;
  }
  m_block = std::move(p_block);
  m_pixel_offset = offset;
  m_width = width;
  m_height = height;
  m_format = BitmapFormat::Bits32;
  m_pitch = 4 * width;
  ++m_changes;
  return true;
}

std::unique_ptr<BitmapLoader> BitmapLoader::CreateFromPixels(const uint32_t* p_pixels, int32_t p_width,
                                                             int32_t p_height) {
  auto loader = std::make_unique<BitmapLoader>();
  loader->m_block = MakeBitmapBlock(p_width, p_height, 32, 4 * p_width);
  // p_pixels must hold p_width * p_height words without row padding, matching the pitch of 4 *
  // p_width.
  std::memcpy(loader->m_block.data() + kBitmapHeaderSize, p_pixels, size_t(p_width) * size_t(p_height) * 4);
  loader->m_frames = 1;
  return loader;
}

std::unique_ptr<TBitmap> BitmapLoader::Frame(int32_t p_index) const {
  if (p_index < 0 || p_index >= m_frames) return nullptr;
  std::unique_ptr<TBitmap> bitmap = TBitmap::Create();
  // Attach takes its block by value, so each frame owns a copy and changes to it do not reach the
  // loader.
  if (!bitmap->Attach(m_block)) return nullptr;
  return bitmap;
}

}  // namespace graphics
