// Room definitions built from their stored layers, and playing rooms made as copies of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runner/sequence/Sequence.h"
#include "runner/world/Room_Layers.h"
#include "runner/world/Room_Main.h"
#include "runner/world/Room_Table.h"
#include "tests/world/Room_Fixture.h"
#include "tests/world/Room_Layer_Fixture.h"

namespace world {
namespace {

using testing_support::EveryKindRoom;

// The helpers walk the linked lists of layers and elements directly, so the checks see list order
// as well as contents, and they work on a loaded definition and on a copy alike.
class RoomLayerLoadTest : public testing_support::RoomTest {
 protected:
  // The definition of EveryKindRoom, read as the only room.
  CRoom* LoadEveryKind() {
    // An EXPECT, because gtest's ASSERT macros return without a value and so do not compile in a
    // function that returns a pointer. Each test checks the returned room for null itself.
    EXPECT_TRUE(LoadRooms({EveryKindRoom()})) << m_error;
    return RoomGet(0);
  }

  static std::vector<int32_t> LayerIds(const CRoom& p_room) {
    std::vector<int32_t> ids;
    for (const CLayer* layer = p_room.layer_state.layers.first; layer; layer = layer->next)
      ids.push_back(layer->id);
    return ids;
  }

  // The element ids of each layer in list order, sorted within the layer (a layer keeps its
  // instances newest first, so their order turns over with each insertion pass).
  static std::vector<int32_t> ElementIds(const CRoom& p_room) {
    std::vector<int32_t> ids;
    for (const CLayer* layer = p_room.layer_state.layers.first; layer; layer = layer->next) {
      // Marks where this layer's ids begin, so that the sort below leaves earlier layers alone. If
      // the list holds 9 and this layer adds 4 and 3, the result is 9, 3, 4 and not 3, 4, 9; which
      // layer comes first still counts when two rooms are compared.
      const size_t first = ids.size();
      for (const CLayerElement* element = layer->elements.first; element; element = element->next)
        ids.push_back(element->id);
      std::sort(ids.begin() + std::ptrdiff_t(first), ids.end());
    }
    return ids;
  }

