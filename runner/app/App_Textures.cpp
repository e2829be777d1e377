// The texture pages of the game data file: after the chunk walk, every "TXTR" record becomes a
// page of the renderer's table (its image's header read now, its pixels decoded on first use),
// and every "TPAG" entry's page number is rewritten to the page's index.
#include <cstdint>
#include <vector>

#include "runner/app/App_Startup.h"
#include "runner/graphics/Graphics.h"
#include "runner/host/Host.h"

namespace app {

namespace {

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
}

}  // namespace

void RegisterTexturePageSteps() { host::RegisterLoadStep(host::LoadStep::AfterChunks, CreateTexturePages); }

}  // namespace app
