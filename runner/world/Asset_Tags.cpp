/*
 * Keeps the tags of assets and answers which asset has which tag. Each text is stored once in the
 * store's known set, and the asset lists hold pointers to those entries, so comparing tags is
 * comparing pointers. TagsLoad builds a whole store and puts it in the world state, where the
 * other functions change or search it. Searches look texts up without adding them. Replacing the
 * store, as TagsLoad and TagsFree do, ends the life of any AssetTag or list pointer a caller still
 * holds.
 */
#include "runner/world/Asset_Tags.h"

#include <algorithm>

#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/world/World.h"
#include "runner/world/World_State.h"

namespace world {

namespace {

constexpr uint32_t kTagsVersion = 1;

detail::TagStore& Store() {
  return World::State().tags;
}

AssetTag Intern(detail::TagStore& r_store, std::string_view p_text, bool p_create) {
  auto found = r_store.known.find(p_text);
  if (found != r_store.known.end()) return &*found;
  if (!p_create || p_text.empty()) return nullptr;
  return &*r_store.known.emplace(p_text).first;
}

std::vector<AssetTag>* ListOf(int32_t p_index, int32_t p_kind) {
  detail::TagStore& store = Store();
  auto found = store.assets.find(AssetTagKey(p_index, p_kind));
  return found != store.assets.end() ? &found->second : nullptr;
}

bool Holds(const std::vector<AssetTag>& p_list, AssetTag p_tag) {
  return std::find(p_list.begin(), p_list.end(), p_tag) != p_list.end();
}

bool HoldsAny(const std::vector<AssetTag>& p_list, const std::vector<AssetTag>& p_tags) {
  return std::any_of(p_tags.begin(), p_tags.end(), [&](AssetTag p_tag) { return Holds(p_list, p_tag); });
}

}  // namespace

// The payload holds the version, the tag count, the text offsets, the asset count and the record
// offsets; texts and records are then found by offset in p_file. With 3 tags the asset count is at
// 20 and the first record offset at 24.
bool TagsLoad(platform::ByteReader& p_payload, platform::ByteReader& p_file) {
  const uint32_t version = p_payload.U32At(0);
  if (p_payload.Failed()) return false;
  if (version != kTagsVersion) {
    platform::ReleaseConsole().Output("unknown TAGS_VERSION:%d expected:%d\n", int32_t(version),
                                      int32_t(kTagsVersion));
    Store() = detail::TagStore{};
    return true;
  }
  // Filled apart from the current store, so a load that fails halfway leaves the current tags as
  // they were.
  detail::TagStore store;
  const uint32_t tag_count = p_payload.U32At(4);
  if (p_payload.Failed() || !p_payload.Fits(tag_count, 4)) return false;
  for (uint32_t i = 0; i < tag_count; ++i) {
    std::string_view text = p_file.TextAt(p_payload.U32At(8 + size_t(i) * 4));
    if (p_file.Failed() || p_payload.Failed()) return false;
    (void)Intern(store, text, true);
  }
  const size_t assets_at = 8 + size_t(tag_count) * 4;
  const uint32_t asset_count = p_payload.U32At(assets_at);
  // Failed is tested first: once the count has been read, the subtraction cannot go below zero.
  // The 64-bit product keeps a count of 0x40000000 from wrapping to 0.
  if (p_payload.Failed() || uint64_t(asset_count) * 4 > p_payload.Size() - assets_at - 4) return false;
  for (uint32_t k = 0; k < asset_count; ++k) {
    const uint32_t record = p_payload.U32At(assets_at + 4 + size_t(k) * 4);
    const uint32_t key = p_file.U32At(record);
    const uint32_t count = p_file.U32At(size_t(record) + 4);
    if (p_payload.Failed() || p_file.Failed() || uint64_t(record) + 8 + uint64_t(count) * 4 > p_file.Size())
      return false;
    // A key that occurs twice adds to the same list, and tags already there are skipped.
    std::vector<AssetTag>& list = store.assets[key];
    for (uint32_t t = 0; t < count; ++t) {
      std::string_view text = p_file.TextAt(p_file.U32At(size_t(record) + 8 + size_t(t) * 4));
      if (p_file.Failed()) return false;
      AssetTag tag = Intern(store, text, true);
      if (tag && !Holds(list, tag)) list.push_back(tag);
    }
  }
  Store() = std::move(store);
  return true;
}

void TagsFree() {
  Store() = detail::TagStore{};
}

// The result can be shorter than p_texts: null and empty texts are left out, and so are unknown
// ones unless p_create is set.
std::vector<AssetTag> TagIntern(std::span<const char* const> p_texts, bool p_create) {
  detail::TagStore& store = Store();
  std::vector<AssetTag> tags;
  for (const char* text : p_texts)
    if (AssetTag tag = text ? Intern(store, text, p_create) : nullptr) tags.push_back(tag);
  return tags;
}

bool AssetAddTags(int32_t p_index, int32_t p_kind, std::span<const char* const> p_texts) {
  if (p_index < 0) return false;
  // Makes the asset's entry even if no tag is added, so AssetGetTags then gives an empty list, not
  // null.
  std::vector<AssetTag>& list = Store().assets[AssetTagKey(p_index, p_kind)];
  const size_t before = list.size();
  for (AssetTag tag : TagIntern(p_texts, true))
    if (!Holds(list, tag)) list.push_back(tag);
  return list.size() > before;
}

bool AssetHasTag(int32_t p_index, int32_t p_kind, std::span<const char* const> p_texts, bool p_all) {
  const std::vector<AssetTag>* list = ListOf(p_index, p_kind);
  if (!list) return false;
  const std::vector<AssetTag> tags = TagIntern(p_texts, false);
  // A shorter list means some text is no known tag, so no asset can have them all: two texts with
  // one unknown give 1 < 2.
  if (p_all && tags.size() < p_texts.size()) return false;
  if (p_all)
    return std::all_of(tags.begin(), tags.end(), [&](AssetTag p_tag) { return Holds(*list, p_tag); });
  return HoldsAny(*list, tags);
}

const std::vector<AssetTag>* AssetGetTags(int32_t p_index, int32_t p_kind) {
  return ListOf(p_index, p_kind);
}

bool AssetClearTags(int32_t p_index, int32_t p_kind) {
  std::vector<AssetTag>* list = p_index >= 0 ? ListOf(p_index, p_kind) : nullptr;
  if (!list) return false;
  // The entry stays with an empty list, and the answer is true even if it was empty before.
  list->clear();
  return true;
}

bool AssetRemoveTags(int32_t p_index, int32_t p_kind, std::span<const char* const> p_texts) {
  std::vector<AssetTag>* list = p_index >= 0 ? ListOf(p_index, p_kind) : nullptr;
  if (!list) return false;
  bool removed = false;
  for (AssetTag tag : TagIntern(p_texts, false)) {
    // The last tag fills the gap, so order is not kept: removing a from a, b, c leaves c, b.
    auto found = std::find(list->begin(), list->end(), tag);
    if (found == list->end()) continue;
    *found = list->back();
    list->pop_back();
    removed = true;
  }
  return removed;
}

std::vector<std::string> TagGetAssets(std::span<const char* const> p_texts) {
  std::vector<std::string> names;
  const std::vector<AssetTag> tags = TagIntern(p_texts, false);
  if (tags.empty()) return names;
  for (const auto& [key, list] : Store().assets) {
    if (!HoldsAny(list, tags)) continue;
    if (const char* name = script::AssetGetName(int32_t(key & 0xFFFFFF), int32_t(key >> 24)))
      names.emplace_back(name);
  }
  return names;
}

std::vector<uint32_t> TagGetAssetKeys(std::span<const char* const> p_texts, int32_t p_kind) {
  std::vector<uint32_t> keys;
  const std::vector<AssetTag> tags = TagIntern(p_texts, false);
  if (tags.empty()) return keys;
  for (const auto& [key, list] : Store().assets) {
    if (p_kind != -1 && int32_t(key >> 24) != p_kind) continue;
    if (HoldsAny(list, tags)) keys.push_back(key);
  }
  return keys;
}

std::vector<int32_t> TagGetAssetIds(std::span<const char* const> p_texts, int32_t p_kind) {
  std::vector<int32_t> ids;
  // The kind is dropped here, so with p_kind -1 the keys 0x01000005 and 0x02000005 both give 5.
  for (uint32_t key : TagGetAssetKeys(p_texts, p_kind)) ids.push_back(int32_t(key & 0xFFFFFF));
  return ids;
}

}  // namespace world
