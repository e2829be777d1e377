#pragma once
// GPU textures: the renderer's image records behind texture pages, surfaces, their depth
// buffers, the white texture and the window target.
//
// Invariant: a record always keeps what it needs to make its device objects again (its image
// data as it came, or its CPU pixel copy); the device objects are made lazily, stamped with the
// device generation, and a stamp that differs from the current generation means they are stale
// and are made again on the next use. A target made without data comes back empty. On a device
// that touches texels only when asked (gal::Feature::TexelsOnDemand) a PNG image is decoded when
// its texels are first read, copied or written, not when its device objects are made.
//
// All records are linked in one list, newest first, owned by the store.
//
// Threads: main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "runner/gal/Gal.h"
#include "runner/graphics/Image_Codecs.h"

namespace graphics {

class Graphics;

// Texture flags.
inline constexpr uint32_t kTexNoGlobalScale = 0x2;
inline constexpr uint32_t kTexMipWanted = 0x10;
inline constexpr uint32_t kTexHasMips = 0x20;
inline constexpr uint32_t kTexRecreateWithMips = 0x40;
inline constexpr uint32_t kTexCounted = 0x80;
inline constexpr uint32_t kTexKeep = 0x100;
inline constexpr uint32_t kTexDepth = 0x200;
inline constexpr uint32_t kTexDdsMips = 0x400;

// Creation flags of `TextureStore::CreateTexture`.
inline constexpr uint32_t kCreateNoCpuCopy = 0x2;
inline constexpr uint32_t kCreateTarget =
    0x4;  // with kCreateNoCpuCopy a colour target, alone a depth texture
inline constexpr uint32_t kCreateMipWanted = 0x20;
inline constexpr uint32_t kCreateKeep = 0x40;

// Device-object flags.
inline constexpr uint32_t kDevNeedsResolve = 0x1;
inline constexpr uint32_t kDevMultisampled = 0x2;
inline constexpr uint32_t kDevMayMip = 0x4;
inline constexpr uint32_t kDevMipsFilled = 0x8;

// Texture format codes shared with surfaces.
inline constexpr uint32_t kFormatRgba8 = 6;
inline constexpr uint32_t kFormatDepth = 8;

[[nodiscard]] gal::Format TextureFormatToDevice(uint32_t p_format);
[[nodiscard]] uint32_t SurfaceFormatBytesPerPixel(uint32_t p_format);

struct GPUTextureDevice {
  gal::Texture2DDesc desc;
  std::unique_ptr<gal::Texture2D> texture;  // sampled; receives the resolves of a multisampled target
  std::unique_ptr<gal::ShaderResourceView> view;
  std::unique_ptr<gal::Texture2D> multisampled;
  std::unique_ptr<gal::RenderTargetView> target_view;
  std::unique_ptr<gal::DepthStencilView> depth_view;
  int32_t generation = 0;
  uint32_t flags = 0;
};

// Values the drawing code keeps per texture; this module only gives them their start values.
struct TextureDrawValues {
  uint8_t head[4] = {0, 0, 0, 0};
  int32_t quad[4] = {-1, -1, -1, -1};
  int32_t a = -1;
  float f[3] = {-1.0f, -1.0f, -1.0f};
  int32_t b = -1;
  uint8_t c = 1;
  int32_t d = -1;
};

struct GPUTexture {
  uint32_t format = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t mip_count = 0;
  int32_t texture_id = -1;
  int32_t sample_count = 1;
  uint32_t flags = 0;
  std::unique_ptr<GPUTextureDevice> device;
  TextureDrawValues draw_values;
  std::vector<uint8_t> pixels;      // CPU copy, width x height x bytes per pixel; empty when none
  std::vector<uint8_t> image_data;  // an image file as it came; empty when none
  GPUTexture* next = nullptr;
};

// What a texture made from pixels reports about itself.
struct TextureInfo {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bits_per_pixel = 0;
  int32_t mip_count = 0;
  uint32_t format = 0;
  uint32_t format_again = 0;
  int32_t spare = -1;
};

class TextureStore {
 public:
  explicit TextureStore(Graphics& p_graphics) : m_graphics(p_graphics) {}
  ~TextureStore();
  TextureStore(const TextureStore&) = delete;
  TextureStore& operator=(const TextureStore&) = delete;

