#pragma once
// What the runner asks of the renderer's texture pages at start-up: the installation of the
// texture-group chunk readers and the load step that makes the game data file's pages after the
// chunk walk (RegisterTexturePageSteps, declared in App.h; App_Textures.cpp).
//
// Threads: main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace app {

// InitRunner: RegisterTexturePageSteps.
void InstallTextureLoads();

}  // namespace app
