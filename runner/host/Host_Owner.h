#pragma once
// The host's owner: one object holding every table of the host (the command line and its
// options, the run state, the game data and what its header and options chunks said, the chunk
// readers and load steps, the clocks and the frame pacing, the main window, the services the
// runner installs, the extension packages, the pause request and the job manager). Nothing of it
// lives outside the owner, so the next owner starts from the defaults.
//
// Order: the data subsystem's owner first. RunnerMain makes this one next, before the runner's
// own state and its first cycle, and frees it after the last cycle; each cycle makes the job
// manager in its start-up and frees it first in its shut-down. Tests make one for each test that
// reaches the host.
//
// Threads: made and freed on the main thread while no worker runs; the parts say which thread
// reads them (the clocks are atomics any thread may read).

#include "runner/platform/Subsystem_Owner.h"

namespace host {

struct HostParts;

class HostSystem : public platform::SubsystemOwner<HostSystem, HostParts> {
 public:
  static constexpr const char kOwnerName[] = "the host";

  // Makes the host's tables and makes them the current ones. There must be no other owner.
  HostSystem();
  // Frees the job manager (stopping its workers), then every other part.
  ~HostSystem();
};

}  // namespace host
