#pragma once
// Whole-file reads and writes for the wad tool and its tests.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace wad {

// The file's bytes, or none when it cannot be opened or read.
[[nodiscard]] std::optional<std::vector<uint8_t>> ReadFileBytes(const std::filesystem::path& p_path);

// Writes the bytes as the whole file (created or truncated). False when any step fails.
[[nodiscard]] bool WriteFileBytes(const std::filesystem::path& p_path, std::span<const uint8_t> p_bytes);

}  // namespace wad
