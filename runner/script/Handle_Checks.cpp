/*
 * Keeps two lists of check callbacks in the script system's state, one keyed by tag and one by
 * category, and picks the callback that decides whether a handle is live.
 */
#include "runner/script/Handle_Checks.h"

#include <utility>
#include <vector>

#include "runner/script/Script.h"
#include "runner/script/Script_Owner.h"
#include "runner/script/Script_State.h"
#include "runner/script/Value_Convert.h"

namespace script {

namespace {

detail::HandleChecks& Checks() {
  return ScriptSystem::State().handle_checks;
}

void Set(std::vector<std::pair<uint32_t, HandleCheck>>& r_list, uint32_t p_key, HandleCheck p_check) {
  // A repeated key replaces its check in place, so each key has at most one entry.
  for (auto& entry : r_list) {
    if (entry.first != p_key) continue;
    entry.second = p_check;
    return;
  }
  r_list.emplace_back(p_key, p_check);
}

HandleCheck Find(const std::vector<std::pair<uint32_t, HandleCheck>>& p_list, uint32_t p_key) {
  for (const auto& entry : p_list)
    if (entry.first == p_key) return entry.second;
  return nullptr;
}

}  // namespace

void SetHandleCheck(uint32_t p_tag, HandleCheck p_check) {
  Set(Checks().by_tag, p_tag, p_check);
}
void SetHandleCategoryCheck(uint32_t p_category, HandleCheck p_check) {
  Set(Checks().by_category, p_category, p_check);
}

bool IsHandleValid(uint32_t p_tag, int32_t p_index) {
  if (HandleCheck check = Find(Checks().by_tag, p_tag)) return check(p_tag, p_index);
  // Tag 0x05000012 looks up category 0x05. A check registered as null reads as absent, so the next
  // rule decides.
  if (HandleCheck check = Find(Checks().by_category, p_tag >> 24)) return check(p_tag, p_index);
  if (IsAssetTag(p_tag)) return AssetGetName(p_index, int32_t(p_tag & 0xFFFFFF)) != nullptr;
  return true;
}

}  // namespace script
