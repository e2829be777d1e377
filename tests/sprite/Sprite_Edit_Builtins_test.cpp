// Sprites made at run time through the built-ins on llvmpipe: a PNG of the save area loaded,
// drawn, replaced and deleted (its page freed), an ASTC image drawn from its blocks and copied,
// damaged and missing files refused with nothing
// left in the table, data: URLs, the "Image Loaded" event of sprite_add_ext, copies, merges,
// frames from surfaces, new collision masks and the sprite's description.
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "runner/data/Data.h"
#include "runner/data/Ds_Containers.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/sprite/Sprite.h"
#include "runner/sprite/Sprite_Add.h"
#include "runner/sprite/Sprite_Shapes.h"
#include "runner/sprite/Sprite_Skeleton_Data.h"
#include "runner/sprite/Sprite_Vector.h"
#include "tests/sequence/Frame_Sequence_Builder.h"
#include "tests/sprite/Sprite_File_Fixture.h"
#include "tests/support/Builtin_Call.h"
#include "tests/support/Skeleton_Fixture.h"
#include "tests/support/Temp_Folder.h"

namespace {

using namespace sprite_test;
using script::RValue;

// Image pixels as the codecs give them: R, G, B, A bytes, red lowest.
constexpr uint32_t kPngRed = 0xFF0000FF;
constexpr uint32_t kPngBlue = 0xFFFF0000;

class SpriteEditBuiltins : public SpriteFileTest {
 protected:
  // A PNG of p_width x p_height in the save area: the left half red, the right half blue.
  void WritePng(const char* p_name, int32_t p_width, int32_t p_height) {
    std::vector<uint32_t> pixels(size_t(p_width) * size_t(p_height));
    for (int32_t y = 0; y < p_height; ++y)
      for (int32_t x = 0; x < p_width; ++x)
        pixels[size_t(y * p_width + x)] = x < p_width / 2 ? kPngRed : kPngBlue;
    const auto png = graphics::EncodePng(pixels.data(), p_width, p_height);
    ASSERT_TRUE(png.Ok()) << png.error;
    m_folder.Write(std::string("save/") + p_name, std::string(png.value->begin(), png.value->end()));
  }
  // A PNG of p_width x p_height in the save area, transparent but for a blue block from
  // (p_left, p_top) to (p_right, p_bottom), inclusive.
  void WriteBlockPng(const char* p_name, int32_t p_width, int32_t p_height, int32_t p_left, int32_t p_top,
                     int32_t p_right, int32_t p_bottom) {
    std::vector<uint32_t> pixels(size_t(p_width) * size_t(p_height), 0);
    for (int32_t y = p_top; y <= p_bottom; ++y)
      for (int32_t x = p_left; x <= p_right; ++x) pixels[size_t(y * p_width + x)] = kPngBlue;
    const auto png = graphics::EncodePng(pixels.data(), p_width, p_height);
    ASSERT_TRUE(png.Ok()) << png.error;
    m_folder.Write(std::string("save/") + p_name, std::string(png.value->begin(), png.value->end()));
  }
  int32_t SpriteOf(const RValue& p_value) {
    EXPECT_EQ(script::RefTag(p_value), script::AssetTag(script::AssetKind::Sprite));
    return script::RefIndex(p_value);
  }
  // The page under frame 0 of the sprite.
  int32_t PageOf(int32_t p_sprite) {
    const graphics::TPageEntry* entry = sprite::FindSpriteByIndex(p_sprite)->GetTexture(0);
    return entry ? entry->texture_page : -1;
  }
  bool PageLive(int32_t p_page) {
    const graphics::TexturePage* page = f->r.graphics->texture_pages.Find(p_page);
    return page && page->valid && page->texture;
  }
  // Runs the frame's load update until every sprite_add_ext load has finished.
  static void FinishLoads() {
    for (int32_t tries = 0; tries < 1000 && sprite::Sprite_PendingLoads() > 0; ++tries) {
      sprite::Sprite_UpdateLoads();
      if (sprite::Sprite_PendingLoads() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(sprite::Sprite_PendingLoads(), 0u);
  }
};

TEST_F(SpriteEditBuiltins, APngOfTheSaveAreaIsLoadedDrawnReplacedAndDeleted) {
  WritePng("strip.png", 8, 4);
  const int32_t before = sprite::SpriteCount();
  const int32_t index =
      SpriteOf(Call("sprite_add", {Str("strip.png"), Num(2), Num(0), Num(0), Num(1), Num(2)}));
  ASSERT_EQ(index, before);
  const sprite::CSprite* loaded = sprite::FindSpriteByIndex(index);
  EXPECT_EQ(loaded->frame_count, 2);
  EXPECT_EQ(loaded->width, 4);
  EXPECT_EQ(loaded->height, 4);
  EXPECT_EQ(loaded->x_origin, 1);
  EXPECT_EQ(Text(Call("sprite_get_name", {Num(index)})), "__newsprite" + std::to_string(index));

  // Frame 0 is the red half, frame 1 the blue half, drawn through the sprite's own pages.
  Call("draw_sprite", {Num(index), Num(1), Num(10), Num(10)});
  f->r.graphics->batch.FlushBatch();
  EXPECT_EQ(f->Pixel(11, 10), kBlue);
  Call("draw_sprite", {Num(index), Num(0), Num(20), Num(10)});
  f->r.graphics->batch.FlushBatch();
  EXPECT_EQ(f->Pixel(21, 10), kRed);

  // Replaced: the same index, a new image and a new page; the old page is freed.
  const int32_t old_page = PageOf(index);
  WritePng("wide.png", 16, 2);
  EXPECT_EQ(script::RefIndex(Call("sprite_replace",
                                  {Num(index), Str("wide.png"), Num(1), Num(0), Num(0), Num(0), Num(0)})),
            1);
  EXPECT_EQ(sprite::FindSpriteByIndex(index)->width, 16);
  EXPECT_EQ(sprite::FindSpriteByIndex(index)->frame_count, 1);
  EXPECT_FALSE(PageLive(old_page));
  const int32_t new_page = PageOf(index);
  ASSERT_TRUE(PageLive(new_page));

  EXPECT_EQ(Real(Call("sprite_delete", {Num(index)})), 1);
  EXPECT_FALSE(sprite::SpriteExists(index));
  EXPECT_FALSE(PageLive(new_page)) << "the deleted sprite's page is freed";
}

TEST_F(SpriteEditBuiltins, DamagedMissingAndOversizedImagesAreRefused) {
  WritePng("good.png", 4, 4);
  std::string damaged = m_folder.Read("save/good.png");
  damaged.resize(damaged.size() / 2);  // cut inside the image data
  m_folder.Write("save/damaged.png", damaged);
  m_folder.Write("save/text.png", "not an image at all");
  const int32_t count = sprite::SpriteCount();
  for (const char* name :
       {"damaged.png", "text.png", "missing.png", "data:image/png;base64", "../../etc/passwd"})
    EXPECT_EQ(SpriteOf(Call("sprite_add", {Str(name), Num(1), Num(0), Num(0), Num(0), Num(0)})), -1) << name;
  EXPECT_EQ(sprite::SpriteCount(), count) << "nothing half-made stays in the table";

  // An image wider than the device's texture limit: a 1 x 1 PNG whose header (its checksum made
  // again) claims one column more.
  WritePng("one.png", 1, 1);
  std::string huge = m_folder.Read("save/one.png");
  const uint32_t wide = uint32_t(f->r.graphics->textures.MaxTextureSize()) + 1;
  constexpr size_t kWidthAt = 16;  // signature 8, chunk length 4, "IHDR" 4
  for (int i = 0; i < 4; ++i) huge[kWidthAt + size_t(i)] = char(wide >> (24 - 8 * i));
  const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(huge.data() + 12), 17));
  for (int i = 0; i < 4; ++i) huge[29 + size_t(i)] = char(crc >> (24 - 8 * i));
  m_folder.Write("save/huge.png", huge);
  EXPECT_EQ(SpriteOf(Call("sprite_add", {Str("huge.png"), Num(1), Num(0), Num(0), Num(0), Num(0)})), -1);
  EXPECT_EQ(sprite::SpriteCount(), count);

