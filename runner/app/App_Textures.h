#pragma once
// What the runner asks of the renderer's texture pages: the texture-group chunk reader, the load
// step that makes the game data file's pages after the chunk walk, and the files and job threads
// the texture load manager reads and decodes with (App_Textures.cpp).
//
// Threads: main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace app {

// InitRunner: the chunk reader and load step below.
void InstallTextureLoads();
// The texture-group chunk reader and the load step (tests that load texture pages call it alone).
void RegisterTexturePageSteps();

}  // namespace app
