#pragma once
// The plain data of an instance that code beside the world keeps or tests without the instance's
// fields (Instance_Class.h): its flag bits, and its path and timeline state, which rollback's
// staged records hold by value.
//
// Threads: constants and plain values; the instance's own rules (Instance_Class.h) apply.

#include <cstdint>

namespace world {

// Instance flag bits.
inline constexpr uint32_t kInstanceDeleted = 0x1;
inline constexpr uint32_t kInstanceDeactivated = 0x2;
inline constexpr uint32_t kInstanceCreateStarted = 0x4;
inline constexpr uint32_t kInstanceBBoxDirty = 0x8;
inline constexpr uint32_t kInstanceVisible = 0x10;
inline constexpr uint32_t kInstanceSolid = 0x20;
inline constexpr uint32_t kInstancePersistent = 0x40;
inline constexpr uint32_t kInstanceDestroyed = 0x80;
inline constexpr uint32_t kInstanceSkipCreation = 0x100;
inline constexpr uint32_t kInstancePreciseBBox = 0x200;
inline constexpr uint32_t kInstanceOnLayer = 0x400;
inline constexpr uint32_t kInstanceTimelineRunning = 0x800;
inline constexpr uint32_t kInstanceTimelineLoops = 0x1000;
inline constexpr uint32_t kInstanceSimpleDraw = 0x4000;
inline constexpr uint32_t kInstanceInSpatialIndex = 0x8000;
inline constexpr uint32_t kInstanceFromSequence = 0x20000;
inline constexpr uint32_t kInstanceObjectChangePending = 0x40000;
inline constexpr uint32_t kInstanceInDeactivatedList = 0x80000;
inline constexpr uint32_t kInstanceManagedDestroyPending = 0x100000;
inline constexpr uint32_t kInstanceManaged = 0x200000;
inline constexpr uint32_t kInstanceManagedDestroyRunsEvent = 0x400000;
// Held by a sequence's instance track: the sequence draws it while kInstanceDrawnBySequence is set.
inline constexpr uint32_t kInstanceHeldBySequence = 0x800000;
inline constexpr uint32_t kInstanceDrawnBySequence = 0x1000000;
inline constexpr uint32_t kInstanceOnNonRoomLayer = 0x2000000;  // its layer is not a room layer
inline constexpr uint32_t kInstanceOnGuiLayer = 0x4000000;      // its layer is laid out in GUI space
inline constexpr uint32_t kInstanceNotLive =
    kInstanceDeleted | kInstanceDeactivated | kInstanceManagedDestroyPending;
inline constexpr uint32_t kInstanceNotPresent = kInstanceDeleted | kInstanceManagedDestroyPending;

// What a path does at its ends (`path_endaction`); other values stop at the far end.
enum class PathEndAction : int32_t {
  Stop = 0,      // stay at the end; the path is left
  Restart = 1,   // jump back to the start
  Continue = 2,  // shift the path so that it goes on from its end
  Reverse = 3,   // turn back
};

// The path and timeline state, made by the first path or timeline setter.
struct PathState {
  int32_t path_index = -1;
  float path_position = 0;
  float path_positionprevious = 0;
  float path_speed = 0;
  float path_scale = 0;
  float path_orientation = 0;
  int32_t path_endaction = 0;
  float path_origin_x = 0;
  float path_origin_y = 0;
  int32_t timeline_index = -1;
  float timeline_previous = 0;
  float timeline_position = 0;
  float timeline_speed = 1.0f;
};

}  // namespace world
