// GPU texture records and their device objects.
#include "runner/graphics/Gpu_Texture.h"

#include <algorithm>
#include <cstring>

#include "runner/graphics/Graphics_Host.h"
#include "runner/platform/Platform.h"

namespace graphics {

namespace {

// Keeps a linked list of texture records and builds, refreshes and frees the device objects behind
// them. A record holds its source in main memory, as plain pixels or as the undecoded bytes of an
// image, or holds neither when it is a render target or depth buffer. Device objects are made
// late: EnsureDeviceTexture finds them absent, from another device generation or with the wrong
// mip chain, releases them and calls SetupD3DTexture. That picks the source, settles the number of
// levels and hands over to the depth or the colour path, so a record can be rebuilt after the
// device changes.
constexpr int32_t kLargestDecodedSide = 16384;

// Counts the levels down to 1 x 1, following the longer side since the shorter one stays at 1 once
// it gets there. 256 x 64 gives 9 levels (256, 128, ... 1), and a longest side of 5 gives 3 (5, 2,
// 1).
int32_t FullChainLevels(int32_t p_width, int32_t p_height) {
  int32_t levels = 1;
  for (int32_t size = std::max(p_width, p_height); size > 1; size /= 2) ++levels;
  return levels;
}

// Averages each 8-bit channel on its own, so that no channel carries into its neighbour. The
// division drops the remainder: channel values 10, 11, 11 and 11 sum to 43 and give 10. p_count
// must not be zero.
uint32_t AverageOf(const uint32_t* p_pixels, const int* p_indices, int p_count) {
  uint32_t result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    uint32_t sum = 0;
    for (int i = 0; i < p_count; ++i) sum += (p_pixels[p_indices[i]] >> shift) & 0xFF;
    result |= (sum / static_cast<uint32_t>(p_count)) << shift;
  }
  return result;
}

// The contents of every level: the pixels, then each halving of them (kept in out_chain).
std::vector<gal::SubresourceData> InitialLevels(const uint8_t* p_pixels, int32_t p_width, int32_t p_height,
                                                gal::Format p_format, uint32_t p_levels,
                                                std::vector<std::vector<uint32_t>>* out_chain) {
  std::vector<gal::SubresourceData> initial;
  // Targets and images decoded later arrive here without pixels. The empty list tells
  // MakeColourObjects to pass no initial data.
  if (p_pixels == nullptr) return initial;
  initial.push_back({p_pixels, gal::FormatRowPitch(p_format, static_cast<uint32_t>(p_width))});
  if (p_levels < 2) return initial;
  if (gal::FormatBlockBytes(p_format) != 0) {
    // A block-compressed image carries its own levels, one after the other (checked when read).
    uint32_t level_width = static_cast<uint32_t>(p_width), level_height = static_cast<uint32_t>(p_height);
    const uint8_t* level = p_pixels;
    for (uint32_t i = 1; i < p_levels; ++i) {
      // The step uses the size of the level just passed, so it must come before the halving below.
      // An 8 x 8 BC1 image has levels of 32, 8, 8 and 8 bytes, which puts their starts at 0, 32,
      // 40 and 48; a level smaller than a block still takes a whole one.
      level += gal::FormatLevelBytes(p_format, level_width, level_height);
      level_width = std::max(level_width / 2, 1u);
      level_height = std::max(level_height / 2, 1u);
      initial.push_back({level, gal::FormatRowPitch(p_format, level_width)});
    }
    return initial;
  }
  int32_t width = p_width;
  int32_t height = p_height;
  // From here on a texel is taken to be four bytes, one per channel, which is what HalveLevel
  // averages and what the row pitch of 4 * width below relies on.
  const auto* first = reinterpret_cast<const uint32_t*>(p_pixels);
  const std::vector<uint32_t> source(first, first + static_cast<size_t>(width) * static_cast<size_t>(height));
  out_chain->reserve(p_levels - 1);  // the level pointers handed out must stay where they are
  for (uint32_t level = 1; level < p_levels; ++level) {
    // Each level is made from the one before it, not from the full image. HalveLevel takes the
    // size by value and writes the new one back, so width and height describe the new level by the
    // time its pitch is worked out.
    out_chain->push_back(HalveLevel(level == 1 ? source : out_chain->back(), width, height, &width, &height));
    initial.push_back({out_chain->back().data(), 4 * static_cast<uint32_t>(width)});
  }
  return initial;
}

// A colour target is recognised by what it lacks: pixels, image bytes and the depth flag. Records
// made from image data also start without pixels, but they are given their image bytes straight
// after creation and so do not pass for targets.
bool IsColourTargetRecord(const GPUTexture* p_texture) {
  return p_texture->pixels.empty() && p_texture->image_data.empty() && (p_texture->flags & kTexDepth) == 0;
}

// Whether a record's image can be decoded only once the device first needs its texels: a PNG
// (whose header gives the decoded size) on a device that draws without sampling.
bool DecodesOnDemand(const GPUTexture* p_texture, const gal::Device& p_device) {
  return p_device.HasFeature(gal::Feature::TexelsOnDemand) && p_texture->format == kFormatRgba8 &&
         (p_texture->flags & kTexDepth) == 0 && IdentifyImage(p_texture->image_data) == ImageContainer::Png;
}

// The levels of an image decoded when the device asks for them: the image's copy (the record's
// device objects may outlive its bytes), decoded to p_width x p_height, with p_levels levels.
gal::TexelSource DecodeOnDemand(const std::vector<uint8_t>& p_image, int p_halvings, int32_t p_width,
                                int32_t p_height, uint32_t p_levels) {
  // The image and the numbers are captured by value because this runs after SetupD3DTexture has
  // returned. When decoding fails, p_take is not called and the error goes to the console.
  return [image = p_image, p_halvings, p_width, p_height, p_levels](const gal::TexelTaker& p_take) {
    ImageResult<DecodedImage> decoded = DecodeImage(image, p_halvings);
    // The device texture was sized, and its levels counted, from the header. Pixels of another
    // size would not fit those levels, so they are treated as a failed decode.
    if (decoded.Ok() && (decoded.value->width != p_width || decoded.value->height != p_height))
      decoded = {.value = std::nullopt, .error = "its size is not its header's"};
    if (!decoded.Ok()) {
      platform::DebugConsole().OutputError("Texture image cannot be decoded: %s\n", decoded.error.c_str());
      return;
    }
    std::vector<std::vector<uint32_t>> chain;
    const std::vector<gal::SubresourceData> levels = InitialLevels(
        decoded.value->pixels.data(), p_width, p_height, gal::Format::R8G8B8A8Unorm, p_levels, &chain);
    // The level pointers lead into decoded and chain, which are locals here, so they are valid
    // only until p_take returns.
    p_take(levels.data());
  };
}

}  // namespace

