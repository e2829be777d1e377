// The world's readers of the game data: object definitions ("OBJT"), rooms ("ROOM"), sprites
// ("SPRT"), backgrounds ("BGND") and paths ("PATH"), with the load steps that empty their tables
// before a load. The room step also takes the room order and the instance and tile id counters
// from the general settings read in the first pass.
#include <optional>
#include <string>

#include "runner/app/App.h"
#include "runner/app/App_Audio_Chunks.h"
#include "runner/app/App_World.h"
#include "runner/host/Host.h"
#include "runner/layer/Layer.h"
#include "runner/script/Script.h"
#include "runner/sequence/Sequence.h"
#include "runner/sprite/Sprite.h"
#include "runner/ui/Ui.h"
#include "runner/world/Path_Class.h"
#include "runner/world/Timeline.h"
#include "runner/world/World.h"

namespace app {

namespace {

host::ChunkStatus ReadObjects(host::ChunkInput& p_chunk) {
  if (world::ObjectChunkLoad(p_chunk.Payload(), p_chunk.File(), p_chunk.FormatVersion()))
    return host::ChunkStatus::Read;
  return p_chunk.Refuse("its object records are malformed");
}

// Rooms are read whole before anything changes; the file's instance-list fields that name an
// empty list are cleared together with the commit.
host::ChunkStatus ReadRooms(host::ChunkInput& p_chunk) {
  std::string error;
  std::optional<world::RoomChunk> rooms =
      world::RoomChunkParse(p_chunk.Payload(), p_chunk.File(), p_chunk.FormatVersion(), &error);
  if (!rooms) return p_chunk.Refuse("%s", error.c_str());
  host::FilePatches patches(p_chunk);
  for (uint32_t field : rooms->fields_to_clear)
    if (!patches.AddU32(field, 0))
      return p_chunk.Refuse("an instance list field at %u lies outside the file", field);
  patches.Commit();
  const bool game_has_code = script::LinkRecord() != nullptr || host::GameHasCodeChunk();
  world::RoomChunkCommit(std::move(*rooms), game_has_code);
  return host::ChunkStatus::Read;
}

// Sprites read their records, frame entries and masks in place from the loaded file.
host::ChunkStatus ReadSprites(host::ChunkInput& p_chunk) {
  const platform::ByteReader payload = p_chunk.Payload();
  std::string error;
  if (!sprite::Sprite_LoadChunk({payload.Data(), payload.Size()}, p_chunk.FileBytes(), &error))
    return p_chunk.Refuse("%s", error.c_str());
  return host::ChunkStatus::Read;
}

// Backgrounds read their records, entries and frame tables in place from the loaded file.
host::ChunkStatus ReadBackgrounds(host::ChunkInput& p_chunk) {
  const platform::ByteReader payload = p_chunk.Payload();
  std::string error;
  if (!world::BackgroundChunkRead({payload.Data(), payload.Size()}, p_chunk.FileBytes(), &error))
    return p_chunk.Refuse("%s", error.c_str());
  return host::ChunkStatus::Read;
}

host::ChunkStatus ReadTimelines(host::ChunkInput& p_chunk) {
  platform::ByteReader payload = p_chunk.Payload();
  platform::ByteReader file = p_chunk.File();
  if (world::TimeLineLoad(payload, file)) return host::ChunkStatus::Read;
  return p_chunk.Refuse("its timeline records are malformed");
}

host::ChunkStatus ReadTags(host::ChunkInput& p_chunk) {
  platform::ByteReader payload = p_chunk.Payload();
  platform::ByteReader file = p_chunk.File();
  if (world::TagsLoad(payload, file)) return host::ChunkStatus::Read;
  return p_chunk.Refuse("its tag records are malformed");
}

host::ChunkStatus ReadLanguages(host::ChunkInput& p_chunk) {
  platform::ByteReader payload = p_chunk.Payload();
  platform::ByteReader file = p_chunk.File();
  if (world::LanguageLoad(payload, file)) return host::ChunkStatus::Read;
  return p_chunk.Refuse("its language table is malformed");
}

host::ChunkStatus ReadPaths(host::ChunkInput& p_chunk) {
  if (world::PathChunkLoad(p_chunk.Payload(), p_chunk.File())) return host::ChunkStatus::Read;
  return p_chunk.Refuse("its path records are malformed");
}

// A particle chunk read into the particle owner by p_load (Particle_Assets.h).
template <bool (*kLoad)(std::span<const uint8_t>, std::span<const uint8_t>, std::string*)>
host::ChunkStatus ReadParticleChunk(host::ChunkInput& p_chunk) {
  const platform::ByteReader payload = p_chunk.Payload(), file = p_chunk.File();
  std::string error;
  if (kLoad({payload.Data(), payload.Size()}, {file.Data(), file.Size()}, &error))
    return host::ChunkStatus::Read;
  return p_chunk.Refuse("%s", error.c_str());
}

// Curves are checked whole against the file before any is registered.
host::ChunkStatus ReadAnimCurves(host::ChunkInput& p_chunk) {
  const platform::ByteReader payload = p_chunk.Payload(), file = p_chunk.File();
  std::string error;
  if (sequence::ReadAnimCurveChunk({payload.Data(), payload.Size()}, {file.Data(), file.Size()}, &error))
    return host::ChunkStatus::Read;
  return p_chunk.Refuse("%s", error.c_str());
}

// Sequences are read whole into staging and checked (a sequence that plays itself too) before
// any is registered.
host::ChunkStatus ReadSequences(host::ChunkInput& p_chunk) {
  const platform::ByteReader payload = p_chunk.Payload(), file = p_chunk.File();
  std::string error;
  if (sequence::ReadSequenceChunk({payload.Data(), payload.Size()}, {file.Data(), file.Size()}, &error))
    return host::ChunkStatus::Read;
  return p_chunk.Refuse("%s", error.c_str());
}

// The UI layers are checked whole against the file before any is built.
host::ChunkStatus ReadUiLayers(host::ChunkInput& p_chunk) {
  std::string error;
  if (ui::LoadUILayerChunk(p_chunk.Payload(), p_chunk.File(), &error)) return host::ChunkStatus::Read;
  return p_chunk.Refuse("%s", error.c_str());
}

void ResetObjects() {
  world::ObjectTableCreate();
}

void ResetRooms() {
  world::RoomModuleInit();
  const host::GeneralSettings& settings = host::GetGeneralSettings();
  world::RoomOrderSet(settings.room_order);
  world::SetInstanceIdCounter(int32_t(settings.last_instance_id));
  world::SetTileIdCounter(int32_t(settings.last_tile_id));
}

}  // namespace

void RegisterWorldChunkReaders() {
  host::RegisterChunkReader("OBJT", ReadObjects);
  host::RegisterChunkReader("ROOM", ReadRooms);
  host::RegisterChunkReader("SPRT", ReadSprites);
  host::RegisterChunkReader("PATH", ReadPaths);
  host::RegisterLoadStep(host::LoadStep::Paths, world::PathFreeAll);
  host::RegisterLoadStep(host::LoadStep::Sprites, sprite::Sprite_Init);
  host::RegisterChunkReader("BGND", ReadBackgrounds);
  host::RegisterLoadStep(host::LoadStep::Backgrounds, world::BackgroundModuleInit);
  host::RegisterChunkReader("TMLN", ReadTimelines);
  host::RegisterChunkReader("TAGS", ReadTags);
  host::RegisterChunkReader("LANG", ReadLanguages);
  RegisterAudioChunkReaders();
  host::RegisterLoadStep(host::LoadStep::Timelines, world::TimeLineFree);
  host::RegisterLoadStep(host::LoadStep::Objects, ResetObjects);
  host::RegisterLoadStep(host::LoadStep::Rooms, ResetRooms);
}

void RegisterParticleChunkReaders() {
  host::RegisterChunkReader("PSEM", ReadParticleChunk<layer::ParticleEmitterAssetsLoad>);
  host::RegisterChunkReader("PSYS", ReadParticleChunk<layer::ParticleSystemAssetsLoad>);
}

void RegisterSequenceChunkReaders() {
  host::RegisterChunkReader("ACRV", ReadAnimCurves);
  host::RegisterChunkReader("SEQN", ReadSequences);
}

void RegisterUiChunkReaders() {
  host::RegisterChunkReader("UILR", ReadUiLayers);
}

}  // namespace app
