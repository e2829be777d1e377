// Particle systems: the table, their elements on layers, clearing, the depth queue, layers set
// by id, and systems carried from room to room or ended with their room.
#include <gtest/gtest.h>

#include "runner/world/World_Host.h"
#include "tests/layer/Particle_Fixture.h"
#include "tools/wad/Wad_Particles.h"

namespace layer {
namespace {

using testing_support::ParticleTest;
using world::CLayer;
using world::CRoom;

// The layer holding the system's element in the fixture's room, or null.
CLayer* LayerOf(int32_t p_system) {
  // Searches the current room and not the fixture's own, so it also works after a switch to
  // another room.
  return CRoom::FindLayerById(world::CurrentRoom(), ParticleSystemGetLayer(p_system));
}

TEST_F(ParticleTest, ParticleSystem_TableReusesTheLowestFreeSlot) {
  for (int32_t expected = 0; expected < 3; ++expected) EXPECT_EQ(ParticleSystemCreate(-1, true), expected);
  ParticleSystemDestroy(1);
  EXPECT_FALSE(ParticleSystemExists(1));
  // The hole at 1 is filled before the table grows, so the slot count below stays at 3. Scripts
  // hold these indices, so a reused one refers to the new system.
  EXPECT_EQ(ParticleSystemCreate(-1, true), 1);
  EXPECT_EQ(ParticleSystemSlotCount(), 3);
  int32_t live = 0, highest = 0, slots = 0;
  ParticleSystemCounts(&live, &highest, &slots);
  EXPECT_EQ(live, 3);
  // This is an index and not a count: three live systems in slots 0 to 2 give 2.
  EXPECT_EQ(highest, 2);
}

TEST_F(ParticleTest, ParticleSystem_NewSystemSitsOnARunnerLayerAtDepthZeroNamingIt) {
  const int32_t system = ParticleSystemCreate(-1, true);
  CLayer* layer = LayerOf(system);
  ASSERT_NE(layer, nullptr);
  EXPECT_TRUE(layer->dynamic);
  EXPECT_EQ(layer->depth, 0);
  // The cast relies on the id coming from a particle system, whose element is of this type.
  const auto* element = static_cast<const world::CParticleSystemElement*>(
      CRoom::FindElementById(&m_room, ParticleSystemGet(system)->element));
  ASSERT_NE(element, nullptr);
  // The link runs both ways: the system stores its element's id, and the element stores the
  // system's index.
  EXPECT_EQ(element->system_instance, system);
  // Destroying it takes the element and the emptied runner layer away.
  const int32_t layer_id = layer->id;
  ParticleSystemDestroy(system);
  // Searched by the id saved before the destruction, because the layer object is gone and the
  // pointer to it must not be read any more.
  EXPECT_EQ(CRoom::FindLayerById(&m_room, layer_id), nullptr);
}

TEST_F(ParticleTest, ParticleSystem_OnALayerById) {
  const int32_t layer_id = MakeLayer(100, "Effects");
  const int32_t system = ParticleSystemCreate(layer_id, false);
  EXPECT_EQ(ParticleSystemGetLayer(system), layer_id);
  // The system takes over the depth of the layer it is placed on.
  EXPECT_EQ(ParticleSystemGet(system)->depth, 100);
  // The second argument of the create call asks for persistence, and the system stores the
  // opposite.
  EXPECT_TRUE(ParticleSystemGet(system)->not_persistent);
  EXPECT_EQ(ParticleSystemCreate(9999, true), -1) << "a missing layer makes no system";
}

TEST_F(ParticleTest, ParticleSystem_ClearResetsEverythingAndMovesToDepthZero) {
  const int32_t layer_id = MakeLayer(100);
  const int32_t system = ParticleSystemCreate(layer_id, true);
  // Position, colour, automatic drawing and the emitter list are all moved away from their
  // defaults first, so the checks below cannot pass unless the clear resets them.
  ParticleSystemSetPosition(system, 5, 6);
  ParticleSystemSetColour(system, 0x0000FF, 0.5f);
  ParticleSystemSetAutomaticDraw(system, false);
  (void)ParticleEmitterCreate(system);
  ParticleSystemClear(system, true);
  const CParticleSystem& cleared = *ParticleSystemGet(system);
  EXPECT_EQ(cleared.x, 0);
  EXPECT_EQ(cleared.colour, 0xFFFFFFu);
  EXPECT_TRUE(cleared.automatic_draw);
  EXPECT_TRUE(cleared.emitters.empty());
  ASSERT_NE(LayerOf(system), nullptr);
  // The system has left the named layer at depth 100 for a runner-made one at 0.
  EXPECT_EQ(LayerOf(system)->depth, 0);
  EXPECT_TRUE(LayerOf(system)->dynamic);
}

TEST_F(ParticleTest, ParticleSystem_DepthMovesAtTheDeferredChangesOnce) {
  const int32_t system = ParticleSystemCreate(-1, true);
  ParticleSystemSetDepth(system, 40.7f);
  ParticleSystemSetDepth(system, 60.9f);
  // The second call replaces the depth waiting for this system instead of adding another entry, so
  // the system moves once, to the later value.
  EXPECT_EQ(Particles::State().depth_queue.size(), 1u);
  EXPECT_EQ(LayerOf(system)->depth, 0) << "not at the call";
  (void)world::ApplyDeferredInstanceChanges();
  // The fraction is cut off, not rounded: 60.9 becomes 60.
  EXPECT_EQ(LayerOf(system)->depth, 60);
  EXPECT_TRUE(Particles::State().depth_queue.empty());
}

TEST_F(ParticleTest, ParticleSystem_SetLayerMovesTheElementAndTakesTheDepth) {
  const int32_t system = ParticleSystemCreate(-1, true);
  const int32_t layer_id = MakeLayer(-30);
  // Unlike a depth change, this takes effect at the call, without waiting for the deferred
  // changes.
  ParticleSystemSetLayer(system, layer_id);
  EXPECT_EQ(ParticleSystemGetLayer(system), layer_id);
  EXPECT_EQ(ParticleSystemGet(system)->depth, -30);
  // An unknown id does not leave the system where it was: it loses its place on the previous layer
  // too.
  ParticleSystemSetLayer(system, 4242);
  EXPECT_EQ(ParticleSystemGetLayer(system), -1) << "no such layer: no element";
}

// Rooms with layers: 0 "Effects" at 100 (and a particle-system element of asset 0), 1 "Effects"
// at 200, 2 no layers; none persistent.
class ParticleRoomTest : public ParticleTest {
 protected:
  void SetUp() override {
    ParticleTest::SetUp();
    // Restarts the room module so that the rooms loaded below get the indices 0, 1 and 2.
    world::RoomModuleFree();
    world::RoomModuleInit();
    wad::RoomDesc first, second, third;
    first.name = "rm_a";
    second.name = "rm_b";
    third.name = "rm_c";
    wad::LayerDesc effects;
    effects.name = "Effects";
    effects.id = 1;
    effects.type = int32_t(wad::LayerDescType::kAssets);
    effects.depth = 100;
    wad::LayerParticleSystemDesc element;
    // Refers to the asset loaded at the end of set-up. It has to be there before a test starts
    // room 0, which is when the element becomes a system.
    element.system_asset = 0;
    effects.particle_systems = std::vector<wad::LayerParticleSystemDesc>{element};
    // The list holds a copy, so the same description can be changed and used again for the second
    // room.
    first.layers = {effects};
    effects.id = 2;
    effects.depth = 200;
    // Without this the second room would also start a system of its own.
    effects.particle_systems.reset();
    second.layers = {effects};
    ASSERT_TRUE(LoadRooms({first, second, third})) << m_error;
    const int32_t order[] = {0, 1, 2};
    world::RoomOrderSet(order);
    world::ObjectListsBuild();
    LoadOneAsset();
  }
  void TearDown() override {
    world::FreeLiveRooms();
    // The freed rooms include the one that was current, so the fixture's room is made current
    // again before the base class cleans up.
    world::SetCurrentRoom(&m_room);
    ParticleTest::TearDown();
  }
  // Asset 0: one stream emitter.
  void LoadOneAsset() {
    // Writes a small file image in memory and passes its chunks to the real loaders, so the test
    // needs no file on disk.
    wad::WadWriter writer;
    wad::ParticleEmitterDesc emitter;
    wad::AddParticleEmitters(writer, {emitter});
    wad::ParticleSystemDesc asset;
    // Indices into the emitter list written above, whose only entry is 0.
    asset.emitters = {0};
    wad::AddParticleSystems(writer, {asset});
    m_assets = writer.Finish();
    ASSERT_TRUE(m_assets.Ok());
    std::string error;
    for (const wad::ChunkPlace& chunk : m_assets.chunks) {
      // The payload starts eight bytes after the chunk's offset, behind its header.
      const std::span<const uint8_t> payload(m_assets.bytes.data() + chunk.offset + 8, chunk.size);
      if (chunk.tag == "PSEM") {
        ASSERT_TRUE(ParticleEmitterAssetsLoad(payload, m_assets.bytes, &error)) << error;
      } else if (chunk.tag == "PSYS") {
        ASSERT_TRUE(ParticleSystemAssetsLoad(payload, m_assets.bytes, &error)) << error;
      }
    }
  }
  // A member, so that the bytes handed to the loaders as views stay alive for the whole test.
  wad::WadFile m_assets;
};

TEST_F(ParticleRoomTest, ParticleRooms_ElementsOfAssetsBecomeSystemsOfTheirRoom) {
  ASSERT_EQ(world::StartRoom(0, true), world::StepStatus::Continue);
  // No test code created this system; starting the room did, from the element on its layer.
  ASSERT_EQ(ParticleSystemSlotCount(), 1);
  const CParticleSystem& system = *ParticleSystemGet(0);
  EXPECT_EQ(system.asset, 0);
  EXPECT_TRUE(system.not_persistent);
  const CLayer* effects = CRoom::FindLayerByName(world::CurrentRoom(), "Effects");
  // The system sits on the layer that held the element, not on a runner-made one.
  EXPECT_EQ(ParticleSystemGetLayer(0), effects->id);
  ASSERT_EQ(world::SwitchRoom(1), world::StepStatus::Continue);
  EXPECT_FALSE(ParticleSystemExists(0)) << "ended with its room";
}

TEST_F(ParticleRoomTest, ParticleRooms_PersistentSystemsFollowTheirLayerNameIntoTheNextRoom) {
  ASSERT_EQ(world::StartRoom(0, true), world::StepStatus::Continue);
  // Layer ids differ between the rooms (1 and 2 in their descriptions), so only the name can link
  // the two layers.
  const int32_t effects = CRoom::FindLayerByName(world::CurrentRoom(), "Effects")->id;
  const int32_t kept = ParticleSystemCreate(effects, true);
  const int32_t loose = ParticleSystemCreate(-1, true);
  // Only queued here; the call below moves the system to a layer at 30 before the room changes.
  ParticleSystemSetDepth(loose, 30);
  (void)world::ApplyDeferredInstanceChanges();
  ASSERT_EQ(world::SwitchRoom(1), world::StepStatus::Continue);
  ASSERT_TRUE(ParticleSystemExists(kept));
  const CLayer* next_effects = CRoom::FindLayerByName(world::CurrentRoom(), "Effects");
  EXPECT_EQ(ParticleSystemGetLayer(kept), next_effects->id) << "the next room's layer of that name";
  EXPECT_EQ(LayerOf(loose)->depth, 30) << "a system of a runner layer takes one of its depth";
  ASSERT_EQ(world::SwitchRoom(2), world::StepStatus::Continue);
  const CLayer* made = LayerOf(kept);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->name, "Effects");
  // The layer it used in the second room was at 200, yet the system kept the depth 100 it was
  // created with, and the new layer takes that.
  EXPECT_EQ(made->depth, 100) << "a new layer of that name at the system's depth";
}

TEST_F(ParticleRoomTest, ParticleRooms_RoomStartClearsTheSharedEffectsParticles) {
  ASSERT_EQ(world::StartRoom(0, true), world::StepStatus::Continue);
  EffectCreateShared(false, int32_t(EffectKind::kRing), 10, 10, 1, 0xFFFFFF);
  // Passing false above selects this one of the shared effect systems.
  const int32_t below = Particles::State().effects.below;
  EXPECT_EQ(ParticleSystemCountParticles(below), 1);
  ASSERT_EQ(world::SwitchRoom(1), world::StepStatus::Continue);
  EXPECT_TRUE(ParticleSystemExists(below)) << "the shared systems are persistent";
  // The system survives the switch, but its particles belonged to the old room and are dropped.
  EXPECT_EQ(ParticleSystemCountParticles(below), 0);
}

TEST_F(ParticleRoomTest, ParticleRooms_EffectLayerSystemsEndWithTheRoom) {
  ASSERT_EQ(world::StartRoom(0, true), world::StepStatus::Continue);
  EffectCreateAtDepth(70, int32_t(EffectKind::kStar), 0, 0, 0, 0xFFFFFF);
  // The same depth as the first effect, so it must find the existing layer and system instead of
  // making new ones.
  EffectCreateAtDepth(70, int32_t(EffectKind::kStar), 0, 0, 0, 0xFFFFFF);
  const CLayer* layer = CRoom::FindLayerAtDepth(world::CurrentRoom(), 70, true);
  ASSERT_NE(layer, nullptr);
  // Copied before the switch, because the layer belongs to the room that is about to end.
  const int32_t system = layer->effect_particle_system;
  EXPECT_EQ(ParticleSystemCountParticles(system), 2) << "one layer, one system for both";
  ASSERT_EQ(world::SwitchRoom(1), world::StepStatus::Continue);
  EXPECT_FALSE(ParticleSystemExists(system));
}

}  // namespace
}  // namespace layer
