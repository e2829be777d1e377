// A room's layers: ids, the depth rule, moving and merging layers, element order, pools,
// removal, instances placed on layers by depth, and the layer script slots.

#include "runner/world/Room_Layers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runner/graphics/Graphics.h"
#include "runner/world/Background_Table.h"
#include "runner/world/Instance_Commands.h"
#include "runner/world/Layer_State.h"
#include "tests/sequence/Frame_Sequence_Builder.h"
#include "tests/support/Show_Every_Error.h"
#include "tests/support/Skeleton_Sprite_Fixture.h"
#include "tests/world/Collision_Fixture.h"

namespace world {
namespace {

using testing_support::CollisionTest;

class RoomLayersTest : public CollisionTest {
 protected:
  void SetUp() override {
    CollisionTest::SetUp();
    InitLayerPools();
    ASSERT_TRUE(LoadObjects({Named("o_thing")}));
  }

  // The layers of the room by depth, first to last.
  std::vector<int32_t> Depths() {
    std::vector<int32_t> depths;
    for (CLayer* layer = m_room.layer_state.layers.first; layer; layer = layer->next)
      depths.push_back(layer->depth);
    return depths;
  }
  std::vector<int32_t> Ids() {
    std::vector<int32_t> ids;
    for (CLayer* layer = m_room.layer_state.layers.first; layer; layer = layer->next)
      ids.push_back(layer->id);
    return ids;
  }
  // The element ids of p_layer in list order.
  static std::vector<int32_t> Elements(const CLayer* p_layer) {
    std::vector<int32_t> ids;
    for (CLayerElement* element = p_layer->elements.first; element; element = element->next)
      ids.push_back(element->id);
    return ids;
  }
  int32_t AddSpriteElement(CLayer* p_layer) {
    return CRoom::AddElementToLayer(&m_room, p_layer, TakeElement<CSpriteElement>(), true);
  }
  CInstance* SpawnAt(float p_depth) {
    CInstance* instance = m_room.CreateInstanceAtDepth(0, 0, 0, 0);
    instance->depth = p_depth;
    CRoom::RemoveInstanceFromLayer(&m_room, instance);
    CRoom::PlaceInstanceOnLayer(&m_room, instance);
    return instance;
  }
  CInstanceElement* ElementOf(const CInstance* p_instance) {
    CInstanceElement** found = m_room.layer_state.instance_map.Find(p_instance->id);
    return found ? *found : nullptr;
  }
};

TEST_F(RoomLayersTest, RunTimeLayerIdsFollowTheHighestLoadedId) {
  RaiseHighestLoadedLayerId(250);
  EXPECT_EQ(CRoom::CreateLayer(&m_room, 0, "a", LayerKind::kRoom)->id, 251);
  EXPECT_EQ(CRoom::CreateLayer(&m_room, 0, "b", LayerKind::kRoom)->id, 252);
  // Without a room the layer is unplaced but its id is used up.
  CLayer* loose = CRoom::CreateLayer(nullptr, 0, nullptr, LayerKind::kRoom);
  EXPECT_EQ(loose->id, 253);
  EXPECT_EQ(CRoom::FindLayerById(&m_room, 253), nullptr);
  loose->Release();
  loose->Reset();
}

TEST_F(RoomLayersTest, DepthRuleOrdersUiLayersFirstAndNewerBehindEqualDepths) {
  CLayer* older = CRoom::CreateLayer(&m_room, 100, "older", LayerKind::kRoom);
  CLayer* newer = CRoom::CreateLayer(&m_room, 100, "newer", LayerKind::kRoom);
  EXPECT_EQ(CRoom::FindLayerAtDepth(&m_room, 100, false), older);
  EXPECT_EQ(CRoom::FindLayerAtDepth(&m_room, 100, true), nullptr);
  CLayer* gui = CRoom::CreateLayer(&m_room, 500, "gui", LayerKind::kUiGui);
  CLayer* front = CRoom::CreateLayer(&m_room, -1000, "front", LayerKind::kRoom);
  EXPECT_EQ(Ids(), (std::vector<int32_t>{gui->id, front->id, older->id, newer->id}));
  EXPECT_EQ(CRoom::FindLayerByName(&m_room, "NEWER"), newer);
  EXPECT_EQ(CRoom::FindLayerByName(&m_room, nullptr), nullptr);
  CRoom::CreateDynamicLayer(&m_room, 7);
  EXPECT_EQ(CRoom::FindLayerByName(&m_room, ""), nullptr);  // unnamed layers are never found by name
  // The walk stops at the first greater depth, here the GUI layer at the front.
  EXPECT_EQ(CRoom::FindLayerAtDepth(&m_room, 100, false), nullptr);
}

TEST_F(RoomLayersTest, SetLayerDepthLandsInFrontOfOrBehindEqualDepths) {
  CLayer* a = CRoom::CreateLayer(&m_room, 100, "a", LayerKind::kRoom);
  CLayer* b = CRoom::CreateLayer(&m_room, 100, "b", LayerKind::kRoom);
  CLayer* moving = CRoom::CreateLayer(&m_room, 300, "m", LayerKind::kRoom);
  CRoom::SetLayerDepth(&m_room, moving, 300, false);
  EXPECT_EQ(Ids(), (std::vector<int32_t>{a->id, b->id, moving->id}));
  CRoom::SetLayerDepth(&m_room, moving, 100, false);  // from above: in front of both
  EXPECT_EQ(Ids(), (std::vector<int32_t>{moving->id, a->id, b->id}));
  CRoom::SetLayerDepth(&m_room, moving, -50, false);
  CRoom::SetLayerDepth(&m_room, moving, 100, false);  // from below: behind both
  EXPECT_EQ(Ids(), (std::vector<int32_t>{a->id, b->id, moving->id}));
  EXPECT_EQ(CRoom::FindLayerById(&m_room, moving->id), moving);
}

TEST_F(RoomLayersTest, RoomLayerKeepsInstancesFirstAndNewestFirst) {
  CLayer* layer = CRoom::CreateLayer(&m_room, 0, "l", LayerKind::kRoom);
  const int32_t a = AddSpriteElement(layer);
  CInstance* instance = m_room.CreateUnplacedInstance(0, 0, 0);
  CRoom::AddInstanceToLayer(&m_room, layer, instance, 0);
  const int32_t b = AddSpriteElement(layer);
  EXPECT_EQ(Elements(layer), (std::vector<int32_t>{ElementOf(instance)->id, b, a}));
  EXPECT_EQ(instance->layer, layer->id);
  EXPECT_TRUE(instance->flags & kInstanceOnLayer);

  // Other layers order by descending order key, a new element behind equal keys.
  CLayer* ui = CRoom::CreateLayer(&m_room, 0, "ui", LayerKind::kUiRoom);
  std::vector<int32_t> ids;
  for (int32_t order : {1, 5, 1}) {
    CSpriteElement* sprite = TakeElement<CSpriteElement>();
    sprite->order = order;
    ids.push_back(CRoom::AddElementToLayer(&m_room, ui, sprite, true));
  }
  EXPECT_EQ(Elements(ui), (std::vector<int32_t>{ids[1], ids[0], ids[2]}));
}

TEST_F(RoomLayersTest, PoolsGrowByDoublingBatchesAndReuseTheLastFreed) {
  CLayer* layer = CRoom::CreateLayer(&m_room, 0, "l", LayerKind::kRoom);
  detail::LayerPools& pools = detail::Pools();
  const int32_t start = pools.sprites.Capacity();
  ASSERT_EQ(start, 64);
  std::vector<int32_t> capacities;
  for (int32_t i = 1; i <= 129; ++i) {
    AddSpriteElement(layer);
    if (i == 64 || i == 65 || i == 128 || i == 129) capacities.push_back(pools.sprites.Capacity());
  }
  EXPECT_EQ(capacities, (std::vector<int32_t>{64, 128, 128, 256}));

  CSpriteElement* freed = static_cast<CSpriteElement*>(layer->elements.first);
  const int32_t old_id = freed->id;
  freed->x = 42;
  CRoom::RemoveElementById(&m_room, old_id, true, false);
  CSpriteElement* again = TakeElement<CSpriteElement>();
  EXPECT_EQ(again, freed);
  EXPECT_EQ(again->x, 0);  // back to its defaults
  EXPECT_GT(CRoom::AddElementToLayer(&m_room, layer, again, true), old_id);
}

TEST_F(RoomLayersTest, RemovalDestroysOrKeepsInstancesAndEmptyDynamicLayers) {
  CInstance* kept = SpawnAt(40);
  CInstance* doomed = SpawnAt(40);
  CLayer* dynamic = CRoom::FindLayerById(&m_room, kept->layer);
  ASSERT_NE(dynamic, nullptr);
  EXPECT_TRUE(dynamic->dynamic);
  ASSERT_EQ(dynamic->elements.count, 2);

  // Removing by id without destruction: the instance lives on, off the layer; the element is
  // gone from the cache too.
  const int32_t kept_element = ElementOf(kept)->id;
  EXPECT_NE(CRoom::FindElementById(&m_room, kept_element), nullptr);
  CRoom::RemoveElementById(&m_room, kept_element, true, false);
  EXPECT_EQ(CRoom::FindElementById(&m_room, kept_element), nullptr);
  EXPECT_FALSE(kept->flags & kInstanceOnLayer);
  EXPECT_EQ(kept->layer, -1);
  EXPECT_FALSE(kept->flags & kInstanceDeleted);

  // The last element of a dynamic layer takes the layer with it.
  CRoom::RemoveElementById(&m_room, ElementOf(doomed)->id, true, false);
  EXPECT_EQ(CRoom::FindLayerById(&m_room, dynamic->id), nullptr);

  // A named layer stays, empty; destroying it destroys the instances on it.
  CLayer* named = CRoom::CreateLayer(&m_room, 0, "named", LayerKind::kRoom);
  const int32_t sprite = AddSpriteElement(named);
  CRoom::RemoveElementById(&m_room, sprite, true, false);
  EXPECT_EQ(CRoom::FindLayerById(&m_room, named->id), named);
  CRoom::AddInstanceToLayer(&m_room, named, doomed, 0);
  CRoom::DestroyLayer(&m_room, named->id);
  EXPECT_EQ(CRoom::FindLayerByName(&m_room, "named"), nullptr);
  EXPECT_TRUE(doomed->flags & kInstanceDeleted);
}

TEST_F(RoomLayersTest, InstancesGoToDynamicLayersOfTheirTruncatedDepth) {
  CLayer* named = CRoom::CreateLayer(&m_room, 150, "named", LayerKind::kRoom);
  CInstance* at_150 = SpawnAt(150);
  EXPECT_NE(at_150->layer, named->id);
  EXPECT_TRUE(CRoom::FindLayerById(&m_room, at_150->layer)->dynamic);

  for (auto [depth, layer_depth] : {std::pair{99.7f, 99}, std::pair{-0.5f, 0}}) {
    CInstance* instance = SpawnAt(depth);
    EXPECT_EQ(CRoom::FindLayerById(&m_room, instance->layer)->depth, layer_depth) << depth;
    EXPECT_EQ(instance->depth, float(layer_depth));
  }

  // A UI layer of greater depth at the front stops the walk before the dynamic layer of 0.
  CLayer* zero = CRoom::FindLayerAtDepth(&m_room, 0, true);
  CRoom::CreateLayer(&m_room, 500, "ui", LayerKind::kUiRoom);
  CInstance* late = SpawnAt(0);
  EXPECT_NE(late->layer, zero->id);
}

TEST_F(RoomLayersTest, DepthChangesDragOrMoveTheInstance) {
  CInstance* alone = SpawnAt(100);
  const int32_t own_layer = alone->layer;
  alone->depth = 110;
  CRoom::FollowInstanceDepth(&m_room, alone);
  EXPECT_EQ(alone->layer, own_layer);  // dragged along
  EXPECT_EQ(CRoom::FindLayerById(&m_room, own_layer)->depth, 110);

  alone->depth = 130;
  CRoom::FollowInstanceDepth(&m_room, alone);
  EXPECT_EQ(CRoom::FindLayerById(&m_room, own_layer), nullptr);  // left and destroyed
  EXPECT_EQ(CRoom::FindLayerById(&m_room, alone->layer)->depth, 130);

  // Moved to the dynamic layer it is alone on: nothing changes (the layer is not destroyed).
  const int32_t current = alone->layer;
  MoveInstanceToLayer(&m_room, alone, current);
  ASSERT_NE(CRoom::FindLayerById(&m_room, current), nullptr);
  EXPECT_EQ(alone->layer, current);
  EXPECT_EQ(CRoom::FindLayerById(&m_room, current)->elements.first, ElementOf(alone));

  // Dragged onto another dynamic layer of that depth: merged into it, at its front.
  CInstance* other = SpawnAt(135);
  const int32_t target = other->layer;
  alone->depth = 135;
  const int32_t merging = alone->layer;
  CRoom::FollowInstanceDepth(&m_room, alone);
  EXPECT_EQ(CRoom::FindLayerById(&m_room, merging), nullptr);
  EXPECT_EQ(alone->layer, target);
  EXPECT_EQ(CRoom::FindLayerById(&m_room, target)->elements.first, ElementOf(alone));
  EXPECT_EQ(CRoom::FindLayerById(&m_room, target)->elements.count, 2);
}

TEST_F(RoomLayersTest, DeactivatedInstancesSitAtTheEndOfRoomLayers) {
  CLayer* layer = CRoom::CreateLayer(&m_room, 0, "l", LayerKind::kRoom);
  std::vector<CInstance*> instances;
  for (int i = 0; i < 3; ++i) {
    instances.push_back(m_room.CreateUnplacedInstance(0, 0, 0));
    CRoom::AddInstanceToLayer(&m_room, layer, instances.back(), 0);
  }
  const int32_t sprite = AddSpriteElement(layer);
  CInstance* sleeper = instances[2];  // at the front, as the newest
  sleeper->flags |= kInstanceDeactivated;
  CRoom::SortInstanceElement(&m_room, sleeper);
  EXPECT_EQ(Elements(layer), (std::vector<int32_t>{ElementOf(instances[1])->id, ElementOf(instances[0])->id,
                                                   sprite, ElementOf(sleeper)->id}));
  sleeper->flags &= ~kInstanceDeactivated;
  CRoom::SortInstanceElement(&m_room, sleeper);
  EXPECT_EQ(layer->elements.first, ElementOf(sleeper));
}

TEST_F(RoomLayersTest, StartLayersBindsPlaceholdersAndDropsTheMissing) {
  CLayer* layer = CRoom::CreateLayer(&m_room, 0, "l", LayerKind::kRoom);
  CInstance* present = m_room.CreateUnplacedInstance(0, 0, 0);
  for (int32_t id : {present->id, 999999}) {
    CInstanceElement* placeholder = TakeElement<CInstanceElement>();
    placeholder->instance_id = id;
    CRoom::AddElementToLayer(&m_room, layer, placeholder, false);
  }
  const int32_t sprite = AddSpriteElement(layer);
  CRoom::StartLayers(&m_room);
  EXPECT_EQ(present->layer, layer->id);
  EXPECT_EQ(Elements(layer), (std::vector<int32_t>{ElementOf(present)->id, sprite}));
  EXPECT_EQ(CRoom::GetInstanceLayerId(&m_room, present->id), layer->id);

  CRoom::EndLayers(&m_room);
  EXPECT_FALSE(present->flags & kInstanceOnLayer);
  EXPECT_EQ(layer->elements.count, 2);  // the placeholder waits for the next start
}

TEST_F(RoomLayersTest, UpdateLayersMovesLayersAndAnimatesBackgrounds) {
  CLayer* layer = CRoom::CreateLayer(&m_room, 0, "bg", LayerKind::kRoom);
  layer->hspeed = 2;
  layer->vspeed = -1;
  auto* element = TakeElement<CBackgroundElement>();
  element->background = std::make_unique<CLayerBackground>();
  element->background->sprite_index = AddSprite({.frames = 3});
  element->background->speed_type = 1;  // per step
  element->background->image_speed = 0.5f;
  CRoom::AddElementToLayer(&m_room, layer, element, true);
  std::vector<float> frames;
  for (int step = 0; step < 6; ++step) {
    m_room.UpdateLayers(60);
    frames.push_back(element->background->image_index);
  }
  EXPECT_EQ(frames, (std::vector<float>{0.5f, 1, 1.5f, 2, 2.5f, 0}));  // one frame every two steps, wrapped
  EXPECT_EQ(layer->x_offset, 12);
  EXPECT_EQ(layer->y_offset, -6);

  element->background->speed_type = 0;  // per second
  element->background->image_speed = 30;
  m_room.UpdateLayers(60);
  EXPECT_EQ(element->background->image_index, 0.5f);
}

// A sprite element whose sprite's frames are a sequence (image 0 for one frame, image 1 for three,
// looping over four) shows the image of the key that holds its head, not the next frame index.
TEST_F(RoomLayersTest, UpdateLayersPlaysASequenceSpriteThroughItsKeys) {
  sequence::SequenceSystem sequences;
  sequence::CSequence* frames = sequence::testing_support::BuildFrameSequence({{0, 1}, {1, 3}});
  frames->length = 4;
  frames->loopmode = int32_t(sequence::LoopMode::Loop);
  const int32_t sprite = AddSprite({.frames = 2});
  sprite::CSprite* found = sprite::FindSpriteByIndex(sprite);
  found->sequence = frames;
  found->playback_speed = 1;
  found->playback_speed_type = 1;  // frames a step
  CLayer* layer = CRoom::CreateLayer(&m_room, 0, "sprites", LayerKind::kRoom);
  auto* element = TakeElement<CSpriteElement>();
  element->sprite_index = sprite;
  CRoom::AddElementToLayer(&m_room, layer, element, true);
  std::vector<float> images;
  std::vector<float> heads;
  for (int step = 0; step < 5; ++step) {
    m_room.UpdateLayers(60);
    images.push_back(element->image_index);
    heads.push_back(element->frame_position);
  }
  EXPECT_EQ(images, (std::vector<float>{1, 1, 1, 0, 1}));
  EXPECT_EQ(heads, (std::vector<float>{1, 2, 3, 0, 1})) << "wrapped at the sequence's length";
}

// A skeleton sprite counts the frames of its first animation ("wave": 1 s at 30 frames a
// second), or one frame without skeleton data; its element's image index wraps there.
int32_t AddSkeletonSprite(bool p_with_data) {
  auto sprite = std::make_unique<sprite::CSprite>();
  sprite->kind = sprite::SpriteKind::Skeleton;
  sprite->frame_count = sprite::kSkeletonFrameCount;
  sprite->playback_speed = 30;
  if (p_with_data) sprite->skeleton = skeleton_fixture::LoadSpriteData();
  return sprite::SpriteAdd(std::move(sprite), p_with_data ? "spr_skeleton" : "spr_bare_skeleton");
}

TEST_F(RoomLayersTest, UpdateLayersWrapsSkeletonSpritesAtTheirAnimationsFrameCount) {
  struct Case {
    bool with_data;
    float speed;
    std::vector<float> expected;
  };
  const Case cases[] = {
      {true, 12, {12, 24, 6}},         // 36 is past the 30 frames of "wave"
      {false, 0.5f, {0.5f, 0, 0.5f}},  // one frame without skeleton data
  };
  CLayer* layer = CRoom::CreateLayer(&m_room, 0, "skeletons", LayerKind::kRoom);
  for (const Case& c : cases) {
    const int32_t sprite = AddSkeletonSprite(c.with_data);
    auto* background = TakeElement<CBackgroundElement>();
    background->background = std::make_unique<CLayerBackground>();
    background->background->sprite_index = sprite;
    background->background->speed_type = 1;  // per step
    background->background->image_speed = c.speed;
    CRoom::AddElementToLayer(&m_room, layer, background, true);
    auto* element = TakeElement<CSpriteElement>();
    element->sprite_index = sprite;
    element->image_speed = c.speed * 2;  // 30 frames a second at 60 steps a second
    CRoom::AddElementToLayer(&m_room, layer, element, true);
    std::vector<float> backgrounds, sprites;
    for (int step = 0; step < 3; ++step) {
      m_room.UpdateLayers(60);
      backgrounds.push_back(background->background->image_index);
      sprites.push_back(element->image_index);
    }
    EXPECT_EQ(backgrounds, c.expected) << "background element, skeleton data " << c.with_data;
    EXPECT_EQ(sprites, c.expected) << "sprite element, skeleton data " << c.with_data;
  }
}

TEST_F(RoomLayersTest, UpdateLayersStepsTilemapsThroughTheirTileSetFrames) {
  auto tileset = std::make_unique<CBackground>();
  tileset->frames_per_tile = 4;
  tileset->frame_time = 100000;  // ten frames a second: one every six steps at 60
  auto* tilemap = TakeElement<CTilemapElement>();
  tilemap->tileset_index = BackgroundAdd(std::move(tileset), "ts_test");
  CRoom::AddElementToLayer(&m_room, CRoom::CreateLayer(&m_room, 0, "tiles", LayerKind::kRoom), tilemap, true);
  for (int step = 0; step < 21; ++step) m_room.UpdateLayers(60);
  EXPECT_NEAR(tilemap->frame, 3.5f, 1e-4f);
  for (int step = 0; step < 6; ++step) m_room.UpdateLayers(60);
  EXPECT_NEAR(tilemap->frame, 0.5f, 1e-4f);  // past the last frame, back to the first
  BackgroundModuleFree();
}

TEST_F(RoomLayersTest, ScriptSlotsAcceptOnlyScripts) {
  CLayer* layer = CRoom::CreateLayer(&m_room, 0, "l", LayerKind::kRoom);
  EXPECT_FALSE(layer->HasBeginScript());
  script::RValue text;
  script::RValueInitStringCopy(&text, "not a script");
  {
    ::testing_support::ShowEveryError show;
    script::SetLastErrorText("");
    layer->SetBeginScript(text);
    EXPECT_THAT(script::LastErrorText(),
                ::testing::HasSubstr("layer_script_begin :: invalid script reference"));
  }
  script::RValueFree(&text);
  script::RValue index;
  script::RValueInitReal(&index, 3);
  layer->SetEndScript(index);
  EXPECT_TRUE(layer->HasEndScript());
  EXPECT_FALSE(layer->HasBeginScript());
}

}  // namespace
}  // namespace world
