#pragma once
// SubsystemOwner: the shape every subsystem's owner shares. An owner object holds its subsystem's
// whole state (one Parts struct) from its construction to its destruction and makes it the current
// one; the subsystem's code reaches it through Owner::State(), which stops the process with a
// message when no owner lives. The owner class derives from SubsystemOwner<Owner, Parts> and names
// itself for those messages (`static constexpr const char kOwnerName[]`, e.g. "the data
// subsystem": "the data subsystem's owner exists already").
//
// Invariants: at most one owner of a kind lives at a time (a second one stops the process); State()
// is the live owner's parts and nothing else. The derived destructor runs while State() still
// answers, so it may free the parts in its own order (resetting m_state first when the parts' own
// destructors still reach State()); the current pointer is cleared after it.
//
// Threads: owners are made and freed on the main thread; each subsystem says who reads its parts.

#include <memory>

namespace platform {

// Stop the process: p_owner_name's state is used while no owner lives, or a second one is made.
[[noreturn]] void OwnerMissing(const char* p_owner_name);
[[noreturn]] void OwnerTwice(const char* p_owner_name);

template <class Owner, class Parts>
class SubsystemOwner {
 public:
  SubsystemOwner(const SubsystemOwner&) = delete;
  SubsystemOwner& operator=(const SubsystemOwner&) = delete;

  [[nodiscard]] static bool Exists() { return s_state != nullptr; }
  // The live owner's parts (the subsystem's code only). There must be an owner.
  [[nodiscard]] static Parts& State() {
    if (!s_state) [[unlikely]]
      OwnerMissing(Owner::kOwnerName);
    return *s_state;
  }

 protected:
  // Makes the parts at their defaults and makes them the current ones.
  SubsystemOwner() : m_state(std::make_unique<Parts>()) {
    if (s_state) [[unlikely]]
      OwnerTwice(Owner::kOwnerName);
    s_state = m_state.get();
  }
  ~SubsystemOwner() { s_state = nullptr; }

  std::unique_ptr<Parts> m_state;

 private:
  static inline Parts* s_state = nullptr;  // the live owner's parts, set while it exists
};

}  // namespace platform
