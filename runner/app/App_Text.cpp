// The shader chunk: read into the renderer's shader table, which compiles every shader on the
// device (the main pass runs after graphics started).
#include "runner/app/App_Text.h"

#include "runner/graphics/Graphics.h"
#include "runner/host/Host.h"

namespace app {

namespace {

host::ChunkStatus ReadShaders(host::ChunkInput& p_chunk) {
  graphics::Graphics* graphics = graphics::Graphics::Get();
  if (graphics == nullptr) return host::ChunkStatus::Declined;
  if (!graphics->shaders.LoadChunk(p_chunk.Payload(), p_chunk.File()))
    return p_chunk.Refuse("a shader record lies outside the file");
  return host::ChunkStatus::Read;
}

}  // namespace

void InstallTextReaders() { host::RegisterChunkReader("SHDR", ReadShaders); }

}  // namespace app
