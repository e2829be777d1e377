// Skeleton sprites drawn on llvmpipe and read back: a one-bone arm at angle 0 and 90, an additive
// slot with skeleton blend modes on and off, a clipping polygon, and the collision shapes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runner/data/Data.h"
#include "runner/graphics/Graphics.h"
#include "runner/sprite/Sprite.h"
#include "tests/sprite/Sprite_Draw_Fixture.h"
#include "tests/support/Builtin_Call.h"
#include "tests/support/Temp_Folder.h"

namespace {

using namespace sprite_test;
using script::RValue;

// A page of 8 x 8: the left half red, the right half blue. The arm's bar (20 x 4 along its bone)
// shows the red half, the glow's dot (4 x 4, 30 along the root, additive) the blue; the clip slot
// (when present) keeps what lies left of x 10, the box covers 0..30 x -4..4.
constexpr const char* kAtlas = "px.png\nsize: 8, 8\nbar\n  bounds: 0, 0, 4, 8\ndot\n  bounds: 4, 0, 4, 8\n";
std::string Skeleton(bool p_clip) {
  std::string slots = p_clip ? R"({ "name": "clip", "bone": "root", "attachment": "clip" },)" : "";
  std::string clip = p_clip ? R"("clip": { "clip": { "type": "clipping", "vertexCount": 4,
                                   "vertices": [ -5, -10, 10, -10, 10, 10, -5, 10 ] } },)"
                            : "";
  return std::string(R"({"bones": [ { "name": "root" }, { "name": "arm", "parent": "root", "length": 20 } ],
    "slots": [ )") +
         slots + R"(
      { "name": "arm", "bone": "arm", "attachment": "bar" },
      { "name": "glow", "bone": "root", "attachment": "dot", "blend": "additive" },
      { "name": "box", "bone": "root", "attachment": "box" } ],
    "skins": [ { "name": "default", "attachments": { )" +
         clip + R"(
      "arm": { "bar": { "x": 10, "width": 20, "height": 4 } },
      "glow": { "dot": { "x": 36, "width": 4, "height": 4 } },
      "box": { "box": { "type": "boundingbox", "vertexCount": 4, "vertices": [ 0, -4, 30, -4, 30, 4, 0, 4 ] } } } } ]})";
}

class SkeletonDraw : public testing_support::BuiltinCallTest {
 protected:
  void SetUp() override {
    BuiltinCallTest::SetUp();
    f = std::make_unique<DrawFixture>();
    ASSERT_TRUE(f->r.Ready());
    data::SetSandboxRoots((m_folder.Root() + "/bundle/").c_str(), (m_folder.Root() + "/save/").c_str());
    std::filesystem::create_directories(m_folder.Path("save"));
    std::filesystem::create_directories(m_folder.Path("bundle"));
    graphics::RegisterGraphicsBuiltins(sprite::RegisterSpriteDrawBuiltins);
    sprite::RegisterSpriteBuiltins();
    std::vector<uint32_t> pixels(64);
    for (int i = 0; i < 64; ++i) pixels[size_t(i)] = i % 8 < 4 ? kRed : kBlue;
    const auto png = graphics::EncodePng(pixels.data(), 8, 8);
    ASSERT_TRUE(png.Ok());
    m_folder.Write("save/px.png", std::string(png.value->begin(), png.value->end()));
  }
  void TearDown() override {
    f.reset();
    data::SetSandboxRoots("", "");
    BuiltinCallTest::TearDown();
  }
  int32_t Load(bool p_clip) {
    const std::string name = p_clip ? "clipped" : "plain";
    m_folder.Write("save/" + name + ".json", Skeleton(p_clip));
    m_folder.Write("save/" + name + ".atlas", kAtlas);
    return script::RefIndex(
        Call("sprite_add", {Str((name + ".json").c_str()), Num(1), Num(0), Num(0), Num(0), Num(0)}));
  }
  void Clear() { f->r.graphics->targets.Clear(kClear, 1.0f, 0, graphics::kClearColour); }
  void Draw(int32_t p_sprite, float p_x, float p_y, float p_angle) {
    Call("draw_skeleton", {Num(p_sprite), Undefined(), Undefined(), Num(0), Num(p_x), Num(p_y), Num(1),
                           Num(1), Num(p_angle), Num(0xFFFFFF), Num(1)});
    f->r.graphics->FlushBatch();
  }
  std::unique_ptr<DrawFixture> f;
  testing_support::TempFolder m_folder;
  sprite::SpriteSystem m_sprites;
};