  // ---- Records ----------------------------------------------------------------------------
  GPUTexture* CreateTexture(int32_t p_width, int32_t p_height, int32_t p_mip_count, uint32_t p_creation_flags,
                            uint32_t p_format);
  // Null when the pixels are too few for the size (nothing is made then).
  GPUTexture* CreateTextureFromPixels(const void* p_pixels, size_t p_byte_size, int32_t p_width,
                                      int32_t p_height, TextureInfo* out_info, uint32_t p_format);
  // Keeps a copy of the image data and reads its header; the pixels are decoded on first use.
  // Null when the data is not an image of a known container.
  GPUTexture* CreateTextureFromImageData(const void* p_data, size_t p_byte_size, TextureInfo* out_info,
                                         bool p_scalable);
  bool CopySurface(GPUTexture* p_texture, int32_t p_width, int32_t p_height, const void* p_pixels,
                   size_t p_byte_size, uint32_t p_format);
  bool UpdateTextureRegion(GPUTexture* p_texture, int32_t p_x, int32_t p_y, int32_t p_width,
                           int32_t p_height);
  void FreeTexture(GPUTexture* p_texture);

  // ---- Device objects ---------------------------------------------------------------------
  // p_mip_mode: 0 off, 1 on, 2 marked only, -1 targets and default textures.
  void SetupD3DTexture(GPUTexture* p_texture, int p_mip_mode, const void* p_pixels, int32_t p_width,
                       int32_t p_height);
  void EnsureDeviceTexture(GPUTexture* p_texture, bool p_resolve, int p_mip_mode,
                           const void* p_pixels = nullptr, int32_t p_width = 0, int32_t p_height = 0);
  void PrefetchTexture(GPUTexture* p_texture);
  void SetupTextureFromPixels(GPUTexture* p_texture, const void* p_pixels, int32_t p_width, int32_t p_height);
  void ReleaseDeviceTexture(GPUTexture* p_texture);
  // Drops the texture from the batch, the render-target stack and the stages, then releases its
  // device objects, without any message.
  void UnbindTexture(GPUTexture* p_texture);
  // Every texture without kTexKeep, or every texture when p_all.
  void EvictAllTextures(bool p_all);
  void UpdateMaxTextureSize();
  [[nodiscard]] int32_t MaxTextureSize() const { return m_max_texture_size; }

  // ---- Stages -----------------------------------------------------------------------------
  void BindTexture(int p_stage, GPUTexture* p_texture, bool p_force);
  void SetTextureStage(int p_stage, GPUTexture* p_texture);
  void ResetTextureStages();
  [[nodiscard]] GPUTexture* StageTexture(int p_stage) const;
  [[nodiscard]] uint64_t TextureSwaps() const { return m_texture_swaps; }

  // ---- Default textures -------------------------------------------------------------------
  void CreateWhiteTexture();
  void CreateWindowTarget();
  void FreeDefaultTextures();
  void RecreateDefaultTextures();
  void RecreateWindowTarget();
  [[nodiscard]] GPUTexture* WhiteTexture() const { return m_white; }
  [[nodiscard]] GPUTexture* WindowTarget() const { return m_window_target; }
  [[nodiscard]] GPUTexture* WindowDepth() const { return m_window_depth; }

  // The texture global scale (a power of two, 1 at start): scalable images are halved while it
  // allows when they are decoded.
  void SetGlobalScale(int32_t p_scale) { m_global_scale = p_scale; }
  [[nodiscard]] int32_t GlobalScale() const { return m_global_scale; }
  [[nodiscard]] GPUTexture* Head() const { return m_head; }

 private:
  void UploadWholeCopy(GPUTexture* p_texture);
  void MakeDepthObjects(GPUTexture* p_texture, std::unique_ptr<GPUTextureDevice>& p_device,
                        uint32_t p_levels);
  // A colour texture's texels: the pixels (null for none), or a source the device asks later.
  struct ColourSource {
    const uint8_t* pixels = nullptr;
    const gal::TexelSource& later;
  };
  bool MakeColourObjects(GPUTexture* p_texture, std::unique_ptr<GPUTextureDevice>& p_device,
                         const ColourSource& p_source, int32_t p_width, int32_t p_height, bool p_target);
  void AttachDeviceObjects(GPUTexture* p_texture, std::unique_ptr<GPUTextureDevice> p_device);
  void BindStageView(int p_stage, gal::ShaderResourceView* p_view);
  gal::ShaderResourceView* WhiteView();
  void Unlink(GPUTexture* p_texture);
  [[nodiscard]] int Halvings() const;

  Graphics& m_graphics;
  GPUTexture* m_head = nullptr;
  int32_t m_max_texture_size = 2048;
  GPUTexture* m_white = nullptr;
  GPUTexture* m_window_target = nullptr;
  GPUTexture* m_window_depth = nullptr;
  GPUTexture* m_stages[8] = {};
  uint64_t m_texture_swaps = 0;
  int32_t m_global_scale = 1;
};

// Halves 32-bit pixels once: 2 x 2 averages, or pair averages when one side is 1 (truncated).
[[nodiscard]] std::vector<uint32_t> HalveLevel(const std::vector<uint32_t>& p_source, int32_t p_width,
                                               int32_t p_height, int32_t* out_width, int32_t* out_height);

}  // namespace graphics