  // Returns the first element of the wanted kind, without checking that no other follows. Null
  // means that the layer is missing or holds none of that kind. The downcast is valid because the
  // element's kind has just been compared with the kind constant of the type asked for.
  template <typename Element>
  static Element* Only(CRoom* p_room, int32_t p_layer_id) {
    CLayer* layer = CRoom::FindLayerById(p_room, p_layer_id);
    if (!layer) return nullptr;
    for (CLayerElement* element = layer->elements.first; element; element = element->next)
      if (element->kind == Element::kKind) return static_cast<Element*>(element);
    return nullptr;
  }
};

TEST_F(RoomLayerLoadTest, StoredLayersBecomeTheDefinitionsLayersWithTheirIds) {
  CRoom* room = LoadEveryKind();
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(LayerIds(*room), (std::vector<int32_t>{12, 9, 8, 10, 11, 7}))
      << "by depth; the later of two layers of equal depth behind";
  // 12 is the largest of the six stored ids, so the mark has to reach it for the layer made next
  // to get an id that no stored layer uses.
  EXPECT_GE(HighestLoadedLayerId(), 12);
  // Made only after the list of ids has been compared, as it adds a seventh layer to the
  // definition. It holds no elements, so the element count further down is not affected.
  CLayer* made = CRoom::CreateLayer(room, 5, "made", LayerKind::kRoom);
  ASSERT_NE(made, nullptr);
  EXPECT_GT(made->id, 12) << "a layer made at run time never takes an id of the data";

  CLayer* backdrop = CRoom::FindLayerById(room, 7);
  ASSERT_NE(backdrop, nullptr);
  EXPECT_EQ(backdrop->name, "Backdrop");
  EXPECT_EQ(backdrop->depth, 400);
  EXPECT_EQ(backdrop->x_offset, 1.5f);
  EXPECT_EQ(backdrop->vspeed, 3.0f);
  EXPECT_FALSE(backdrop->visible);
  EXPECT_FALSE(backdrop->effect_enabled);
  EXPECT_FALSE(backdrop->effect_to_be_enabled);
  EXPECT_FALSE(backdrop->dynamic);
  auto* background = Only<CBackgroundElement>(room, 7);
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(background->name, "Backdrop");
  ASSERT_NE(background->background, nullptr);
  EXPECT_EQ(background->background->sprite_index, 3);
  EXPECT_EQ(background->background->blend, 0x123456u);
  EXPECT_FALSE(background->runtime_ready) << "a definition's elements are never set up";

  // The stored layer lists 100001 before 100002. Each new element goes to the front of the list,
  // so the walk meets them the other way round.
  std::vector<int32_t> instance_ids;
  for (CLayerElement* e = CRoom::FindLayerById(room, 8)->elements.first; e; e = e->next) {
    // Has to stop the test on a mismatch: the casts below are valid only for an instance element.
    ASSERT_EQ(e->kind, LayerElementKind::kInstance);
    instance_ids.push_back(static_cast<CInstanceElement*>(e)->instance_id);
    EXPECT_EQ(static_cast<CInstanceElement*>(e)->instance, nullptr) << "a placeholder";
  }
  EXPECT_EQ(instance_ids, (std::vector<int32_t>{100002, 100001})) << "newest first";

  auto* tile = Only<CTileElement>(room, 9);
  ASSERT_NE(tile, nullptr);
  EXPECT_TRUE(tile->visible);
  EXPECT_EQ(tile->name, "");
  EXPECT_EQ(tile->left, 1);
  EXPECT_EQ(tile->height, 40);
  EXPECT_EQ(tile->blend, 0xFF0000u);
  // The file keeps alpha as a whole byte, so 0x40, which is 64, becomes 64 / 255, about 0.251. The
  // comparison allows for float rounding.
  EXPECT_FLOAT_EQ(tile->alpha, 0x40 / 255.0f);
  auto* sprite = Only<CSpriteElement>(room, 9);
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->name, "torch");
  EXPECT_EQ(sprite->sprite_index, 5);
  EXPECT_EQ(sprite->frame_position, 2.0f) << "starts at the image index";
  EXPECT_EQ(sprite->angle, 45.0f);
  auto* sequence = Only<CSequenceElement>(room, 9);
  ASSERT_NE(sequence, nullptr);
  // -1 stands for no running sequence; the particle system below uses the same value for its own
  // instance.
  EXPECT_EQ(sequence->instance_index, -1);
  EXPECT_EQ(sequence->speed_scale, 1.25f);
  EXPECT_EQ(sequence->head_position, 12.0f);
  auto* system = Only<CParticleSystemElement>(room, 9);
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(system->system_asset, 1);
  EXPECT_EQ(system->system_instance, -1);
  EXPECT_EQ(system->blend, 0x0000FFu);
  auto* text = Only<CTextItemElement>(room, 9);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text, "Welcome below");
  EXPECT_EQ(text->alignment, 0x0201);
  EXPECT_TRUE(text->wrap);

  auto* tilemap = Only<CTilemapElement>(room, 10);
  ASSERT_NE(tilemap, nullptr);
  EXPECT_EQ(tilemap->name, "Ground");
  EXPECT_EQ(tilemap->width, 4);
  // The fixture numbers its layers from 7 upwards, so index 3 in the description is the layer with
  // id 10.
  EXPECT_EQ(tilemap->cells, EveryKindRoom().layers[3].tilemap.cells);
  EXPECT_EQ(tilemap->mask, kTilemapDefaultMask);
  EXPECT_EQ(CRoom::FindLayerById(room, 11)->elements.count, 0) << "no tile set, no tilemap";

  CLayer* tint = CRoom::FindLayerById(room, 12);
  ASSERT_NE(tint->fx_info, nullptr);
  EXPECT_FALSE(tint->fx_info->single_layer_only);
  ASSERT_EQ(tint->fx_info->params.size(), 1u);
  EXPECT_EQ(tint->fx_info->params[0].numbers.size(), 4u);

  // Every element is in the room's maps under its own id, ids counting up in record order.
  std::vector<int32_t> ids = ElementIds(*room);
  // One background, two instances, one each of tile, sprite, sequence, particle system and text
  // item, and one tilemap make nine.
  ASSERT_EQ(ids.size(), 9u);
  for (int32_t id : ids) EXPECT_NE(CRoom::FindElementById(room, id), nullptr) << id;
  EXPECT_LT(sprite->id, sequence->id);
  EXPECT_LT(tile->id, sprite->id);
}