  // A refused replacement leaves the sprite as it was.
  const int32_t index =
      SpriteOf(Call("sprite_add", {Str("good.png"), Num(1), Num(0), Num(0), Num(0), Num(0)}));
  EXPECT_EQ(index, count) << "the next addition takes the index back";
  EXPECT_EQ(script::RefIndex(Call("sprite_replace",
                                  {Num(index), Str("damaged.png"), Num(1), Num(0), Num(0), Num(0), Num(0)})),
            0);
  EXPECT_EQ(sprite::FindSpriteByIndex(index)->width, 4);
  EXPECT_TRUE(PageLive(PageOf(index)));
}

// An ASTC image of p_width x p_height in blocks of p_block_width x p_block_height, every block a
// constant-colour block of the next colour of p_colours (R, G, B, A bytes, red lowest).
std::string AstcImage(int p_block_width, int p_block_height, int p_width, int p_height,
                      const std::vector<uint32_t>& p_colours) {
  std::string file = {'\x13', '\xAB', '\xA1', '\x5C', char(p_block_width), char(p_block_height), 1};
  for (int side : {p_width, p_height, 1})
    for (int i = 0; i < 3; ++i) file += char(side >> (8 * i));
  for (uint32_t colour : p_colours) {
    // Block mode 0x1FC (a constant colour), low dynamic range, no extent; then four 16-bit channels.
    file += std::string("\xFC\xFD\xFF\xFF\xFF\xFF\xFF\xFF", 8);
    for (int channel = 0; channel < 4; ++channel) file += std::string(2, char(colour >> (8 * channel)));
  }
  return file;
}

TEST_F(SpriteEditBuiltins, AnAstcImageIsOneFrameDrawnFromItsBlocksAsTheyCame) {
  // 8 x 4 in two 4 x 4 blocks, and 10 x 4 in two 5 x 4 blocks: red on the left, blue on the right.
  m_folder.Write("save/square.astc", AstcImage(4, 4, 8, 4, {kRed, kBlue}));
  m_folder.Write("save/wide.astc", AstcImage(5, 4, 10, 4, {kRed, kBlue}));
  int32_t y = 0;  // each image and its copy drawn on rows of their own
  for (const auto& [name, width] : {std::pair{"square.astc", 8}, std::pair{"wide.astc", 10}}) {
    const int32_t index = SpriteOf(Call("sprite_add", {Str(name), Num(1), Num(0), Num(0), Num(0), Num(0)}));
    ASSERT_GE(index, 0) << name;
    const sprite::CSprite* loaded = sprite::FindSpriteByIndex(index);
    EXPECT_EQ(loaded->frame_count, 1);
    EXPECT_EQ(loaded->width, width);
    EXPECT_EQ(loaded->height, 4);
    EXPECT_EQ(Real(Call("sprite_get_bbox_right", {Num(index)})), width - 1) << "the whole image is the box";
    y += 6;
    Call("draw_sprite", {Num(index), Num(0), Num(10), Num(y)});
    f->r.graphics->batch.FlushBatch();
    EXPECT_EQ(f->Pixel(11, y + 1), kRed) << name;
    EXPECT_EQ(f->Pixel(10 + width - 2, y + 1), kBlue) << name;

    // A copy makes its own page from the same blocks, and outlives the original.
    const int32_t copy = SpriteOf(Call("sprite_duplicate", {Num(index)}));
    const int32_t page = PageOf(index);
    EXPECT_EQ(Real(Call("sprite_delete", {Num(index)})), 1);
    EXPECT_FALSE(PageLive(page));
    y += 6;
    Call("draw_sprite", {Num(copy), Num(0), Num(10), Num(y)});
    f->r.graphics->batch.FlushBatch();
    EXPECT_EQ(f->Pixel(11, y + 1), kRed) << name;
    EXPECT_EQ(f->Pixel(10 + width - 2, y + 1), kBlue) << name;
    EXPECT_EQ(Real(Call("sprite_delete", {Num(copy)})), 1);
  }

  // Blocks missing, a block size ASTC does not have, a three-dimensional image: refused, nothing
  // left in the table.
  m_folder.Write("save/short.astc", AstcImage(4, 4, 8, 4, {kRed}));
  m_folder.Write("save/odd.astc", AstcImage(3, 4, 6, 4, {kRed, kBlue}));
  std::string deep = AstcImage(4, 4, 4, 4, {kRed});
  deep[6] = 4;
  m_folder.Write("save/deep.astc", deep);
  const int32_t count = sprite::SpriteCount();
  for (const char* name : {"short.astc", "odd.astc", "deep.astc"})
    EXPECT_EQ(SpriteOf(Call("sprite_add", {Str(name), Num(1), Num(0), Num(0), Num(0), Num(0)})), -1) << name;
  EXPECT_EQ(sprite::SpriteCount(), count);
}

TEST_F(SpriteEditBuiltins, DataUrlsAndTheImageLoadedEvent) {
  WritePng("dot.png", 2, 2);
  const std::string png = m_folder.Read("save/dot.png");
  std::vector<char> text(data::Base64EncodedLength(png.size()) + 1);
  ASSERT_TRUE(data::Base64Encode(png.data(), png.size(), text.data(), text.size()));
  const std::string url = std::string("data:image/png;base64,") + text.data();
  const int32_t from_url =
      SpriteOf(Call("sprite_add", {Str(url.c_str()), Num(1), Num(0), Num(0), Num(0), Num(0)}));
  ASSERT_GE(from_url, 0);
  EXPECT_EQ(sprite::FindSpriteByIndex(from_url)->width, 2);

  // sprite_add_ext reports every outcome through the event: a missing file at once, a load once
  // its image is decoded and built (at the frame's update). Downloads are the network tests'.
  Events().clear();
  const int32_t added = SpriteOf(Call("sprite_add_ext", {Str("dot.png"), Num(1), Num(0), Num(0), Num(1)}));
  ASSERT_GE(added, 0);
  EXPECT_EQ(sprite::FindSpriteByIndex(added)->frame_count, 0) << "empty until its image is built";
  EXPECT_EQ(SpriteOf(Call("sprite_add_ext", {Str("missing.png"), Num(1), Num(0), Num(0), Num(1)})), -1);
  data::DispatchAsyncEvents(RecordEvent);
  EXPECT_EQ(Events(), (std::vector<std::string>{"60 -1 -3 missing.png"}));
  Events().clear();
  FinishLoads();
  data::DispatchAsyncEvents(RecordEvent);
  EXPECT_EQ(Events(), (std::vector<std::string>{"60 " + std::to_string(added) + " 0 dot.png"}));
  EXPECT_EQ(sprite::FindSpriteByIndex(added)->width, 2);
  EXPECT_TRUE(PageLive(PageOf(added)));
}

// A skeleton's ".json" through sprite_add_ext: files missing fail at once, present ones become
// the skeleton sprite at the frame's update.
TEST_F(SpriteEditBuiltins, AddExtOfASkeletonFailsAtOnceWithoutItsFiles) {
  m_folder.Write("save/arm.json", skeleton_fixture::kSkeleton);
  m_folder.Write("save/arm.atlas", skeleton_fixture::kAtlas);
  m_folder.Write("save/lone.json", skeleton_fixture::kSkeleton);  // its atlas is missing
  WritePng("arm.png", 64, 64);
  Events().clear();
  EXPECT_EQ(SpriteOf(Call("sprite_add_ext", {Str("lone.json"), Num(1), Num(0), Num(0), Num(1)})), -1);
  data::DispatchAsyncEvents(RecordEvent);
  EXPECT_EQ(Events(), (std::vector<std::string>{"60 -1 -3 lone.json"}));
  Events().clear();
  const int32_t added = SpriteOf(Call("sprite_add_ext", {Str("arm.json"), Num(1), Num(0), Num(0), Num(1)}));
  ASSERT_GE(added, 0);
  EXPECT_NE(sprite::FindSpriteByIndex(added)->kind, sprite::SpriteKind::Skeleton);
  FinishLoads();
  data::DispatchAsyncEvents(RecordEvent);
  EXPECT_EQ(Events(), (std::vector<std::string>{"60 " + std::to_string(added) + " 0 arm.json"}));
  EXPECT_EQ(sprite::FindSpriteByIndex(added)->kind, sprite::SpriteKind::Skeleton);
}

// Jobs handed to the texture loads' job threads, held until the test runs them.
std::vector<std::function<void()>>& HeldJobs() {
  static std::vector<std::function<void()>> jobs;
  return jobs;
}
bool HoldJob(std::function<void()> p_job) {
  HeldJobs().push_back(std::move(p_job));
  return true;
}
// Runs the jobs held so far on a thread of their own; those they hand on are held in turn.
void RunHeldJobsElsewhere() {
  std::vector<std::function<void()>> jobs;
  jobs.swap(HeldJobs());
  std::thread worker([&jobs] {
    for (std::function<void()>& job : jobs) job();
  });
  worker.join();
}

// A skeleton's ".json" through sprite_add_ext loads in stages on the job threads (the texts read
// and parsed, then the page read, then its decode): the main thread starts the stages and builds
// the sprite, and until the jobs have run its updates only wait.
TEST_F(SpriteEditBuiltins, AddExtOfASkeletonParsesReadsAndDecodesOnJobThreads) {
  m_folder.Write("save/arm.json", skeleton_fixture::kSkeleton);
  m_folder.Write("save/arm.atlas", skeleton_fixture::kAtlas);
  WritePng("arm.png", 64, 64);
  m_folder.Write("save/bad.json", "{\"bones\": [");
  m_folder.Write("save/bad.atlas", skeleton_fixture::kAtlas);
  graphics::TextureLoadServices& services = f->r.graphics->texture_loads.services;
  const auto submit = services.submit_job;
  services.submit_job = HoldJob;
  Events().clear();
  const int32_t added = SpriteOf(Call("sprite_add_ext", {Str("arm.json"), Num(1), Num(0), Num(0), Num(1)}));
  const int32_t bad = SpriteOf(Call("sprite_add_ext", {Str("bad.json"), Num(1), Num(0), Num(0), Num(1)}));
  ASSERT_GE(added, 0);
  ASSERT_GE(bad, 0);
  for (int frame = 0; frame < 3; ++frame) sprite::Sprite_UpdateLoads();
  EXPECT_EQ(sprite::Sprite_PendingLoads(), 2u) << "nothing is parsed on the main thread";
  std::vector<size_t> jobs_per_stage;
  for (int stage = 0; stage < 8 && sprite::Sprite_PendingLoads() > 0; ++stage) {
    jobs_per_stage.push_back(HeldJobs().size());
    RunHeldJobsElsewhere();
    sprite::Sprite_UpdateLoads();
  }
  services.submit_job = submit;
  // Two parse jobs; the arm's one page read; its decode.
  EXPECT_EQ(jobs_per_stage, (std::vector<size_t>{2, 1, 1}));
  data::DispatchAsyncEvents([](int32_t p_subtype) {
    data::CDS_Map* map = data::FindDsMapByIndex(data::AsyncLoadMap());
    Events().push_back(std::to_string(p_subtype) + " " + MapValue(map, "filename") + " " +
                       MapValue(map, "id") + " " + MapValue(map, "http_status") + " " +
                       MapValue(map, "status"));
  });
  EXPECT_EQ(Events(), (std::vector<std::string>{"60 bad.json " + std::to_string(bad) + " 0 -4",
                                                "60 arm.json " + std::to_string(added) + " 0 0"}));
  const sprite::CSprite* arm = sprite::FindSpriteByIndex(added);
  ASSERT_EQ(arm->kind, sprite::SpriteKind::Skeleton);
  EXPECT_TRUE(PageLive(arm->skeleton->GetPageTexture(0))) << "the page has its texture";
  EXPECT_EQ(arm->skeleton->GetAtlas().pages.size(), 1u);
  EXPECT_NE(sprite::FindSpriteByIndex(bad)->kind, sprite::SpriteKind::Skeleton);
}

// Each frame's entry of a strip loaded by sprite_add_ext covers its opaque pixels; a sprite
// deleted while its image loads ends its load as cancelled.
TEST_F(SpriteEditBuiltins, AddExtTrimsEachFrameAndADeletedSpriteCancelsItsLoad) {
  constexpr int32_t kWidth = 64;
  constexpr int32_t kHeight = 32;
  std::vector<uint32_t> pixels(size_t(kWidth * kHeight), 0);
  pixels[size_t(5 * kWidth + 40)] = kPngRed;  // the right frame's only opaque pixel
  for (int32_t y = 2; y < 6; ++y)
    for (int32_t x = 3; x < 10; ++x) pixels[size_t(y * kWidth + x)] = kPngBlue;
  const auto png = graphics::EncodePng(pixels.data(), kWidth, kHeight);
  ASSERT_TRUE(png.Ok()) << png.error;
  m_folder.Write("save/two.png", std::string(png.value->begin(), png.value->end()));

  const int32_t index = SpriteOf(Call("sprite_add_ext", {Str("two.png"), Num(2), Num(4), Num(6), Num(0)}));
  const int32_t gone = SpriteOf(Call("sprite_add_ext", {Str("two.png"), Num(2), Num(0), Num(0), Num(0)}));
  ASSERT_GE(gone, 0);
  Call("sprite_delete", {Num(gone)});
  Events().clear();
  FinishLoads();
  data::DispatchAsyncEvents(RecordEvent);
  EXPECT_EQ(Events(), (std::vector<std::string>{"60 " + std::to_string(index) + " 0 two.png",
                                                "60 " + std::to_string(gone) + " -2 two.png"}));

  const sprite::CSprite* made = sprite::FindSpriteByIndex(index);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->frame_count, 2);
  EXPECT_EQ(made->width, 32);
  EXPECT_EQ(made->height, 32);
  EXPECT_EQ(made->x_origin, 4);
  EXPECT_EQ(made->y_origin, 6);
  const graphics::TPageEntry* right = made->GetTexture(1);
  ASSERT_NE(right, nullptr);
  EXPECT_EQ((std::vector<int>{right->x, right->y, right->width, right->height, right->x_offset,
                              right->y_offset, right->full_width, right->full_height}),
            (std::vector<int>{40, 5, 1, 1, 8, 5, 32, 32}));
  const graphics::TPageEntry* left = made->GetTexture(0);
  EXPECT_EQ((std::vector<int>{left->x, left->y, left->width, left->height, left->x_offset, left->y_offset}),
            (std::vector<int>{3, 2, 7, 4, 3, 2}));
  EXPECT_EQ(left->texture_page, right->texture_page) << "one page for the whole strip";
  EXPECT_TRUE(PageLive(left->texture_page));
  // The box is the union of both frames' opaque pixels, in frame coordinates.
  EXPECT_EQ((std::vector<float>{made->bbox_left, made->bbox_top, made->bbox_right, made->bbox_bottom}),
            (std::vector<float>{3, 2, 9, 5}));
  EXPECT_EQ(sprite::FindSpriteByIndex(gone), nullptr);
  EXPECT_FALSE(made->transparent) << "the image is taken as it is";
  EXPECT_FALSE(made->smooth);

