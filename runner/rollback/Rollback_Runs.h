#pragma once
// The runs of an instance record's fixed part that hold fields in the order the instance declares
// them, so that each moves between the instance and the bytes as one block: the sequence fields
// with the image index, the image fields from the speed to the blend colour, and the motion fields
// from the start position to the vertical speed (the position before them is in the instance's
// record of walked fields, written by name); where the position and the motion run lie in a
// record. And the fixed part's writing, inline for the capture's loop.
//
// Threads: any (layout constants and copies of the caller's memory).

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "runner/rollback/Rollback_State.h"
#include "runner/world/World_Host.h"

namespace rollback {

struct InstanceRun {
  size_t at;     // of its first field in the instance
  size_t bytes;  // up to the end of its last
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"  // plain fields of a class with virtual functions
inline constexpr InstanceRun kSequenceRun{offsetof(world::CInstance, sprite_sequence_position),
                                          offsetof(world::CInstance, image_index) + sizeof(float) -
                                              offsetof(world::CInstance, sprite_sequence_position)};
inline constexpr InstanceRun kImageRun{
    offsetof(world::CInstance, image_speed),
    offsetof(world::CInstance, image_blend) + sizeof(uint32_t) - offsetof(world::CInstance, image_speed)};
inline constexpr InstanceRun kMotionRun{
    offsetof(world::CInstance, xstart),
    offsetof(world::CInstance, vspeed) + sizeof(float) - offsetof(world::CInstance, xstart)};
#pragma GCC diagnostic pop
static_assert(kSequenceRun.bytes == 4 * sizeof(float) && kImageRun.bytes == 6 * sizeof(float) &&
                  kMotionRun.bytes == 11 * sizeof(float),
              "each run's fields lie next to each other, without padding");
// Where the position (x, y) lies in a record, the motion run after it: after the flags, object,
// sprite, the sequence run, the image run, the mask and the depth.
inline constexpr size_t kRecordMotionOffset =
    3 * sizeof(int32_t) + kSequenceRun.bytes + kImageRun.bytes + sizeof(int32_t) + sizeof(float);

template <const InstanceRun& kRun>
inline void PutRun(FieldCursor& r_out, const world::CInstance& p_instance) {
  std::memcpy(r_out.at, reinterpret_cast<const uint8_t*>(&p_instance) + kRun.at, kRun.bytes);
  r_out.at += kRun.bytes;
}
template <const InstanceRun& kRun>
inline void GetRun(FieldSource& r_in, world::CInstance& r_instance) {
  std::memcpy(reinterpret_cast<uint8_t*>(&r_instance) + kRun.at, r_in.at, kRun.bytes);
  r_in.at += kRun.bytes;
}

// The record's part after the path flag for an instance on a path: the flag, the path block and
// the tail (Rollback_State.cpp).
void WriteRecordPathPart(StateWriter& r_writer, const world::CInstance& r_instance);

// WriteRecordFixedPart, inline for the capture's loop: the box brought up to date, the fields, and
// without a path the tail in place.
inline void PutRecordFixedPart(StateWriter& r_writer, world::CInstance& r_instance) {
  if (r_instance.flags & world::kInstanceBBoxDirty) r_instance.ComputeBoundingBox(false);
  world::CInstance& i = r_instance;
  FieldCursor out{r_writer.Claim(kRecordPathFlagOffset)};
  out.Put(uint32_t(i.flags & ~kRecordClearedFlags));
  out.Put(int32_t(i.object_index));
  out.Put(int32_t(i.sprite_index));
  PutRun<kSequenceRun>(out, i);
  PutRun<kImageRun>(out, i);
  out.Put(int32_t(i.mask_index));
  out.Put(float(i.depth));
  out.Put(float(i.x));
  out.Put(float(i.y));
  PutRun<kMotionRun>(out, i);
  out.Put(float(i.bbox_left));
  out.Put(float(i.bbox_right));
  out.Put(float(i.bbox_top));
  out.Put(float(i.bbox_bottom));
  out.Put(int32_t((i.flags & world::kInstancePersistent) ? 1 : 0));
  static_assert(sizeof i.alarm == 12 * sizeof(int32_t), "twelve 32-bit alarms");
  std::memcpy(out.at, i.alarm, sizeof i.alarm);
  if (i.path_state != nullptr) {
    WriteRecordPathPart(r_writer, i);
    return;
  }
  constexpr size_t kTailBytes = sizeof(int16_t) + sizeof(float);  // the mouse-over and last image number
  FieldCursor tail{r_writer.Claim(sizeof(int32_t) + kTailBytes)};
  tail.Put(int32_t(0));
  tail.Put(static_cast<int16_t>(i.mouse_over));
  tail.Put(float(i.last_frame_count));
}

}  // namespace rollback
