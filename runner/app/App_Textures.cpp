// The texture pages of the game data file, their groups and embedded images: "TGIN" becomes the
// load manager's group table and "EMBI" the embedded-image table; after the chunk walk every
// "TXTR" record becomes a page of the renderer's table (its image's header read now, its pixels
// decoded on first use), every "TPAG" entry's page number is rewritten to the page's index, the
// groups learn their pages and the fallback image is found. The pages of dynamic groups are read
// from files beside the game file, decoded on the job threads, and finished once a frame (by the
// frame's draw).
#include "runner/app/App_Textures.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "runner/app/App.h"
#include "runner/data/Data.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/host/Host.h"
#include "runner/layer/Layer.h"
#include "runner/platform/Platform.h"
#include "runner/world/World.h"

namespace app {

namespace {

host::ChunkStatus ReadTextureGroups(host::ChunkInput& p_chunk) {
  graphics::Graphics* graphics = graphics::Graphics::Get();
  if (graphics == nullptr) return host::ChunkStatus::Read;
  const platform::ByteReader payload = p_chunk.Payload();
  const platform::ByteReader file = p_chunk.File();
  std::string error;
  if (!graphics->texture_loads.ReadGroups({payload.Data(), payload.Size()}, {file.Data(), file.Size()},
                                          &error))
    return p_chunk.Refuse("%s", error.c_str());
  return host::ChunkStatus::Read;
}

host::ChunkStatus ReadEmbeddedImages(host::ChunkInput& p_chunk) {
  graphics::Graphics* graphics = graphics::Graphics::Get();
  if (graphics == nullptr) return host::ChunkStatus::Read;
  const platform::ByteReader payload = p_chunk.Payload();
  std::string error;
  if (!graphics->embedded_images.Load({payload.Data(), payload.Size()}, host::GameData(), &error))
    return p_chunk.Refuse("%s", error.c_str());
  layer::ParticleShapesBindImages();
  return host::ChunkStatus::Read;
}

void CreateTexturePages() {
  graphics::Graphics* graphics = graphics::Graphics::Get();
  if (graphics == nullptr) return;
  graphics::TexturePageTable& pages = graphics->texture_pages;
  pages.ForgetFilePages();
  std::vector<int32_t> indices;
  const std::span<const host::TexturePageRecord> records = host::TexturePages();
  for (size_t number = 0; number < records.size(); ++number) {
    const host::TexturePageRecord& record = records[number];
    const int32_t index =
        pages.CreateFromChunk(record.data, record.data != nullptr ? record.data_size : 0, record.flags);
    graphics::TexturePage& page = *pages.Find(index);
    page.page_number = int32_t(number);
    page.file_number = int32_t(record.group_index);
    page.mip_count = int32_t(record.level_count);
    if (record.data == nullptr) pages.SetExpectedSize(index, int32_t(record.width), int32_t(record.height));
    indices.push_back(index);
  }
  host::RewriteTexturePageIndices(indices);
  pages.SetFallbackEntry(graphics->embedded_images.FindFallback());
  graphics->texture_loads.AssignPages(indices);
}

}  // namespace

void RegisterTexturePageSteps() {
  host::RegisterChunkReader("TGIN", ReadTextureGroups);
  host::RegisterChunkReader("EMBI", ReadEmbeddedImages);
  host::RegisterLoadStep(host::LoadStep::AfterChunks, CreateTexturePages);
}

void InstallTextureLoads() {
  RegisterTexturePageSteps();
}

}  // namespace app
