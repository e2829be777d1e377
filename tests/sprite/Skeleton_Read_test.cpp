// The atlas and skeleton JSON readers: what they keep of the fixture, the eased key values, and
// the inputs they refuse without keeping anything.
#include <gtest/gtest.h>

#include <string>

#include "runner/sprite/Skeleton_Data.h"
#include "tests/support/Skeleton_Fixture.h"

namespace {

using namespace sprite::skel;

// The pointers inside data, such as default_skin and a linked mesh's timeline_owner, are followed
// after LoadFixture has returned this by value. They have to stay valid through a move of the
// struct wherever the compiler does not build it in place.
struct Loaded {
  Atlas atlas;
  SkeletonData data;
};

// Uses EXPECT, as gtest's ASSERT macros return nothing and so cannot stand in a function with a
// result. A failed read is reported, but the calling test still runs on with whatever was loaded.
Loaded LoadFixture() {
  Loaded loaded;
  std::string error;
  EXPECT_TRUE(ReadAtlas(skeleton_fixture::kAtlas, loaded.atlas, &error)) << error;
  // The atlas has to be read first: the skeleton reader looks up the regions its attachments name
  // in it and refuses a name it cannot find.
  EXPECT_TRUE(ReadSkeletonJson(skeleton_fixture::kSkeleton, loaded.atlas, loaded.data, &error)) << error;
  return loaded;
}

TEST(SkeletonRead, AtlasPagesAndRegionsInBothForms) {
  Atlas atlas;
  std::string error;
  ASSERT_TRUE(ReadAtlas(skeleton_fixture::kAtlas, atlas, &error)) << error;
  ASSERT_EQ(atlas.pages.size(), 1u);
  EXPECT_EQ(atlas.pages[0].name, "arm.png");
  EXPECT_EQ(atlas.pages[0].width, 64);
  const AtlasRegion* hand = atlas.FindRegion("hand");
  ASSERT_NE(hand, nullptr);
  // Texture coordinates are fractions of the page: 0.5 of 64 pixels puts the region's left edge at
  // x 32.
  EXPECT_FLOAT_EQ(hand->u, 0.5f);
  EXPECT_FLOAT_EQ(hand->v2, 0.25f);
  EXPECT_EQ(hand->original_width, 20);
  EXPECT_EQ(atlas.FindRegion("upper")->original_width, 32);  // defaults to the packed size

  // The older field names, a turned region and a second page after a blank line.
  const char* older =
      "a.png\nsize: 100,50\nformat: RGBA8888\none\n  rotate: true\n  xy: 10, 5\n  size: 20, 10\n"
      "  orig: 20, 10\n  offset: 0, 0\n  index: -1\n\nb.png\nsize: 8,8\ntwo\n  xy: 0, 0\n  size: 8, 8\n";
  // Reads into the atlas already filled above. Two pages afterwards, not three, show that a
  // successful read replaces the contents, so region pointers taken before it, such as hand, must
  // not be used any more.
  ASSERT_TRUE(ReadAtlas(older, atlas, &error)) << error;
  ASSERT_EQ(atlas.pages.size(), 2u);
  const AtlasRegion* one = atlas.FindRegion("one");
  // The older form's "true" is kept as a quarter turn in degrees.
  EXPECT_EQ(one->degrees, 90);
  EXPECT_FLOAT_EQ(one->u2, 0.2f);  // (10 + 10) / 100: the packed width is the height
  EXPECT_FLOAT_EQ(one->v2, 0.5f);  // (5 + 20) / 50
  EXPECT_EQ(atlas.FindRegion("two")->page, 1);
}

TEST(SkeletonRead, AtlasRefusals) {
  const char* cases[] = {
      "size: 4, 4\n",          // a field before any page
      "p.png\nsize: 4\n",      // one number
      "p.png\nsize: -4, 4\n",  // a negative side
      "p.png\nsize: 4, 4\nr\n  bounds: 1, 2, x, 4\n",
      "p.png\nr\n  rotate: 45\n",
  };
  for (const char* text : cases) {
    Atlas atlas;
    // A page put in beforehand tells an untouched atlas from one the reader cleared; an atlas that
    // started empty would look the same in both cases.
    atlas.pages.push_back(AtlasPage{"kept"});
    std::string error;
    EXPECT_FALSE(ReadAtlas(text, atlas, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
    ASSERT_EQ(atlas.pages.size(), 1u) << text;
    EXPECT_EQ(atlas.pages[0].name, "kept");
  }
}

TEST(SkeletonRead, BonesSlotsAndConstraints) {
  const Loaded loaded = LoadFixture();
  const SkeletonData& data = loaded.data;
  ASSERT_EQ(data.bones.size(), 7u);
  // Parents are kept as indices, and a parent has to come before its child; a text that breaks
  // this order is refused.
  EXPECT_EQ(data.bones[3].parent, 2);
  EXPECT_EQ(data.bones[3].inherit, Inherit::NoRotationOrReflection);
  EXPECT_FLOAT_EQ(data.bones[2].x, 50);
  ASSERT_EQ(data.slots.size(), 6u);
  EXPECT_EQ(data.slots[1].blend, BlendMode::Additive);
  // The slot's colour text is ff8040c0, in r, g, b, a order: 80 hex is 128 for green and c0 hex is
  // 192 for alpha.
  EXPECT_NEAR(data.slots[1].colour.g, 128 / 255.0f, 1e-6);
  EXPECT_NEAR(data.slots[1].colour.a, 192 / 255.0f, 1e-6);
  EXPECT_TRUE(data.slots[2].has_dark);
  EXPECT_NEAR(data.slots[2].dark.b, 48 / 255.0f, 1e-6);
  ASSERT_EQ(data.iks.size(), 1u);
  // The names of the constraint's bones and target are resolved to bone indices; the second bone
  // has to be a child of the first.
  EXPECT_EQ(data.iks[0].bones, (std::vector<int32_t>{4, 5}));
  EXPECT_EQ(data.iks[0].target, 6);
  EXPECT_EQ(data.iks[0].bend, -1);
  EXPECT_FLOAT_EQ(data.width, 120);
}

TEST(SkeletonRead, SkinsAndAttachments) {
  const Loaded loaded = LoadFixture();
  const SkeletonData& data = loaded.data;
  ASSERT_EQ(data.skins.size(), 2u);
  ASSERT_NE(data.default_skin, nullptr);
  EXPECT_EQ(data.default_skin->name, "default");

  // Attachments are found by slot index and the name the skin files them under. The cast is
  // unchecked, so the kind is asserted before region fields are read.
  const auto* upper = static_cast<const RegionAttachment*>(data.default_skin->Find(0, "upper"));
  ASSERT_NE(upper, nullptr);
  ASSERT_EQ(upper->kind, AttachmentKind::Region);
  // 50 x 8 centred at x 25: corners from (0, -4) to (50, 4).
  const float corners[8] = {0, -4, 0, 4, 50, 4, 50, -4};
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(upper->offset[size_t(i)], corners[i], 1e-4) << i;
  EXPECT_FLOAT_EQ(upper->uvs[1], 0.125f);  // bottom left on v2

  // The hand's trimmed borders shift its corners: 20 x 20 original, 16 x 16 kept from (2, 2).
  const auto* hand = static_cast<const RegionAttachment*>(data.default_skin->Find(2, "hand"));
  // Half of the original 20 is 10, so the left edge is -10 + 2 = -8, and the 16 kept pixels end at
  // -8 + 16 = 8. Index 4 is the x of the third corner.
  EXPECT_NEAR(hand->offset[0], -8, 1e-4);
  EXPECT_NEAR(hand->offset[4], 8, 1e-4);

  const auto* body = static_cast<const MeshAttachment*>(data.default_skin->Find(4, "body"));
  ASSERT_EQ(body->kind, AttachmentKind::Mesh);
  // Counts floats, not vertices: four vertices of x and y.
  EXPECT_EQ(body->world_length, 8);
  // For each vertex, the number of bones and then their indices: (1: 1), (1: 1), (2: 1, 2), (1:
  // 0). That makes five weights, each stored as x, y and weight, hence the 15 floats in vertices.
  EXPECT_EQ(body->bones, (std::vector<int32_t>{1, 1, 1, 1, 2, 1, 2, 1, 0}));
  EXPECT_EQ(body->vertices.size(), 15u);
  EXPECT_EQ(body->triangles, (std::vector<uint16_t>{0, 1, 2, 2, 3, 0}));
  EXPECT_FLOAT_EQ(body->uvs[1], 1.0f);  // the skin region ends at the page's bottom

  const auto* clip = static_cast<const ClippingAttachment*>(data.default_skin->Find(3, "clip"));
  ASSERT_EQ(clip->kind, AttachmentKind::Clipping);
  EXPECT_EQ(clip->end_slot, 4);
  EXPECT_EQ(clip->vertices.size(), 8u);

  // The second skin's linked mesh takes its parent's geometry and its own region.
  const Skin* red = data.FindSkin("red");
  ASSERT_NE(red, nullptr);
  // The name the skin files an attachment under and the attachment's own name can differ: "upper"
  // here finds one called "red".
  EXPECT_EQ(red->Find(0, "upper")->name, "red");
  const auto* linked = static_cast<const MeshAttachment*>(red->Find(4, "body"));
  EXPECT_EQ(linked->triangles, body->triangles);
  // Points at the default skin's mesh itself, not at a copy, so that mesh has to live as long as
  // the linked one is in use.
  EXPECT_EQ(linked->timeline_owner, body);
  EXPECT_FLOAT_EQ(linked->uvs[0], 0.5f);

  Skin both;
  // The order matters: a skin added later replaces entries with the same slot and name, and
  // entries only the earlier one has, such as the clip, remain.
  both.AddSkin(*data.default_skin);
  both.AddSkin(*red);
  EXPECT_EQ(both.Find(0, "upper")->name, "red");
  EXPECT_NE(both.Find(3, "clip"), nullptr);
}

TEST(SkeletonRead, TimelinesAndEasedValues) {
  const Loaded loaded = LoadFixture();
  const Animation* wave = loaded.data.FindAnimation("wave");
  ASSERT_NE(wave, nullptr);
  EXPECT_FLOAT_EQ(wave->duration, 1.0f);
  const Animation* bend = loaded.data.FindAnimation("bend");
  ASSERT_NE(bend, nullptr);

  const Timeline* rotate = nullptr;
  const Timeline* translate = nullptr;
  const Timeline* events = nullptr;
  const Timeline* order = nullptr;
  for (const Animation* animation : {wave, bend})
    for (const Timeline& timeline : animation->timelines) {
      // Both animations turn a bone, so this one is tied to "bend". The other kinds are taken from
      // either animation, and a second timeline of the same kind would replace the first.
      if (timeline.kind == TimelineKind::Rotate && animation == bend) rotate = &timeline;
      if (timeline.kind == TimelineKind::Translate) translate = &timeline;
      if (timeline.kind == TimelineKind::Event) events = &timeline;
      if (timeline.kind == TimelineKind::DrawOrder) order = &timeline;
    }
  ASSERT_TRUE(rotate && translate && events && order);
  // The value column picks the component: 0 is the angle or x, 1 is y. The eased rows have wide
  // tolerances because some expected numbers are rounded: y's exact curve gives about 1.83 at a
  // quarter, not 2.
  const struct {
    const Timeline* timeline;
    int32_t value;
    float time, expected, tolerance;
  } cases[] = {
      {rotate, 0, 0.25f, 0, 1e-6f},  // stepped: the first key's value until the next
      {rotate, 0, 0.5f, 45, 1e-6f},
      {rotate, 0, 2.0f, 45, 1e-6f},  // after the last key
      // x's controls (0.25, 0), (0.75, 0) hold it low: the bezier gives 1.25 half way.
      {translate, 0, 0.5f, 1.25f, 0.1f},
      // y's (0.25, 0), (0.75, 10) ease in and out: 2 at a quarter, 5 half way, 8 at three quarters.
      {translate, 1, 0.25f, 2.0f, 0.2f},
      {translate, 1, 0.5f, 5.0f, 0.05f},
      {translate, 1, 0.75f, 8.0f, 0.2f},
      {translate, 1, 1.0f, 10, 1e-6f},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(c.timeline->ValueAt(c.time, c.value), c.expected, c.tolerance)
        << c.time << " value " << c.value;

  ASSERT_EQ(events->events.size(), 2u);
  const Event& step = events->events[0];
  // An event key refers to its definition by index into the skeleton's events.
  EXPECT_EQ(loaded.data.events[size_t(step.data)].name, "step");
  EXPECT_EQ(step.int_value, 3);
  EXPECT_EQ(step.string_value, "left");
  // False although string_value is filled: the key gives no text of its own, and "left" is the
  // event's default.
  EXPECT_FALSE(step.has_string);
  // Key times lie in frames, parallel to events: entry 1 is the time of the second event.
  EXPECT_FLOAT_EQ(events->frames[1], 0.9f);

  // "upper" moved two places on: lower, clip, upper, body, ...
  ASSERT_EQ(order->draw_orders.size(), 1u);
  // Each position holds the slot drawn there. Slot 0 with offset 2 lands at position 2, and the
  // slots that were not moved fill the other places in their old order.
  EXPECT_EQ(order->draw_orders[0], (std::vector<int32_t>{1, 2, 0, 3, 4, 5}));
}

// Replaces the first occurrence of p_from in the fixture.
std::string Edited(std::string_view p_from, std::string_view p_to) {
  std::string text = skeleton_fixture::kSkeleton;
  const size_t at = text.find(p_from);
  // A pattern that no longer matches the fixture is reported here; otherwise the unchanged text
  // would load and look like a reader that accepts bad input. The check below also keeps replace
  // from throwing on npos.
  EXPECT_NE(at, std::string::npos) << p_from;
  if (at != std::string::npos) text.replace(at, p_from.size(), p_to);
  return text;
}

TEST(SkeletonRead, RefusesBadInputAndKeepsNothing) {
  // The brackets balance, so the text is well formed and only deeply nested.
  const std::string deep = std::string(40, '[') + std::string(40, ']');
  // In the weighted rows the edited tail is the last vertex: bone count, bone, x, y, weight. Bone
  // 9 is past the seven bones, and a count of 3 would need twelve more numbers where four are
  // left. The deform row writes two floats from 9, ending at 11, past the ten that five weights
  // take.
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"malformed JSON", Edited("\"bones\": [", "\"bones\" [")},
      {"a cut text", std::string(skeleton_fixture::kSkeleton).substr(0, 200)},
      {"nesting past the limit", "{\"bones\": " + deep + "}"},
      {"a parent after its child",
       Edited("{ \"name\": \"upper\", \"parent\": \"root\"", "{ \"name\": \"upper\", \"parent\": \"lower\"")},
      {"a mesh index past its vertices", Edited("[ 0, 1, 2, 2, 3, 0 ]", "[ 0, 1, 2, 2, 4, 0 ]")},
      {"a weighted bone out of range", Edited("1, 0, 0, 10, 1 ]", "1, 9, 0, 10, 1 ]")},
      {"a weighted count past the values", Edited("1, 0, 0, 10, 1 ]", "3, 0, 0, 10, 1 ]")},
      {"a slot on a missing bone", Edited("\"bone\": \"hand\"", "\"bone\": \"finger\"")},
      {"a region missing from the atlas", Edited("\"path\": \"skin\"", "\"path\": \"nowhere\"")},
      {"keys out of order", Edited("{ \"time\": 1, \"value\": 90 }", "{ \"time\": -1, \"value\": 90 }")},
      {"a draw order past the slots", Edited("\"offset\": 2 }", "\"offset\": 9 }")},
      {"a deform past the vertices",
       Edited("\"offset\": 2, \"vertices\": [ 5, 0 ]", "\"offset\": 9, \"vertices\": [ 5, 0 ]")},
      {"an ik child of another bone", Edited("[ \"thigh\", \"shin\" ]", "[ \"thigh\", \"hand\" ]")},
      {"an unknown event", Edited("\"name\": \"quiet\" }", "\"name\": \"loud\" }")},
      {"a bad colour", Edited("ff8040c0", "ff80zzc0")},
  };
  Atlas atlas;
  ASSERT_TRUE(ReadAtlas(skeleton_fixture::kAtlas, atlas, nullptr));
  for (const auto& c : cases) {
    SkeletonData data;
    // The name marks the output as untouched; the empty bones alone would not tell a reader that
    // cleared it from one that left it as it was.
    data.name = "kept";
    std::string error;
    EXPECT_FALSE(ReadSkeletonJson(c.text, atlas, data, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_EQ(data.name, "kept") << c.what;
    EXPECT_TRUE(data.bones.empty()) << c.what;
  }
}

TEST(SkeletonRead, TextAfterTheTopObjectIsIgnored) {
  Atlas atlas;
  ASSERT_TRUE(ReadAtlas(skeleton_fixture::kAtlas, atlas, nullptr));
  SkeletonData data;
  std::string error;
  // The control bytes would not be valid JSON, so the read succeeds only if parsing stops at the
  // top object's closing brace.
  EXPECT_TRUE(
      ReadSkeletonJson(std::string(skeleton_fixture::kSkeleton) + "\n\x01\x02 trailing", atlas, data, &error))
      << error;
  EXPECT_EQ(data.bones.size(), 7u);
}

}  // namespace
