// Particle-system assets: the chunk readers, systems made from assets, and their descriptions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runner/builtins/Builtins.h"
#include "runner/world/World_Host.h"
#include "tests/layer/Particle_Fixture.h"
#include "tests/support/Asset_Lookup.h"
#include "tools/wad/Wad_Particles.h"

namespace layer {
namespace {

using testing_support::ParticleTest;

// Writes particle emitter and system chunks into a file in memory, reads them back through the
// runner's chunk readers and checks the types, assets and live systems that result. Load builds
// the bytes into m_file and hands them to ReadChunks, which can be called again by itself once a
// test has damaged those bytes. RecordOffset finds the place to damage, and m_error receives a
// reader's reason for refusing. The readers add to shared particle state, so tests that load more
// than once compare counts taken just before the step in question.
class ParticleAssetTest : public ParticleTest {
 protected:
  // Writes the chunks and reads them; false when a reader refused (the reason in m_error).
  bool Load(const std::vector<std::optional<wad::ParticleEmitterDesc>>& p_emitters,
            const std::vector<std::optional<wad::ParticleSystemDesc>>& p_systems) {
    wad::WadWriter writer;
    wad::AddParticleEmitters(writer, p_emitters);
    wad::AddParticleSystems(writer, p_systems);
    m_file = writer.Finish();
    EXPECT_TRUE(m_file.Ok()) << m_file.error;
    return ReadChunks();
  }
  bool ReadChunks() {
    // The results are joined with &=, which does not short-circuit: a chunk after a refused one is
    // still read, and one refusal is enough to make the answer false.
    bool read = true;
    for (const wad::ChunkPlace& chunk : m_file.chunks) {
      // The payload starts 8 bytes after the chunk's offset, and chunk.size does not count those
      // 8. The readers also get the whole file, since the offsets stored in a chunk count from the
      // start of the file.
      const std::span<const uint8_t> payload(m_file.bytes.data() + chunk.offset + 8, chunk.size);
      if (chunk.tag == "PSEM") read &= ParticleEmitterAssetsLoad(payload, m_file.bytes, &m_error);
      if (chunk.tag == "PSYS") read &= ParticleSystemAssetsLoad(payload, m_file.bytes, &m_error);
    }
    return read;
  }
  // The file offset of slot p_slot's record in the chunk tagged p_tag.
  uint32_t RecordOffset(const char* p_tag, size_t p_slot) const {
    for (const wad::ChunkPlace& chunk : m_file.chunks)
      if (chunk.tag == p_tag) {
        uint32_t offset = 0;
        // Skips the 8 bytes before the payload, then 8 more before the slot table, then 4 per
        // slot: slot 1 is read at chunk offset + 20. Copying the bytes avoids an unaligned read.
        std::memcpy(&offset, m_file.bytes.data() + chunk.offset + 8 + 8 + 4 * p_slot, 4);
        return offset;
      }
    return 0;
  }
  static wad::ParticleEmitterDesc Named(const char* p_name) {
    wad::ParticleEmitterDesc emitter;
    emitter.name = p_name;
    return emitter;
  }