  // Drawn, each trimmed region lands where it sits in its untrimmed frame: frame 1 at (20, 20)
  // with the origin (4, 6) puts its pixel at (20 - 4 + 8, 20 - 6 + 5).
  Call("draw_sprite", {Num(index), Num(1), Num(20), Num(20)});
  f->r.graphics->batch.FlushBatch();
  EXPECT_EQ(f->Pixel(24, 19), kRed);
  EXPECT_NE(f->Pixel(23, 19), kRed);
}

// sprite_add reads JPEG, GIF and PNG images (and takes ASTC ones as they are); the texture
// pages' own containers are sprite_add_ext's to decode.
TEST_F(SpriteEditBuiltins, SpriteAddRefusesThePageContainersThatAddExtDecodes) {
  const std::vector<uint32_t> pixels(4 * 2, kPngRed);
  for (const bool bzip2 : {false, true}) {
    SCOPED_TRACE(bzip2);
    const std::vector<uint8_t> qoi = graphics::EncodeQoiImage(pixels.data(), 4, 2, bzip2);
    m_folder.Write("save/page.qoi", std::string(qoi.begin(), qoi.end()));
    const int32_t count = sprite::SpriteCount();
    EXPECT_EQ(SpriteOf(Call("sprite_add", {Str("page.qoi"), Num(1), Num(0), Num(0), Num(0), Num(0)})), -1);
    EXPECT_EQ(sprite::SpriteCount(), count);
    Events().clear();
    const int32_t added = SpriteOf(Call("sprite_add_ext", {Str("page.qoi"), Num(1), Num(0), Num(0), Num(0)}));
    FinishLoads();
    data::DispatchAsyncEvents(RecordEvent);
    EXPECT_EQ(Events(), (std::vector<std::string>{"60 " + std::to_string(added) + " 0 page.qoi"}));
    EXPECT_EQ(sprite::FindSpriteByIndex(added)->width, 4);
  }
}