// Maps a record's format number to the device's. 1 and 2 share BC1, and 3 and 4 share BC2. Format
// 8 maps to a typeless format because a depth buffer is seen through two views of different
// formats. A number that is neither listed nor an ASTC one gives Unknown.
gal::Format TextureFormatToDevice(uint32_t p_format) {
  switch (p_format) {
    case 1:
    case 2:
      return gal::Format::BC1Unorm;
    case 3:
    case 4:
      return gal::Format::BC2Unorm;
    case 5:
      return gal::Format::BC3Unorm;
    case 6:
      return gal::Format::R8G8B8A8Unorm;
    case 8:
      return gal::Format::R24G8Typeless;
    case 9:
      return gal::Format::R16Float;
    case 10:
      return gal::Format::R32Float;
    case 11:
      return gal::Format::B4G4R4A4Unorm;
    case 12:
      return gal::Format::R8Unorm;
    case 13:
      return gal::Format::R8G8Unorm;
    case 14:
      return gal::Format::R16G16B16A16Float;
    case 15:
      return gal::Format::R32G32B32A32Float;
    case 16:
      return gal::Format::BC7Unorm;
    default:
      // An ASTC number carries its two block dimensions in its low two bytes: if those bytes are
      // 0x0806, the call receives 8 and then 6.
      if (IsAstcImageFormat(p_format)) return gal::AstcFormatOfBlock((p_format >> 8) & 0xFF, p_format & 0xFF);
      return gal::Format::Unknown;
  }
}

// Used for the size of a record's pixels and for the pitch of uploads from it, so the sizes here
// must agree with the formats in TextureFormatToDevice. The default of 1 serves format 12 and also
// whatever is not listed, the block-compressed formats included.
uint32_t SurfaceFormatBytesPerPixel(uint32_t p_format) {
  switch (p_format) {
    case 6:
    case 8:
    case 10:
      return 4;
    case 9:
    case 11:
    case 13:
      return 2;
    case 14:
      return 8;
    case 15:
      return 16;
    default:
      return 1;
  }
}

// Makes the next smaller level, rounding odd sizes down: 5 x 3 becomes 2 x 1 and the last column
// and row are left out. The source needs at least two texels, which holds in InitialLevels because
// FullChainLevels ends the chain at 1 x 1.
std::vector<uint32_t> HalveLevel(const std::vector<uint32_t>& p_source, int32_t p_width, int32_t p_height,
                                 int32_t* out_width, int32_t* out_height) {
  const int32_t width = std::max(p_width / 2, 1);
  const int32_t height = std::max(p_height / 2, 1);
  std::vector<uint32_t> level;
  if (p_width > 1 && p_height > 1) {
    level.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        // Index of the upper left texel of the 2 x 2 block. In a source 4 wide, x = 1 and y = 1
        // give 2 * 4 + 2 = 10, and the block is 10, 11, 14 and 15.
        const int top = 2 * y * p_width + 2 * x;
        const int block[4] = {top, top + 1, top + p_width, top + p_width + 1};
        level[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
            AverageOf(p_source.data(), block, 4);
      }
    }
  } else {
    // A 4 x 1 source gives count 2, from the pairs (0, 1) and (2, 3). The same indices serve a 1 x
    // 4 source, because with a width of 1 the rows follow each other directly.
    const int32_t count = std::max(width, height);  // one side is 1: pairs along the other
    level.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
      const int pair[2] = {2 * i, 2 * i + 1};
      level[static_cast<size_t>(i)] = AverageOf(p_source.data(), pair, 2);
    }
  }
  *out_width = width;
  *out_height = height;
  return level;
}

