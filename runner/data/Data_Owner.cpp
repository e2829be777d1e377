#include "runner/data/Async_Event.h"
#include "runner/data/Buffer_Manager.h"
#include "runner/data/Data.h"
#include "runner/data/Data_State.h"
#include "runner/data/Host_Paths.h"
#include "runner/platform/Platform.h"

namespace data {

DataSystem::DataSystem() = default;

// In order: the asynchronous events left (their clean-ups free their maps and buffers), the
// buffers (which the table owns), the data-structure tables' storage, the paths' caches; then the
// tables go with the owner.
DataSystem::~DataSystem() {
  DiscardAsyncEvents();
  FreeAllBuffers();
  FreeDsTableStorage();
  ReleaseHostPaths();
}

}  // namespace data