// A file of a format sprite_add_ext decodes but cannot decode names its decoder on the debug
// console; one of no format it knows fails without a word. Either way the event says so.
TEST_F(SpriteEditBuiltins, AddExtNamesTheDecoderThatFailedAndNothingForAnUnknownFormat) {
  const struct {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"bad.gif",
       "GIF89a\x01\x01"
       "broken",
       "sprite_add_ext() - couldn't decompress GIF\n"},
      {"bad.png", "\x89PNG\r\n\x1a\nbroken", "sprite_add_ext() - couldn't decompress PNG\n"},
      {"bad.qoi", "fioqbroken", "sprite_add_ext() - couldn't decompress QIOF\n"},
      {"bad.jpg",
       "\xFF\xD8\xFF\xE0"
       "broken",
       "sprite_add_ext() - couldn't decompress JPEG\n"},
      {"notes.txt", "just some notes", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_folder.Write(std::string("save/") + c.name, c.bytes);
    Events().clear();
    const int32_t added = SpriteOf(Call("sprite_add_ext", {Str(c.name), Num(1), Num(0), Num(0), Num(0)}));
    ASSERT_GE(added, 0);
    ::testing::internal::CaptureStdout();
    FinishLoads();
    const std::string printed = ::testing::internal::GetCapturedStdout();
    data::DispatchAsyncEvents(RecordEvent);
    EXPECT_EQ(Events(), (std::vector<std::string>{"60 " + std::to_string(added) + " -5 " + c.name}));
    if (c.message)
      EXPECT_NE(printed.find(c.message), std::string::npos) << printed;
    else
      EXPECT_EQ(printed.find("sprite_add_ext"), std::string::npos) << printed;
  }
}

}  // namespace