// The store owns the records that are still in its list. One taken out with Unlink is no longer
// reached from here.
TextureStore::~TextureStore() {
  while (m_head != nullptr) {
    GPUTexture* next = m_head->next;
    delete m_head;
    m_head = next;
  }
}

// ---- Records ------------------------------------------------------------------------------

GPUTexture* TextureStore::CreateTexture(int32_t p_width, int32_t p_height, int32_t p_mip_count,
                                        uint32_t p_creation_flags, uint32_t p_format) {
  // The record is linked before its size is looked at, so one without a size is still owned by the
  // store. That early return also leaves the flags unset, which suits CreateTextureFromImageData:
  // it asks for 0 x 0 and fills in the size itself.
  auto* texture = new GPUTexture;
  texture->format = p_format;
  texture->next = m_head;
  m_head = texture;
  if (p_width <= 0 || p_height <= 0) return texture;
  // Targets keep the size they ask for; other textures are cut to the device limit, so a width of
  // 10000 becomes 8192 when the limit is 8192. CopySurface later reads just the part of the source
  // that fits.
  const bool target = (p_creation_flags & (kCreateNoCpuCopy | kCreateTarget)) != 0;
  texture->width = target ? p_width : std::min(p_width, m_max_texture_size);
  texture->height = target ? p_height : std::min(p_height, m_max_texture_size);
  texture->mip_count = target ? 0 : p_mip_count;
  // The two flags pick the kind of record. kCreateNoCpuCopy gives one without pixels, even when
  // kCreateTarget is set too; kCreateTarget alone gives a depth buffer; neither gives zero-filled
  // pixels.
  if ((p_creation_flags & kCreateNoCpuCopy) == 0) {
    if ((p_creation_flags & kCreateTarget) != 0) {
      texture->flags |= kTexDepth;
    } else {
      texture->pixels.assign(static_cast<size_t>(texture->width) * static_cast<size_t>(texture->height) *
                                 SurfaceFormatBytesPerPixel(p_format),
                             0);
    }
  }
  if ((p_creation_flags & kCreateMipWanted) != 0) texture->flags |= kTexMipWanted;
  if ((p_creation_flags & kCreateKeep) != 0) texture->flags |= kTexKeep;
  return texture;
}

GPUTexture* TextureStore::CreateTextureFromPixels(const void* p_pixels, size_t p_byte_size, int32_t p_width,
                                                  int32_t p_height, TextureInfo* out_info,
                                                  uint32_t p_format) {
  const uint32_t bytes_per_pixel = SurfaceFormatBytesPerPixel(p_format);
  *out_info = TextureInfo{.width = std::min(p_width, m_max_texture_size),
                          .height = std::min(p_height, m_max_texture_size),
                          .bits_per_pixel = static_cast<int32_t>(8 * bytes_per_pixel),
                          .mip_count = 0,
                          .format = p_format,
                          .format_again = p_format,
                          .spare = -1};
  GPUTexture* texture = CreateTexture(p_width, p_height, 0, 0, p_format);
  // The full source width is passed on, not the limited one, because CopySurface needs it to step
  // from row to row. If the copy is refused, the record is returned all the same with its pixels
  // still zero.
  CopySurface(texture, p_width, p_height, p_pixels, p_byte_size, p_format);
  return texture;
}

// Reads only the header: the pixels are decoded when the texture is first used (and again
// after a device loss). A header that cannot be read leaves a 1 x 1 texture of format 0, which
// never gets device objects.
GPUTexture* TextureStore::CreateTextureFromImageData(const void* p_data, size_t p_byte_size,
                                                     TextureInfo* out_info, bool p_scalable) {
  // Null or empty data, or a container that is not recognised, gives nullptr before a record is
  // made, and out_info is left as it was.
  if (p_data == nullptr || p_byte_size == 0) return nullptr;
  const std::span<const uint8_t> bytes(static_cast<const uint8_t*>(p_data), p_byte_size);
  const ImageContainer container = IdentifyImage(bytes);
  if (container == ImageContainer::None) return nullptr;
  GPUTexture* texture = CreateTexture(0, 0, 0, kCreateNoCpuCopy, 0);
  texture->width = 1;
  texture->height = 1;
  // The bytes are copied because decoding happens later, possibly more than once, when the
  // caller's buffer may be gone.
  texture->image_data.assign(bytes.begin(), bytes.end());
  const bool keeps_scale = container == ImageContainer::Raw || container == ImageContainer::Dds ||
                           container == ImageContainer::Astc;
  // This flag makes SetupD3DTexture decode the image with no halvings. Raw, DDS and ASTC images do
  // not get it even when p_scalable is false.
  if (!p_scalable && !keeps_scale) texture->flags |= kTexNoGlobalScale;
  ImageResult<ImageHeader> header = ReadImageHeader(bytes);
  // On failure the format stays 0 from CreateTexture, and that is what SetupD3DTexture checks
  // before it decodes. An unreadable DDS header gets the same treatment but prints no message.
  if (header.Ok()) {
    texture->width = header.value->width;
    texture->height = header.value->height;
    texture->format = header.value->format;
    texture->mip_count = header.value->mip_count;
    if (header.value->mip_count > 1) texture->flags |= kTexDdsMips;
  } else if (container != ImageContainer::Dds) {
    platform::DebugConsole().OutputError("an error occured: %s\n", header.error.c_str());
  }
  *out_info = TextureInfo{.width = texture->width,
                          .height = texture->height,
                          .bits_per_pixel = texture->format == kFormatRgba8 ? 32 : 16,
                          .mip_count = texture->mip_count,
                          .format = texture->format,
                          .format_again = texture->format,
                          .spare = -1};
  return texture;
}

