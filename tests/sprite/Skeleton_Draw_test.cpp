// Skeleton sprites drawn on llvmpipe and read back: a one-bone arm at angle 0 and 90, an additive
// slot with skeleton blend modes on and off, a clipping polygon, and the collision shapes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "runner/data/Data.h"
#include "runner/data/Ds_Containers.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/host/Host.h"
#include "runner/sprite/Sprite.h"
#include "runner/sprite/Sprite_Skeleton_Data.h"
#include "runner/sprite/Sprite_Skeleton_Draw.h"
#include "runner/sprite/Sprite_Skeleton_Instance.h"
#include "tests/host/Log_Capture.h"
#include "tests/sprite/Sprite_File_Fixture.h"
#include "tests/support/Builtin_Call.h"
#include "tests/support/Temp_Folder.h"
#include "tools/wad/Wad_Sdf_Shaders.h"

namespace {

using namespace sprite_test;
using script::RValue;

// A page of 8 x 8: the left half red, the right half blue. The arm's bar (20 x 4 along its bone)
// shows the red half, the glow's dot (4 x 4, 30 along the root, additive) the blue; the clip slot
// (when present) keeps what lies left of x 10, the box covers 0..30 x -4..4.
constexpr const char* kAtlas = "px.png\nsize: 8, 8\nbar\n  bounds: 0, 0, 4, 8\ndot\n  bounds: 4, 0, 4, 8\n";
std::string ArmSkeletonText(bool p_clip) {
  std::string slots = p_clip ? R"({ "name": "clip", "bone": "root", "attachment": "clip" },)" : "";
  std::string clip = p_clip ? R"("clip": { "clip": { "type": "clipping", "vertexCount": 4,
                                   "vertices": [ -5, -10, 10, -10, 10, 10, -5, 10 ] } },)"
                            : "";
  return std::string(R"({"bones": [ { "name": "root" }, { "name": "arm", "parent": "root", "length": 20 } ],
    "slots": [ )") +
         slots + R"(
      { "name": "arm", "bone": "arm", "attachment": "bar", "dark": "404040" },
      { "name": "glow", "bone": "root", "attachment": "dot", "blend": "additive" },
      { "name": "box", "bone": "root", "attachment": "box" } ],
    "skins": [ { "name": "default", "attachments": { )" +
         clip + R"(
      "arm": { "bar": { "x": 10, "width": 20, "height": 4 } },
      "glow": { "dot": { "x": 36, "width": 4, "height": 4 } },
      "box": { "box": { "type": "boundingbox", "vertexCount": 4, "vertices": [ 0, -4, 30, -4, 30, 4, 0,
          4 ] } } } } ]})";
}

class SkeletonDraw : public SpriteFileTest {
 protected:
  void SetUp() override {
    SpriteFileTest::SetUp();
    std::vector<uint32_t> pixels(64);
    for (int i = 0; i < 64; ++i) pixels[size_t(i)] = i % 8 < 4 ? kRed : kBlue;
    const auto png = graphics::EncodePng(pixels.data(), 8, 8);
    ASSERT_TRUE(png.Ok());
    m_folder.Write("save/px.png", std::string(png.value->begin(), png.value->end()));
  }
  int32_t Load(bool p_clip) {
    const std::string name = p_clip ? "clipped" : "plain";
    m_folder.Write("save/" + name + ".json", ArmSkeletonText(p_clip));
    m_folder.Write("save/" + name + ".atlas", kAtlas);
    return script::RefIndex(
        Call("sprite_add", {Str((name + ".json").c_str()), Num(1), Num(0), Num(0), Num(0), Num(0)}));
  }
  void Clear() { f->r.graphics->targets.Clear(kClear, 1.0f, 0, graphics::kClearColour); }
  // The shader table becomes the one shader (index 0).
  void LoadShader(const wad::ShaderSpec& p_spec) {
    wad::WadWriter writer;
    const std::vector<std::optional<wad::ShaderSpec>> specs = {p_spec};
    writer.AddChunk("SHDR", wad::BuildShaderChunk(writer, specs));
    const wad::WadFile file = writer.Finish();
    ASSERT_TRUE(file.Ok()) << file.error;
    platform::ByteReader all(file.bytes);
    ASSERT_TRUE(f->r.graphics->shaders.LoadChunk(
        all.SubView(file.chunks.front().offset + 8, file.chunks.front().size), all));
  }
  void Draw(int32_t p_sprite, float p_x, float p_y, float p_angle) {
    Call("draw_skeleton", {Num(p_sprite), Undefined(), Undefined(), Num(0), Num(p_x), Num(p_y), Num(1),
                           Num(1), Num(p_angle), Num(0xFFFFFF), Num(1)});
    f->r.graphics->FlushBatch();
  }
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

// A game shader that reads the texture coordinates: texel times colour, plus the coordinates.
wad::ShaderSpec TexCoordShader() {
  wad::ShaderStageSpec pixel;
  pixel.textures = {"ts_BaseTexture"};
  pixel.body = R"(in vec4 v_Colour;
in vec2 v_TexCoord;
out vec4 out_Colour;
void main() {
  out_Colour = texture(ts_BaseTexture, v_TexCoord) * v_Colour + vec4(v_TexCoord, 0.0, 0.0);
}
)";
  return {"sh_coords", 2, wad::TexturedVertexStage(), pixel, std::nullopt, std::nullopt};
}