namespace {

// Copies, merges, masks and descriptions of run-time sprites.
class SpriteCopyBuiltins : public SpriteEditBuiltins {
 protected:
  int32_t Load(const char* p_name, int32_t p_width, int32_t p_height, int32_t p_frames = 1) {
    WritePng(p_name, p_width, p_height);
    return SpriteOf(Call("sprite_add", {Str(p_name), Num(p_frames), Num(0), Num(0), Num(0), Num(0)}));
  }
  // A frame's pixel, or kNoPixel when the frame cannot be read or is smaller.
  static constexpr uint32_t kNoPixel = 0x12345678;
  static uint32_t PixelOf(int32_t p_sprite, int32_t p_frame, int32_t p_x, int32_t p_y) {
    const graphics::CBitmap32 bitmap = sprite::FindSpriteByIndex(p_sprite)->FrameBitmap(p_frame);
    const size_t at = size_t(p_y * bitmap.GetWidth() + p_x);
    return bitmap.IsValid() && p_x < bitmap.GetWidth() && at < bitmap.GetPixels().size()
               ? bitmap.GetPixels()[at]
               : kNoPixel;
  }
};

TEST_F(SpriteCopyBuiltins, DuplicatesAndAssignmentsAreIndependentCopies) {
  const int32_t source = Load("pair.png", 8, 4, 2);
  Call("sprite_set_speed", {Num(source), Num(15), Num(0)});
  const int32_t copy = SpriteOf(Call("sprite_duplicate", {Num(source)}));
  ASSERT_GE(copy, 0);
  EXPECT_EQ(sprite::FindSpriteByIndex(copy)->frame_count, 2);
  EXPECT_NE(PageOf(copy), PageOf(source)) << "the copy draws from pages of its own";
  EXPECT_EQ(PixelOf(copy, 1, 0, 0), kPngBlue);

  const int32_t target = Load("dot.png", 2, 2);
  Call("sprite_assign", {Num(target), Num(source)});
  EXPECT_EQ(sprite::FindSpriteByIndex(target)->frame_count, 2);
  EXPECT_EQ(sprite::FindSpriteByIndex(target)->playback_speed, 30) << "the speed is not copied";
  EXPECT_EQ(Text(Call("sprite_get_name", {Num(target)})), "__newsprite" + std::to_string(target));
  Call("sprite_delete", {Num(source)});
  EXPECT_EQ(PixelOf(target, 0, 0, 0), kPngRed) << "the source's deletion leaves the copy whole";
  EXPECT_EQ(Raised([&] {
              Call("sprite_assign", {Num(target), Num(source)});
            }),
            "Cannot assign to or from non-existing sprite");
}

TEST_F(SpriteCopyBuiltins, MergedFramesAreCutToTheDestinationsSize) {
  const int32_t small = Load("small.png", 2, 2);
  const int32_t big = Load("big.png", 4, 4);
  Call("sprite_merge", {Num(small), Num(big)});
  const sprite::CSprite* merged = sprite::FindSpriteByIndex(small);
  ASSERT_EQ(merged->frame_count, 2);
  const graphics::CBitmap32 second = merged->FrameBitmap(1);
  EXPECT_EQ(second.GetWidth(), 2) << "cut, not scaled";
  EXPECT_EQ(PixelOf(small, 1, 1, 0), kPngRed) << "the big image's left half stays red";
  // A sprite of the game data refuses.
  sprite::CSprite& data_sprite = f->Sprite();
  data_sprite.from_game_data = true;
  EXPECT_EQ(
      Raised([&] {
        Call("sprite_merge", {Num(data_sprite.index), Num(big)});
      }),
      "sprite_merge() requires the destination sprite to have been either duplicated or loaded dynamically");
  EXPECT_EQ(data_sprite.frame_count, 2);
}

// A sprite loaded by sprite_add_ext keeps no pixels: merging into it copies the source's pages as
// they are, scales the merged entries' offsets and crops by the ratio of the sizes, and widens
// the box by the source's, scaled alike.
TEST_F(SpriteCopyBuiltins, MergingIntoASpriteWithoutPixelsCopiesThePagesAndScalesTheEntries) {
  WriteBlockPng("small.png", 32, 32, 20, 20, 23, 23);
  WriteBlockPng("large.png", 64, 64, 8, 4, 15, 11);
  const int32_t small = SpriteOf(Call("sprite_add_ext", {Str("small.png"), Num(1), Num(0), Num(0), Num(0)}));
  const int32_t large = SpriteOf(Call("sprite_add_ext", {Str("large.png"), Num(1), Num(0), Num(0), Num(0)}));
  FinishLoads();
  const int32_t first_page = PageOf(small);
  Call("sprite_merge", {Num(small), Num(large)});
  const sprite::CSprite* merged = sprite::FindSpriteByIndex(small);
  ASSERT_EQ(merged->frame_count, 2);
  EXPECT_TRUE(merged->bitmaps.empty()) << "no frame is read back";
  EXPECT_EQ(merged->width, 32);
  const graphics::TPageEntry* entry = merged->GetTexture(1);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ((std::vector<int>{entry->x, entry->y, entry->width, entry->height, entry->x_offset,
                              entry->y_offset, entry->crop_width, entry->crop_height}),
            (std::vector<int>{8, 4, 8, 8, 4, 2, 4, 4}));
  EXPECT_NE(entry->texture_page, PageOf(large)) << "a page of its own";
  EXPECT_TRUE(PageLive(entry->texture_page));
  const graphics::CBitmap32 copied = sprite::ReadPageRegion(entry->texture_page, 0, 0, 64, 64);
  ASSERT_TRUE(copied.IsValid());
  EXPECT_EQ(copied.GetPixels()[size_t(4 * 64 + 8)], kPngBlue) << "the page's pixels as they were";
  EXPECT_EQ(copied.GetPixels()[size_t(3 * 64 + 8)], 0u);
  EXPECT_EQ(PageOf(small), first_page) << "the first frame keeps its page";
  EXPECT_EQ(
      (std::vector<float>{merged->bbox_left, merged->bbox_top, merged->bbox_right, merged->bbox_bottom}),
      (std::vector<float>{4, 2, 23, 23}));
  // A source whose frames are the game data's lends its entries, scaled, on its own pages.
  const sprite::CSprite& shared = f->Sprite();
  Call("sprite_merge", {Num(small), Num(shared.index)});
  ASSERT_EQ(merged->frame_count, 4);
  ASSERT_NE(merged->GetTexture(3), nullptr);
  EXPECT_EQ(merged->GetTexture(3)->texture_page, f->page);
  EXPECT_EQ(merged->GetTexture(3)->crop_width, 32) << "4 wide, scaled by 32 / 4";
  EXPECT_EQ(merged->GetTexture(1)->x_offset, 4) << "the frames merged before are as they were";
  // A duplicate reads each frame back at the size it is drawn at and keeps that size: the page's
  // scale is not applied a second time (which would make frame 1's crop trunc(4 / 8) x 32 = 0
  // and frame 3's 8 x 32).
  const int32_t copy = SpriteOf(Call("sprite_duplicate", {Num(small)}));
  const sprite::CSprite* duplicate = sprite::FindSpriteByIndex(copy);
  ASSERT_NE(duplicate, nullptr);
  for (const int32_t frame : {1, 3}) {
    SCOPED_TRACE(frame);
    const graphics::TPageEntry* entry = duplicate->GetTexture(frame);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ((std::vector<int>{entry->crop_width, entry->crop_height}), (std::vector<int>{32, 32}));
  }
}

// The frames of sprite_add come from one strip image; without one the load fails with the
// strip's message.
TEST_F(SpriteCopyBuiltins, AStripWithoutAnImageFailsWithItsMessage) {
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(sprite::MakeSpriteFromImage(graphics::CBitmap32{}, sprite::ImageLoadOptions{}), nullptr);
  EXPECT_NE(
      ::testing::internal::GetCapturedStdout().find("CSprite::LoadStrip :: Unable to load sprite data\n"),
      std::string::npos);
}

// A download that fails can leave a placeholder in its slot: a 64 x 64 disc of the draw colour,
// precise, transparent and smoothed, its origin at the corner.
TEST_F(SpriteCopyBuiltins, ThePlaceholderIsADiscOfTheDrawColour) {
  f->r.graphics->draw.SetColour(kGreen & 0xFFFFFF);
  const int32_t slot = sprite::Sprite_AddEmpty();
  ASSERT_EQ(sprite::Sprite_CreatePlaceholder(slot), slot);
  const sprite::CSprite* placeholder = sprite::FindSpriteByIndex(slot);
  EXPECT_EQ((std::vector<int>{placeholder->frame_count, placeholder->width, placeholder->height,
                              placeholder->x_origin, placeholder->y_origin}),
            (std::vector<int>{1, 64, 64, 0, 0}));
  EXPECT_EQ(placeholder->collision_kind, sprite::CollisionKind::Precise);
  EXPECT_TRUE(placeholder->transparent);
  EXPECT_TRUE(placeholder->smooth);
  EXPECT_EQ(PixelOf(slot, 0, 32, 32), kGreen);
  EXPECT_EQ(PixelOf(slot, 0, 1, 1) >> 24, 0u) << "the corners lie outside the disc";
  const int32_t count = sprite::SpriteCount();
  EXPECT_EQ(sprite::Sprite_CreatePlaceholder(count), -1);
  EXPECT_EQ(sprite::SpriteCount(), count);
  // An extension's download gets an empty slot and the record {index, d, a, b, c}.
  int32_t index = -1;
  EXPECT_EQ(sprite::Sprite_AddEmptyForExtension(&index, 1, 2, 3, 4),
            (std::array<int32_t, 5>{count, 4, 1, 2, 3}));
  EXPECT_EQ(index, count);
  EXPECT_EQ(Text(Call("sprite_get_name", {Num(index)})), "__newsprite" + std::to_string(index));
}

TEST_F(SpriteCopyBuiltins, SurfacesGiveNewSpritesAndFrames) {
  graphics::Graphics& g = *f->r.graphics;
  const int32_t surface = g.surfaces.Create(8, 8, -1, graphics::kFormatRgba8);
  ASSERT_GE(surface, 0);
  ASSERT_TRUE(g.surfaces.SetTargetStage(0, surface, -1));
  g.targets.Clear(kGreen, 1.0f, 0, graphics::kClearColour);
  ASSERT_TRUE(g.surfaces.ResetTarget());
  RValue id;
  script::RValueInitRef(&id, 0x8000004, surface);
  EXPECT_EQ(SpriteOf(Call("sprite_create_from_surface",
                          {id, Num(0), Num(0), Num(0), Num(4), Num(0), Num(0), Num(0), Num(0)})),
            -1);
  const int32_t made = SpriteOf(Call("sprite_create_from_surface",
                                     {id, Num(2), Num(2), Num(4), Num(3), Num(0), Num(0), Num(1), Num(1)}));
  ASSERT_GE(made, 0);
  EXPECT_EQ(sprite::FindSpriteByIndex(made)->width, 4);
  EXPECT_EQ(sprite::FindSpriteByIndex(made)->height, 3);
  EXPECT_EQ(PixelOf(made, 0, 3, 2), kGreen);
  const int32_t first_page = sprite::FindSpriteByIndex(made)->own_textures.at(0);
  Call("sprite_add_from_surface", {Num(made), id, Num(0), Num(0), Num(8), Num(8), Num(0), Num(0)});
  EXPECT_EQ(sprite::FindSpriteByIndex(made)->frame_count, 2);
  EXPECT_EQ(sprite::FindSpriteByIndex(made)->FrameBitmap(1).GetWidth(), 4) << "cut to the sprite's size";
  // The first frame keeps its page; the new frame gets one of its own, and both keep their pixels.
  const std::vector<int32_t>& pages = sprite::FindSpriteByIndex(made)->own_textures;
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0], first_page);
  EXPECT_GE(pages[1], 0);
  EXPECT_NE(pages[1], first_page);
  EXPECT_EQ(PixelOf(made, 0, 3, 2), kGreen);
  EXPECT_EQ(PixelOf(made, 1, 3, 2), kGreen);
  sprite::CSprite& data_sprite = f->Sprite();
  EXPECT_EQ(Raised([&] {
              Call("sprite_add_from_surface",
                   {Num(data_sprite.index), id, Num(0), Num(0), Num(4), Num(4), Num(0), Num(0)});
            }),
            "sprite_add_from_surface() requires the destination sprite to have been duplicated");
  g.surfaces.Free(surface, true);
}