// Turns the global scale into a number of halvings, rounding down: 1 gives 0, 2 and 3 give 1, 4
// gives 2. Zero or a negative scale gives 0.
int TextureStore::Halvings() const {
  int halvings = 0;
  for (int32_t scale = m_global_scale; scale >= 2; scale /= 2) ++halvings;
  return halvings;
}

// Copies a source of at most the texture's size, repeating its last column and row once when it
// is smaller, so that filtering at its edge does not read unset texels.
bool TextureStore::CopySurface(GPUTexture* p_texture, int32_t p_width, int32_t p_height, const void* p_pixels,
                               size_t p_byte_size, uint32_t p_format) {
  // With no texture, or an empty size on either side, there is nothing to copy, and that counts as
  // success.
  if (p_texture == nullptr || p_texture->width <= 0 || p_texture->height <= 0 || p_width <= 0 ||
      p_height <= 0) {
    return true;
  }
  if (p_format != p_texture->format) {
    platform::DebugConsole().Output(
        "Graphics::CopySurface - source buffer does not match format of destination texture\n");
    return false;
  }
  const size_t bytes_per_pixel = SurfaceFormatBytesPerPixel(p_format);
  const size_t rows = static_cast<size_t>(std::min(p_height, p_texture->height));
  const size_t columns = static_cast<size_t>(std::min(p_width, p_texture->width));
  // The source must hold its full width for each row that will be read, though not for rows beyond
  // the texture's height. A 100 x 50 source with 4 bytes per pixel needs 20000 bytes. Records
  // without pixels, such as targets, are refused here too.
  if (p_pixels == nullptr || p_byte_size < bytes_per_pixel * static_cast<size_t>(p_width) * rows ||
      p_texture->pixels.empty()) {
    platform::DebugConsole().Output(
        "Graphics::CopySurface - source buffer does not have enough data for specified width/height\n");
    return false;
  }
  const size_t pitch = bytes_per_pixel * static_cast<size_t>(p_texture->width);
  const auto* source = static_cast<const uint8_t*>(p_pixels);
  uint8_t* copy = p_texture->pixels.data();
  for (size_t row = 0; row < rows; ++row) {
    uint8_t* line = copy + row * pitch;
    std::memcpy(line, source + row * bytes_per_pixel * static_cast<size_t>(p_width),
                columns * bytes_per_pixel);
    // Copying 100 columns into a texture 128 wide sets column 100 to the value of column 99 and
    // leaves the columns after it alone. At least one column is sure to exist, since empty sizes
    // returned earlier.
    if (columns < static_cast<size_t>(p_texture->width)) {
      std::memcpy(line + columns * bytes_per_pixel, line + (columns - 1) * bytes_per_pixel, bytes_per_pixel);
    }
  }
  if (rows < static_cast<size_t>(p_texture->height)) {
    // One texel more than the copied width, so that the repeated row also takes the corner the
    // loop has just filled. With 100 columns of 128 that is 101 texels; with a full-width source
    // it stays at the texture's width.
    const size_t extra = std::min(columns + 1, static_cast<size_t>(p_texture->width));
    std::memcpy(copy + rows * pitch, copy + (rows - 1) * pitch, extra * bytes_per_pixel);
  }
  UploadWholeCopy(p_texture);
  return true;
}

// Sends the record's pixels to level 0 of an existing device texture. Without one it does nothing,
// and nothing is lost: SetupD3DTexture reads the same pixels when it makes the texture.
void TextureStore::UploadWholeCopy(GPUTexture* p_texture) {
  gal::Device* device = m_graphics.Device();
  if (device == nullptr || !p_texture->device || !p_texture->device->texture) return;
  const uint32_t pitch =
      SurfaceFormatBytesPerPixel(p_texture->format) * static_cast<uint32_t>(p_texture->width);
  device->UpdateSubresource(*p_texture->device->texture, 0, nullptr, p_texture->pixels.data(), pitch);
}

