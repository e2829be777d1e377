#pragma once
// Placeholder chunks: one chunk of any kind the runner's loader lists, with the smallest payload
// that kind's reader accepts, so that a file can hold one chunk of every kind.
//
// The listed kinds are the tags the loader dispatches (aliases of the general settings left
// out). A placeholder is an empty list for the kinds whose payload is a list (a u32 count of
// 0) (the embedded images and texture groups: a u32 version of 1 before it), and what the builders of
// Wad_Header.h and Wad_Assets.h write by default for the others; the general settings name room 0 as the
// first room, and the room list holds that one empty room, so a file of placeholders alone is a game that
// starts and runs. The particle chunks hold one emitter and one particle system of it. When a reader lands
// that needs more than an empty list, its kind's row here gets the payload it accepts.

#include <span>
#include <string_view>

#include "tools/wad/Wad_Writer.h"

namespace wad {

// The listed kinds, in the order a file of placeholders holds them.
[[nodiscard]] std::span<const std::string_view> ListedChunkKinds();
[[nodiscard]] bool IsListedChunkKind(std::string_view p_tag);
// Appends a placeholder chunk of kind p_tag; false (nothing added) when the kind is not listed.
[[nodiscard]] bool AddPlaceholderChunk(WadWriter& p_writer, std::string_view p_tag);

}  // namespace wad
