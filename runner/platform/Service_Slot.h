#pragma once
// How a subsystem calls one above it: a service interface, and the slot its owner keeps for the
// provider.
//
// The form. A call down the layer order (runner/Subsystem_Order.txt) is a plain function call.
// Where a subsystem truly needs one above it, it declares a service: an abstract class of pure
// virtual methods named for what it asks (world::RoomCameras), beside the module that calls it,
// each method commented with the answer it gets while no provider is installed. Beside it stands
// the neutral implementation that gives those answers (as SDL's dummy drivers do), and the
// subsystem's owner keeps one ServiceSlot of the two. The provider (the subsystem above, or
// the runner itself where it joins several) implements the interface in a final class of its own;
// the runner's start-up installs every provider once (app::InstallServices) and stops there when a
// slot is left empty (app::CheckServices), so callers call through the slot (Cameras().StartRoom())
// and never test for null. Tests of a subsystem alone run with its neutral answers, or install a
// provider of their own, derived from the neutral implementation to change only what they check.
//
// To add a call to a service: a pure virtual method, its neutral answer, and each provider's body.
// To add a service: the interface, its neutral implementation, a slot in the owner with an
// accessor for the callers and one for the slot, and its lines in InstallServices and
// CheckServices.
//
// Threads: those of the owner that holds the slot.

#include <type_traits>

namespace platform {

template <typename Interface, typename Neutral>
class ServiceSlot {
  static_assert(std::is_base_of_v<Interface, Neutral>, "the neutral answers implement the interface");

 public:
  ServiceSlot() = default;
  ServiceSlot(const ServiceSlot&) = delete;
  ServiceSlot& operator=(const ServiceSlot&) = delete;

  // The installed provider, or the neutral answers while there is none.
  [[nodiscard]] Interface& Get() { return m_provider != nullptr ? *m_provider : m_neutral; }
  // r_provider must outlive the slot, or be removed before it goes.
  void Install(Interface& r_provider) { m_provider = &r_provider; }
  void Remove() { m_provider = nullptr; }
  [[nodiscard]] bool IsInstalled() const { return m_provider != nullptr; }

 private:
  Neutral m_neutral;
  Interface* m_provider = nullptr;
};

}  // namespace platform