// Uploads a rectangle of the record's own pixels, so they must be changed before the call. It
// returns false just for a missing texture or one without pixels; an empty rectangle or an absent
// device texture counts as success.
bool TextureStore::UpdateTextureRegion(GPUTexture* p_texture, int32_t p_x, int32_t p_y, int32_t p_width,
                                       int32_t p_height) {
  if (p_texture == nullptr || p_texture->pixels.empty()) return false;
  const int32_t left = std::clamp(p_x, 0, p_texture->width);
  const int32_t top = std::clamp(p_y, 0, p_texture->height);
  // The lower bound is left, so a negative width gives an empty rectangle, not a reversed one. In
  // a texture 100 wide, x = 90 with width 20 covers 90 to 100, and x = -5 with width 20 covers 0
  // to 15.
  const int32_t right = std::clamp(p_x + p_width, left, p_texture->width);
  const int32_t bottom = std::clamp(p_y + p_height, top, p_texture->height);
  gal::Device* device = m_graphics.Device();
  if (right == left || bottom == top || device == nullptr || !p_texture->device ||
      !p_texture->device->texture) {
    return true;
  }
  const size_t bytes_per_pixel = SurfaceFormatBytesPerPixel(p_texture->format);
  const size_t pitch = bytes_per_pixel * static_cast<size_t>(p_texture->width);
  const gal::Box box{static_cast<uint32_t>(left),  static_cast<uint32_t>(top),    0,
                     static_cast<uint32_t>(right), static_cast<uint32_t>(bottom), 1};
  // The pointer starts at the rectangle's own corner while the pitch stays that of the whole row.
  // At 4 bytes per pixel and 100 wide, left 10 and top 2 start at byte 2 * 400 + 40 = 840.
  const uint8_t* first = p_texture->pixels.data() + static_cast<size_t>(top) * pitch + left * bytes_per_pixel;
  device->UpdateSubresource(*p_texture->device->texture, 0, &box, first, static_cast<uint32_t>(pitch));
  return true;
}

// Walks the links themselves, not the records, so the head needs no case of its own. The record is
// not deleted, and one that is not in the list changes nothing.
void TextureStore::Unlink(GPUTexture* p_texture) {
  for (GPUTexture** link = &m_head; *link != nullptr; link = &(*link)->next) {
    if (*link == p_texture) {
      *link = p_texture->next;
      return;
    }
  }
}

// ---- Device objects -----------------------------------------------------------------------

void TextureStore::SetupD3DTexture(GPUTexture* p_texture, int p_mip_mode, const void* p_pixels,
                                   int32_t p_width, int32_t p_height) {
  // Chooses where the texels come from, decides how many levels to make and attaches the finished
  // objects at the end. The record's own width and height are not changed: a scaled-down image
  // gives a smaller device texture under a record that keeps the header's size.
  if (m_graphics.Device() == nullptr || p_texture == nullptr) return;
  const uint8_t* pixels = nullptr;
  int32_t width = p_texture->width;
  int32_t height = p_texture->height;
  // Declared out here because pixels may point into it until MakeColourObjects has used them.
  ImageResult<DecodedImage> decoded;
  const int halvings = (p_texture->flags & kTexNoGlobalScale) != 0 ? 0 : Halvings();
  bool on_demand = false;  // the image is decoded when the device first needs its texels
  if (p_texture->image_data.empty()) {
    pixels = p_texture->pixels.empty() ? nullptr : p_texture->pixels.data();
  } else if (p_pixels != nullptr) {
    pixels = static_cast<const uint8_t*>(p_pixels);
    width = p_width;
    height = p_height;
  } else if (p_texture->format != 0 && DecodesOnDemand(p_texture, *m_graphics.Device())) {
    on_demand = true;
    // The device texture must have its size before anything is decoded, so the halved size is
    // worked out from the header alone.
    HalvedImageSize(&width, &height, halvings);
  } else {
    if (p_texture->format == 0) return;  // its header or its pixels could not be read
    decoded = DecodeImage(p_texture->image_data, halvings);
    if (!decoded.Ok()) {
      platform::DebugConsole().OutputError("Texture image cannot be decoded: %s\n", decoded.error.c_str());
      p_texture->format = 0;  // unreadable from now on: not decoded again at every use
      return;
    }
    pixels = decoded.value->pixels.data();
    width = decoded.value->width;
    height = decoded.value->height;
  }
  // Tests the size after any halving, while the message reports the record's own size.
  if (width > kLargestDecodedSide || height > kLargestDecodedSide) {
    m_graphics.ShowMessageBox(
        "Attempting to create a texture of size %d x %d in SetupD3DTexture, this is bigger than the maximum "
        "allowable dimension (%d)\n",
        p_texture->width, p_texture->height, kLargestDecodedSide);
    return;
  }
  if (width <= 0 || height <= 0) return;
  auto device = std::make_unique<GPUTextureDevice>();
  // The flag described the previous device texture. It is set again below if this one gets a
  // chain.
  p_texture->flags &= ~kTexHasMips;
  // Mode 1 gives a chain to whatever can have one, mode 2 just to textures created with
  // kCreateMipWanted, and other modes to none.
  const bool mip_mode_wants = p_mip_mode == 1 || (p_mip_mode == 2 && (p_texture->flags & kTexMipWanted) != 0);
  uint32_t levels = 1;
  // Limited to four 8-bit channels because HalveLevel averages nothing else. Targets are left out:
  // they have no texels to halve.
  const bool may_mip = p_texture->format == kFormatRgba8 && !IsColourTargetRecord(p_texture);
  if (may_mip) device->flags |= kDevMayMip;
  if (may_mip && mip_mode_wants && (pixels != nullptr || on_demand)) {
    levels = static_cast<uint32_t>(FullChainLevels(width, height));
    // Here mip_count counts the levels below the first, and 0 means no limit. A 256 x 64 texture
    // could have 9 levels, but a mip_count of 3 holds it to 4.
    if (p_texture->mip_count >= 1) levels = std::min(levels, static_cast<uint32_t>(p_texture->mip_count + 1));
    p_texture->flags |= kTexHasMips;
  }
  // A DDS image with levels of its own uploads them all (no more than its size allows).
  if ((p_texture->flags & kTexDdsMips) != 0 && decoded.value && pixels != nullptr) {
    // For these images mip_count is the total with the first level included, so 3 means 3 levels,
    // and this replaces a count made above. It applies when the image was decoded here, not when
    // the caller supplied the pixels.
    levels = std::min(static_cast<uint32_t>(std::max(p_texture->mip_count, 1)),
                      static_cast<uint32_t>(FullChainLevels(width, height)));
    p_texture->flags |= kTexHasMips;
  }
  // MakeColourObjects takes the level count from this field.
  device->desc.mip_levels = levels;
  if ((p_texture->flags & kTexDepth) != 0) {
    MakeDepthObjects(p_texture, device, levels);
  } else {
    const gal::TexelSource source =
        on_demand ? DecodeOnDemand(p_texture->image_data, halvings, width, height, levels) : nullptr;
    // When the device refuses, the new objects are dropped and the record is left without any, so
    // the next EnsureDeviceTexture tries again.
    if (!MakeColourObjects(p_texture, device, {pixels, source}, width, height,
                           IsColourTargetRecord(p_texture)))
      return;
  }
  AttachDeviceObjects(p_texture, std::move(device));
}