// A frame added from a surface to a sprite that keeps no pixels of its frames (loaded by
// sprite_add_ext, or a duplicate of one) leaves the frames it had as they were.
TEST_F(SpriteCopyBuiltins, AFrameFromASurfaceKeepsTheFramesOfASpriteWithoutPixels) {
  graphics::Graphics& g = *f->r.graphics;
  const int32_t surface = g.surfaces.Create(8, 8, -1, graphics::kFormatRgba8);
  ASSERT_GE(surface, 0);
  ASSERT_TRUE(g.surfaces.SetTargetStage(0, surface, -1));
  g.targets.Clear(kGreen, 1.0f, 0, graphics::kClearColour);
  ASSERT_TRUE(g.surfaces.ResetTarget());
  RValue id;
  script::RValueInitRef(&id, 0x8000004, surface);
  WriteBlockPng("block.png", 8, 8, 2, 2, 5, 5);
  const int32_t loaded = SpriteOf(Call("sprite_add_ext", {Str("block.png"), Num(1), Num(0), Num(0), Num(0)}));
  FinishLoads();
  ASSERT_GE(loaded, 0);
  const int32_t copy = SpriteOf(Call("sprite_duplicate", {Num(loaded)}));
  ASSERT_GE(copy, 0);
  for (const int32_t index : {loaded, copy}) {
    SCOPED_TRACE(index);
    Call("sprite_add_from_surface", {Num(index), id, Num(0), Num(0), Num(8), Num(8), Num(0), Num(0)});
    const sprite::CSprite* grown = sprite::FindSpriteByIndex(index);
    ASSERT_EQ(grown->frame_count, 2);
    ASSERT_NE(grown->GetTexture(0), nullptr);
    ASSERT_NE(grown->GetTexture(1), nullptr);
    EXPECT_EQ(PixelOf(index, 0, 3, 3), kPngBlue) << "the first frame as it was";
    EXPECT_EQ(PixelOf(index, 0, 0, 0), 0u);
    EXPECT_EQ(PixelOf(index, 1, 0, 0), kGreen) << "the new frame";
  }
  g.surfaces.Free(surface, true);
}

