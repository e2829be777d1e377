#pragma once
// The services the world calls above it (the form: runner/platform/Service_Slot.h): the cameras
// behind the rooms' views and the particle systems of the rooms' layers, both provided by the
// layer subsystem (layer::InstallRoomCameras, layer::InstallRoomParticles), the UI layers,
// provided by the UI subsystem (ui::InstallUiServices), and the rooms' physics worlds with the
// instances' bodies, provided by the physics subsystem (physics::InstallRoomPhysics). The world's
// owner holds their slots. Without a provider, views keep the camera ids they were read with and
// map nothing, saved games carry an empty camera table, rooms have no particle systems and no UI
// layers, and no room has a physics world.
//
// Threads: main thread only.

#include <cstdint>
#include <memory>

#include "runner/platform/Service_Slot.h"

namespace data {
class IBuffer;
}
namespace script {
struct RValue;
}

namespace world {

class CInstance;
class CRoom;
struct CLayer;
struct CParticleSystemElement;
struct RoomView;

// The cameras behind room views, called by the room table, the room flow and saved games.
class RoomCameras {
 public:
  virtual ~RoomCameras() = default;
  // A room definition read from the game data: a new camera for one of its views, its id.
  // Neutral: the view's camera id as read.
  virtual int32_t CreateForView(const RoomView& p_view) = 0;
  // Every room of the game data has been read. Neutral: nothing.
  virtual void RoomsRead() = 0;
  // A room copy: the copy of camera p_id for the copy's view, -1 for none; it is the live room's
  // and ends with it unless kept. Neutral: -1.
  virtual int32_t Clone(int32_t p_id) = 0;
  // Camera p_id belongs to a room definition made at run time (a duplicate or an assigned room):
  // it stays past every room's end. Neutral: nothing.
  virtual void KeepWithDefinition(int32_t p_id) = 0;
  // The room just became current, its views naming their cameras. Neutral: nothing.
  virtual void StartRoom() = 0;
  // The current room ends, still current with its views intact. Neutral: nothing.
  virtual void EndRoom(const CRoom& p_room) = 0;
  // The inverse view-projection matrix of camera p_id (brought up to date first when its view
  // waits to be rebuilt) into out_matrix; false for no such camera. Neutral: false.
  virtual bool ViewInverse(int32_t p_id, float out_matrix[16]) = 0;
  // The cameras' block of a saved game: written whole; read, checked whole first and applied only
  // with p_apply (false: a block that does not read whole). Neutral: an empty table.
  virtual void WriteState(data::IBuffer& r_buffer) = 0;
  virtual bool ReadState(data::IBuffer& r_buffer, bool p_apply) = 0;
};

class NoRoomCameras : public RoomCameras {
 public:
  int32_t CreateForView(const RoomView& p_view) override;
  void RoomsRead() override {}
  int32_t Clone(int32_t) override { return -1; }
  void KeepWithDefinition(int32_t) override {}
  void StartRoom() override {}
  void EndRoom(const CRoom&) override {}
  bool ViewInverse(int32_t, float[16]) override { return false; }
  void WriteState(data::IBuffer& r_buffer) override;
  bool ReadState(data::IBuffer& r_buffer, bool p_apply) override;
};

// The particle systems of room layers, called by the room flow. Neutral: nothing for each.
class RoomParticles {
 public:
  virtual ~RoomParticles() = default;
  // A room's particle-system element gets its run-time part (a system made from its asset).
  virtual void SetUpElement(CRoom* p_room, CLayer* p_layer, CParticleSystemElement* p_element) = 0;
  virtual void RoomStarting() = 0;     // before the next room is made current
  virtual void RoomStarted() = 0;      // the new room's layers exist
  virtual void RoomEnding() = 0;       // after the end events, while the room is still current
  virtual void DeferredChanges() = 0;  // with the deferred instance changes after each phase
};

class NoRoomParticles : public RoomParticles {
 public:
  void SetUpElement(CRoom*, CLayer*, CParticleSystemElement*) override {}
  void RoomStarting() override {}
  void RoomStarted() override {}
  void RoomEnding() override {}
  void DeferredChanges() override {}
};

// The UI layers of the game data, called by the room flow (provided by the UI subsystem).
class RoomUiLayers {
 public:
  virtual ~RoomUiLayers() = default;
  // A room started and its layers are in place (the layers kept from the room before included);
  // p_first_room for the first room of a (re)started game. Neutral: nothing.
  virtual void RoomStarted(bool p_first_room) = 0;
};

class NoRoomUiLayers final : public RoomUiLayers {
 public:
  void RoomStarted(bool) override {}
};

// A live room's physics world, owned by the room (CRoom::physics); what it is belongs to the
// provider of RoomPhysics.
class RoomPhysicsWorld {
 public:
  virtual ~RoomPhysicsWorld() = default;
};

// The instance values of the physics view (the phy_* variables), in their table's order.
enum class PhysicsValue : int32_t {
  Rotation,
  PositionX,
  PositionY,
  AngularVelocity,
  LinearVelocityX,
  LinearVelocityY,
  SpeedX,
  SpeedY,
  AngularDamping,
  LinearDamping,
  Bullet,
  FixedRotation,
  Active,
  Mass,
  Inertia,
  CentreOfMassX,
  CentreOfMassY,
  Speed,
  Dynamic,
  Kinematic,
  Sleeping,
  PositionXPrevious,
  PositionYPrevious,
  CollisionPoints,
  CollisionX,
  CollisionY,
  NormalX,
  NormalY,
};

// The rooms' physics worlds and the instances' bodies in them, called by the room flow, the
// instances and the physics view of an instance. Bodies are reached through the instance
// (CInstance::physics_body, set and cleared by the provider only).
class RoomPhysics {
 public:
  virtual ~RoomPhysics() = default;
  // The world of a live room made from p_source (a definition whose physics flag is set). Neutral:
  // none.
  virtual std::unique_ptr<RoomPhysicsWorld> MakeWorld(const CRoom& p_source) = 0;
  // The instance's body leaves its world, its joints first; the field is cleared. Neutral: nothing.
  virtual void DestroyBody(CInstance& r_instance) = 0;
  // The instance's body made anew from its object's physics settings in p_room's world (an old
  // one destroyed first); nothing when the room has none. Neutral: nothing.
  virtual void RebuildBody(CRoom& r_room, CInstance& r_instance) = 0;
  // A value of an instance that has a body (the contact values: of any instance), in a room with a
  // world; the getter's result. Neutral: 0 collision points, every other value undefined.
  virtual bool ReadValue(CInstance& r_instance, PhysicsValue p_value, int32_t p_index,
                         script::RValue* out_value) = 0;
  // Writes a value of an instance that has a body, in a room with a world. Neutral: nothing.
  virtual void WriteValue(CInstance& r_instance, PhysicsValue p_value, const script::RValue& p_new) = 0;
  // The place or angle of an instance that has a body was changed through its setters: the next
  // update puts it back on its body, asleep or not. Neutral: nothing.
  virtual void InstanceMoved(CInstance& r_instance) = 0;
};

class NoRoomPhysics final : public RoomPhysics {
 public:
  std::unique_ptr<RoomPhysicsWorld> MakeWorld(const CRoom&) override { return nullptr; }
  void DestroyBody(CInstance&) override {}
  void RebuildBody(CRoom&, CInstance&) override {}
  bool ReadValue(CInstance&, PhysicsValue, int32_t, script::RValue* out_value) override;
  void WriteValue(CInstance&, PhysicsValue, const script::RValue&) override {}
  void InstanceMoved(CInstance&) override {}
};

using RoomCamerasSlot = platform::ServiceSlot<RoomCameras, NoRoomCameras>;
using RoomParticlesSlot = platform::ServiceSlot<RoomParticles, NoRoomParticles>;
using RoomUiLayersSlot = platform::ServiceSlot<RoomUiLayers, NoRoomUiLayers>;
using RoomPhysicsSlot = platform::ServiceSlot<RoomPhysics, NoRoomPhysics>;

// The slots of the live world (there must be one), and the services through them.
[[nodiscard]] RoomCamerasSlot& RoomCamerasService();
[[nodiscard]] RoomParticlesSlot& RoomParticlesService();
[[nodiscard]] RoomUiLayersSlot& RoomUiLayersService();
[[nodiscard]] RoomPhysicsSlot& RoomPhysicsService();
[[nodiscard]] inline RoomCameras& ViewCameras() {
  return RoomCamerasService().Get();
}
[[nodiscard]] inline RoomParticles& LayerParticles() {
  return RoomParticlesService().Get();
}
[[nodiscard]] inline RoomUiLayers& UiLayers() {
  return RoomUiLayersService().Get();
}
[[nodiscard]] inline RoomPhysics& Physics() {
  return RoomPhysicsService().Get();
}

}  // namespace world