void TextureStore::AttachDeviceObjects(GPUTexture* p_texture, std::unique_ptr<GPUTextureDevice> p_device) {
  // EnsureDeviceTexture compares this number with the current one to tell objects that belong to
  // an earlier device.
  p_device->generation = m_graphics.DeviceGeneration();
  p_texture->device = std::move(p_device);
  p_texture->flags |= kTexCounted;
}

void TextureStore::MakeDepthObjects(GPUTexture* p_texture, std::unique_ptr<GPUTextureDevice>& p_device,
                                    uint32_t p_levels) {
  gal::Device& device = *m_graphics.Device();
  gal::Texture2DDesc& desc = p_device->desc;
  desc = gal::Texture2DDesc{.width = static_cast<uint32_t>(p_texture->width),
                            .height = static_cast<uint32_t>(p_texture->height),
                            .mip_levels = 1,
                            .format = gal::Format::R24G8Typeless,
                            .bind_flags = gal::kBindDepthStencil | gal::kBindShaderResource};
  const int32_t samples = m_graphics.MultisampleCount();
  uint32_t quality = 0;
  if (samples > 1) {
    m_graphics.CheckResult(device.CheckMultisampleQualityLevels(gal::Format::D24UnormS8Uint,
                                                                static_cast<uint32_t>(samples), &quality),
                           "GR_D3D_Device->CheckMultisampleQualityLevels", __FILE__, __LINE__);
  }
  // A quality of 0 means the device does not support this sample count for the format, or that it
  // was not asked; the depth buffer is then made with single samples.
  const bool multisampled = quality > 0;
  if (multisampled) {
    desc.sample_count = static_cast<uint32_t>(samples);
    p_texture->sample_count = samples;
    p_device->flags |= kDevMultisampled;
  }
  gal::Made<gal::Texture2D> texture = device.CreateTexture2D(desc, nullptr);
  m_graphics.CheckResult(texture.result, "GR_D3D_Device->CreateTexture2D", __FILE__, __LINE__);
  if (!texture.object) return;
  // Both views must name the dimension that matches the texture's sample count, or the device
  // rejects them.
  const gal::ViewDimension dimension =
      multisampled ? gal::ViewDimension::Texture2DMultisample : gal::ViewDimension::Texture2D;
  // The typeless texture is read two ways: this view writes depth and stencil, and the one below
  // lets shaders read the 24 depth bits.
  const gal::ViewDesc depth_desc{gal::Format::D24UnormS8Uint, dimension, 0, 1};
  gal::Made<gal::DepthStencilView> depth_view = device.CreateDepthStencilView(*texture.object, &depth_desc);
  m_graphics.CheckResult(depth_view.result, "GR_D3D_Device->CreateDepthStencilView", __FILE__, __LINE__);
  const gal::ViewDesc view_desc{gal::Format::R24UnormX8Typeless, dimension, 0, p_levels};
  gal::Made<gal::ShaderResourceView> view = device.CreateShaderResourceView(*texture.object, &view_desc);
  m_graphics.CheckResult(view.result, "GR_D3D_Device->CreateShaderResourceView", __FILE__, __LINE__);
  p_device->texture = std::move(texture.object);
  p_device->depth_view = std::move(depth_view.object);
  p_device->view = std::move(view.object);
}