TEST_F(SpriteCopyBuiltins, CollisionMasksAndTheDescription) {
  const int32_t index = Load("mask.png", 4, 4);
  // A manual box given back to front, and one rectangle mask: no per-pixel masks.
  Call("sprite_collision_mask", {Num(index), Num(0), Num(2), Num(3), Num(3), Num(1), Num(0), Num(1), Num(0)});
  const sprite::CSprite* s = sprite::FindSpriteByIndex(index);
  EXPECT_EQ(s->bbox_left, 1);
  EXPECT_EQ(s->bbox_right, 3);
  EXPECT_EQ(s->bbox_top, 0);
  EXPECT_EQ(s->bbox_bottom, 3);
  EXPECT_EQ(s->collision_kind, sprite::CollisionKind::BoundingBox);
  // An ellipse: one shared mask of the box.
  Call("sprite_collision_mask", {Num(index), Num(0), Num(1), Num(0), Num(0), Num(0), Num(0), Num(2), Num(0)});
  EXPECT_EQ(s->runtime_masks.size(), 1u);
  EXPECT_TRUE(s->IsPrecise());
  EXPECT_EQ(Raised([&] {
              Call("sprite_collision_mask",
                   {Num(index), Num(0), Num(1), Num(0), Num(0), Num(0), Num(0), Num(4), Num(0)});
            }),
            "sprite_collision_mask: kind cannot be bboxkind_spine for bitmap sprites");

  const RValue& info = Call("sprite_get_info", {Num(index)});
  ASSERT_TRUE(script::IsKind(info, script::ValueKind::Object));
  const RValue* width = info.pObj->FindVariableByName("width");
  ASSERT_NE(width, nullptr);
  EXPECT_TRUE(script::IsKind(*width, script::ValueKind::Int32));
  EXPECT_EQ(width->v32, 4);
  const RValue* frames = info.pObj->FindVariableByName("frames");
  ASSERT_NE(frames, nullptr);
  ASSERT_EQ(script::ArrayLength(*frames), 1);
  EXPECT_EQ(frames->pArray->m_elements[0].pObj->FindVariableByName("texture")->v32, PageOf(index));
  EXPECT_TRUE(script::IsKind(*info.pObj->FindVariableByName("nineslice"), script::ValueKind::Undefined));
  EXPECT_TRUE(script::IsKind(Call("sprite_get_info", {Num(999)}), script::ValueKind::Undefined));
}

