#include "runner/data/Data_Owner.h"

#include "runner/data/Buffer_Manager.h"
#include "runner/data/Data_State.h"
#include "runner/data/Host_Paths.h"
#include "runner/platform/Platform.h"

namespace data {

DataSystem::DataSystem() : m_state(std::make_unique<DataState>()) {
  RUNNER_ASSERT(!s_state, "the data subsystem's owner exists already");
  s_state = m_state.get();
}

// In order: the buffers (which the table owns), the data-structure tables' storage, the paths'
// caches; then the tables go with the owner.
DataSystem::~DataSystem() {
  FreeAllBuffers();
  FreeDsTableStorage();
  ReleaseHostPaths();
  s_state = nullptr;
}

void DataSystem::NoOwner() {
  platform::AssertFailed("DataSystem::Exists()",
                         "the data subsystem is used before its owner is made or after it is freed", __FILE__,
                         __LINE__);
}

}  // namespace data
