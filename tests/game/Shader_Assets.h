#pragma once
// Shader assets for the game's in-process tests: the manifest's shaders as empty slots, read into
// the graphics module as the data file's chunk is, so that the game's code can bind them by index
// (without a device shader the batch draws with its built-in one); or the demo's own shaders, read
// from the shader chunk of the data file the build wrote.
//
// Threads: main thread only.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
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

// Loads the shader chunk of the data file at p_path (a chunk tag and a little-endian size before
// each chunk, after the file's own eight bytes). The bytes returned must outlive the shaders; a
// file without a readable chunk fails the test.
inline std::vector<uint8_t> LoadDataFileShaders(const std::string& p_path) {
  std::ifstream in(p_path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  constexpr size_t kChunkHead = 8;
  for (size_t at = kChunkHead; at + kChunkHead <= bytes.size();) {
    uint32_t size = 0;
    std::memcpy(&size, bytes.data() + at + 4, sizeof(size));
    if (size > bytes.size() - at - kChunkHead) break;
    if (std::memcmp(bytes.data() + at, "SHDR", 4) == 0) {
      const std::span<const uint8_t> all(bytes);
      EXPECT_TRUE(graphics::Graphics::Get()->shaders.LoadChunk(
          platform::ByteReader(all.subspan(at + kChunkHead, size)), platform::ByteReader(all)));
      return bytes;
    }
    at += kChunkHead + size;
  }
  ADD_FAILURE() << "no shader chunk in " << p_path;
  return bytes;
}

}  // namespace game::testing_support