// With a game shader set, the collision lines are textured vertices on the white texture at
// (0, 0): the shader draws them in the draw colour, at the points given.
TEST_F(SkeletonDraw, CollisionLinesUnderAShaderAreTexturedWhiteAtTheOrigin) {
  const int32_t arm = Load(false);
  graphics::Graphics& g = *f->r.graphics;
  ASSERT_NO_FATAL_FAILURE(LoadShader(TexCoordShader()));
  g.draw.SetColour(0x00FF00);
  g.shaders.Set(0);
  Clear();
  Call("draw_skeleton_collision",
       {Num(arm), Undefined(), Num(0), Num(20), Num(16), Num(1), Num(1), Num(0), Num(0x0000FF)});
  g.FlushBatch();
  g.shaders.Reset();
  // The box's edges: top and bottom at y 12 and 20 from x 20 to 50, left and right at x 20 and 50
  // (a pixel either side of each, as rasterising rules place a line on a pixel edge).
  const auto green_across = [&](int32_t p_x, int32_t p_y, int32_t p_dx, int32_t p_dy) {
    for (int32_t d = -1; d <= 1; ++d)
      if (f->Pixel(p_x + d * p_dx, p_y + d * p_dy) == kGreen) return true;
    return false;
  };
  EXPECT_TRUE(green_across(35, 12, 0, 1));
  EXPECT_TRUE(green_across(35, 20, 0, 1));
  EXPECT_TRUE(green_across(20, 16, 1, 0));
  EXPECT_TRUE(green_across(50, 16, 1, 0));
  EXPECT_EQ(f->Pixel(35, 16), kClear);
  EXPECT_EQ(f->Pixel(35, 25), kClear);
}

// Adds the tint-black uniform's colour to every texel.
wad::ShaderSpec TintBlackShader() {
  wad::ShaderStageSpec pixel;
  pixel.uniforms = {{"ts_SpineTintBlackColour", wad::UniformType::Float, 4, 0}};
  pixel.textures = {"ts_BaseTexture"};
  pixel.body = R"(in vec4 v_Colour;
in vec2 v_TexCoord;
out vec4 out_Colour;
void main() {
  out_Colour = texture(ts_BaseTexture, v_TexCoord) * v_Colour + vec4(ts_SpineTintBlackColour.rgb, 0.0);
}
)";
  return {"sh_tint", 2, wad::TexturedVertexStage(), pixel, std::nullopt, std::nullopt};
}

