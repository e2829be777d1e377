#pragma once
// The colours, blend modes and matrix slot that the game's draw code passes to the built-ins, under
// the game's own names: one definition each, seen as written from every file's namespace inside
// `game` (and brought into the modules' namespaces by their headers), so that no file keeps a copy
// of its own.
//
// Threads: constants only.

#include <cstdint>

namespace game {

// The script's colours as BGR words.
inline constexpr int32_t kBlack = 0;
inline constexpr int32_t kWhite = 16777215;
// gpu_set_blendmode's modes.
inline constexpr int32_t kBlendNormal = 0;
inline constexpr int32_t kBlendAdd = 1;
inline constexpr int32_t kBlendMaximum = 2;
inline constexpr int32_t kBlendSubtract = 3;
// matrix_get / matrix_set's slot of the world matrix.
inline constexpr int32_t kMatrixWorld = 2;

}  // namespace game