TEST_F(SkeletonDraw, TheArmTurnsAboutTheSkeletonsPosition) {
  const int32_t arm = Load(false);
  ASSERT_GE(arm, 0);
  const struct {
    float angle;
    int32_t x, y;
    uint32_t expected;
  } cases[] = {
      {0, 30, 24, kRed},  {0, 21, 24, kRed}, {0, 20, 10, kClear},  {0, 30, 19, kClear},
      {90, 20, 10, kRed}, {90, 20, 5, kRed}, {90, 30, 24, kClear}, {90, 25, 10, kClear},
  };
  for (float angle : {0.0f, 90.0f}) {
    Clear();
    Draw(arm, 20, 24, angle);
    for (const auto& c : cases)
      if (c.angle == angle) {
        EXPECT_EQ(f->Pixel(c.x, c.y), c.expected) << angle << " at " << c.x << "," << c.y;
      }
  }
}

TEST_F(SkeletonDraw, AnAdditiveSlotBlendsOnlyWithBlendModesOn) {
  const int32_t arm = Load(false);
  graphics::Graphics& g = *f->r.graphics;
  const uint32_t before = g.render_states.GetRenderState(graphics::kRsDestBlend);
  Clear();
  Draw(arm, 20, 16, 0);
  EXPECT_EQ(f->Pixel(56, 16), kBlue);  // the dot, drawn over the clear grey as plain blue
  g.draw.skeleton_blend_modes = true;
  Clear();
  Draw(arm, 20, 16, 0);
  EXPECT_TRUE(gal_test::Near(f->Pixel(56, 16), 0xFFFF2020, 2)) << std::hex << f->Pixel(56, 16);
  EXPECT_EQ(f->Pixel(30, 16), kRed);  // the normal slot is unchanged
  EXPECT_EQ(g.render_states.GetRenderState(graphics::kRsDestBlend), before);
  g.draw.skeleton_blend_modes = false;
}

TEST_F(SkeletonDraw, AClippingPolygonCutsTheSlotsAfterIt) {
  const int32_t clipped = Load(true);
  ASSERT_GE(clipped, 0);
  Clear();
  Draw(clipped, 20, 16, 0);
  EXPECT_EQ(f->Pixel(25, 16), kRed);    // bone x 5: inside the clip
  EXPECT_EQ(f->Pixel(35, 16), kClear);  // bone x 15: cut
  EXPECT_EQ(f->Pixel(56, 16), kClear);  // the dot lies outside the clip too
}

TEST_F(SkeletonDraw, CollisionShapesTakeTheDrawColour) {
  const int32_t arm = Load(false);
  graphics::Graphics& g = *f->r.graphics;
  g.draw.SetColour(0x00FF00);
  Clear();
  Call("draw_skeleton_collision",
       {Num(arm), Undefined(), Num(0), Num(20), Num(16), Num(1), Num(1), Num(0), Num(0x0000FF)});
  g.FlushBatch();
  // The box's top and bottom edges at y 12 and 20, from x 20 to 50; nothing inside.
  const auto green_near = [&](int32_t p_x, int32_t p_y) {
    for (int32_t dy = -1; dy <= 1; ++dy)
      if (f->Pixel(p_x, p_y + dy) == kGreen) return true;
    return false;
  };
  EXPECT_TRUE(green_near(35, 12));
  EXPECT_TRUE(green_near(35, 20));
  EXPECT_EQ(f->Pixel(35, 16), kClear);
  EXPECT_EQ(f->Pixel(35, 25), kClear);
}

TEST_F(SkeletonDraw, ListsOfTheSpritesData) {
  const int32_t arm = Load(false);
  const int32_t list = data::DsListCreate();
  Call("skeleton_bone_list", {Num(arm), Num(list)});
  Call("skeleton_slot_list", {Num(arm), Num(list)});
  const data::CDS_List* names = data::FindDsListByIndex(list);
  ASSERT_NE(names, nullptr);
  EXPECT_EQ(names->GetSize(), 5);  // two bones, three slots
  const int32_t slots = data::DsListCreate();
  Call("skeleton_slot_data", {Num(arm), Num(slots)});
  data::CDS_List* maps = data::FindDsListByIndex(slots);
  ASSERT_EQ(maps->GetSize(), 3);
  const auto text = [](int32_t p_map, const char* p_key) {
    RValue key;
    script::RValueInitStringCopy(&key, p_key);
    const data::DsMapEntry* entry = data::FindDsMapByIndex(p_map)->Find(key);
    script::RValueFree(&key);
    return entry && script::IsKind(entry->value, script::ValueKind::String) ? entry->value.pString->Text()
                                                                            : std::string("?");
  };
  const int32_t first = int32_t(maps->GetItem(0)->val);
  EXPECT_EQ(text(first, "name"), "arm");
  EXPECT_EQ(text(first, "bone"), "arm");
  EXPECT_EQ(text(first, "attachment"), "bar");
  data::DestroyAllDataStructures();
}

}  // namespace
