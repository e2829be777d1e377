// The shader and font chunks: read into the renderer's shader and font tables (the main pass
// runs after graphics started), the font module's start before the chunks, and the files that
// font_add reads.
#include "runner/app/App_Text.h"

#include <string>
#include <utility>

#include "runner/data/Data.h"
#include "runner/graphics/Graphics.h"
#include "runner/host/Host.h"
#include "runner/platform/Platform.h"

namespace app {

namespace {

// Stands in for the platform's system font folder: the font package's folder.
constexpr const char kSystemFontFolder[] = "/usr/share/fonts/truetype/dejavu/";

bool ReadWhole(const std::string& p_path, std::vector<uint8_t>* out_bytes) {
  if (p_path.empty()) return false;
  platform::FileBytes file = platform::ReadRegularFile(p_path, platform::kAnyFileSize);
  if (file.status != platform::FileReadStatus::Read) return false;
  *out_bytes = std::move(file.bytes);
  return true;
}

}  // namespace

// font_add's name: the save area first, then the game's own files (both through the sandbox),
// then the system font folder by a plain file name only, as given and with ".ttf" appended.
bool ReadFontFile(const std::string& p_name, std::vector<uint8_t>* out_bytes) {
  char mapped[data::kMappedPathSize];
  if (data::MapPathForWrite(mapped, sizeof(mapped), p_name.c_str()) == 0 && ReadWhole(mapped, out_bytes))
    return true;
  if (data::MapPathForRead(mapped, sizeof(mapped), p_name.c_str()) == 0 && ReadWhole(mapped, out_bytes))
    return true;
  const bool plain =
      !p_name.empty() && p_name.find_first_of("/\\") == std::string::npos && p_name != "." && p_name != "..";
  if (!plain) return false;
  return ReadWhole(kSystemFontFolder + p_name, out_bytes) ||
         ReadWhole(kSystemFontFolder + p_name + ".ttf", out_bytes);
}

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
