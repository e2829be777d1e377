// The embedded bitmaps of vector sprites: raw and colour-mapped texels rearranged from blue first,
// JPEG with its tables apart or with an alpha plane, PNG, and the refusals; bitmap fills and
// items written by the wad library (embedded before data version 8, frame entries after) and
// loaded through the sprite chunk.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "runner/sprite/Sprite.h"
#include "runner/sprite/Sprite_Vector.h"
#include "tests/graphics/Image_Fixtures.h"
#include "tools/wad/Wad_Sprites.h"
#include "tools/wad/Wad_Textures.h"

namespace sprite {
namespace {

// Leaves alpha and texture_reference at their defaults, so a test that needs an alpha plane sets
// it on the result. JPEG, PNG and GIF callers pass 0 for the size, because it comes from the
// stream.
VectorItem Item(int32_t p_kind, int32_t p_width, int32_t p_height, std::vector<uint8_t> p_image,
                std::vector<uint8_t> p_table = {}) {
  VectorItem item;
  item.type = kVectorItemBitmap;
  item.bitmap_kind = p_kind;
  item.width = p_width, item.height = p_height;
  item.image = std::move(p_image);
  item.colour_table = std::move(p_table);
  return item;
}

// Kinds 5 and 8 look each texel up in the table, while kinds 6 and 9 hold four bytes a texel. The
// table is passed to all four, so the raw kinds must also come out unaffected by it.
TEST(VectorBitmapTest, RawAndMappedTexelsComeOutRedFirst) {
  // Entries stored blue, green, red, alpha; rows of a mapped image padded to four bytes.
  const std::vector<uint8_t> table = {0x10, 0x20, 0x30, 0xFF, 0x40, 0x50, 0x60, 0x80};
  // The kind 5 image is 3 wide, so each row takes 4 bytes and 0xEE is the padding. Index 1 picks
  // 0x40, 0x50, 0x60, 0x80, which becomes 0x60, 0x50, 0x40, 0x80. A decoder that ignored the
  // padding would start the second row one byte early.
  const struct {
    int32_t kind, width, height;
    std::vector<uint8_t> image, expected;
  } cases[] = {
      {5,
       3,
       2,
       {0, 1, 7, 0xEE, 1, 0, 0, 0xEE},  // index 7 is past the table: transparent
       {0x30, 0x20, 0x10, 0xFF, 0x60, 0x50, 0x40, 0x80, 0,    0,    0,    0,  //
        0x60, 0x50, 0x40, 0x80, 0x30, 0x20, 0x10, 0xFF, 0x30, 0x20, 0x10, 0xFF}},
      {8, 1, 1, {1, 0, 0, 0}, {0x60, 0x50, 0x40, 0x80}},
      {6, 2, 1, {1, 2, 3, 4, 5, 6, 7, 8}, {3, 2, 1, 4, 7, 6, 5, 8}},
      {9, 1, 1, {9, 8, 7, 6}, {7, 8, 9, 6}},
  };
  for (const auto& c : cases) {
    const graphics::ImageResult<graphics::DecodedImage> decoded =
        DecodeVectorBitmap(Item(c.kind, c.width, c.height, c.image, table), {});
    // An assertion, not an expectation, because the lines below dereference the value.
    ASSERT_TRUE(decoded.Ok()) << c.kind << ": " << decoded.error;
    EXPECT_EQ(decoded.value->width, c.width);
    EXPECT_EQ(decoded.value->pixels, c.expected) << "kind " << c.kind;
  }
}

TEST(VectorBitmapTest, BitmapsThatDoNotHoldTogetherAreRefused) {
  // The JPEG itself is a proper 4 x 4 grey image, so 16 alpha bytes are wanted and only the alpha
  // plane can cause the refusal.
  VectorItem short_alpha =
      Item(kVectorJpegAlpha, 0, 0, image_test::Jpeg(std::vector<uint8_t>(16, 9), 4, 4, 1));
  short_alpha.alpha = {0x78, 0x9C, 0x63, 0x00, 0x00};  // not one byte a pixel
  // The byte counts sit just under the limit: a 3 x 3 mapped image needs 3 rows of 4 bytes, 12,
  // and gets 11; 2 x 2 raw texels need 16 and get 15.
  const struct {
    const char* what;
    VectorItem item;
  } cases[] = {
      {"a mapped image one byte short of its padded rows",
       Item(5, 3, 3, std::vector<uint8_t>(11), {1, 2, 3, 4})},
      {"raw texels short of the size", Item(6, 2, 2, std::vector<uint8_t>(15))},
      {"a size of 0", Item(7, 0, 4, {})},
      {"an unknown kind", Item(10, 1, 1, {1, 2, 3, 4})},
      {"a JPEG that is not one", Item(kVectorJpeg, 0, 0, {0xFF, 0xD8, 1, 2})},
      {"an alpha plane that is not one byte a pixel", short_alpha},
  };
  for (const auto& c : cases) {
    const graphics::ImageResult<graphics::DecodedImage> decoded = DecodeVectorBitmap(c.item, {});
    EXPECT_FALSE(decoded.Ok()) << c.what;
    // A refusal must also say why: a failed result with an empty message does not pass.
    EXPECT_FALSE(decoded.error.empty()) << c.what;
  }
}

// A JPEG's stream cut in two: its tables (start, quantisation and Huffman tables, end) and the rest
// (start, frame, scan).
void SplitJpeg(const std::vector<uint8_t>& p_jpeg, std::vector<uint8_t>& r_tables,
               std::vector<uint8_t>& r_image) {
  // Both halves open with their own start marker, so that each is a stream in itself; the copying
  // therefore begins after the two marker bytes of the source.
  r_tables = {0xFF, 0xD8};
  r_image = {0xFF, 0xD8};
  size_t at = 2;
  // Walks the segments up to the scan header, 0xDA. What follows that header is compressed data
  // without segment lengths, so the walk cannot go on through it.
  while (at + 4 <= p_jpeg.size() && p_jpeg[at] == 0xFF && p_jpeg[at + 1] != 0xDA) {
    // The length is stored high byte first and counts its own two bytes but not the marker's two.
    // With 0x00 0x43 it is 67, and the next segment starts 69 bytes on.
    const size_t length = size_t(p_jpeg[at + 2]) << 8 | p_jpeg[at + 3];
    // 0xDB marks quantisation tables and 0xC4 Huffman tables; other segments, such as the frame
    // header, stay with the image.
    const bool table = p_jpeg[at + 1] == 0xDB || p_jpeg[at + 1] == 0xC4;
    std::vector<uint8_t>& out = table ? r_tables : r_image;
    out.insert(out.end(), p_jpeg.begin() + ptrdiff_t(at), p_jpeg.begin() + ptrdiff_t(at + 2 + length));
    at += 2 + length;
  }
  // Takes the scan header, the compressed data and the source's own end marker in one piece, so
  // only the tables need an end marker added.
  r_image.insert(r_image.end(), p_jpeg.begin() + ptrdiff_t(at), p_jpeg.end());
  r_tables.insert(r_tables.end(), {0xFF, 0xD9});
}

TEST(VectorBitmapTest, JpegsDecodeWithTheirTablesApartAndWithAnAlphaPlane) {
  std::vector<uint8_t> grey(8 * 4);
  // The 32 samples run from 0 to 248 in steps of 8, which still fits a byte.
  for (size_t i = 0; i < grey.size(); ++i) grey[i] = uint8_t(i * 8);
  const std::vector<uint8_t> jpeg = image_test::Jpeg(grey, 8, 4, 1);
  const graphics::ImageResult<graphics::DecodedImage> whole =
      DecodeVectorBitmap(Item(kVectorJpeg, 0, 0, jpeg), {});
  ASSERT_TRUE(whole.Ok()) << whole.error;
  EXPECT_EQ(whole.value->width, 8);
  // Pixel 20 was written as 20 * 8 = 160. JPEG is lossy, so the red byte is compared with a
  // tolerance.
  EXPECT_NEAR(double(whole.value->pixels[4 * 20]), 160.0, 3.0);

  std::vector<uint8_t> tables, image;
  SplitJpeg(jpeg, tables, image);
  // Guards the checks below: if the split had moved nothing, decoding the image alone would
  // succeed and the joined case would prove nothing.
  ASSERT_LT(image.size(), jpeg.size() - 100) << "the tables were taken out";
  EXPECT_FALSE(DecodeVectorBitmap(Item(kVectorJpeg, 0, 0, image), {}).Ok()) << "no tables of its own";
  const graphics::ImageResult<graphics::DecodedImage> joined =
      DecodeVectorBitmap(Item(kVectorJpegTables, 0, 0, image), tables);
  ASSERT_TRUE(joined.Ok()) << joined.error;
  // Exact equality is right here despite the lossy format, since the same compressed data is
  // decoded with the same tables.
  EXPECT_EQ(joined.value->pixels, whole.value->pixels);
  EXPECT_TRUE(DecodeVectorBitmap(Item(kVectorJpegTables, 0, 0, jpeg), {}).Ok()) << "a whole JPEG, no tables";

  std::vector<uint8_t> alpha(grey.size());
  // Runs from 255 down to 224, a different value for each pixel, so an alpha byte put on the wrong
  // pixel shows.
  for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = uint8_t(255 - i);
  uLongf packed_size = compressBound(uLong(alpha.size()));
  std::vector<uint8_t> packed(packed_size);
  ASSERT_EQ(compress(packed.data(), &packed_size, alpha.data(), uLong(alpha.size())), Z_OK);
  // compress has replaced the upper bound in packed_size with the real length; without the trim
  // the plane would carry unused bytes after its zlib stream.
  packed.resize(packed_size);
  VectorItem with_alpha = Item(kVectorJpegAlpha, 0, 0, jpeg);
  with_alpha.alpha = packed;
  const graphics::ImageResult<graphics::DecodedImage> translucent = DecodeVectorBitmap(with_alpha, {});
  ASSERT_TRUE(translucent.Ok()) << translucent.error;
  for (size_t i : {size_t(0), size_t(5), alpha.size() - 1}) {
    EXPECT_EQ(translucent.value->pixels[4 * i + 3], alpha[i]) << i;
    // The alpha is stored beside the colour and not multiplied into it.
    EXPECT_EQ(translucent.value->pixels[4 * i], whole.value->pixels[4 * i]) << "the colour stays";
  }
}

TEST(VectorBitmapTest, PngAndGifBitmapsDecodeThroughTheirCodecs) {
  const std::vector<uint32_t> pixels = image_test::Pattern(3, 2);
  const graphics::ImageResult<graphics::DecodedImage> png =
      DecodeVectorBitmap(Item(kVectorPng, 0, 0, image_test::Png(pixels, 3, 2)), {});
  ASSERT_TRUE(png.Ok()) << png.error;
  EXPECT_EQ(image_test::Words(*png.value), pixels);
  const graphics::ImageResult<graphics::DecodedImage> gif = DecodeVectorBitmap(
      Item(kVectorGif, 0, 0, image_test::Gif({0, 1}, 2, 1, {{255, 0, 0}, {0, 0, 255}}, -1)), {});
  ASSERT_TRUE(gif.Ok()) << gif.error;
  // The words have red in their low byte, so palette entry 0 reads as 0xFF0000FF and entry 1,
  // blue, as 0xFFFF0000.
  EXPECT_EQ(image_test::Words(*gif.value), (std::vector<uint32_t>{0xFF0000FF, 0xFFFF0000}));
}

// Bitmap fills written by the wad library: an embedded bitmap item (data version 7), an item
// naming a frame entry (version 8), and a shape list's fill naming a frame entry.
class VectorBitmapLoad : public ::testing::Test {
 protected:
  // Runs before the fixture's members are destroyed, so m_sprites and the file's bytes still exist
  // while the sprites are freed.
  void TearDown() override { Sprites_Free(); }