// A sprite with a frame sequence describes the sequence's timing, its messages (one entry for each
// text of each message keyframe) and the keyframes of its frames track.
TEST_F(SpriteCopyBuiltins, TheDescriptionOfASpriteWithAFrameSequence) {
  const int32_t index = Load("timed.png", 4, 4, 2);
  Call("sprite_set_speed", {Num(index), Num(15), Num(0)});
  sequence::SequenceSystem sequences;
  sequence::CSequence* frames = sequence::testing_support::BuildFrameSequence({{4, 1}, {5, 2}});
  frames->playbackSpeed = 12;
  frames->playbackSpeedType = 1;
  sequence::ChannelMap* channels = sequence::NewChannelMap();
  auto* key = new sequence::CMessageEventKey();
  key->events = {"left", "right"};
  channels->Insert(0, key);
  ASSERT_TRUE(frames->messageEventKeyframes->AddKeyframe(2, 1, false, false, channels));
  // The sprite lets go of the sequence however the test ends, before the system frees it.
  struct Detach {
    sprite::CSprite* sprite;
    ~Detach() { sprite->sequence = nullptr; }
  } detach{sprite::FindSpriteByIndex(index)};
  detach.sprite->sequence = frames;

  const RValue& info = Call("sprite_get_info", {Num(index)});
  ASSERT_TRUE(script::IsKind(info, script::ValueKind::Object));
  const auto member = [](const RValue& p_struct, const char* p_name) {
    const RValue* value = p_struct.pObj->FindVariableByName(p_name);
    EXPECT_NE(value, nullptr) << p_name;
    return value != nullptr ? *value : RValue{};
  };
  EXPECT_EQ(script::RValueToReal(member(info, "frame_speed")), 12) << "the sequence's speed";
  EXPECT_EQ(script::RValueToReal(member(info, "frame_type")), 1);
  const RValue messages = member(info, "messages");
  ASSERT_TRUE(script::IsKind(messages, script::ValueKind::Array));
  ASSERT_EQ(script::ArrayLength(messages), 2);
  const char* const texts[] = {"left", "right"};
  for (int32_t i = 0; i < 2; ++i) {
    const RValue& entry = messages.pArray->m_elements[i];
    EXPECT_EQ(script::RValueToReal(member(entry, "frame")), 2) << i;
    EXPECT_EQ(Text(member(entry, "message")), texts[i]) << i;
  }
  const RValue frame_info = member(info, "frame_info");
  ASSERT_TRUE(script::IsKind(frame_info, script::ValueKind::Array));
  ASSERT_EQ(script::ArrayLength(frame_info), 2);
  const double expected[2][3] = {{4, 1, 0}, {5, 2, 1}};
  for (int32_t i = 0; i < 2; ++i) {
    const RValue& entry = frame_info.pArray->m_elements[i];
    EXPECT_EQ(script::RValueToReal(member(entry, "frame")), expected[i][0]) << i;
    EXPECT_EQ(script::RValueToReal(member(entry, "duration")), expected[i][1]) << i;
    const RValue image = member(entry, "image_index");
    EXPECT_TRUE(script::IsKind(image, script::ValueKind::Int32)) << i;
    EXPECT_EQ(script::RValueToReal(image), expected[i][2]) << i;
  }
}

}  // namespace
