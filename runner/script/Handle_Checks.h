#pragma once
// Whether a reference value still names a live handle. The subsystem that owns a kind of handle
// registers its check at start-up, for one tag or for a whole category of tags (the tag's top
// byte); a tag's own check wins over its category's. Without either, an asset tag is live when
// its asset has a name (Script.h) and every other tag is always live.
//
// Threads: main thread only; the registrations outlive a run.

#include <cstdint>

namespace script {

using HandleCheck = bool (*)(uint32_t p_tag, int32_t p_index);
void SetHandleCheck(uint32_t p_tag, HandleCheck p_check);
void SetHandleCategoryCheck(uint32_t p_category, HandleCheck p_check);

[[nodiscard]] bool IsHandleValid(uint32_t p_tag, int32_t p_index);

}  // namespace script
