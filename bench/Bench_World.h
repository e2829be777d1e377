#pragma once
// A world for one benchmark's run, as the runner's start-up leaves one: the bench runtime, the
// sprites' owner, the world's owner with an empty object table and a current room, made when the
// benchmark function starts and ended when it returns, so that every benchmark of a program can
// make its own in turn. Instances added through Add are rooted in the collector as the room's are.
//
// Order: the sprites' owner before the world's, and both freed after the instances, as the
// runner's shut-down frees them (instances and their masks point at sprites). The program's own
// owners (Bench_Main.cpp) outlive it.
//
// Threads: main thread only.

#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "bench/Bench_Runtime.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/sprite/Sprite.h"
#include "runner/world/World_Host.h"
#include "tools/wad/Wad_Assets.h"
#include "tools/wad/Wad_Writer.h"

namespace bench {

class WorldScene {
 public:
  WorldScene() {
    StartBenchRuntime();
    m_world_owner.emplace();
    world::ObjectTableCreate();
    world::SetCurrentRoom(&room);
  }
  ~WorldScene() {
    world::SetCurrentRoom(nullptr);
    world::CRoom::ClearLayers(&room);
    room.DeleteInstances();
    world::ForgetInstancePrototype();
    script::GCCollectAll();
    world::DeleteAllInstances();
    m_world_owner.reset();
  }
  WorldScene(const WorldScene&) = delete;
  WorldScene& operator=(const WorldScene&) = delete;

  // A new instance of p_object at (p_x, p_y) in the room, with the next id.
  world::CInstance* Add(int32_t p_object, float p_x, float p_y) {
    auto* instance = new world::CInstance(p_x, p_y, m_next_id++, p_object, true);
    room.AddInstance(instance);
    script::AddGCRoot(instance->m_generation, instance);
    instances.push_back(instance);
    return instance;
  }

  // p_count instances of p_object at places drawn evenly over a p_side x p_side square from a
  // generator seeded with p_seed, so that every run places them alike.
  void Scatter(int32_t p_object, int32_t p_count, float p_side, uint32_t p_seed) {
    std::mt19937 random(p_seed);
    std::uniform_real_distribution<float> position(0, p_side);
    for (int32_t i = 0; i < p_count; ++i) {
      const float x = position(random);
      Add(p_object, x, position(random));
    }
  }

  // A one-frame p_side x p_side sprite that collides by its bounding box, and an object of
  // p_flags (world::kObjectSolid, ...) drawn with it: the object's index.
  int32_t AddBoxObject(int32_t p_side, uint32_t p_flags = 0) {
    auto sprite = std::make_unique<sprite::CSprite>();
    sprite->width = sprite->height = p_side;
    sprite->bbox_right = sprite->bbox_bottom = p_side - 1;
    sprite->frame_count = 1;
    sprite->collision_kind = sprite::CollisionKind::BoundingBox;
    const int32_t sprite_index = sprite::SpriteAdd(std::move(sprite), "spr_box");
    auto* object = new world::CObjectDef(m_next_object);
    object->flags |= p_flags;
    object->sprite_index = sprite_index;
    world::ObjectTableInsert(object);
    return m_next_object++;
  }

  // Loads the objects of a wad-built "OBJT" chunk into the table and builds the per-event lists;
  // false when the chunk is refused.
  [[nodiscard]] bool LoadObjects(const std::vector<std::optional<wad::ObjectDesc>>& p_objects) {
    wad::WadWriter writer(kWadVersion);
    wad::AddObjects(writer, p_objects);
    m_file = writer.Finish();
    if (!m_file.Ok()) return false;
    const wad::ChunkPlace& chunk = m_file.chunks.front();
    platform::ByteReader whole(m_file.bytes.data(), m_file.bytes.size());
    platform::ByteReader payload(m_file.bytes.data() + chunk.offset + kChunkHeaderBytes, chunk.size);
    if (!world::ObjectChunkLoad(payload, whole, kWadVersion)) return false;
    world::ObjectListsBuild();
    return true;
  }

  world::CRoom room;                         // freed after the owners, as the tests' rooms are
  std::vector<world::CInstance*> instances;  // in the order Add made them

 private:
  static constexpr uint8_t kWadVersion = 17;
  static constexpr size_t kChunkHeaderBytes = 8;  // the chunk's name and size

  wad::WadFile m_file;             // the loaded objects' names point into it
  sprite::SpriteSystem m_sprites;  // made before the world, freed after it
  std::optional<world::World> m_world_owner;
  int32_t m_next_id = 100001;
  int32_t m_next_object = 0;
};

}  // namespace bench
