/*
 * Checks that room records read from a data file hold what the wad writer put there. The room
 * tests describe a room with the writer's structures, pass it through StoredRoom, which gives
 * either the parsed record or an error text, and compare the two sides. The run coding of tilemap
 * cells is also tested alone, first on bytes written by hand and then on the encoder's own output.
 * The last test spoils cells, sizes and offsets and expects a refusal whose message names the
 * cause. No test depends on another, as each builds its own room or bytes.
 */
#include "runner/world/Room_Layer_Data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runner/platform/Platform.h"
#include "runner/world/Room_Main.h"
#include "tests/script/Value_Test_Support.h"
#include "tests/world/Room_Layer_Fixture.h"
#include "tools/wad/Wad_Assets.h"

namespace world {
namespace {

using testing_support::EveryKindRoom;
using testing_support::StoredRoom;

// The expected values are written out here, while the next test compares with the description
// itself. A field that the shared comparison passed over would still be caught by this one.
TEST(RoomLayerData, EveryElementKindReadsBackFieldByField) {
  std::string error;
  std::optional<RoomRecord> room = StoredRoom(EveryKindRoom(), &error);
  ASSERT_TRUE(room) << error;
  ASSERT_EQ(room->layers.size(), 6u);

  const StoredLayer& background = room->layers[0];
  EXPECT_EQ(background.name, "Backdrop");
  EXPECT_EQ(background.id, 7);
  EXPECT_EQ(background.type, int32_t(StoredLayerType::kBackground));
  EXPECT_EQ(background.depth, 400);
  EXPECT_EQ(background.x_offset, 1.5f);
  EXPECT_EQ(background.y_offset, -2.0f);
  EXPECT_EQ(background.hspeed, 0.25f);
  EXPECT_EQ(background.vspeed, 3.0f);
  EXPECT_FALSE(background.visible);
  EXPECT_FALSE(background.effect_enabled);
  EXPECT_FALSE(background.fx_info) << "no effect type name";
  ASSERT_TRUE(background.background);
  EXPECT_FALSE(background.background->visible);
  EXPECT_TRUE(background.background->foreground);
  EXPECT_EQ(background.background->sprite_index, 3);
  // The two tiling flags have opposite values, so a reader that swapped them would fail.
  EXPECT_TRUE(background.background->htiled);
  EXPECT_FALSE(background.background->vtiled);
  EXPECT_TRUE(background.background->stretch);
  EXPECT_EQ(background.background->blend, 0x123456u);
  // 0x80 is 128, and 128 / 255 is about 0.502. The tolerant comparison is for values that come
  // from such a division; the other floats here are exact in binary and compare equal.
  EXPECT_FLOAT_EQ(background.background->alpha, 0x80 / 255.0f);
  EXPECT_EQ(background.background->image_index, 2.0f);
  EXPECT_EQ(background.background->image_speed, 0.5f);
  EXPECT_EQ(background.background->speed_type, 1);
  EXPECT_EQ(background.background->xscale, 1.0f);

  const StoredLayer& instances = room->layers[1];
  EXPECT_EQ(instances.name, "Instances");
  // The record keeps the order of the file. It is the layer built from it that holds its instances
  // newest first.
  EXPECT_EQ(instances.instance_ids, (std::vector<int32_t>{100001, 100002}));

  const StoredLayer& assets = room->layers[2];
  ASSERT_EQ(assets.tiles.size(), 1u);
  const StoredTile& tile = assets.tiles[0];
  EXPECT_EQ(tile.x, 16.0f);
  EXPECT_EQ(tile.y, -8.0f);
  EXPECT_EQ(tile.sprite_index, 4);
  EXPECT_EQ(tile.left, 1);
  EXPECT_EQ(tile.top, 2);
  EXPECT_EQ(tile.width, 30);
  EXPECT_EQ(tile.height, 40);
  EXPECT_EQ(tile.xscale, 2.0f);
  EXPECT_EQ(tile.yscale, 0.5f);
  EXPECT_EQ(tile.blend, 0xFF0000u);
  EXPECT_FLOAT_EQ(tile.alpha, 0x40 / 255.0f);
  ASSERT_EQ(assets.sprites.size(), 1u);
  const StoredSprite& sprite = assets.sprites[0];
  EXPECT_EQ(sprite.name, "torch");
  EXPECT_EQ(sprite.sprite_index, 5);
  EXPECT_EQ(sprite.x, 100.0f);
  EXPECT_EQ(sprite.y, 200.0f);
  // A negative scale has to keep its sign, as does the tile's y of -8 above.
  EXPECT_EQ(sprite.xscale, -1.0f);
  EXPECT_EQ(sprite.yscale, 3.0f);
  EXPECT_EQ(sprite.blend, 0x00FF00u);
  EXPECT_EQ(sprite.alpha, 1.0f);
  EXPECT_EQ(sprite.image_speed, 0.75f);
  EXPECT_EQ(sprite.speed_type, 1);
  EXPECT_EQ(sprite.image_index, 2.0f);
  EXPECT_EQ(sprite.angle, 45.0f);
  ASSERT_EQ(assets.sequences.size(), 1u);
  EXPECT_EQ(assets.sequences[0].name, "intro");
  EXPECT_EQ(assets.sequences[0].sequence_index, 2);
  EXPECT_EQ(assets.sequences[0].x, 1.0f);
  EXPECT_EQ(assets.sequences[0].speed_scale, 1.25f);
  EXPECT_EQ(assets.sequences[0].head_position, 12.0f);
  ASSERT_EQ(assets.particle_systems.size(), 1u);
  const StoredParticleSystem& system = assets.particle_systems[0];
  EXPECT_EQ(system.name, "bubbles");
  EXPECT_EQ(system.system_asset, 1);
  EXPECT_EQ(system.x, 10.0f);
  EXPECT_EQ(system.y, 20.0f);
  EXPECT_EQ(system.xscale, 1.5f);
  EXPECT_EQ(system.yscale, 2.5f);
  EXPECT_EQ(system.blend, 0x0000FFu);
  EXPECT_FLOAT_EQ(system.alpha, 0x7F / 255.0f);
  EXPECT_EQ(system.angle, 90.0f);
  ASSERT_EQ(assets.text_items.size(), 1u);
  const StoredTextItem& text = assets.text_items[0];
  EXPECT_EQ(text.name, "sign");
  EXPECT_EQ(text.x, 32.0f);
  EXPECT_EQ(text.y, 48.0f);
  EXPECT_EQ(text.font_index, 0);
  EXPECT_EQ(text.xscale, 2.0f);
  EXPECT_EQ(text.yscale, 2.0f);
  EXPECT_EQ(text.angle, 10.0f);
  EXPECT_EQ(text.blend, 0xABCDEFu);
  EXPECT_EQ(text.alpha, 1.0f);
  EXPECT_EQ(text.origin_x, 4.0f);
  EXPECT_EQ(text.origin_y, 6.0f);
  EXPECT_EQ(text.text, "Welcome below");
  EXPECT_EQ(text.alignment, 0x0201);
  EXPECT_EQ(text.char_spacing, 1.0f);
  EXPECT_EQ(text.line_spacing, 2.0f);
  EXPECT_EQ(text.frame_width, 120.0f);
  EXPECT_EQ(text.frame_height, 60.0f);
  EXPECT_TRUE(text.wrap);

  const StoredLayer& tilemap = room->layers[3];
  ASSERT_TRUE(tilemap.tilemap);
  EXPECT_EQ(tilemap.tilemap->tileset_index, 0);
  EXPECT_EQ(tilemap.tilemap->width, 4);
  EXPECT_EQ(tilemap.tilemap->height, 3);
  // 4 by 3 gives twelve cells. They are stored in coded form, so equality with the plain cells of
  // the description covers the encoder and the decoder together.
  EXPECT_EQ(tilemap.tilemap->cells, EveryKindRoom().layers[3].tilemap.cells);

  EXPECT_FALSE(room->layers[4].tilemap) << "a negative tileset index makes no tilemap";

  const StoredLayer& effect = room->layers[5];
  ASSERT_TRUE(effect.fx_info);
  EXPECT_EQ(effect.fx_info->type_name, "_filter_tintfilter");
  // The flag depends on the kind of layer that carries the effect: the instance layer of
  // EffectRoom gets it set.
  EXPECT_FALSE(effect.fx_info->single_layer_only) << "an effect layer's effect reaches the layers below";
}

// Every element kind reads back as the definition wadtool was given: the writer and the reader
// agree on every field the file carries (positions here are whole numbers, alphas whole bytes).
TEST(RoomLayerData, EveryElementReadsBackAsTheDefinitionWritten) {
  const wad::RoomDesc desc = EveryKindRoom();
  std::string error;
  std::optional<RoomRecord> room = StoredRoom(desc, &error);
  ASSERT_TRUE(room) << error;
  ASSERT_TRUE(room->layers[0].background);
  // An exact comparison works here because the fixture's numbers survive storage unchanged; the
  // end of this test shows a position that does not.
  EXPECT_EQ(*room->layers[0].background, desc.layers[0].background);
  const StoredLayer& assets = room->layers[2];
  const wad::LayerDesc& written = desc.layers[2];
  ASSERT_EQ(assets.tiles.size(), 1u);
  EXPECT_EQ(assets.tiles[0], written.tiles->at(0));
  ASSERT_EQ(assets.sprites.size(), 1u);
  // The cast selects the comparison of the shared definition type, so only the members declared
  // there count. The names are checked one by one in the test above.
  EXPECT_EQ(static_cast<const SpriteElementDef&>(assets.sprites[0]), written.sprites->at(0));
  ASSERT_EQ(assets.sequences.size(), 1u);
  EXPECT_EQ(static_cast<const SequenceElementDef&>(assets.sequences[0]), written.sequences->at(0));
  ASSERT_EQ(assets.particle_systems.size(), 1u);
  EXPECT_EQ(static_cast<const ParticleSystemElementDef&>(assets.particle_systems[0]),
            written.particle_systems->at(0));
  ASSERT_EQ(assets.text_items.size(), 1u);
  EXPECT_EQ(static_cast<const TextItemElementDef&>(assets.text_items[0]), written.text_items->at(0));
  ASSERT_TRUE(room->layers[3].tilemap);
  // The cast limits the comparison to the part that the reader and the writer share, leaving out
  // whatever the writer's description adds.
  EXPECT_EQ(*room->layers[3].tilemap, static_cast<const TilemapElementDef&>(desc.layers[3].tilemap));

  // A position that is not a whole number is written rounded.
  wad::RoomDesc moved = desc;
  // The two numbers rule out other conversions. Cutting off the fraction would turn 10.6 into 10,
  // and rounding down would turn -3.4 into -4; rounding to the nearest gives 11 and -3.
  moved.layers[2].sprites->at(0).x = 10.6f;
  moved.layers[2].sprites->at(0).y = -3.4f;
  room = StoredRoom(moved, &error);
  ASSERT_TRUE(room) << error;
  EXPECT_EQ(room->layers[2].sprites[0].x, 11.0f);
  EXPECT_EQ(room->layers[2].sprites[0].y, -3.0f);
}

// An absent list must not shift those around it: two tiles and one text item have to come back
// under their own kinds.
TEST(RoomLayerData, AnAssetsLayerWithoutASpriteListKeepsItsOtherLists) {
  wad::RoomDesc desc;
  desc.name = "rm_assets";
  wad::LayerDesc layer;
  layer.type = int32_t(wad::LayerDescType::kAssets);
  layer.tiles = std::vector<wad::LayerTileDesc>(2);
  layer.text_items = std::vector<wad::LayerTextItemDesc>(1);
  // A list that is present but empty, unlike the sprites, which are not set at all. Both read back
  // as empty.
  layer.sequences = std::vector<wad::LayerSequenceDesc>{};
  desc.layers = {layer};
  std::string error;
  std::optional<RoomRecord> room = StoredRoom(desc, &error);
  ASSERT_TRUE(room) << error;
  EXPECT_EQ(room->layers[0].tiles.size(), 2u);
  EXPECT_TRUE(room->layers[0].sprites.empty());
  EXPECT_TRUE(room->layers[0].sequences.empty());
  EXPECT_EQ(room->layers[0].text_items.size(), 1u);
}

// An effect layer with the properties given.
wad::RoomDesc EffectRoom(std::vector<wad::LayerFxPropertyDesc> p_properties) {
  wad::RoomDesc desc;
  desc.name = "rm_fx";
  wad::LayerDesc layer;
  layer.name = "Glow";
  // An instance layer that also carries an effect, which makes the effect apply to this layer
  // alone.
  layer.type = int32_t(wad::LayerDescType::kInstances);
  layer.effect_type = "_filter_glow";
  layer.properties = std::move(p_properties);
  desc.layers = {layer};
  return desc;
}

TEST(RoomLayerData, EffectPropertiesBecomeParameters) {
  std::string error;
  // The leading number gives the kind of value: 0 a number, 1 a colour, 2 a text. Parameters come
  // out in the order in which their names first appear, so six properties end as g_Tint, g_Radius
  // and g_Mode.
  std::optional<RoomRecord> room = StoredRoom(EffectRoom({{1, "g_Tint", "#FF00FF00"},
                                                          {1, "g_Tint", "#00000000"},
                                                          {2, "g_Texture", "glow_map.png"},
                                                          {0, "g_Radius", "2.5"},
                                                          {2, "g_Mode", "soft"},
                                                          {0, "g_Radius", "-1"}}),
                                              &error);
  ASSERT_TRUE(room) << error;
  const std::optional<LayerFxInfo>& info = room->layers[0].fx_info;
  ASSERT_TRUE(info);
  EXPECT_EQ(info->type_name, "_filter_glow");
  EXPECT_TRUE(info->single_layer_only);
  ASSERT_EQ(info->params.size(), 3u)
      << "the image property is passed over; a name repeated later joins its parameter";
  EXPECT_EQ(info->params[0].name, "g_Tint");
  EXPECT_EQ(info->params[0].type, LayerFxParamType::kFloat);
  // A colour becomes four numbers, with a byte of FF turned into 1 and a byte of 00 into 0. The
  // second g_Tint adds its four zeros to the same parameter, which makes eight.
  EXPECT_EQ(info->params[0].numbers, (std::vector<double>{0, 1, 0, 1, 0, 0, 0, 0}));
  EXPECT_EQ(info->params[1].name, "g_Radius");
  // The two values join although g_Mode stands between them, so a repeated name is looked for
  // among all earlier parameters and not just the last.
  EXPECT_EQ(info->params[1].numbers, (std::vector<double>{2.5, -1}));
  EXPECT_EQ(info->params[2].name, "g_Mode");
  EXPECT_EQ(info->params[2].type, LayerFxParamType::kText);
  EXPECT_EQ(info->params[2].texts, (std::vector<std::string>{"soft"}));

  room = StoredRoom(EffectRoom({{1, "g_Tint", "red"}}), &error);
  ASSERT_TRUE(room) << error;
  EXPECT_EQ(room->layers[0].fx_info->params[0].numbers, (std::vector<double>(4, 0.0)))
      << "a colour without '#' gives four zeros";

  // A number that cannot be read refuses the whole room, unlike the unreadable colour above, and
  // the error has to name the property.
  EXPECT_FALSE(StoredRoom(EffectRoom({{0, "g_Radius", "wide"}}), &error));
  EXPECT_NE(error.find("g_Radius"), std::string::npos) << error;
}

TEST(RoomLayerData, TileRunsDecode) {
  // The third word has its top bit set, as a repeat's header byte does, so it shows that cell
  // values pass through as plain data.
  constexpr uint32_t W1 = 0x11111111u, W2 = 0x22222222u, W3 = 0x80000003u;
  // The field words is the total that the runs describe, which can be larger than cells, the room
  // there is for them. The field complete says whether the coded bytes lasted until the cells were
  // filled.
  struct Case {
    const char* what;
    std::vector<uint8_t> coded;
    size_t cells;
    bool complete;
    std::vector<uint32_t> expected;
    int64_t words;
  };
  // Copies the word in the machine's own byte order; on a little-endian one 0x80000003 becomes 03
  // 00 00 80.
  auto word = [](uint32_t p_word) {
    std::vector<uint8_t> bytes(4);
    std::memcpy(bytes.data(), &p_word, 4);
    return bytes;
  };
  auto join = [](std::vector<std::vector<uint8_t>> p_parts) {
    std::vector<uint8_t> bytes;
    for (const auto& part : p_parts) bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
  };
  // A header byte with its top bit set repeats the next word, its low bits plus one times: 0x83
  // gives four. Without that bit it counts the literal words that follow: 0x02 gives two, 0x00
  // none. 0x85 describes six words, of which three fit, so words is 6 for 3 cells. In the last two
  // cases the bytes run out: after 0x03 only two of three words exist, and 0x81 is followed by a
  // single byte where four are needed.
  const Case cases[] = {
      {"repeat", join({{0x83}, word(W1)}), 4, true, {W1, W1, W1, W1}, 4},
      {"literal then repeat",
       join({{0x02}, word(W1), word(W2), {0x81}, word(W3)}),
       4,
       true,
       {W1, W2, W3, W3},
       4},
      {"a repeat past the end is cut", join({{0x85}, word(W2)}), 3, true, {W2, W2, W2}, 6},
      {"an empty literal is passed", join({{0x00, 0x01}, word(W3)}), 1, true, {W3}, 1},
      {"coded bytes ending early", join({{0x03}, word(W1), word(W2)}), 3, false, {W1, W2, 0}, 0},
      {"a repeat without its word", {0x81, 0x00}, 2, false, {0, 0}, 0},
  };
  for (const Case& c : cases) {
    // Starts at zero, which is why the cells that a broken-off run never reached are expected to
    // be 0.
    std::vector<uint32_t> cells(c.cells, 0);
    platform::ByteReader coded(c.coded.data(), c.coded.size());
    std::string output;
    TileRunResult result;
    // The decoder runs inside the capture, so its result is handed out through the reference while
    // the returned text is what it printed.
    output = script::testing_support::CapturedOutput([&] { result = DecodeTileRuns(coded, cells); });
    EXPECT_EQ(result.complete, c.complete) << c.what;
    EXPECT_EQ(cells, c.expected) << c.what;
    // For input that ends early the table's 0 is only a filler, so the count is not compared.
    if (c.complete) {
      EXPECT_EQ(result.words, c.words) << c.what;
    }
    // The message is due only when the cells were filled and the total still differs from their
    // number, which is the cut repeat with 6 against 3. Input that ends early prints none.
    EXPECT_EQ(output.find("size mismatch") != std::string::npos, c.complete && c.words != int64_t(c.cells))
        << c.what;
  }
  // Fixes the wording as well: sz is the room less the words described, 3 - 6 = -3.
  EXPECT_NE(script::testing_support::CapturedOutput([&] {
              std::vector<uint32_t> cells(3);
              std::vector<uint8_t> coded = join({{0x85}, word(W2)});
              platform::ByteReader reader(coded.data(), coded.size());
              (void)DecodeTileRuns(reader, cells);
            }).find("size mismatch got 6 expected 3 - sz=-3"),
            std::string::npos);
}

TEST(RoomLayerData, EncodedCellsDecodeToThemselves) {
  std::vector<uint32_t> cells;
  // Every seventh value is 5, and no two neighbours are equal, so there is nothing to repeat. A
  // literal header counts up to 127, so 300 words need at least three blocks.
  for (uint32_t i = 0; i < 300; ++i) cells.push_back(i % 7 == 0 ? 5u : i);  // literals
  // A repeat header reaches at most 127 + 1 = 128 words, so 200 equal cells need at least two.
  cells.insert(cells.end(), 200, 9u);                                       // repeats longer than one block
  // A single word at the end makes the coding change back from repeats to a literal.
  cells.push_back(1);
  std::vector<uint8_t> coded = wad::EncodeTileRuns(cells);
  std::vector<uint32_t> decoded(cells.size(), 0);
  platform::ByteReader reader(coded.data(), coded.size());
  TileRunResult result = DecodeTileRuns(reader, decoded);
  EXPECT_TRUE(result.complete);
  EXPECT_EQ(result.words, int64_t(cells.size()));
  EXPECT_EQ(decoded, cells);
  // The decoder has to stop exactly where the encoder did; bytes left over would mean that the two
  // disagree about the length.
  EXPECT_EQ(reader.Remaining(), 0u);
}

TEST(RoomLayerData, DamagedListsAreRefused) {
  std::string error;
  // A tilemap whose coded cells stop short of its size at the end of the file.
  wad::RoomDesc cut = EveryKindRoom();
  // Keeps only the tilemap layer, so that its coded cells come last. With other layers behind it,
  // the decoder could go on into their bytes and find enough to fill the map. The braces copy the
  // layer before the list is replaced.
  cut.layers = {cut.layers[3]};
  // One header and one word cover two of the twelve cells.
  cut.layers[0].tilemap.coded = std::vector<uint8_t>{0x81, 1, 0, 0, 0};
  EXPECT_FALSE(StoredRoom(cut, &error));
  EXPECT_NE(error.find("coded cells"), std::string::npos) << error;

  // A tilemap too large for any coding the file could hold.
  wad::RoomDesc huge = EveryKindRoom();
  // The product is 10,000,000,000 cells, more than 32 bits can count. Even with each five bytes
  // repeating 128 cells, they would take 390,625,000 bytes.
  huge.layers[3].tilemap.width = 100000;
  huge.layers[3].tilemap.height = 100000;
  EXPECT_FALSE(StoredRoom(huge, &error));
  EXPECT_NE(error.find("cannot lie in the file"), std::string::npos) << error;

  // Offsets bent to point past the end of the file: the layer list, a layer record, an
  // element list and an element's name.
  struct Bend {
    const char* what;
    size_t field;  // index of the u32 to overwrite, from the layer list's start
  };
  wad::RoomDesc desc = EveryKindRoom();
  // Position 0 is the count and the offsets follow it, so 3 is the offset of the third layer. 1000
  // is no position but a mark for the name of the first layer.
  const Bend bends[] = {{"the list's count", 0}, {"a layer offset", 3}, {"the layer's name", 1000}};
  for (const Bend& bend : bends) {
    // Written afresh for every case, because the damage is done in place and must not carry over
    // to the next.
    wad::WadWriter writer;
    wad::AddRooms(writer, {desc});
    wad::WadFile file = writer.Finish();
    ASSERT_TRUE(file.Ok());
    platform::ByteReader reader(file.bytes.data(), file.bytes.size());
    const uint32_t record = reader.U32At(file.chunks.front().offset + 12);
    const uint32_t list = reader.U32At(record + 92);
    // Field 3 lies at list + 12. For the name, the first layer's offset at list + 4 is followed,
    // and the word overwritten is the one at the start of that record.
    const uint32_t target = bend.field == 1000 ? reader.U32At(list + 4) : list + 4 * uint32_t(bend.field);
    const uint32_t past_end = uint32_t(file.bytes.size()) + 16;
    // As a count, 0x40000000 entries of four bytes come to exactly 2^32, which wraps to 0 in 32
    // bits, so a length check done in that width would let it pass. The other cases use an offset
    // 16 bytes past the end.
    const uint32_t value = bend.field == 0 ? 0x40000000u : past_end;
    std::memcpy(file.bytes.data() + target, &value, 4);
    platform::ByteReader bent(file.bytes.data(), file.bytes.size());
    EXPECT_FALSE(ReadRoomRecord(bent, record, 17, &error)) << bend.what;
    // The text is checked too, so that a refusal for some other reason does not count.
    EXPECT_NE(error.find("outside the file"), std::string::npos) << bend.what << ": " << error;
  }
}

}  // namespace
}  // namespace world
