#pragma once
// The draw colours and matrix slot that the hub's, the player's, the submarine's and the
// transitions' draw code share: one definition each, which those modules' headers bring into
// their own namespaces, so that a source naming two modules' copies means one constant.
//
// Threads: constants only.

#include <cstdint>

namespace game {

// The script's colours as BGR words.
inline constexpr int32_t kBlack = 0;
inline constexpr int32_t kWhite = 16777215;
// matrix_get / matrix_set's slot of the world matrix.
inline constexpr int32_t kMatrixWorld = 2;

}  // namespace game
