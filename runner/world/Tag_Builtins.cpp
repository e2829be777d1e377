// The asset tag built-ins: tag_get_asset_ids, tag_get_assets and the asset_*_tags family over
// the world's tag store.
//
// An asset is named by its name, by an asset reference, or by a number with the asset kind as the
// optional last argument (then required). Tag lists are a string or an array of strings (other
// elements skipped). Every result is set to its failure value (0, or an empty array) before the
// arguments are checked, so an error leaves that value.
#include <optional>
#include <string>
#include <vector>

#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/world/Asset_Tags.h"
#include "runner/world/World.h"
#include "runner/world/World_Builtin_Rows.h"

namespace world {

namespace {

using script::RValue;
using script::ValueKind;
using script::VVObjectBase;

constexpr int32_t kLastAssetKind = script::kAssetKindCount - 1;

// The texts of a "string or array of strings" argument, pointing into the argument's strings;
// nothing (after a line on the debug console) for anything else or an array without storage.
std::optional<std::vector<const char*>> StringListArgument(const RValue* p_args, int32_t p_index,
                                                           const char* p_name) {
  const RValue& value = p_args[p_index];
  std::vector<const char*> texts;
  if (script::IsKind(value, ValueKind::String)) {
    texts.push_back(script::ArgumentToString(p_args, p_index));
    return texts;
  }
  if (!script::IsKind(value, ValueKind::Array)) {
    platform::DebugConsole().Output("%s: parameter %d should be string or array of strings\n", p_name,
                                    p_index + 1);
    return std::nullopt;
  }
  if (!value.pArray || !value.pArray->m_elements) {
    platform::DebugConsole().OutputError("%s: array parameter %d invalid\n", p_name, p_index + 1);
    return std::nullopt;
  }
  for (int32_t i = 0; i < value.pArray->m_length; ++i) {
    const RValue& element = value.pArray->m_elements[i];
    if (script::IsKind(element, ValueKind::String) && element.pString)
      texts.push_back(element.pString->Text());
  }
  return texts;
}

struct NamedAsset {
  int32_t index = -1;
  int32_t kind = -1;
  bool ok = false;  // false after an error
};

// The error texts of one built-in: its name as the texts print it.
struct TagCall {
  const char* name;
  int32_t kind_argument;  // the position of the optional kind argument
};

NamedAsset NameAsset(const TagCall& p_call, int p_argc, const RValue* p_args) {
  NamedAsset asset;
  if (p_argc != p_call.kind_argument && p_argc != p_call.kind_argument + 1) {
    script::ReportRuntimeError("%s() - wrong number of arguments", p_call.name);
    return asset;
  }
  const bool has_kind = p_argc > p_call.kind_argument;
  const RValue& value = p_args[0];
  bool numeric = false;
  if (script::IsKind(value, ValueKind::String)) {
    asset.index = script::AssetFindByName(script::ArgumentToString(p_args, 0), &asset.kind);
  } else if (script::IsKind(value, ValueKind::Ref)) {
    const uint32_t tag = script::RefTag(value);
    if (tag >= script::kAssetTagBase && tag <= (script::kAssetTagBase | uint32_t(kLastAssetKind))) {
      asset.kind = int32_t(tag - script::kAssetTagBase);
      asset.index = script::RefIndex(value);
    }
  } else {
    numeric = true;
    asset.index = script::ArgumentToInt32(p_args, 0);
  }
  if (numeric && !has_kind) {
    script::ReportRuntimeError("%s() - asset type argument is required for numeric asset indexes",
                               p_call.name);
    return asset;
  }
  if (has_kind) {
    const int32_t kind = script::ArgumentToInt32(p_args, p_call.kind_argument);
    if (!numeric && asset.index >= 0 && kind != asset.kind) {
      const char* name = script::AssetGetName(asset.index, asset.kind);
      script::ReportRuntimeError("%s() - asset '%s' is a %s, but optional asset type argument specified a %s",
                                 p_call.name, name ? name : "", script::AssetKindName(asset.kind),
                                 script::AssetKindName(kind));
      return asset;
    }
    if (numeric) asset.kind = kind;
  }
  asset.ok = true;
  return asset;
}

void SetEmptyArray(RValue& r_result) {
  script::RValueFree(&r_result);
  script::RValueInitNewArray(&r_result, 0);
}

void AppendString(RValue& r_array, const char* p_text, int32_t p_at) {
  RValue text;
  script::RValueInitStringCopy(&text, p_text);
  script::ArraySetElementNoCopy(&r_array, &text, nullptr, p_at);
}

void AssetGetTagsBuiltin(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  SetEmptyArray(r_result);
  const NamedAsset asset = NameAsset({"asset_get_tags", 1}, p_argc, p_args);
  if (!asset.ok || asset.index < 0) return;
  const std::vector<AssetTag>* tags = AssetGetTags(asset.index, asset.kind);
  if (!tags) return;
  for (size_t i = 0; i < tags->size(); ++i) AppendString(r_result, (*tags)[i]->c_str(), int32_t(i));
}

void AssetClearTagsBuiltin(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  script::RValueSetReal(&r_result, 0);
  const NamedAsset asset = NameAsset({"asset_clear_tags", 1}, p_argc, p_args);
  if (asset.ok && asset.index >= 0)
    script::RValueSetReal(&r_result, AssetClearTags(asset.index, asset.kind) ? 1 : 0);
}

// The four that take a tag list: p_list_name is the name the list's console lines print.
template <typename Work>
void TagListBuiltin(RValue& r_result, const char* p_name, const char* p_list_name, int p_argc,
                    const RValue* p_args, Work&& p_work) {
  script::RValueSetReal(&r_result, 0);
  const NamedAsset asset = NameAsset({p_name, 2}, p_argc, p_args);
  if (!asset.ok) return;
  const std::optional<std::vector<const char*>> texts = StringListArgument(p_args, 1, p_list_name);
  if (!texts) return;
  script::RValueSetReal(&r_result, p_work(asset, std::span<const char* const>(*texts)) ? 1 : 0);
}

void AssetAddTagsBuiltin(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  TagListBuiltin(
      r_result, "asset_add_tags", "asset_add_tags", p_argc, p_args,
      [](const NamedAsset& a, auto texts) { return a.index >= 0 && AssetAddTags(a.index, a.kind, texts); });
}
void AssetRemoveTagsBuiltin(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  TagListBuiltin(r_result, "asset_remove_tags", "asset_remove_tags", p_argc, p_args,
                 [](const NamedAsset& a, auto texts) {
                   return a.index >= 0 && AssetRemoveTags(a.index, a.kind, texts);
                 });
}
void AssetHasTagsBuiltin(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  TagListBuiltin(r_result, "asset_has_tags", "asset_has_tag", p_argc, p_args,
                 [](const NamedAsset& a, auto texts) { return AssetHasTag(a.index, a.kind, texts, true); });
}
void AssetHasAnyTagBuiltin(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  TagListBuiltin(r_result, "asset_has_any_tag", "asset_has_tag", p_argc, p_args,
                 [](const NamedAsset& a, auto texts) { return AssetHasTag(a.index, a.kind, texts, false); });
}

// Assets of every kind (-1) answer references of their own kind.
void TagGetAssetIdsBuiltin(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  SetEmptyArray(r_result);
  if (p_argc != 2) {
    script::ReportRuntimeError("tag_get_asset_ids() - wrong number of arguments");
    return;
  }
  const std::optional<std::vector<const char*>> texts = StringListArgument(p_args, 0, "tag_get_asset_ids");
  if (!texts) return;
  const int32_t kind = script::ArgumentToInt32(p_args, 1);
  int32_t at = 0;
  for (uint32_t key : TagGetAssetKeys(*texts, kind)) {
    RValue reference;
    const uint32_t asset_kind = kind == -1 ? key >> 24 : uint32_t(kind);
    script::RValueInitRef(&reference, script::kAssetTagBase | asset_kind, int32_t(key & 0xFFFFFF));
    script::ArraySetElementNoCopy(&r_result, &reference, nullptr, at++);
  }
}

void TagGetAssetsBuiltin(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  SetEmptyArray(r_result);
  if (p_argc != 1) {
    script::ReportRuntimeError("tag_get_assets() - wrong number of arguments");
    return;
  }
  const std::optional<std::vector<const char*>> texts = StringListArgument(p_args, 0, "tag_get_assets");
  if (!texts) return;
  int32_t at = 0;
  for (const std::string& name : TagGetAssets(*texts)) AppendString(r_result, name.c_str(), at++);
}

constexpr WorldBuiltinRow kTagBuiltins[] = {
    {"tag_get_asset_ids", 2, TagGetAssetIdsBuiltin},  {"tag_get_assets", 1, TagGetAssetsBuiltin},
    {"asset_get_tags", 1, AssetGetTagsBuiltin},       {"asset_add_tags", 2, AssetAddTagsBuiltin},
    {"asset_remove_tags", 2, AssetRemoveTagsBuiltin}, {"asset_has_tags", 2, AssetHasTagsBuiltin},
    {"asset_has_any_tag", 2, AssetHasAnyTagBuiltin},  {"asset_clear_tags", 1, AssetClearTagsBuiltin},
};

}  // namespace

void RegisterTagBuiltins() {
  RegisterWorldBuiltinRows(kTagBuiltins);
}

}  // namespace world