// The record's sequence list gives a "Sequence" layer at depth 0 with one element for each index
// that names a live sequence, in list order; an empty list adds no layer.
TEST_F(RoomLayerLoadTest, TheSequenceListBecomesASequenceLayerOfElements) {
  // Made before the first call of Sequences() and kept until the test ends, because each load
  // below checks the listed indices against the sequences that are live.
  sequence::SequenceSystem sequences;
  for (int i = 0; i < 4; ++i) ASSERT_NE(sequence::Sequences().CreateSequence(), nullptr);
  // Leaves 0, 1 and 2 live and slot 3 empty but still inside the table. An index can then miss in
  // three ways: negative, freed, or past the end.
  sequence::Sequences().DestroySequence(sequence::Sequences().GetSequence(3));  // count 3, capacity 4
  struct Case {
    std::vector<int32_t> list;
    std::vector<int32_t> played;  // the elements' sequence indices, by element id
  };
  // Repeats are kept: {2, 0, 2} gives three elements, two of them for sequence 2. In {-1, 1, 3, 7}
  // the misses are passed over one by one, so index 1 still gets its element.
  const Case cases[] = {
      {{}, {}},
      {{2, 0, 2}, {2, 0, 2}},
      {{-1, 1, 3, 7}, {1}},  // 3 is a freed slot, 7 past the table
      {{-1, 9}, {}},         // no index names a sequence: the layer is made empty
  };
  // Every case loads the room again, so the room and layer pointers are fetched anew after each
  // load and not carried over from the case before.
  for (const Case& c : cases) {
    wad::RoomDesc room = EveryKindRoom();
    room.sequences = c.list;
    ASSERT_TRUE(LoadRooms({room})) << m_error;
    CRoom* loaded = RoomGet(0);
    // The fixture's assets layer has a sequence element of its own. Looking the layer up by name
    // keeps that element out of the counts here.
    CLayer* layer = CRoom::FindLayerByName(loaded, "Sequence");
    if (c.list.empty()) {
      EXPECT_EQ(layer, nullptr) << "an empty list adds no layer";
      continue;
    }
    ASSERT_NE(layer, nullptr) << c.list.size();
    EXPECT_EQ(layer->depth, 0);
    EXPECT_EQ(layer->kind, LayerKind::kRoom);
    EXPECT_GT(layer->id, 12) << "after the stored layers' ids";
    EXPECT_EQ(HighestLoadedLayerId(), layer->id) << "run-time layers count on from it";
    std::vector<std::pair<int32_t, int32_t>> elements;
    for (const CLayerElement* element = layer->elements.first; element; element = element->next) {
      ASSERT_EQ(element->kind, LayerElementKind::kSequence);
      const auto* played = static_cast<const CSequenceElement*>(element);
      EXPECT_EQ(played->instance_index, -1);
      EXPECT_EQ(played->x, 0.0f);
      EXPECT_EQ(played->y, 0.0f);
      EXPECT_EQ(CRoom::FindElementById(loaded, element->id), element);
      elements.emplace_back(element->id, played->sequence_index);
    }
    // The list holds the newest element first, while ids count up as elements are made. Sorting
    // the pairs by id therefore brings back the order of the record's list, which {2, 0, 2} alone
    // would not show, as it reads the same both ways.
    std::sort(elements.begin(), elements.end());
    std::vector<int32_t> played;
    for (const auto& [id, index] : elements) played.push_back(index);
    EXPECT_EQ(played, c.played) << c.list.size();
  }
}