  static wad::SpriteDesc Filled(const char* p_name, int32_t p_kind, int32_t p_version) {
    wad::SpriteDesc desc;
    desc.name = p_name;
    desc.kind = p_kind;
    desc.width = desc.height = 8;
    desc.collision_kind = 0;
    wad::VectorDesc vector;
    vector.version = p_version;
    wad::VectorShapeDesc shape;
    shape.bitmap = wad::VectorBitmapFillDesc{};
    shape.bitmap->kind = 3;
    // The number means a frame entry's index in a kind 3 sprite and a bitmap item's id in a kind 1
    // sprite. Id 42 differs from that item's index, 0, so mixing up the two is caught.
    shape.bitmap->bitmap = p_kind == 3 ? 1 : 42;
    shape.points = {0, 0, 8, 0, 8, 8};
    shape.triangles = {0, 1, 2};
    vector.shapes.push_back(shape);
    if (p_kind == 1) {
      wad::VectorBitmapDesc bitmap, jpeg;
      bitmap.id = 42, bitmap.kind = 6, bitmap.width = bitmap.height = 1;
      if (p_version >= 8)
        bitmap.texture_reference = 1;
      else
        bitmap.image = {1, 2, 3, 4};
      jpeg.id = 7;
      vector.bitmaps = {bitmap, jpeg};
    }
    vector.bounds = {0, 8, 0, 8};
    vector.width = vector.height = 8;
    desc.vector = vector;
    return desc;
  }
  // Writes the slots to a wad in memory and loads its sprite chunk. Each slot must hold a
  // description, as it is dereferenced unchecked; the result is false when the file has no such
  // chunk.
  bool Load(std::vector<std::optional<wad::SpriteDesc>> p_slots, std::string& r_error) {
    wad::WadWriter writer;
    std::vector<wad::TexturePageEntryDesc> entries(2);
    std::vector<wad::Label> labels;
    for (size_t i = 0; i < entries.size(); ++i) {
      // Entry 1 gets x = 10, by which the tests recognise it after loading.
      entries[i].x = int16_t(10 * i);
      entries[i].width = entries[i].crop_width = entries[i].full_width = 4;
      labels.push_back(writer.NewLabel());
      entries[i].at = labels.back();
    }
    // An absent entry before a real one: the first must load as null and still keep its place, so
    // that index 1 finds the second.
    for (std::optional<wad::SpriteDesc>& slot : p_slots) slot->frames = {std::nullopt, labels[1]};
    wad::AddTexturePageEntries(writer, entries);
    wad::AddSprites(writer, p_slots);
    m_file = writer.Finish();
    EXPECT_TRUE(m_file.Ok()) << m_file.error;
    // The chunk's offset is that of its 8-byte header, which is skipped. The whole file is passed
    // as well as the chunk.
    for (const wad::ChunkPlace& chunk : m_file.chunks)
      if (chunk.tag == "SPRT")
        return Sprite_LoadChunk({m_file.bytes.data() + chunk.offset + 8, chunk.size}, m_file.bytes, &r_error);
    return false;
  }