TEST_F(SkeletonDraw, TheTintBlackUniformGetsEachSlotsDarkColour) {
  const int32_t arm = Load(false);
  ASSERT_NO_FATAL_FAILURE(LoadShader(TintBlackShader()));
  graphics::ShaderTable& shaders = f->r.graphics->shaders;
  shaders.Set(0);
  Clear();
  Draw(arm, 20, 16, 0);
  // The arm's slot is tinted by its dark 404040; the dot's slot has none and stays plain blue.
  EXPECT_TRUE(gal_test::Near(f->Pixel(30, 16), 0xFF4040FF, 2)) << std::hex << f->Pixel(30, 16);
  EXPECT_TRUE(gal_test::Near(f->Pixel(56, 16), kBlue, 2)) << std::hex << f->Pixel(56, 16);
  shaders.Reset();
  Clear();
  Draw(arm, 20, 16, 0);
  EXPECT_EQ(f->Pixel(30, 16), kRed);  // the built-in shader has no such uniform
}

// screen_save of a drawn skeleton: the file holds the arm where the frame showed it.
TEST_F(SkeletonDraw, AScreenshotHoldsTheDrawnSkeleton) {
  const int32_t arm = Load(false);
  Clear();
  Draw(arm, 20, 24, 0);
  Call("screen_save", {Str("shot.png")});
  const std::string bytes = m_folder.Read("save/shot.png");
  ASSERT_FALSE(bytes.empty());
  const auto shot = graphics::DecodePng({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
  ASSERT_TRUE(shot.Ok());
  const auto pixel = [&](int32_t p_x, int32_t p_y) {
    uint32_t word = 0;
    std::memcpy(&word, &shot.value->pixels[size_t(p_y * shot.value->width + p_x) * 4], 4);
    return word;
  };
  EXPECT_EQ(pixel(30, 24), f->Pixel(30, 24));
  EXPECT_EQ(pixel(30, 24), kRed);
  EXPECT_EQ(pixel(30, 19), kClear);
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
  EXPECT_EQ(Real(Call("skeleton_slot_data", {Num(arm), Num(slots)})), 1);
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

TEST_F(SkeletonDraw, ListsRefuseASpriteThatIsNoSkeleton) {
  const int32_t bitmap = f->Sprite().index;
  const int32_t list = data::DsListCreate();
  const struct {
    const char* name;
    const char* error;
  } cases[] = {
      {"skeleton_animation_list", "skeleton_animation_list: Sprite is not a Skeleton"},
      {"skeleton_skin_list", "skeleton_skin_list: Sprite is not a Skeleton"},
      {"skeleton_bone_list", "skeleton_skin_list: Sprite is not a Skeleton"},
      {"skeleton_slot_list", "skeleton_skin_list: Sprite is not a Skeleton"},
      {"skeleton_slot_data", "skeleton_slot_map: Sprite is not a Skeleton"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Raised([&] { (void)Call(c.name, {Num(bitmap), Num(list)}); }), c.error) << c.name;
    EXPECT_EQ(data::FindDsListByIndex(list)->GetSize(), 0) << c.name;
  }
  data::DestroyAllDataStructures();
}

TEST_F(SkeletonDraw, DrawingBuiltinsAnswerMinusOne) {
  const host::HostSystem host;  // the game's speed, which a time is posed at
  const int32_t arm = Load(false);
  const int32_t bitmap = f->Sprite().index;
  for (const int32_t sprite : {arm, bitmap}) {
    EXPECT_EQ(Real(Call("draw_skeleton", {Num(sprite), Undefined(), Undefined(), Num(0), Num(20), Num(16),
                                          Num(1), Num(1), Num(0), Num(0xFFFFFF), Num(1)})),
              -1)
        << sprite;
    EXPECT_EQ(Real(Call("draw_skeleton_time", {Num(sprite), Undefined(), Undefined(), Num(0), Num(20),
                                               Num(16), Num(1), Num(1), Num(0), Num(0xFFFFFF), Num(1)})),
              -1)
        << sprite;
    EXPECT_EQ(Real(Call("draw_skeleton_collision", {Num(sprite), Undefined(), Num(0), Num(20), Num(16),
                                                    Num(1), Num(1), Num(0), Num(0)})),
              -1)
        << sprite;
  }
}

// A sprite argument outside the sprite table, or of a deleted sprite, is refused with the table's
// size.
TEST_F(SkeletonDraw, ASpriteBeyondTheTableIsRefusedWithTheTablesSize) {
  (void)Load(false);
  const int32_t deleted = Load(true);
  (void)Call("sprite_delete", {Num(deleted)});
  const std::string max = " max is " + std::to_string(sprite::SpriteCount());
  const struct {
    const char* name;
    std::vector<RValue> args;
  } cases[] = {
      {"draw_skeleton",
       {Num(999), Undefined(), Undefined(), Num(0), Num(0), Num(0), Num(1), Num(1), Num(0), Num(0), Num(1)}},
      {"draw_skeleton_time",
       {Num(-2), Undefined(), Undefined(), Num(0), Num(0), Num(0), Num(1), Num(1), Num(0), Num(0), Num(1)}},
      {"draw_skeleton_collision",
       {Num(999), Undefined(), Num(0), Num(0), Num(0), Num(1), Num(1), Num(0), Num(0)}},
      {"draw_skeleton",
       {Num(deleted), Undefined(), Undefined(), Num(0), Num(0), Num(0), Num(1), Num(1), Num(0), Num(0),
        Num(1)}},
  };
  for (const auto& c : cases) {
    const std::string requested = std::to_string(int(c.args[0].val));
    EXPECT_EQ(
        Raised([&] { (void)CallWith(nullptr, nullptr, c.name, c.args); }),
        std::string(c.name) + " argument 1 invalid reference to (sprite) - requested " + requested + max);
  }
}

TEST_F(SkeletonDraw, InfoTellsBonesSlotsAndTheirAttachments) {
  const int32_t arm = Load(false);
  const RValue& info = Call("sprite_get_info", {Num(arm)});
  ASSERT_TRUE(script::IsKind(info, script::ValueKind::Object));
  EXPECT_EQ(info.pObj->FindVariableByName("frames"), nullptr);
  EXPECT_EQ(info.pObj->FindVariableByName("num_atlas")->val, 1);
  const RValue* bones = info.pObj->FindVariableByName("bones");
  ASSERT_NE(bones, nullptr);
  ASSERT_EQ(script::ArrayLength(*bones), 2);
  EXPECT_TRUE(script::IsKind(*bones->pArray->m_elements[0].pObj->FindVariableByName("parent"),
                             script::ValueKind::Undefined));
  EXPECT_EQ(std::string(bones->pArray->m_elements[1].pObj->FindVariableByName("parent")->pString->Text()),
            "root");
  const RValue* slots = info.pObj->FindVariableByName("slots");
  ASSERT_EQ(script::ArrayLength(*slots), 3);
  const RValue* names = slots->pArray->m_elements[0].pObj->FindVariableByName("attachments");
  ASSERT_EQ(script::ArrayLength(*names), 1);
  EXPECT_EQ(std::string(names->pArray->m_elements[0].pString->Text()), "bar");
}

TEST(SkeletonSlotAttachments, EveryNameOfEverySkinOnceInByteOrder) {
  sprite::skel::SkeletonData data;
  data.slots.resize(2);
  data.slots[0].name = "hand";
  data.slots[1].name = "arm";
  for (const char* skin_name : {"default", "red"}) {
    auto& skin = *data.skins.emplace_back(std::make_unique<sprite::skel::Skin>());
    skin.name = skin_name;
    for (const char* name : {"glove", "Glove", "glo", "fist"}) skin.attachments[{0, name}] = nullptr;
    skin.attachments[{1, "sleeve"}] = nullptr;
  }
  EXPECT_EQ(sprite::GetSlotAttachmentNames(data, "hand"),
            (std::vector<std::string>{"Glove", "fist", "glo", "glove"}));
  EXPECT_TRUE(sprite::GetSlotAttachmentNames(data, "leg").empty());
}

}  // namespace

namespace {

using sprite::CSkeletonInstance;

// Run-time attachments made from the fixture sprite's frames: frame 1 holds red, green, blue and
// white quarters, frame 0 the yellow the page has elsewhere.
TEST_F(SkeletonDraw, AttachmentsFromSpriteFramesDrawTheirFrame) {
  const int32_t arm = Load(false);
  ASSERT_GE(arm, 0);
  sprite::CSprite& patch = f->Sprite();
  CSkeletonInstance instance(*sprite::FindSpriteByIndex(arm)->skeleton);
  ASSERT_TRUE(instance.CreateAttachmentFromSprite("patch", patch, 1, 0, 0, 1, 1, 0, 0xFFFFFFFF, 1, false));
  instance.SetSlotAttachment("arm", "patch", false);
  instance.dirty = true;
  (void)instance.Update(0, 20, 24, 1, 1, 0, nullptr, sprite::FindSpriteByIndex(arm));
  Clear();
  DrawSkeletonGeometry(*sprite::FindSpriteByIndex(arm)->skeleton, *instance.Skeleton(), 0xFFFFFF, 1, 0, 20,
                       24);
  f->r.graphics->FlushBatch();
  // Centred on the arm's bone at (20, 24): every quarter shows frame 1, none the yellow of frame 0.
  for (const auto& [x, y] : {std::pair{19, 23}, {21, 23}, {19, 25}, {21, 25}}) {
    const uint32_t pixel = f->Pixel(x, y);
    EXPECT_TRUE(pixel == kRed || pixel == kGreen || pixel == kBlue || pixel == kWhite)
        << std::hex << pixel << " at " << x << "," << y;
  }
  EXPECT_EQ(f->Pixel(25, 24), kClear);
}

TEST_F(SkeletonDraw, AttachmentNamesAreUniqueAndReplacingReachesEverySlot) {
  const int32_t arm = Load(false);
  ASSERT_GE(arm, 0);
  sprite::CSprite& patch = f->Sprite();
  CSkeletonInstance instance(*sprite::FindSpriteByIndex(arm)->skeleton);
  ASSERT_TRUE(instance.CreateAttachmentFromSprite("patch", patch, 0, 0, 0, 1, 1, 0, 0xFFFFFFFF, 1, false));
  instance.SetSlotAttachment("arm", "patch", false);
  instance.SetSlotAttachment("glow", "patch", false);
  const sprite::skel::Attachment* first = instance.Skeleton()->FindSlot("arm")->attachment;
  EXPECT_EQ(Raised([&] {
              EXPECT_FALSE(instance.CreateAttachmentFromSprite("patch", patch, 1, 0, 0, 1, 1, 0, 0xFFFFFFFF,
                                                               1, false));
            }),
            "Custom attachment with name 'patch' already exists");
  EXPECT_EQ(instance.Skeleton()->FindSlot("arm")->attachment, first);
  ASSERT_TRUE(instance.CreateAttachmentFromSprite("patch", patch, 1, 0, 0, 1, 1, 0, 0xFFFFFFFF, 1, true));
  const sprite::skel::Attachment* second = instance.Skeleton()->FindSlot("arm")->attachment;
  EXPECT_NE(second, first);
  EXPECT_EQ(instance.Skeleton()->FindSlot("glow")->attachment, second);
  // Only run-time attachments count as existing ones; a slot's skins are searched without that.
  EXPECT_TRUE(instance.FindAttachment(nullptr, "patch", true));
  EXPECT_FALSE(instance.FindAttachment(nullptr, "bar", true));
  EXPECT_TRUE(instance.FindAttachment("arm", "bar", false));
  EXPECT_TRUE(instance.DestroyCustomAttachment("patch"));
  EXPECT_EQ(instance.Skeleton()->FindSlot("arm")->attachment, nullptr);
  EXPECT_EQ(instance.Skeleton()->FindSlot("glow")->attachment, nullptr);
  EXPECT_FALSE(instance.DestroyCustomAttachment("patch"));
}

TEST_F(SkeletonDraw, ACroppedFrameShiftsTheAttachmentsOrigin) {
  const int32_t arm = Load(false);
  ASSERT_GE(arm, 0);
  graphics::TPageEntry cropped{4, 0, 2, 2, 1, 3, 4, 4, 4, 4, int16_t(f->page)};
  sprite::CSprite& patch = f->Sprite(0, 0, {&cropped});
  CSkeletonInstance instance(*sprite::FindSpriteByIndex(arm)->skeleton);
  ASSERT_TRUE(instance.CreateAttachmentFromSprite("patch", patch, 0, 10, 10, 1, 1, 0, 0x0000FF, 0.5f, false));
  instance.SetSlotAttachment("arm", "patch", false);
  const auto& region =
      static_cast<const sprite::skel::RegionAttachment&>(*instance.Skeleton()->FindSlot("arm")->attachment);
  EXPECT_FLOAT_EQ(region.x, 9);
  EXPECT_FLOAT_EQ(region.y, 7);
  EXPECT_FLOAT_EQ(region.width, 2);
  EXPECT_FLOAT_EQ(region.colour.r, 1);
  EXPECT_FLOAT_EQ(region.colour.b, 0);
  EXPECT_FLOAT_EQ(region.colour.a, 0.5f);
}

// A frame trimmed of transparent edges, or packed on its page at another size, still makes an
// attachment, with a warning; a frame held whole and 1:1 makes none.
TEST_F(SkeletonDraw, TrimmedOrScaledFramesWarnThatTheyAreCropped) {
  const int32_t arm = Load(false);
  ASSERT_GE(arm, 0);
  const auto page = int16_t(f->page);
  const struct {
    graphics::TPageEntry entry;
    bool warned;
  } cases[] = {
      {{4, 0, 4, 4, 1, 3, 4, 4, 8, 8, page}, true},   // trimmed: 4 x 4 of an 8 x 8 image
      {{4, 0, 4, 4, 0, 0, 4, 4, 4, 8, page}, true},   // trimmed at the bottom only
      {{4, 0, 2, 2, 0, 0, 4, 4, 4, 4, page}, true},   // packed at half size
      {{4, 0, 4, 4, 0, 0, 4, 4, 4, 4, page}, false},  // whole and 1:1
  };
  for (const auto& c : cases) {
    graphics::TPageEntry entry = c.entry;
    sprite::CSprite& patch = f->Sprite(0, 0, {&entry});
    CSkeletonInstance instance(*sprite::FindSpriteByIndex(arm)->skeleton);
    host::testing_support::LogCapture log;
    EXPECT_TRUE(instance.CreateAttachmentFromSprite("patch", patch, 0, 0, 0, 1, 1, 0, 0xFFFFFFFF, 1, false));
    EXPECT_EQ(log.CountOf("is cropped, sprites used by Spine must be uncropped"), c.warned ? 1u : 0u)
        << entry.x_offset << "," << entry.full_width << "," << entry.full_height << "," << entry.width;
  }
}

// The arm's set-up attachment lives only in the skin "long": named at the draw, that skin puts
// the bar into the arm's slot, whether drawn by frame or by time.
TEST_F(SkeletonDraw, ANamedSkinShowsItsSetUpAttachments) {
  const host::HostSystem host;  // the game's speed, which a time is posed at
  m_folder.Write("save/skinned.json",
                 R"({"bones": [ { "name": "root" }, { "name": "arm", "parent": "root" } ],
    "slots": [ { "name": "arm", "bone": "arm", "attachment": "bar" } ],
    "skins": [ { "name": "default", "attachments": { } },
      { "name": "long", "attachments": { "arm": { "bar": { "x": 10, "width": 20, "height": 4 } } } } ]})");
  m_folder.Write("save/skinned.atlas", kAtlas);
  const int32_t skinned =
      script::RefIndex(Call("sprite_add", {Str("skinned.json"), Num(1), Num(0), Num(0), Num(0), Num(0)}));
  ASSERT_GE(skinned, 0);
  const struct {
    const char* builtin;
    RValue skin;
    uint32_t expected;
  } cases[] = {{"draw_skeleton", Undefined(), kClear},
               {"draw_skeleton", Str("long"), kRed},
               {"draw_skeleton_time", Undefined(), kClear},
               {"draw_skeleton_time", Str("long"), kRed}};
  for (const auto& c : cases) {
    Clear();
    Call(c.builtin, {Num(skinned), Undefined(), c.skin, Num(0), Num(20), Num(24), Num(1), Num(1), Num(0),
                     Num(0xFFFFFF), Num(1)});
    f->r.graphics->FlushBatch();
    EXPECT_EQ(f->Pixel(30, 24), c.expected) << c.builtin << " " << (c.expected == kRed ? "long" : "none");
  }
}

}  // namespace