// Makes the texture (with its mip chain when one is wanted), its view and, for targets, the
// target view on a multisampled texture when antialiasing is on. False when the device refused.
bool TextureStore::MakeColourObjects(GPUTexture* p_texture, std::unique_ptr<GPUTextureDevice>& p_device,
                                     const ColourSource& p_source, int32_t p_width, int32_t p_height,
                                     bool p_target) {
  gal::Device& device = *m_graphics.Device();
  const gal::Format format = TextureFormatToDevice(p_texture->format);
  // Read before desc is replaced below, since the replacement would wipe out the count
  // SetupD3DTexture left there.
  const uint32_t levels = p_device->desc.mip_levels;
  gal::Texture2DDesc& desc = p_device->desc;
  desc = gal::Texture2DDesc{.width = static_cast<uint32_t>(p_width),
                            .height = static_cast<uint32_t>(p_height),
                            .mip_levels = levels,
                            .format = format,
                            .bind_flags = gal::kBindShaderResource};
  uint32_t quality = 0;
  const int32_t samples = m_graphics.MultisampleCount();
  if (p_target && samples > 1) {
    m_graphics.CheckResult(
        device.CheckMultisampleQualityLevels(format, static_cast<uint32_t>(samples), &quality),
        "GR_D3D_Device->CheckMultisampleQualityLevels", __FILE__, __LINE__);
  }
  // Without multisampling the texture is drawn into directly and so needs the target binding. With
  // it, drawing goes to a second texture and this one receives the resolved result for shaders to
  // sample.
  if (p_target && quality == 0) desc.bind_flags |= gal::kBindRenderTarget;
  // Owns the halved levels that initial points to, so it has to live until the texture has been
  // created.
  std::vector<std::vector<uint32_t>> chain;
  const std::vector<gal::SubresourceData> initial =
      InitialLevels(p_source.pixels, p_width, p_height, format, levels, &chain);
  if (levels > 1 && (p_source.pixels != nullptr || p_source.later)) p_device->flags |= kDevMipsFilled;
  // An on-demand texture gets a function in place of data. Otherwise an empty list has to become
  // an explicit null, because data() of an empty vector need not be null.
  gal::Made<gal::Texture2D> texture =
      p_source.later ? device.CreateTexture2DOnDemand(desc, p_source.later)
                     : device.CreateTexture2D(desc, initial.empty() ? nullptr : initial.data());
  m_graphics.CheckResult(texture.result, "GR_D3D_Device->CreateTexture2D", __FILE__, __LINE__);
  if (!texture.object) return false;
  gal::Made<gal::ShaderResourceView> view = device.CreateShaderResourceView(*texture.object, nullptr);
  m_graphics.CheckResult(view.result, "GR_D3D_Device->CreateShaderResourceView", __FILE__, __LINE__);
  p_device->texture = std::move(texture.object);
  p_device->view = std::move(view.object);
  if (!p_target) return true;
  gal::Texture2D* target = p_device->texture.get();
  if (quality > 0) {
    // Same size and format as the sampled texture, but used for drawing alone. Targets come here
    // with a single level, which multisampled textures require.
    gal::Texture2DDesc multisampled = desc;
    multisampled.sample_count = static_cast<uint32_t>(samples);
    multisampled.bind_flags = gal::kBindRenderTarget;
    gal::Made<gal::Texture2D> made = device.CreateTexture2D(multisampled, nullptr);
    m_graphics.CheckResult(made.result, "GR_D3D_Device->CreateTexture2D", __FILE__, __LINE__);
    if (made.object) {
      p_device->multisampled = std::move(made.object);
      p_device->flags |= kDevMultisampled;
      p_texture->sample_count = samples;
      target = p_device->multisampled.get();
    }
  }
  gal::Made<gal::RenderTargetView> target_view = device.CreateRenderTargetView(*target, nullptr);
  m_graphics.CheckResult(target_view.result, "GR_D3D_Device->CreateRenderTargetView", __FILE__, __LINE__);
  p_device->target_view = std::move(target_view.object);
  return true;
}