  wad::WadFile m_file;
  std::string m_error;
};

TEST_F(ParticleAssetTest, ParticleAssets_EmittersBecomeTypesInEntryOrder) {
  wad::ParticleEmitterDesc coloured = Named("coloured");
  // Alpha is the top byte and red the lowest, so 0x80FF0000 is blue with alpha 128, expected below
  // as 128/255.
  coloured.colours = {0xFF0000FFu, 0x80FF0000u, 0x00FFFFFFu};  // red, half-clear blue, clear white
  coloured.centre_x = 100;
  coloured.centre_y = 50;
  coloured.width = 20;
  coloured.height = 10;
  coloured.life_min = 12.9f;
  coloured.shape = int32_t(ParticleShape::kRing);
  coloured.death_type = 7;
  // The empty middle entry keeps its place among the assets but uses up no type, so the emitter in
  // slot 2 owns type 1.
  ASSERT_TRUE(Load({Named("first"), std::nullopt, coloured}, {})) << m_error;
  EXPECT_EQ(ParticleTypeCount(), 2) << "no type for an empty entry";
  const AssetTables& assets = Particles::State().assets;
  ASSERT_EQ(assets.emitters.size(), 3u);
  EXPECT_EQ(assets.emitters[1], nullptr);
  const EmitterSettings& settings = assets.emitters[2]->settings;
  EXPECT_STREQ(settings.name, "coloured");
  EXPECT_EQ(settings.type, 1);
  // The region comes from centre and size: 100 ± 20/2 gives 90 to 110, and 50 ± 10/2 gives 45 to
  // 55.
  EXPECT_EQ((std::array<float, 4>{settings.x_min, settings.x_max, settings.y_min, settings.y_max}),
            (std::array<float, 4>{90, 110, 45, 55}));
  const CParticleType& type = *ParticleTypeGet(1);
  EXPECT_EQ(type.colour_mode, ParticleColourMode::kThree);
  EXPECT_EQ(uint32_t(type.colours[1]), 0x80FF0000u) << "the words are kept whole";
  EXPECT_FLOAT_EQ(type.alphas[0], 1);
  EXPECT_FLOAT_EQ(type.alphas[1], 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(type.alphas[2], 0);
  // The fraction is dropped, not rounded: 12.9 becomes 12.
  EXPECT_EQ(type.life_min, 12);
  EXPECT_EQ(type.shape, int32_t(ParticleShape::kRing));
  EXPECT_EQ(type.death_type, 7);
}

TEST_F(ParticleAssetTest, ParticleAssets_SystemsTakeTheirEmittersFromLastToFirst) {
  std::vector<std::optional<wad::ParticleEmitterDesc>> emitters;
  // Eight emitters make both 3 and 7 valid indices, and each name carries its index, so the order
  // can be read from the names.
  for (int i = 0; i < 8; ++i) emitters.emplace_back(Named(("e" + std::to_string(i)).c_str()));
  wad::ParticleSystemDesc asset;
  asset.name = "ps_pair";
  asset.draw_order = 1;
  asset.global_space = true;
  asset.emitters = {3, 7};
  ASSERT_TRUE(Load(emitters, {asset})) << m_error;
  ASSERT_TRUE(ParticleSystemAssetExists(0));
  const int32_t system = ParticleSystemCreateFromAsset(0, -1, true, nullptr);
  const CParticleSystem& made = *ParticleSystemGet(system);
  ASSERT_EQ(made.emitters.size(), 2u);
  EXPECT_STREQ(made.emitters[0]->name, "e7");
  EXPECT_STREQ(made.emitters[1]->name, "e3");
  // A draw_order of 1 in the asset turns the flag off.
  EXPECT_FALSE(made.old_to_new);
  EXPECT_TRUE(made.global_space);
  EXPECT_EQ(made.asset, 0);
  // The asset's description lists them in the same order.
  RValue info;
  script::RValueInitUndefined(&info);
  ParticleSystemGetInfo(&info, 0, false);
  ASSERT_TRUE(script::IsKind(info, script::ValueKind::Object));
  EXPECT_EQ(Text(*info.pObj->FindVariableByName("name")), "ps_pair");
  const RValue& listed = *info.pObj->FindVariableByName("emitters");
  ASSERT_EQ(script::ArrayLength(listed), 2);
  EXPECT_EQ(Text(*listed.pArray->m_elements[0].pObj->FindVariableByName("name")), "e7");
  // The description is held by this test and released last, because listed points into it.
  script::RValueFree(&info);
}

// Particle-system assets are found by name among the assets (the first present entry of the
// name), named by index, and listed without their empty slots.
TEST_F(ParticleAssetTest, ParticleAssets_SystemsAreFoundByNameAmongTheAssets) {
  wad::ParticleSystemDesc first, unnamed, again;
  first.name = "ps_smoke";
  again.name = "ps_smoke";
  // The four slots are a named system, an empty slot, a system without a name and a second
  // ps_smoke. A lookup by name must give slot 0, not 3, and must respect case.
  ASSERT_TRUE(Load({Named("a")}, {first, std::nullopt, unnamed, again})) << m_error;
  ::testing_support::ExpectAssetsFoundByName(script::AssetKind::ParticleSystem,
                                             {{"ps_smoke", 0}, {"ps_fire", -1}, {"PS_SMOKE", -1}});
  const int32_t kind = int32_t(script::AssetKind::ParticleSystem);
  EXPECT_STREQ(script::AssetGetName(3, kind), "ps_smoke");
  EXPECT_EQ(script::AssetGetName(1, kind), nullptr) << "an empty slot";
  EXPECT_EQ(script::AssetGetName(2, kind), nullptr) << "a system without a name";
  builtins::RegisterAssetIdBuiltins();
  const RValue listed = Call("asset_get_ids", {Num(kind)});
  ASSERT_TRUE(script::IsKind(listed, script::ValueKind::Array));
  std::vector<int32_t> ids;
  for (int32_t i = 0; i < listed.pArray->m_length; ++i) {
    const RValue& id = listed.pArray->m_elements[i];
    EXPECT_EQ(script::RefTag(id), script::AssetTag(script::AssetKind::ParticleSystem));
    ids.push_back(script::RefIndex(id));
  }
  // The unnamed system in slot 2 is listed although it has no name to look up; only the empty slot
  // 1 is left out.
  EXPECT_EQ(ids, (std::vector<int32_t>{0, 2, 3}));
}

TEST_F(ParticleAssetTest, ParticleAssets_BurstEmittersFireAtCreationOrWhenTheirDelayEnds) {
  wad::ParticleEmitterDesc now = Named("now");
  now.mode = int32_t(EmitterMode::kBurst);
  now.number = 5;
  // The copy keeps the burst mode; only the name, number and delay differ.
  wad::ParticleEmitterDesc later = now;
  later.name = "later";
  later.number = 3;
  // Equal bounds leave nothing to chance: the delay is exactly 2 steps.
  later.delay_min = later.delay_max = 2;
  wad::ParticleSystemDesc asset;
  asset.emitters = {0, 1};
  ASSERT_TRUE(Load({now, later}, {asset})) << m_error;
  const int32_t system = ParticleSystemCreateFromAsset(0, -1, true, nullptr);
  // The burst without a delay has fired before any step is run. The second step below ends the
  // other's delay and brings the count to 5 + 3 = 8.
  EXPECT_EQ(ParticleSystemCountParticles(system), 5);
  Steps(system, 1);
  EXPECT_EQ(ParticleSystemCountParticles(system), 5);
  Steps(system, 1);
  EXPECT_EQ(ParticleSystemCountParticles(system), 8);
  Steps(system, 5);
  EXPECT_EQ(ParticleSystemCountParticles(system), 8) << "bursts fire once";
  // part_particles_burst fires every enabled emitter of the asset once more, moved.
  ParticlesBurstAsset(system, 1000, 0, 0);
  // Both emitters fire at once, 8 + 5 + 3 = 16, so the delay of the second does not hold it back
  // here.
  EXPECT_EQ(ParticleSystemCountParticles(system), 16);
  EXPECT_EQ(Live({system, 0}).back().x, 1000);
}

TEST_F(ParticleAssetTest, ParticleAssets_MalformedChunksAreRefusedWhole) {
  ASSERT_TRUE(Load({Named("a"), Named("b")}, {}));
  const int32_t types_before = ParticleTypeCount();
  // Each damage gets the file and the offset of the first emitter's record.
  struct Case {
    const char* name;
    void (*damage)(wad::WadFile& r_file, uint32_t p_record);
  };
  const Case cases[] = {
      {"an entry count past the chunk",
       [](wad::WadFile& r_file, uint32_t) {
         const uint32_t count = 1000;
         // The entry count is the second word of the payload, at 8 + 4 = 12 from the chunk's
         // offset.
         std::memcpy(r_file.bytes.data() + r_file.chunks.front().offset + 12, &count, 4);
       }},
      {"a record past the end of the file",
       [](wad::WadFile& r_file, uint32_t) {
         // The record starts inside the file but has only 100 bytes left, too few to hold it. Slot
         // 1 is the one redirected, so the first emitter is still sound and must nevertheless not
         // be made.
         const auto offset = uint32_t(r_file.bytes.size() - 100);
         std::memcpy(r_file.bytes.data() + r_file.chunks.front().offset + 16 + 4, &offset, 4);
       }},
      {"a name that runs off the file",
       [](wad::WadFile& r_file, uint32_t p_record) {
         const auto name = uint32_t(r_file.bytes.size() - 1);
         // The last byte is made non-zero so that a name starting there meets no terminator before
         // the file ends.
         r_file.bytes.back() = 'x';
         std::memcpy(r_file.bytes.data() + p_record, &name, 4);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Load({Named("a"), Named("b")}, {}));  // fresh bytes
    // Counted after the fresh load, which adds types of its own; only the damaged read must add
    // none.
    const int32_t types = ParticleTypeCount();
    c.damage(m_file, RecordOffset("PSEM", 0));
    EXPECT_FALSE(ReadChunks());
    EXPECT_FALSE(m_error.empty());
    EXPECT_EQ(ParticleTypeCount(), types) << "nothing made";
  }
  // Shows that the fresh loads in the loop did add types, so the equal counts there mean
  // something.
  EXPECT_GT(ParticleTypeCount(), types_before);
}

TEST_F(ParticleAssetTest, ParticleAssets_SystemRecordWithAListPastTheFileIsRefused) {
  wad::ParticleSystemDesc asset;
  asset.emitters = {0};
  ASSERT_TRUE(Load({Named("a")}, {asset}));
  const int32_t assets_before = ParticleSystemAssetCount();
  const uint32_t record = RecordOffset("PSYS", 0);
  const int32_t huge = 0x10000000;
  // The length of the emitter list sits 20 bytes into the record. The value is still positive as
  // an int32_t, so a test for negative lengths alone would let it through.
  std::memcpy(m_file.bytes.data() + record + 20, &huge, 4);
  // Only the system chunk is read again; ReadChunks would load the emitters a second time as well.
  for (const wad::ChunkPlace& chunk : m_file.chunks)
    if (chunk.tag == "PSYS") {
      const std::span<const uint8_t> payload(m_file.bytes.data() + chunk.offset + 8, chunk.size);
      EXPECT_FALSE(ParticleSystemAssetsLoad(payload, m_file.bytes, &m_error));
    }
  EXPECT_EQ(ParticleSystemAssetCount(), assets_before);
}

}  // namespace
}  // namespace layer
