#include "runner/app/App_World.h"

#include "runner/app/App.h"
#include "runner/app/App_State.h"
#include "runner/builtins/Builtins.h"
#include "runner/data/Data.h"
#include "runner/graphics/Graphics.h"
#include "runner/host/Host.h"
#include "runner/input/Input.h"
#include "runner/layer/Layer.h"
#include "runner/physics/Physics.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"
#include "runner/sprite/Sprite.h"
#include "runner/world/Game_State.h"
#include "runner/world/Highscore_Table.h"
#include "runner/world/Path_Class.h"
#include "runner/world/Spatial_Index.h"
#include "runner/world/Time_Source.h"
#include "runner/world/Timeline.h"
#include "runner/world/World_Host.h"

namespace app {

void EndWorldRooms() {
  world::TimeSourcesEndGame();
  world::EndRoom(true);
  world::FreeLiveRooms(world::Travellers::Kept);  // the next start of the game decides
  world::SpatialIndexReset();
}

void InstallWorld() {
  Runner::State().startup.world.emplace();
  Runner::State().startup.particles.emplace();
  Runner::State().startup.ui.emplace();
  Runner::State().startup.physics.emplace();
  RegisterWorldChunkReaders();
  RegisterParticleChunkReaders();
  RegisterSequenceChunkReaders();
  RegisterUiChunkReaders();
  world::InitGameStateVariables();
}

bool PrepareWorldObjects() {
  world::SetGameEndScripts(host::GameEndCodeIndices());
  return world::Object_Prepare();
}

void BuildWorldEventLists() {
  world::ObjectListsBuild();
}

void FreeWorldRooms() {
  ui::RemoveUiServices();
  Runner::State().startup.ui.reset();  // its elements leave the rooms, its data the object container
  world::FreePhysicsWorlds();          // the bodies leave the instances while both are there
  physics::RemoveRoomPhysics();
  Runner::State().startup.physics.reset();
  layer::RemoveRoomParticles();
  Runner::State().startup.particles.reset();  // while the renderer that holds the shape textures exists
  layer::ClearCameras();                      // their proxies go to the collector
  world::TimeSourceShutdown();                // their callbacks are held for the collector until now
  world::HighscoreSave();
  world::TimeLineFree();
  world::PathFreeAll();
  world::RoomModuleFree();
  world::ObjectListsFree();
  world::FreeGameStateVariables();
  world::PendingObjectChanges().count = 0;
  world::ActivationChanges().count = 0;
}

void FinishCollection() {
  script::GCThreadStop();
  script::ForgetScriptStaticStructs();
  builtins::ForgetMethodCache();
  script::ForgetMethodPrototype();
  script::ForgetObjectPrototype();
  world::ForgetInstancePrototype();
  script::GCReleaseRoots();
  data::DiscardAsyncEvents();
  data::ResetBufferAsyncGroups();
  data::DestroyAllDataStructures();
  data::CloseAllBinaryFiles();
  data::FreeAllBuffers();
  script::GCCollectAll();
  script::GCClearGenerations();
  world::DeleteAllInstances();
  script::DeleteRecycledObjects();
  // Instances and their collision masks point at objects and sprites: these go last.
  world::ObjectTableFree();
  sprite::Sprites_Free();
  world::BackgroundModuleFree();
  world::SpatialIndexFree();
  script::InstanceDirectoryService().Remove();
  Runner::State().startup.world.reset();
}

}  // namespace app