namespace {

// True when a texture's chain does not match what the stage's mip mode asks for.
bool MipModeMismatch(const GPUTexture* p_texture, int p_mip_mode) {
  const uint32_t flags = p_texture->flags;
  const bool has_chain = (flags & kTexHasMips) != 0;
  // An absent device texture is not a mismatch, since EnsureDeviceTexture already treats it as
  // stale. Textures that cannot have a generated chain, such as targets and depth buffers, are not
  // rebuilt over the mip mode.
  if (!p_texture->device || (p_texture->device->flags & kDevMayMip) == 0) return false;
  switch (p_mip_mode) {
    case 0:
      return has_chain;
    case 1:
      // Mode 1 alone does not force a rebuild: a texture first made without a chain stays that way
      // unless it carries kTexRecreateWithMips.
      return !has_chain && (flags & kTexRecreateWithMips) != 0;
    case 2:
      // Mode 2 follows the record: a wanted chain that is missing has to be made, and a chain that
      // was neither asked for nor part of the image has to go.
      return ((flags & kTexMipWanted) != 0 && !has_chain) ||
             (has_chain && (flags & (kTexMipWanted | kTexDdsMips)) == 0);
    default:
      return false;
  }
}

}  // namespace

// Brings a texture's device objects up to date before use. Objects that are current and match the
// mip mode are kept, and p_pixels is then ignored.
void TextureStore::EnsureDeviceTexture(GPUTexture* p_texture, bool p_resolve, int p_mip_mode,
                                       const void* p_pixels, int32_t p_width, int32_t p_height) {
  if (p_texture == nullptr || m_graphics.Device() == nullptr) return;
  m_graphics.surfaces.stand_in.BeforeRead(p_texture);
  const bool stale = !p_texture->device || p_texture->device->generation != m_graphics.DeviceGeneration();
  if (stale || MipModeMismatch(p_texture, p_mip_mode)) {
    ReleaseDeviceTexture(p_texture);
    SetupD3DTexture(p_texture, p_mip_mode, p_pixels, p_width, p_height);
  }
  // Fetched after the rebuild, which replaces the object, and possibly still null when
  // SetupD3DTexture gave up.
  GPUTextureDevice* device = p_texture->device.get();
  const uint32_t resolve_flags = kDevNeedsResolve | kDevMultisampled;
  // Copies the multisampled drawing into the texture that shaders sample. Both flags must be set,
  // and clearing kDevNeedsResolve keeps later calls from repeating the work until it is set again.
  if (p_resolve && device != nullptr && (device->flags & resolve_flags) == resolve_flags) {
    m_graphics.Device()->ResolveSubresource(*device->texture, *device->multisampled);
    device->flags &= ~kDevNeedsResolve;
  }
}

// Readies a texture ahead of drawing with the mip mode of sampler stage 0. A texture later used
// with another mode may be rebuilt then.
void TextureStore::PrefetchTexture(GPUTexture* p_texture) {
  if (p_texture == nullptr) return;
  EnsureDeviceTexture(p_texture, true,
                      static_cast<int>(m_graphics.render_states.GetSamplerState(0, kSsMipEnable)));
}

// Like PrefetchTexture, but offers pixels that are already decoded, which spares a decode if the
// device texture has to be made.
void TextureStore::SetupTextureFromPixels(GPUTexture* p_texture, const void* p_pixels, int32_t p_width,
                                          int32_t p_height) {
  if (p_texture == nullptr || p_pixels == nullptr) return;
  EnsureDeviceTexture(p_texture, true,
                      static_cast<int>(m_graphics.render_states.GetSamplerState(0, kSsMipEnable)), p_pixels,
                      p_width, p_height);
}

// Frees the device side and leaves the record with its pixels or image bytes, from which it can be
// rebuilt. What was drawn into a target is lost. Calling it again does no harm.
void TextureStore::ReleaseDeviceTexture(GPUTexture* p_texture) {
  if (p_texture == nullptr) return;
  p_texture->flags &= ~kTexCounted;
  if (!p_texture->device) return;
  // Views first, then the textures they view.
  p_texture->device->target_view.reset();
  p_texture->device->view.reset();
  p_texture->device->depth_view.reset();
  p_texture->device->multisampled.reset();
  p_texture->device->texture.reset();
  p_texture->device.reset();
}

// Sets the limit that CreateTexture applies to ordinary textures from then on; existing records
// keep their size. With no device the lowest feature level is assumed, which gives 2048.
void TextureStore::UpdateMaxTextureSize() {
  gal::Device* device = m_graphics.Device();
  const gal::FeatureLevel level = device != nullptr ? device->GetFeatureLevel() : gal::FeatureLevel::Level9_1;
  switch (level) {
    case gal::FeatureLevel::Level9_3:
      m_max_texture_size = 4096;
      break;
    case gal::FeatureLevel::Level10_0:
    case gal::FeatureLevel::Level10_1:
      m_max_texture_size = 8192;
      break;
    case gal::FeatureLevel::Level11_0:
    case gal::FeatureLevel::Level11_1:
      m_max_texture_size = 16384;
      break;
    default:
      m_max_texture_size = 2048;
      break;
  }
}

}  // namespace graphics
