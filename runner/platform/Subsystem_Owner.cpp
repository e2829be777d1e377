/*
 * Both functions put the owner's name into a message and pass it to AssertFailed with the
 * SubsystemOwner check that failed. They are declared noreturn, so AssertFailed must not return.
 */
#include "runner/platform/Subsystem_Owner.h"

#include <string>

#include "runner/platform/Assert.h"

namespace platform {

void OwnerMissing(const char* p_owner_name) {
  const std::string message =
      std::string(p_owner_name) + " is used before its owner is made or after it is freed";
  AssertFailed("Owner::Exists()", message.c_str(), __FILE__, __LINE__);
}

void OwnerTwice(const char* p_owner_name) {
  const std::string message = std::string(p_owner_name) + "'s owner exists already";
  AssertFailed("!Owner::Exists()", message.c_str(), __FILE__, __LINE__);
}

}  // namespace platform
