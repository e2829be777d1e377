#include "runner/app/App_World.h"

#include <span>
#include <vector>

#include "runner/app/App_Frame.h"
#include "runner/builtins/Builtins.h"
#include "runner/data/Data.h"
#include "runner/graphics/Graphics.h"
#include "runner/host/Host.h"
#include "runner/input/Input.h"
#include "runner/layer/Layer.h"
#include "runner/script/Script.h"
#include "runner/sprite/Sprite.h"
#include "runner/world/World.h"

namespace app {

namespace {

// The world's step and room flow as the frame calls them. The frame reads the pending room
// change itself, so the status the world answers with is not needed here.
StepNotes AdvanceInstances() {
  (void)world::StepInstanceImages();
  StepNotes notes;
  notes.any_timeline = world::TimeLineCountExisting() > 0;
  return notes;
}

void MoveInstances(bool) {
  world::MoveInstances();
}

void ApplyDeferredChanges() {
  (void)world::ApplyDeferredInstanceChanges();
}
void FinishStep() {
  (void)world::FinishStep();
}
void StartRoom(int32_t p_room, bool p_first) {
  (void)world::StartRoom(p_room, p_first);
}
void SwitchRoom(int32_t p_room) {
  (void)world::SwitchRoom(p_room);
}

void PurgeDeletedInstances() {
  if (world::CRoom* room = world::CurrentRoom()) room->RemoveDeletedInstances(false);
}

// The step's asynchronous phase: answered dialogs, then finished requests and posted events, run
// as asynchronous events. The phase has one hook, so both sources are served from here.
void RunAsyncEvents() {
  input::DialogAsyncEvents();
  data::DispatchAsyncEvents(world::AsyncEvents);
}

// The step's time-source phase runs on the step's game time.
void TickTimeSources() {
  world::TimeSourcesTick(host::GetFrameClock().Delta());
}

// The world's files in the save area (the high-score table), through the sandbox.
bool ReadSaveFile(const char* p_name, std::vector<uint8_t>* out_bytes) {
  int32_t size = 0;
  unsigned char* data = data::ReadSaveAreaFile(p_name, &size);
  if (!data) return false;
  out_bytes->assign(data, data + size);
  script::MemFree(data);
  return true;
}
bool WriteSaveFile(const char* p_name, std::span<const uint8_t> p_bytes) {
  return data::WriteFileToSaveArea(p_name, p_bytes.data(), int32_t(p_bytes.size()));
}

// The instances of the room whose mask, or sprite without a mask, is p_sprite need a new box.
void InvalidateSpriteUsers(int32_t p_sprite) {
  world::CRoom* room = world::CurrentRoom();
  if (!room) return;
  for (const world::RoomInstanceList* list : {&room->active, &room->deactivated}) {
    for (world::CInstance* instance = list->first; instance; instance = instance->room_list_next) {
      if ((instance->mask_index >= 0 ? instance->mask_index : instance->sprite_index) != p_sprite) continue;
      instance->flags |= world::kInstanceBBoxDirty;
      instance->InvalidateBBox();
    }
  }
}

void EndRooms() {
  world::TimeSourcesEndGame();
  world::EndRoom(true);
  world::FreeLiveRooms();
  world::SpatialIndexReset();
}

}  // namespace

void InstallWorld() {
  world::World::Create();
  world::InstallWorldServices();
  world::GetWorldServices().read_save_file = ReadSaveFile;
  world::GetWorldServices().write_save_file = WriteSaveFile;
  layer::CCameraManager::Get().Clear();
  layer::InstallCameraHooks();
  RegisterWorldChunkReaders();
  world::InitGameStateVariables();
  world::WorldServices& services = world::GetWorldServices();
  services.frame_rate = [] { return host::GetFrameClock().GetFPS(); };
  services.set_frame_rate = [](double p_speed) { host::GetFrameClock().SetFPS(p_speed); };
  services.delta_time = [] { return host::GetFrameClock().Delta(); };
  services.set_exit_code = [](int32_t p_code) { host::GetHostState().exit_code = p_code; };
  services.sleep_microseconds = [](int64_t p_microseconds) { host::PreciseSleep(p_microseconds, false); };
  services.set_scheduler_resolution = host::SetSchedulerResolution;
  services.scheduler_resolution = host::GetSchedulerResolution;
  services.game_id = [] { return int32_t(host::GetGeneralSettings().game_id); };
  services.frames_drawn = [] { return int32_t(GetFrameRunState().draw_count); };
  services.set_frames_drawn = [](int32_t p_frames) { GetFrameRunState().draw_count = p_frames; };
  FrameHooks& hooks = GetFrameHooks();
  hooks.advance_instances = AdvanceInstances;
  hooks.update_views = layer::UpdateViewCameras;
  hooks.step_events = world::StepEvents;
  hooks.alarm_events = world::AlarmEvents;
  hooks.time_sources_tick = TickTimeSources;
  hooks.timeline_step = world::TimelineStep;
  hooks.advance_time_sources = world::TimeSourcesAdvanceRealTime;
  hooks.outside_and_boundary_events = world::OutsideAndBoundaryEvents;
  hooks.motion = MoveInstances;
  hooks.async_events = RunAsyncEvents;
  hooks.serve_save_load = [] { (void)world::ServeQueuedGameLoad(); };
  hooks.deferred_changes = ApplyDeferredChanges;
  hooks.finish_step = FinishStep;
  hooks.purge_deleted_instances = PurgeDeletedInstances;
  hooks.first_room = world::RoomOrderFirst;
  hooks.start_room = StartRoom;
  hooks.switch_room = SwitchRoom;
  hooks.end_rooms = EndRooms;
  hooks.render_room = layer::RenderRoom;
  layer::GetRoomRenderServices().frame_number = [] { return GetFrameRunState().frame_count; };
  layer::GetRoomRenderServices().deferred_changes = ApplyDeferredChanges;
  sprite::GetSpriteServices().invalidate_users = InvalidateSpriteUsers;
  sprite::GetSpriteServices().image_index = world::CInstance::GetImageIndex;
  sprite::GetSpriteServices().take_self_sprite = world::CInstance::TakeSelfSprite;
}

bool PrepareWorldObjects() {
  return world::Object_Prepare();
}

void BuildWorldEventLists() {
  world::ObjectListsBuild();
}

void FreeWorldRooms() {
  layer::CCameraManager::Get().Clear();  // their proxies go to the collector
  world::TimeSourceShutdown();  // their callbacks are held for the collector until now
  world::HighscoreSave();
  world::TimeLineFree();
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
  script::SetInstanceDirectory(nullptr);
  world::World::Destroy();
}

}  // namespace app
