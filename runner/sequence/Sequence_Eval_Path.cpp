// The evaluation stack and the hash of a path.
#include "runner/sequence/Sequence_Eval_Path.h"

#include <algorithm>

#include "runner/sequence/Sequence_Owner.h"

namespace sequence {

uint32_t PathHash(const SequenceEvalPath& p_path) {
  uint32_t hash = 0;
  for (size_t k = 0; k < p_path.size(); ++k) {
    // Only the low 32 bits of the address count. Paths that collide are still told apart, because
    // PathMap also compares them item by item.
    const auto item = uint32_t(reinterpret_cast<uintptr_t>(p_path[k]));
    // The shift depends on the depth, 7 for the bottom item and 8 for the next, so the same items
    // in another order usually hash differently.
    const uint32_t shift = uint32_t(k + 7) % 32;
    hash ^= (item >> shift) | (item << (31 - shift));
  }
  hash &= 0x7FFFFFFFu;
  return hash != 0 ? hash : 1u;
}

void SequenceEvalStackPush(const void* p_object) {
  SequenceSystem::State().eval_stack.push_back(p_object);
}

void SequenceEvalStackPop() {
  std::vector<const void*>& stack = SequenceSystem::State().eval_stack;
  // Calling pop_back on an empty vector is undefined, hence the test.
  if (!stack.empty()) stack.pop_back();
}

int32_t SequenceEvalStackDepth() {
  return int32_t(SequenceSystem::State().eval_stack.size());
}

void SequenceEvalStackGetPath(SequenceEvalPath* r_path) {
  const std::vector<const void*>& stack = SequenceSystem::State().eval_stack;
  r_path->assign(stack.begin(), stack.end());
}

const SequenceEvalPath& SequenceEvalStackPath() {
  // A live reference: callers push their key or track first, then look up.
  return SequenceSystem::State().eval_stack;
}

bool SequenceEvalStackHolds(const void* p_object) {
  const std::vector<const void*>& stack = SequenceSystem::State().eval_stack;
  // Compares addresses, so ForEachEnteredSequence must ask before it pushes the nested sequence.
  return std::find(stack.begin(), stack.end(), p_object) != stack.end();
}

}  // namespace sequence