// Ids have to match between the two rooms while the objects behind them differ, since each room
// finds its elements through its own maps.
TEST_F(RoomLayerLoadTest, ACopyKeepsTheIdsAndOwnsItsData) {
  CRoom* definition = LoadEveryKind();
  ASSERT_NE(definition, nullptr);
  CRoom copy;
  copy.CopyFrom(definition, true, false);
  EXPECT_EQ(LayerIds(copy), LayerIds(*definition));
  EXPECT_EQ(ElementIds(copy), ElementIds(*definition));
  for (int32_t id : ElementIds(copy))
    EXPECT_NE(CRoom::FindElementById(&copy, id), CRoom::FindElementById(definition, id));
  EXPECT_NE(CRoom::FindLayerById(&copy, 12)->fx_info, nullptr);

  // Changing the copy leaves the definition as it was.
  auto* cells = Only<CTilemapElement>(&copy, 10);
  ASSERT_NE(cells, nullptr);
  // These writes go to the cell list, the text and the separately held background, where a copy
  // that shared data with its source would change the definition too.
  cells->cells[0] = 77;
  Only<CTextItemElement>(&copy, 9)->text = "changed";
  Only<CBackgroundElement>(&copy, 7)->background->sprite_index = 9;
  CRoom::FindLayerById(&copy, 7)->depth = -5;
  EXPECT_EQ(Only<CTilemapElement>(definition, 10)->cells[0], 0u);
  EXPECT_EQ(Only<CTextItemElement>(definition, 9)->text, "Welcome below");
  EXPECT_EQ(Only<CBackgroundElement>(definition, 7)->background->sprite_index, 3);
  EXPECT_EQ(CRoom::FindLayerById(definition, 7)->depth, 400);

  // A layer script goes with the copy and makes the instance layer scripts run as.
  script::RValue script_index;
  // The script is never run here; only its presence on the layer is checked.
  script::RValueInitReal(&script_index, 3);
  CRoom::FindLayerById(definition, 8)->SetEndScript(script_index);
  // Clears any instance left from before, so that the non-null check after the copy can pass only
  // if this copy made one.
  DropLayerScriptInstance();
  copy.CopyFrom(definition, false, false);
  EXPECT_TRUE(CRoom::FindLayerById(&copy, 8)->HasEndScript());
  // Only the end script was set, so a begin script here would mean that the copy had mixed the two
  // up.
  EXPECT_FALSE(CRoom::FindLayerById(&copy, 8)->HasBeginScript());
  EXPECT_NE(LayerScriptInstance(), nullptr);

  // A second copy replaces the first's layers rather than adding to them.
  copy.CopyFrom(definition, false, false);
  // If the layers were added to those already there, each id would turn up twice.
  EXPECT_EQ(ElementIds(copy), ElementIds(*definition));
  // The 77 written into the first copy's cells went away with that copy's layers.
  EXPECT_EQ(Only<CTilemapElement>(&copy, 10)->cells[0], 0u);
}

// Each element of a playing room holds the definition of the element it copies, which is the one
// the room data gave; what belongs to the run starts afresh.
TEST_F(RoomLayerLoadTest, ACopyHoldsEachElementsDefinition) {
  CRoom* definition = LoadEveryKind();
  ASSERT_NE(definition, nullptr);
  // The changes on the definition fall into two groups. The tilemap's x and frame are part of what
  // it is and must come across; the sprite's frame position and tiling and the tilemap's mask
  // belong to a run and must be back at their starting values in the copy.
  Only<CSpriteElement>(definition, 9)->frame_position = 7.0f;
  Only<CSpriteElement>(definition, 9)->htiled = true;
  Only<CTilemapElement>(definition, 10)->x = 24.0f;
  Only<CTilemapElement>(definition, 10)->frame = 3.0f;
  Only<CTilemapElement>(definition, 10)->mask = 0xFFu;
  CRoom copy;
  copy.CopyFrom(definition, true, false);

  const wad::RoomDesc every_kind = EveryKindRoom();
  const wad::LayerDesc& assets = every_kind.layers[2];
  auto* sprite = Only<CSpriteElement>(&copy, 9);
  auto* tile = Only<CTileElement>(&copy, 9);
  auto* sequence = Only<CSequenceElement>(&copy, 9);
  auto* system = Only<CParticleSystemElement>(&copy, 9);
  auto* text = Only<CTextItemElement>(&copy, 9);
  auto* tilemap = Only<CTilemapElement>(&copy, 10);
  // All six are dereferenced below, so a missing one has to end the test here.
  ASSERT_TRUE(sprite && tile && sequence && system && text && tilemap);
  // The cast picks the comparison of the shared definition type, so only the members declared
  // there count and the run-time state that the element adds is left out.
  EXPECT_EQ(static_cast<const SpriteElementDef&>(*sprite), assets.sprites->at(0));
  EXPECT_EQ(static_cast<const TileElementDef&>(*tile), assets.tiles->at(0));
  EXPECT_EQ(static_cast<const SequenceElementDef&>(*sequence), assets.sequences->at(0));
  EXPECT_EQ(static_cast<const ParticleSystemElementDef&>(*system), assets.particle_systems->at(0));
  EXPECT_EQ(static_cast<const TextItemElementDef&>(*text), assets.text_items->at(0));
  // Compared with the definition's element and not with the room description, because x and frame
  // were changed after loading.
  EXPECT_EQ(static_cast<const TilemapElementDef&>(*tilemap),
            static_cast<const TilemapElementDef&>(*Only<CTilemapElement>(definition, 10)));
  EXPECT_EQ(tilemap->x, 24.0f);
  EXPECT_EQ(tilemap->frame, 3.0f);
  EXPECT_EQ(*Only<CBackgroundElement>(&copy, 7)->background, every_kind.layers[0].background);

  EXPECT_EQ(sprite->frame_position, 2.0f) << "a copy's sprite starts at its image index";
  EXPECT_FALSE(sprite->htiled);
  EXPECT_EQ(tilemap->mask, kTilemapDefaultMask);
  EXPECT_TRUE(tile->visible);
  EXPECT_EQ(sequence->instance_index, -1);
}