  SpriteSystem m_sprites;
  // A member, not a local of Load, so the bytes outlive the call while a test looks at the loaded
  // sprites.
  wad::WadFile m_file;
};

TEST_F(VectorBitmapLoad, BitmapFillsNameTheirItemOrFrameEntry) {
  std::string error;
  ASSERT_TRUE(Load({Filled("embedded", 1, 7), Filled("referenced", 1, 8), Filled("list", 3, 8)}, error))
      << error;
  for (int32_t index = 0; index < 3; ++index) {
    const CSprite* loaded = FindSpriteByIndex(index);
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->vector, nullptr);
    ASSERT_EQ(loaded->frames.size(), 2u) << "the entry list before the shapes";
    EXPECT_EQ(loaded->frames[0], nullptr);
    ASSERT_NE(loaded->frames[1], nullptr);
    EXPECT_EQ(loaded->frames[1]->x, 10);
    const bool swf = loaded->kind == SpriteKind::Swf;
    // The two frame entries are bitmaps for the fills and do not count as frames of the sprite.
    EXPECT_EQ(loaded->frame_count, 1);
    // A kind 1 sprite keeps its shape in the last item, after the bitmaps; a kind 3 sprite holds
    // its groups directly. Both arms name existing vectors of one type, so the reference is to the
    // sprite's own data.
    const VectorFill& fill = (swf ? loaded->vector->items.back().groups : loaded->vector->groups)[0].fills[0];
    EXPECT_EQ(fill.type, kVectorFillBitmap);
    EXPECT_EQ(fill.bitmap_kind, 3);
    if (!swf) {
      EXPECT_EQ(fill.bitmap_id, 1);
      continue;
    }
    ASSERT_EQ(fill.bitmap_item, 0) << "the first item, id 42";
    const VectorItem& bitmap = loaded->vector->items[0];
    EXPECT_EQ(bitmap.type, kVectorItemBitmap);
    EXPECT_EQ(bitmap.bitmap_kind, 6);
    // Only index 0 was written as version 7: its texels are in the item and -1 stands for no frame
    // entry.
    if (index == 0) {
      EXPECT_EQ(bitmap.texture_reference, -1);
      EXPECT_EQ(bitmap.image, (std::vector<uint8_t>{1, 2, 3, 4}));
    } else {
      EXPECT_EQ(bitmap.texture_reference, 1);
      EXPECT_TRUE(bitmap.image.empty());
    }
  }
}

TEST_F(VectorBitmapLoad, GradientFillsKeepTheirKindFocalMatrixAndStops) {
  // A radial gradient with per-point colours, then a solid fill whose colour reads right only when
  // the gradient's words were all read: kind 1 before and from data version 8 (the focal value),
  // kind 3 (always with it).
  auto gradient = [](const char* p_name, int32_t p_kind, int32_t p_version) {
    wad::SpriteDesc desc = Filled(p_name, p_kind, p_version);
    wad::VectorShapeDesc& shape = desc.vector->shapes[0];
    // Filled gives each shape a bitmap fill, which has to go before the gradient takes its place.
    shape.bitmap.reset();
    shape.gradient =
        wad::VectorGradientFillDesc{1, 0.25f, {2, 0, 3, 0, 4, 5}, {{0, 0xFF0000FF}, {255, 0x80FF0000}}};
    shape.colours = {0xFF0000FF, 0x80FF0000, 0x80FF0000};
    // Copied from the gradient shape for its points and triangles; the gradient and point colours
    // are then removed so that only the one colour is left.
    wad::VectorShapeDesc solid = shape;
    solid.gradient.reset();
    solid.colours.clear();
    solid.colour = 0xFF00FF00;
    desc.vector->shapes.push_back(solid);
    return desc;
  };
  std::string error;
  ASSERT_TRUE(Load({gradient("before", 1, 7), gradient("after", 1, 8), gradient("list", 3, 8)}, error))
      << error;
  for (int32_t index = 0; index < 3; ++index) {
    const CSprite* loaded = FindSpriteByIndex(index);
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->vector, nullptr);
    const bool swf = loaded->kind == SpriteKind::Swf;
    const VectorStyleGroup& group = (swf ? loaded->vector->items.back().groups : loaded->vector->groups)[0];
    ASSERT_EQ(group.fills.size(), 2u) << index;
    const VectorFill& fill = group.fills[0];
    EXPECT_EQ(fill.type, kVectorFillGradient);
    EXPECT_EQ(fill.gradient_kind, 1);
    // The description asks for 0.25 in all three, but a kind 1 sprite of version 7 does not carry
    // it, and the loaded field is then -1.
    EXPECT_FLOAT_EQ(fill.focal, index == 0 ? -1.0f : 0.25f) << index;
    EXPECT_EQ(std::vector<float>(fill.matrix, fill.matrix + 6), (std::vector<float>{2, 0, 3, 0, 4, 5}));
    ASSERT_EQ(fill.stops.size(), 2u);
    EXPECT_EQ(fill.stops[1].position, 255);
    EXPECT_EQ(fill.stops[1].colour, 0x80FF0000u);
    EXPECT_EQ(group.subshapes[0].colours, (std::vector<uint32_t>{0xFF0000FF, 0x80FF0000, 0x80FF0000}));
    EXPECT_EQ(group.fills[1].type, kVectorFillSolid);
    EXPECT_EQ(group.fills[1].colour, 0xFF00FF00u) << index;
  }
}

}  // namespace
}  // namespace sprite
