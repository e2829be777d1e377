// physics_raycast: a segment against the bodies of the instances the targets name, giving the
// nearest hit, or every instance's nearest hit, as an array of result structs.
#include <vector>

#include "runner/physics/Physics_Body.h"
#include "runner/physics/Physics_Builtin_Args.h"
#include "runner/physics/Physics_Instance.h"
#include "runner/world/Instance_Iterator.h"
#include "runner/world/World.h"

namespace physics::builtins {

namespace {

// In pixels, running from the first point to the second; the direction matters because fractions
// are measured from x1, y1.
struct Segment {
  float x1, y1, x2, y2;
};

void AppendHit(RValue& r_result, const Segment& p_segment, const RayHit& p_hit, int32_t p_instance) {
  RValue value;
  script::CreateStructValue(&value);
  // Borrowed from value, so it is not to be used after the RValueFree at the end.
  VVObjectBase* hit = value.pObj;
  hit->SetMemberReal("normalX", p_hit.normal.x);
  hit->SetMemberReal("normalY", p_hit.normal.y);
  // The fraction has no unit, so the point comes out in pixels directly: from 100 to 300 at 0.25
  // it is 150.
  hit->SetMemberReal("hitpointX", (p_segment.x2 - p_segment.x1) * p_hit.fraction + p_segment.x1);
  hit->SetMemberReal("hitpointY", (p_segment.y2 - p_segment.y1) * p_hit.fraction + p_segment.y1);
  hit->SetMemberReal("fraction", p_hit.fraction);
  hit->SetMemberReal("instance", p_instance);
  // Writing at the present length appends.
  script::ArraySetElement(&r_result, &value, nullptr, script::ArrayLength(r_result));
  script::RValueFree(&value);
}

}  // namespace

void Raycast(Call& r_call) {
  if (r_call.argc < 5) {
    script::ReportRuntimeError("physics_raycast() :: must have at least 5 parameters");
    return;
  }
  if (!WorldOrReport(true)) return;
  const Segment segment{Float(r_call, 0), Float(r_call, 1), Float(r_call, 2), Float(r_call, 3)};
  // The count is tested before the argument is read. Undefined counts as left out, so a script can
  // skip this one and still give the fraction.
  const bool all_hits =
      r_call.argc > 5 && !script::IsUndefined(r_call.args[5]) && script::ArgumentToBool(r_call.args, 5);
  // 1 stands for the full length of the segment.
  const float max_fraction =
      r_call.argc > 6 && !script::IsUndefined(r_call.args[6]) ? Float(r_call, 6) : 1.0f;
  std::vector<int32_t> targets;
  if (script::IsKind(r_call.args[4], script::ValueKind::Array)) {
    const int32_t count = script::ArrayLength(r_call.args[4]);
    for (int32_t i = 0; i < count; ++i)
      if (const RValue* element = script::ArrayElementAt(&r_call.args[4], i))
        targets.push_back(script::TruncateToInt32(script::RValueToReal(*element)));
  } else {
    targets.push_back(script::ArgumentToInt32(r_call.args, 4));
  }
  bool found = false;
  RayHit best{};
  int32_t best_instance = -1;
  for (const int32_t target : targets) {
    world::InstanceIterator iterator(target, r_call.self, r_call.other, false);
    while (VVObjectBase* current = iterator.Current()) {
      // Advanced before the instance is used, so the continue below cannot visit it again.
      iterator.Advance();
      world::CInstance* instance = world::AsInstance(current);
      if (!instance) break;  // the target's visit ends at the first entry that is no instance
      const InstancePhysicsBody* record = RecordOf(*instance);
      RayHit hit{};
      if (!record || !instance->IsLive() ||
          !PhysicsBodyRayCast(*record, segment.x1, segment.y1, segment.x2, segment.y2, max_fraction, &hit))
        continue;
      // These hits come in visiting order, not by distance, and an instance reached through two
      // targets is listed twice.
      if (all_hits) {
        AppendHit(r_call.result, segment, hit, instance->id);
      } else if (!found || hit.fraction < best.fraction) {
        found = true;
        best = hit;
        best_instance = instance->id;
      }
    }
  }
  // Stays false when all hits are wanted, so none is added twice. Without a hit the result is left
  // untouched.
  if (found) AppendHit(r_call.result, segment, best, best_instance);
}

}  // namespace physics::builtins
