#pragma once
// The data subsystem's owner: one object holding every table of the subsystem (the host paths'
// caches, sandbox roots and allowed paths, the buffers and their asynchronous groups and events,
// the ds_* tables and their lock, the file handles, the JSON call state, the services installed).
// Nothing but the events' lock lives outside the owner, so the next owner starts from defaults.
//
// Order: the memory manager serves first. The runner's owner makes this one before the first
// cycle and frees it after the last, since the paths and the sandbox roots outlive a relaunch;
// the shut-down of each cycle destroys the data structures and the buffers before the final
// collection. Tests make one for each test that reaches the subsystem.
//
// Threads: made and freed on the main thread while no worker runs; the parts it holds say which
// lock guards them.

#include "runner/platform/Platform.h"

namespace data {

struct DataState;

class DataSystem : public platform::SubsystemOwner<DataSystem, DataState> {
 public:
  static constexpr const char kOwnerName[] = "the data subsystem";

  // Makes the subsystem's tables and makes them the current ones. There must be no other owner.
  DataSystem();
  // Discards the events left, frees every buffer, the data-structure tables' storage and the
  // paths' caches (removing the run's empty temporary folder), then the rest. The data structures
  // must have been destroyed already (their values belong to the collector).
  ~DataSystem();
};

}  // namespace data
