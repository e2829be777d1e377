// The shader and font chunks: read into the renderer's shader and font tables (the main pass
// runs after graphics started) and the font module's start before the chunks.
#include "runner/app/App_Text.h"

#include <string>
#include <utility>

#include "runner/data/Data.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/host/Host.h"
#include "runner/platform/Platform.h"

namespace app {

namespace {

host::ChunkStatus ReadShaders(host::ChunkInput& p_chunk) {
  graphics::Graphics* graphics = graphics::Graphics::Get();
  if (graphics == nullptr) return host::ChunkStatus::Declined;
  if (!graphics->shaders.LoadChunk(p_chunk.Payload(), p_chunk.File()))
    return p_chunk.Refuse("a shader record lies outside the file");
  graphics->fonts.SDFShadersInit();
  return host::ChunkStatus::Read;
}

// Filter and effect definitions: read whole before any is added.
host::ChunkStatus ReadEffects(host::ChunkInput& p_chunk) {
  graphics::Graphics* graphics = graphics::Graphics::Get();
  if (graphics == nullptr) return host::ChunkStatus::Declined;
  std::string error;
  if (!graphics->effects.LoadChunk(p_chunk.Payload(), p_chunk.File(), &error))
    return p_chunk.Refuse("%s", error.c_str());
  return host::ChunkStatus::Read;
}

host::ChunkStatus ReadFonts(host::ChunkInput& p_chunk) {
  graphics::Graphics* graphics = graphics::Graphics::Get();
  if (graphics == nullptr) return host::ChunkStatus::Declined;
  if (!graphics->fonts.LoadChunk(p_chunk.Payload(), p_chunk.File(), p_chunk.FormatVersion()))
    return p_chunk.Refuse("a font record lies outside the file");
  return host::ChunkStatus::Read;
}

void InitFonts() {
  graphics::Graphics* graphics = graphics::Graphics::Get();
  if (graphics == nullptr) return;
  graphics->fonts.Init();
}

}  // namespace

void InstallTextReaders() {
  host::RegisterChunkReader("SHDR", ReadShaders);
  host::RegisterChunkReader("FONT", ReadFonts);
  host::RegisterChunkReader("FEDS", ReadEffects);
  host::RegisterLoadStep(host::LoadStep::Fonts, InitFonts);
}

}  // namespace app