TEST_F(RoomLayerLoadTest, ABackgroundWithoutItsPictureIsNotCopied) {
  CRoom* definition = LoadEveryKind();
  ASSERT_NE(definition, nullptr);
  CLayer* backdrop = CRoom::FindLayerById(definition, 7);
  // Nothing gives this element a background before it is added, so the layer then holds two
  // background elements, one with its picture and one without.
  auto* bare = TakeElement<CBackgroundElement>();
  const int32_t bare_id = CRoom::AddElementToLayer(definition, backdrop, bare, false);
  ASSERT_GE(bare_id, 0);
  CRoom copy;
  copy.CopyFrom(definition, true, false);
  EXPECT_EQ(CRoom::FindElementById(&copy, bare_id), nullptr);
  // The element that was loaded with its picture is still copied; leaving out the bare one does
  // not cost the layer its other element.
  EXPECT_EQ(CRoom::FindLayerById(&copy, 7)->elements.count, 1);
}

TEST_F(RoomLayerLoadTest, APlayingRoomPutsItsPlacedInstancesOnTheirStoredLayer) {
  wad::RoomDesc desc = EveryKindRoom();
  // These ids are the two that stored layer 8 lists. The match by id is what ties a placed
  // instance to its layer.
  desc.instances = {Placed(testing_support::kPlain, 100001), Placed(testing_support::kPlain, 100002)};
  ASSERT_TRUE(LoadRooms({desc})) << m_error;
  const int32_t order[] = {0};
  RoomOrderSet(order);
  ASSERT_EQ(StartRoom(0, true), StepStatus::Continue);
  CRoom* playing = CurrentRoom();
  ASSERT_NE(playing, nullptr);
  // Play has to happen in a separate room object, or a run would change the definition that later
  // copies are made from.
  ASSERT_NE(playing, RoomGet(0));
  for (int32_t id : {100001, 100002}) {
    CInstance* instance = FindInstanceById(id);
    ASSERT_NE(instance, nullptr) << id;
    EXPECT_EQ(instance->layer, 8) << id;
  }
  EXPECT_EQ(Only<CInstanceElement>(RoomGet(0), 8)->instance, nullptr)
      << "the definition keeps its placeholders";
  // Equal lists also show that starting the room added no extra layer to hold the instances.
  EXPECT_EQ(LayerIds(*playing), LayerIds(*RoomGet(0)));
}

// A placed instance has the depth of its stored layer (from when the room is made live, before its
// events run), not the depth 0 of an instance made at no depth.
TEST_F(RoomLayerLoadTest, APlacedInstanceTakesItsLayersDepth) {
  wad::RoomDesc desc = EveryKindRoom();
  // 60 differs from the depth 0 of an instance made without a layer, so the final check can tell
  // the two apart.
  for (wad::LayerDesc& layer : desc.layers)
    if (layer.id == 8) layer.depth = 60;
  // Only one instance is placed, although layer 8 still lists 100002 as well.
  desc.instances = {Placed(testing_support::kPlain, 100001)};
  ASSERT_TRUE(LoadRooms({desc})) << m_error;
  const int32_t order[] = {0};
  RoomOrderSet(order);
  ASSERT_EQ(StartRoom(0, true), StepStatus::Continue);
  CInstance* instance = FindInstanceById(100001);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->layer, 8);
  EXPECT_EQ(instance->depth, 60.0f);
}

}  // namespace
}  // namespace world
