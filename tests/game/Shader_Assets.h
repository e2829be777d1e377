#pragma once
// Shader assets for the game's in-process tests: the manifest's shaders as empty slots, read into
// the graphics module as the data file's chunk is, so that the game's code can bind them by index
// (without a device shader the batch draws with its built-in one).
//
// Threads: main thread only.

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <vector>

#include "game/assets/Asset_Manifest.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/platform/Platform.h"
#include "tools/wad/Wad_Shaders.h"

namespace game::testing_support {

// Loads every shader of the manifest as an empty slot. The file returned holds the bytes they were
// read from and must outlive them; a refused chunk fails the test.
inline wad::WadFile LoadEmptyShaders() {
  wad::WadWriter writer;
  const std::vector<std::optional<wad::ShaderSpec>> shaders(assets::Shaders().size());
  writer.AddChunk("SHDR", wad::BuildShaderChunk(writer, shaders));
  wad::WadFile file = writer.Finish();
  EXPECT_TRUE(file.Ok()) << file.error;
  const std::span<const uint8_t> bytes(file.bytes);
  for (const wad::ChunkPlace& chunk : file.chunks) {
    if (chunk.tag != "SHDR") continue;
    EXPECT_TRUE(graphics::Graphics::Get()->shaders.LoadChunk(
        platform::ByteReader(bytes.subspan(chunk.offset + 8, chunk.size)), platform::ByteReader(bytes)));
  }
  return file;
}

}  // namespace game::testing_support
