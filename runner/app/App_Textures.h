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
// A file of the game's folder, by a relative name that stays inside it; nullopt otherwise or when
// it cannot be read.
[[nodiscard]] std::optional<std::vector<uint8_t>> ReadBundleFile(const std::string& p_name);
// Runs p_job on a job thread; false when there is no job manager or the queue refused it.
[[nodiscard]] bool SubmitJob(std::function<void()> p_job);

}  // namespace app
