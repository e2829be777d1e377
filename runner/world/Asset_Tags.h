#pragma once
// Asset tags: the set of known tag texts and, per asset, its ordered list of tags, read from the
// data file's tag chunk and changed at run time.
//
// Invariants: every distinct tag text is stored once and a tag is identified by its stored text
// (lists hold pointers to it, compared by identity); an empty text is never made a tag; an
// asset's list holds no tag twice. Assets are keyed (kind << 24) | (index & 0xFFFFFF). Stored
// texts live until the store is freed. A malformed chunk changes nothing.
//
// The store lives in the world. Threads: main thread only.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform {
class ByteReader;
}

namespace world {

using AssetTag = const std::string*;

[[nodiscard]] constexpr uint32_t AssetTagKey(int32_t p_index, int32_t p_kind) {
  return (uint32_t(p_kind) << 24) | (uint32_t(p_index) & 0xFFFFFF);
}

void TagsFree();

// The stored tags of the texts, in order; unknown texts are dropped unless p_create is set and
// the text is not empty, when it becomes a tag.
[[nodiscard]] std::vector<AssetTag> TagIntern(std::span<const char* const> p_texts, bool p_create);
// Appends the texts' tags the asset does not hold yet (making its list when missing); true when
// it gained a tag. False for a negative index.
bool AssetAddTags(int32_t p_index, int32_t p_kind, std::span<const char* const> p_texts);
// With p_all: whether the asset has every text as a tag (false when a text is no tag at all, true
// for no texts); without: whether it has any. False for an asset without a list.
[[nodiscard]] bool AssetHasTag(int32_t p_index, int32_t p_kind, std::span<const char* const> p_texts,
                               bool p_all);
// The asset's list, or null.
[[nodiscard]] const std::vector<AssetTag>* AssetGetTags(int32_t p_index, int32_t p_kind);
// Empties the asset's list; false when it has none.
bool AssetClearTags(int32_t p_index, int32_t p_kind);
// Removes the texts' tags from the list, each replaced by the list's last; true when any went.
bool AssetRemoveTags(int32_t p_index, int32_t p_kind, std::span<const char* const> p_texts);
// The names of the assets having any of the texts as a tag (assets without a name left out).
[[nodiscard]] std::vector<std::string> TagGetAssets(std::span<const char* const> p_texts);
// The indices of the assets of kind p_kind (-1: every kind) having any of the texts as a tag.
[[nodiscard]] std::vector<int32_t> TagGetAssetIds(std::span<const char* const> p_texts, int32_t p_kind);
// The same assets by their keys (kind << 24 | index).
[[nodiscard]] std::vector<uint32_t> TagGetAssetKeys(std::span<const char* const> p_texts, int32_t p_kind);

}  // namespace world
