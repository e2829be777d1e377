// The debugger's reads of the game's assets by number: a page of a buffer's bytes, the pixels of a
// surface or a texture, and a flex-panel node as its struct; and what the paused state carries of
// the renderer: its graphics state, the textures in use and the surfaces. Every number is looked
// up in its own table; one that names nothing live is answered as missing.
#include <algorithm>

#include "runner/data/Data.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/script/Script_Host.h"
#include "runner/ui/Ui.h"
#include "runner/vm/Debug_Link.h"

namespace vm {

namespace {

constexpr uint32_t kMissing = 0xFFFFFFFFu;
constexpr int32_t kBufferPageBytes = 1024;
constexpr int32_t kPixelBytes = 4;
// The render states, the draw colour, the draw alpha and a closing 0.
constexpr int32_t kGraphicsStateWords = graphics::kRenderStateBlockWords + 3;

// The texture of the surface format that a surface (p_is_texture false) or a texture page names;
// null when there is none, or it has another format.
graphics::GPUTexture* PixelSource(graphics::Graphics& r_graphics, int32_t p_id, bool p_is_texture,
                                  int32_t* out_texture) {
  *out_texture = p_id;
  if (!p_is_texture) {
    const graphics::SurfaceRecord* surface = r_graphics.surfaces.Find(p_id);
    if (surface == nullptr) return nullptr;
    *out_texture = surface->texture;
  }
  const graphics::TexturePage* page = r_graphics.texture_pages.Find(*out_texture);
  graphics::GPUTexture* texture = page != nullptr ? page->texture : nullptr;
  return texture != nullptr && texture->format == graphics::kSurfaceRgba8 ? texture : nullptr;
}

}  // namespace

void WriteGraphicsState(ReplyWriter& r_reply) {
  const graphics::Graphics* graphics = graphics::Graphics::Get();
  if (graphics == nullptr) {
    r_reply.U32(0);
    return;
  }
  r_reply.U32(uint32_t(kGraphicsStateWords));
  for (uint32_t word : graphics->render_states.RenderStateBlock()) r_reply.U32(word);
  r_reply.U32(graphics->draw.ColourWord());
  r_reply.U32(graphics->draw.AlphaByte());
  r_reply.U32(0);
}

void WriteTexturesAndSurfaces(ReplyWriter& r_reply) {
  graphics::Graphics* graphics = graphics::Graphics::Get();
  std::vector<int32_t> textures;
  std::vector<graphics::SurfaceRecord> surfaces;
  if (graphics != nullptr) {
    for (int32_t index = 0; index < graphics->texture_pages.AllocatedCount(); ++index) {
      const graphics::TexturePage* page = graphics->texture_pages.Find(index);
      if (page != nullptr && page->texture != nullptr) textures.push_back(index);
    }
    surfaces = graphics->surfaces.Records();
  }
  r_reply.U32(uint32_t(textures.size()));
  r_reply.U32(uint32_t(surfaces.size()));
  for (int32_t index : textures) r_reply.S32(index);
  for (const graphics::SurfaceRecord& surface : surfaces) {
    r_reply.S32(surface.id);
    r_reply.S32(surface.texture);
  }
}

bool WriteBuffers(platform::ByteReader& r_request, ReplyWriter& r_reply) {
  const uint32_t count = ReadCount(r_request, 2 * sizeof(uint32_t));
  if (r_request.Failed()) return false;
  r_reply.U32(count);
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t index = r_request.I32();
    const uint32_t page = r_request.U32();
    r_reply.U32(uint32_t(index));
    const data::IBuffer* buffer = data::FindBufferByIndex(index);
    if (buffer == nullptr || buffer->Data() == nullptr) {
      r_reply.U32(kMissing);
      continue;
    }
    const int32_t size = std::max(buffer->Size(), 0);
    int64_t offset = int64_t(page) * kBufferPageBytes;
    if (offset >= size) offset = size > 0 ? int64_t(size - 1) / kBufferPageBytes * kBufferPageBytes : 0;
    const int32_t bytes = int32_t(std::clamp<int64_t>(size - offset, 0, kBufferPageBytes));
    r_reply.U32(uint32_t(size));
    r_reply.U32(uint32_t(buffer->Kind()));
    r_reply.U32(uint32_t(buffer->Alignment()));
    r_reply.U32(uint32_t(buffer->Tell()));
    r_reply.U32(uint32_t(offset));
    r_reply.U32(uint32_t(bytes));
    r_reply.Raw(buffer->Data() + offset, size_t(bytes));
  }
  return !r_request.Failed();
}

bool WriteSurfaces(platform::ByteReader& r_request, ReplyWriter& r_reply) {
  const uint32_t count = ReadCount(r_request, 2 * sizeof(uint32_t));
  if (r_request.Failed()) return false;
  r_reply.U32(count);
  graphics::Graphics* graphics = graphics::Graphics::Get();
  if (graphics != nullptr && graphics->Device() != nullptr) graphics->FlushBatch();
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t id = r_request.I32();
    const bool is_texture = r_request.U32() != 0;
    int32_t texture_index = -1;
    graphics::GPUTexture* texture = graphics != nullptr && graphics->Device() != nullptr
                                        ? PixelSource(*graphics, id, is_texture, &texture_index)
                                        : nullptr;
    std::vector<uint8_t> pixels;
    size_t expected = 0;
    if (texture != nullptr) {
      pixels = graphics->ReadTextureRect(texture, 0, 0, texture->width, texture->height);
      expected = size_t(std::max(texture->width, 0)) * size_t(std::max(texture->height, 0)) * kPixelBytes;
    }
    if (expected == 0 || pixels.size() != expected) {
      r_reply.S32(-1);
      continue;
    }
    r_reply.S32(texture_index);
    r_reply.S32(is_texture ? -1 : id);
    r_reply.U32(uint32_t(texture->width));
    r_reply.U32(uint32_t(texture->height));
    r_reply.U32(uint32_t(pixels.size()));
    r_reply.Raw(pixels.data(), pixels.size());
  }
  return !r_request.Failed();
}

bool WriteFlexNodes(platform::ByteReader& r_request, ReplyWriter& r_reply) {
  const uint32_t count = ReadCount(r_request, sizeof(uint64_t));
  if (r_request.Failed()) return false;
  r_reply.U32(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t index = r_request.U64();
    r_reply.U64(index);
    script::RValue node{};
    script::RValueInitUnset(&node);
    // The struct is a new object of the collector, made on the main thread only.
    if (index <= uint64_t(INT32_MAX) && script::IsMainThread())
      ui::FlexNodeStructForDebugger(int32_t(index), &node);
    if (script::IsKind(node, script::ValueKind::Object) && node.pObj != nullptr) {
      r_reply.U32(1);
      WriteMembers(r_reply, node.pObj);
    } else {
      r_reply.U32(0);
    }
    script::RValueFree(&node);
  }
  return !r_request.Failed();
}

}  // namespace vm
