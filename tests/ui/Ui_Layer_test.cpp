// UI layers from wad-built "UILR" chunks: their room layers and element orders, the passes that lay
// them out, offsets and clipping, leaves measured by their elements, and hostile chunks refused
// whole.
#include "runner/ui/Ui_Layer.h"

#include <array>
#include <limits>
#include <string>
#include <vector>

#include "runner/layer/Layer.h"
#include "runner/sequence/Sequence.h"
#include "runner/ui/Ui_Element_Kinds.h"
#include "runner/world/World_Host.h"
#include "tests/gal/Gal_Fixture.h"
#include "tests/graphics/Font_Fixtures.h"
#include "tests/ui/Ui_Fixture.h"
#include "tests/world/World_Fixture.h"
#include "tools/wad/Wad_Ui_Layers.h"

namespace ui {
namespace {

using wad::UiLayerDesc;
using wad::UiNodeDesc;

// The unit half of a {value, unit} length pair; the fixtures' widths, heights and margins all
// carry it, so they are plain points.
constexpr uint32_t kPoints = 1;

// Runs descriptors through the real path: Load writes them into a wad and reads the chunk back,
// AttachUILayers makes the room's elements, and LayoutUILayersForPass then places them. The tests
// follow that order, since an element can be looked up in the room only once it is attached, and
// has its place only after a pass.
class UiLayerTest : public testing_support::UiTestOn<world::testing_support::WorldTest> {
 protected:
  // The base comes first because it creates the UiSystem, which is to exist before the UI services
  // are installed.
  void SetUp() override {
    UiTestOn::SetUp();
    world::InitLayerPools();
    InstallUiServices();
    layer::RegisterLayerBuiltins();
  }
  // The reverse of SetUp: the services go while the UiSystem still exists, since the base's
  // TearDown destroys it.
  void TearDown() override {
    RemoveUiServices();
    UiTestOn::TearDown();
  }

  static UiNodeDesc Sprite(int32_t p_x = 0, int32_t p_y = 0) {
    UiNodeDesc sprite;
    sprite.type = wad::kUiSprite;
    sprite.x = p_x;
    sprite.y = p_y;
    return sprite;
  }
  // The type is left at the descriptor's default, which is a panel. lengths[0] is the width and
  // lengths[1] the height, both in points.
  static UiNodeDesc Panel(float p_width, float p_height, std::vector<UiNodeDesc> p_children = {}) {
    UiNodeDesc panel;
    panel.lengths[0] = {p_width, kPoints};
    panel.lengths[1] = {p_height, kPoints};
    panel.children = std::move(p_children);
    return panel;
  }
  // p_space picks the pass that lays the layer out: 1 is laid out by kPassDisplay and becomes a
  // kUiGui room layer, 2 by kPassView and becomes a kUiRoom one.
  static UiLayerDesc Layer(const char* p_name, int32_t p_space, std::vector<UiNodeDesc> p_children) {
    UiLayerDesc layer;
    layer.name = p_name;
    layer.space = p_space;
    layer.children = std::move(p_children);
    return layer;
  }

  // The file of the layers, and where its chunk's payload starts.
  std::vector<uint8_t> FileOf(const std::vector<UiLayerDesc>& p_layers, size_t* out_payload = nullptr) {
    wad::WadWriter writer;
    wad::AddUiLayers(writer, p_layers);
    const wad::WadFile file = writer.Finish();
    EXPECT_TRUE(file.Ok()) << file.error;
    // The payload begins after the chunk's 8-byte header. Without a "UILR" chunk *out_payload
    // keeps the caller's value.
    for (const wad::ChunkPlace& chunk : file.chunks)
      if (chunk.tag == "UILR" && out_payload) *out_payload = chunk.offset + 8;
    return file.bytes;
  }
  // Reads the chunk of p_bytes that starts at p_payload and runs to the end; "" or the refusal.
  static std::string Read(const std::vector<uint8_t>& p_bytes, size_t p_payload) {
    // The loader gets the whole file beside the payload because the chunk's offsets count from the
    // start of the file, and its texts lie in the string table outside the chunk. p_payload must
    // not be past the end of p_bytes, or the unsigned length below would wrap.
    std::string error;
    platform::ByteReader file(p_bytes.data(), p_bytes.size());
    platform::ByteReader payload = file.SubView(p_payload, p_bytes.size() - p_payload);
    return LoadUILayerChunk(payload, file, &error) ? "" : error;
  }
  // The bytes are gone when this returns, so the layers left in the UiSystem have to stand without
  // them. Tests compare the result with "" so that a refusal prints its message.
  std::string Load(const std::vector<UiLayerDesc>& p_layers) {
    size_t payload = 0;
    const std::vector<uint8_t> bytes = FileOf(p_layers, &payload);
    return Read(bytes, payload);
  }
  static std::vector<UILayer*>& Layers() { return UiSystem::State().layers; }
  // The cast is unchecked: pass only an element known to be a sprite. The lookup goes by element
  // id and can give null, for which the tests check before reading.
  static world::CSpriteElement* SpriteOf(const UILayerElement& p_element) {
    return static_cast<world::CSpriteElement*>(AttachedLayerElement(p_element.element_id));
  }

  layer::CameraSystem m_cameras;  // the room drawing's service slot
  sequence::SequenceSystem m_sequences;
};

// Orders rise by 10 and run on from the layer's own elements into its panel's: three sprites take
// 10, 20 and 30, the panel's two take 40 and 50. The second layer starts again at 10.
TEST_F(UiLayerTest, LayersAttachAtDepthsInChunkOrderWithTheirElementOrders) {
  ASSERT_EQ(Load({Layer("hud", 1, {Sprite(), Sprite(), Sprite(), Panel(10, 10, {Sprite(), Sprite()})}),
                  Layer("map", 2, {Sprite()})}),
            "");
  AttachUILayers();
  ASSERT_EQ(Layers().size(), 2u);
  const world::CLayer* hud = Layers()[0]->RoomLayer();
  const world::CLayer* map = Layers()[1]->RoomLayer();
  ASSERT_NE(hud, nullptr);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(hud->depth, 1);
  EXPECT_EQ(map->depth, 2);
  EXPECT_EQ(hud->kind, world::LayerKind::kUiGui);
  EXPECT_EQ(map->kind, world::LayerKind::kUiRoom);
  std::vector<int32_t> orders;
  for (const auto& element : Layers()[0]->elements) orders.push_back(element->element_order);
  // The panel is child 0 although three sprites stand before it in the descriptor: sprites go into
  // their container's element list and are no nodes of the flex tree.
  FlexNodeInfo* panel = InfoOf(Layers()[0]->node->node.ChildAt(0));
  for (const auto& element : panel->container->elements) orders.push_back(element->element_order);
  EXPECT_EQ(orders, (std::vector<int32_t>{10, 20, 30, 40, 50}));
  EXPECT_EQ(Layers()[1]->elements[0]->element_order, 10);
  // A second room start attaches nothing again.
  AttachUILayers();
  // Three sprites of the layer's own and two of the panel's; attaching twice would have made ten.
  EXPECT_EQ(hud->elements.count, 5);
}

TEST_F(UiLayerTest, EachSpaceIsLaidOutInItsOwnPass) {
  ASSERT_EQ(Load({Layer("gui", 1, {Panel(50, 50)}), Layer("view", 2, {Panel(50, 50)})}), "");
  AttachUILayers();
  FlexNodeInfo* gui = Layers()[0]->node;
  FlexNodeInfo* view = Layers()[1]->node;
  // The root node of a layer has no size of its own, so it takes that of the rectangle its pass is
  // given.
  LayoutUILayersForPass({0, 0, 640, 480}, kPassDisplay);
  EXPECT_EQ(gui->node.Layout().width, 640);
  LayoutUILayersForPass({0, 0, 300, 200}, kPassView);
  LayoutUILayersForPass({0, 0, 320, 240}, kPassView);  // the next view, against its own size
  // The two view passes leave the display layer at 640, while the view layer holds the size of the
  // last pass, 320 x 240, and not the 300 x 200 of the one before.
  EXPECT_EQ(gui->node.Layout().width, 640);
  EXPECT_EQ(view->node.Layout().width, 320);
  EXPECT_EQ(view->node.Layout().height, 240);
}

TEST_F(UiLayerTest, TheLayersOffsetMovesItsElementsButNotItsLayout) {
  ASSERT_EQ(Load({Layer("gui", 1, {Panel(40, 30, {Sprite(3, 4)})})}), "");
  AttachUILayers();
  const script::RValue name = Str("gui");
  // Set before the pass, which carries the offset into the elements' positions: 100 for the layer,
  // 0 for the panel and 3 for the sprite make 103. The nodes' own boxes stay relative to the
  // layer.
  Call("layer_x", {name, Num(100)});
  EXPECT_EQ(Real(Call("layer_get_x", {name})), 100);
  LayoutUILayersForPass({0, 0, 640, 480}, kPassDisplay);
  FlexNodeInfo* panel = InfoOf(Layers()[0]->node->node.ChildAt(0));
  const world::CSpriteElement* sprite = SpriteOf(*panel->container->elements[0]);
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->x, 103);
  EXPECT_EQ(sprite->y, 4);
  EXPECT_EQ(panel->node.Layout().left, 0);
  EXPECT_EQ(Layers()[0]->node->node.Layout().width, 640);
  // The layer's node reaches scripts by the layer's name.
  EXPECT_EQ(script::RefIndex(Call("layer_get_flexpanel_node", {name})), Layers()[0]->node->id);
  EXPECT_TRUE(script::IsUndefined(Call("layer_get_flexpanel_node", {Str("none")})));
}

TEST_F(UiLayerTest, AClippingPanelClipsWhatIsBelowItToItsBoxWithinTheLayers) {
  // Descriptors hold their children by value, so the inner panel is changed through outer.children
  // and not through a separate copy.
  UiNodeDesc outer = Panel(300, 200, {Panel(100, 60, {Sprite()})});
  outer.children[0].clip = true;
  outer.children[0].margins[0] = {-20, kPoints};  // hangs 20 past the layer's left side
  ASSERT_EQ(Load({Layer("gui", 1, {outer})}), "");
  AttachUILayers();
  LayoutUILayersForPass({0, 0, 640, 480}, kPassDisplay);
  // Two steps down from the layer's root: the outer panel, then the clipping one that holds the
  // sprite.
  FlexNodeInfo* inner = InfoOf(InfoOf(Layers()[0]->node->node.ChildAt(0))->node.ChildAt(0));
  const world::CSpriteElement* sprite = SpriteOf(*inner->container->elements[0]);
  ASSERT_NE(sprite, nullptr);
  ASSERT_TRUE(sprite->clip_rect);
  // The panel's rectangle is (-20, 0) to (79, 59); the layer's (0, 0) to (640, 480).
  EXPECT_EQ(*sprite->clip_rect, (world::ElementClipRect{0, 0, 79, 59}));
}

// A tiled sprite's tiling area is its panel's box in whole pixels; a box beyond the 32-bit range
// stops at the range's ends.
TEST_F(UiLayerTest, ATiledSpritesAreaIsItsBoxHeldWithinTheIntegerRange) {
  constexpr int32_t kMost = std::numeric_limits<int32_t>::max();
  constexpr int32_t kLeast = std::numeric_limits<int32_t>::min();
  // The area is left, top, width and height. The panels are 10 high and stack down the layer, so
  // the tops run 0, 10, 20, 30 and 40 in the order of the cases.
  struct Case {
    float width, margin;
    std::array<int32_t, 4> area;
  };
  // The largest int32_t is 2147483647, so widths of 3e9 and 1e30 both stop there. In the last case
  // the left edge at -3e9 stops at the least value and the width of 6e9 at the greatest, each held
  // on its own. C++ leaves a cast of a float outside the integer's range undefined, so the value
  // has to be bounded before it is converted.
  const Case cases[] = {{100, 0, {0, 0, 100, 10}},
                        {3e9f, 0, {0, 10, kMost, 10}},
                        {1e30f, 0, {0, 20, kMost, 10}},
                        {100, -50, {-50, 30, 100, 10}},
                        {6e9f, -3e9f, {kLeast, 40, kMost, 10}}};
  UiLayerDesc gui = Layer("gui", 1, {});
  for (const Case& c : cases) {
    UiNodeDesc tiled = Sprite();
    tiled.tile_horizontal = true;
    // The reference is good only until the next emplace_back, which may move the panels; the
    // margin is therefore set at once.
    UiNodeDesc& panel = gui.children.emplace_back(Panel(c.width, 10, {tiled}));
    panel.margins[0] = {c.margin, kPoints};
  }
  ASSERT_EQ(Load({gui}), "");
  AttachUILayers();
  LayoutUILayersForPass({0, 0, 640, 480}, kPassDisplay);
  for (size_t i = 0; i < std::size(cases); ++i) {
    FlexNodeInfo* box = InfoOf(Layers()[0]->node->node.ChildAt(i));
    const world::CSpriteElement* sprite = SpriteOf(*box->container->elements[0]);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->tiling_area, cases[i].area) << cases[i].width << " " << cases[i].margin;
  }
}

// A wrapping text item's frame width is its wrap limit in whole pixels; one beyond the 32-bit
// range limits as the range's end does, so the text measures as it does in any wide frame (its
// trailing spaces dropped at the wrap).
TEST_F(UiLayerTest, AWrappingTextMeasuresAlikeInAnyFrameWiderThanItsText) {
  gal_test::Renderer renderer("null");
  // Advances: letters 6, space 4; line height 15. Unwrapped, the text measures 20 wide.
  const font_test::FontFile font(*renderer.graphics, {{' ', 4, 0, 0}, {'a', 6, 5, 8}, {'b', 6, 5, 8}}, 15);
  const char* const kText = "ab  ";
  // Two letters of 6. The two trailing spaces of 4 would bring it to 20, so a frame width that
  // failed to act as a wrap limit shows up as 20.
  constexpr float kTrimmed = 12;
  // The first fits an int32_t and sets the expected behaviour; the other three do not fit,
  // infinity among them, and must measure the same.
  const float widths[] = {1000, 3e9f, 1e30f, std::numeric_limits<float>::infinity()};
  UiLayerDesc gui = Layer("gui", 1, {});
  for (const float width : widths) {
    UiNodeDesc text;
    text.type = wad::kUiText;
    text.asset = 0;
    text.text = kText;
    text.wrap = true;
    text.frame_width = width;
    gui.children.push_back(Panel(100, 20, {text}));
  }
  ASSERT_EQ(Load({gui}), "");
  AttachUILayers();
  for (size_t i = 0; i < std::size(widths); ++i) {
    const FlexNodeInfo* box = InfoOf(Layers()[0]->node->node.ChildAt(i));
    // Measured directly, without a layout pass: the panel has a fixed size of 100 x 20, so its box
    // would say nothing about the text's own size.
    const flex::Size size = box->container->elements[0]->Measure(*box, 100, 20);
    EXPECT_EQ(size.width, kTrimmed) << widths[i];
    EXPECT_EQ(size.height, 15) << widths[i];
  }
}

// An element of fixed natural size, for the leaves' measure function.
class FixedElement final : public UILayerElement {
 public:
  void Attach(world::CLayer*, bool) override {}
  // The bounds are ignored on purpose of the test: any fitting to them seen in the results comes
  // from the node's measure function and not from the element.
  flex::Size Measure(const FlexNodeInfo&, float, float) override { return {40, 20}; }
  void ApplyLayout(const FlexNodeInfo&, const UiRect&, const UiRect&, bool) override {}
  void ToStruct(script::RValue*) const override {}
};

TEST_F(UiLayerTest, LeavesTakeTheLargestOfTheirElementsWithinTheModes) {
  FlexNodeInfo* leaf = FlexNodeCreate(std::make_unique<UILayerFlexPanel>());
  leaf->container->elements.push_back(std::make_unique<FixedElement>());
  // Called once the element is in the list, since this is what gives the node its measure
  // function.
  leaf->container->UpdateMeasureFunctions();
  const flex::MeasureFunction measure = leaf->node.GetMeasureFunction();
  ASSERT_NE(measure, nullptr);
  // Exactly overrides the content, so 100 wins over 40. The height's 0 means nothing under
  // Undefined, and the element's 20 comes through.
  const flex::Size exact =
      measure(&leaf->node, 100, flex::MeasureMode::Exactly, 0, flex::MeasureMode::Undefined);
  EXPECT_EQ(exact.width, 100);
  EXPECT_EQ(exact.height, 20);
  // AtMost takes the smaller of content and bound on each axis: 30 of 40 and 30, 20 of 20 and 50.
  const flex::Size bounded =
      measure(&leaf->node, 30, flex::MeasureMode::AtMost, 50, flex::MeasureMode::AtMost);
  EXPECT_EQ(bounded.width, 30);
  EXPECT_EQ(bounded.height, 20);
}

// --- Sequence elements ------------------------------------------------------------------------------

// The room's physics as instance elements reach it: the image scales each instance had when its
// body was made.
class RecordingPhysics final : public world::RoomPhysics {
 public:
  std::unique_ptr<world::RoomPhysicsWorld> MakeWorld(const world::CRoom&) override { return nullptr; }
  void DestroyBody(world::CInstance&) override {}
  // Copies the scales at the moment of the call, so a body made before the instance had its scales
  // would be recorded with the wrong ones.
  void RebuildBody(world::CRoom&, world::CInstance& r_instance) override {
    scales.push_back({r_instance.image_xscale, r_instance.image_yscale});
  }
  bool ReadValue(world::CInstance&, world::PhysicsValue, int32_t, script::RValue*) override { return false; }
  void WriteValue(world::CInstance&, world::PhysicsValue, const script::RValue&) override {}
  void InstanceMoved(world::CInstance&) override {}
  std::vector<std::pair<float, float>> scales;
};

TEST_F(UiLayerTest, InstanceElementsOfAPhysicsRoomGetTheirBodiesWithTheirScales) {
  // Loads the one object that the button's asset 0 names.
  ASSERT_TRUE(LoadObjects({Named("o_button")}));
  UiNodeDesc button;
  button.type = wad::kUiInstance;
  button.asset = 0;
  button.xscale = 2;
  button.yscale = 3;
  ASSERT_EQ(Load({Layer("hud", 1, {Panel(20, 20, {button})})}), "");
  RecordingPhysics physics;
  // The service and the room's physics world must both be in place before the layers attach,
  // because attaching is what creates the instance and asks for its body.
  world::RoomPhysicsService().Install(physics);
  m_room.physics = std::make_unique<world::RoomPhysicsWorld>();
  AttachUILayers();
  // Undone in reverse, the room's world before the service, and both before the local
  // RecordingPhysics goes out of scope. Only its recorded list is read after that.
  m_room.physics.reset();
  world::RoomPhysicsService().Remove();
  // Comparing the whole list also checks that exactly one body was asked for.
  EXPECT_EQ(physics.scales, (std::vector<std::pair<float, float>>{{2.0f, 3.0f}}));
}

class UiSequenceElementTest : public UiLayerTest {
 protected:
  void SetUp() override {
    UiLayerTest::SetUp();
    m_played = sequence::Sequences().CreateSequence();
    // The natural size of 40 x 20 on which the expected scales and the unsized leaf's box below
    // depend.
    m_played->width = 40;
    m_played->height = 20;
  }
  UiNodeDesc SequenceElement() const {
    UiNodeDesc element;
    element.type = wad::kUiSequence;
    element.asset = m_played->index;
    return element;
  }
  // The panel of the first layer's first child, and the layer element of its first element.
  static FlexNodeInfo* FirstPanel() { return InfoOf(Layers()[0]->node->node.ChildAt(0)); }
  // Unchecked like SpriteOf: the element must be a sequence, and null means it is not attached.
  static world::CSequenceElement* PlayedOf(const UILayerElement& p_element) {
    return static_cast<world::CSequenceElement*>(AttachedLayerElement(p_element.element_id));
  }

  sequence::CSequence* m_played = nullptr;
};

TEST_F(UiSequenceElementTest, AChunkSequencePlaysOnTheLayerAndIsPlacedAndStretchedInItsBox) {
  struct Case {
    const char* what;
    // A stretched axis scales by box over natural size: 100 / 40 and 50 / 20 both give 2.5. An
    // axis left alone stays at 1, unless keep_aspect makes it follow the other, as in the
    // width-only case.
    bool stretch_width, stretch_height, keep_aspect;
    // 0 is the top left, 4 the centre and 8 the bottom right of the box.
    int32_t anchor;
    // The anchor's point in the box plus the offset of -4; the sequence's own size is not taken
    // off. The centre gives 50 - 4 = 46 and 25 - 4 = 21. The bottom right counts from the last
    // pixel, so 99 - 4 = 95 and 49 - 4 = 45.
    float x, y, xscale, yscale;  // y within the case's panel
  };
  // Each case's panel is 100 x 50, stacked down the layer; the sequence is 40 x 20, offset by (-4, -4).
  const Case cases[] = {
      {"bottom right, unstretched", false, false, false, 8, 95, 45, 1, 1},
      {"centred, stretched whole", true, true, false, 4, 46, 21, 2.5f, 2.5f},
      {"width only, keeping aspect", true, false, true, 0, -4, -4, 2.5f, 2.5f},
      {"height only", false, true, false, 0, -4, -4, 1, 2.5f},
  };
  std::vector<UiNodeDesc> panels;
  for (const Case& c : cases) {
    UiNodeDesc element = SequenceElement();
    element.x = element.y = -4;
    element.stretch_width = c.stretch_width;
    element.stretch_height = c.stretch_height;
    element.keep_aspect = c.keep_aspect;
    element.anchor = c.anchor;
    element.image_index = 7;  // the head position
    element.image_speed = 0.5f;
    panels.push_back(Panel(100, 50, {element}));
  }
  ASSERT_EQ(Load({Layer("gui", 1, panels)}), "");
  AttachUILayers();
  LayoutUILayersForPass({0, 0, 640, 480}, kPassDisplay);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    const FlexNodeInfo* panel = InfoOf(Layers()[0]->node->node.ChildAt(i));
    world::CSequenceElement* played = PlayedOf(*panel->container->elements[0]);
    ASSERT_NE(played, nullptr);
    EXPECT_EQ(played->sequence_index, m_played->index);
    EXPECT_EQ(played->head_position, 7);
    EXPECT_EQ(played->speed_scale, 0.5f);
    // Numbering runs on from panel to panel, so the single elements of the four panels get 10, 20,
    // 30 and 40.
    EXPECT_EQ(played->order, int32_t(10 * (i + 1)));
    EXPECT_NE(sequence::Sequences().GetSequenceInstance(played->instance_index), nullptr);
    EXPECT_EQ(played->x, c.x);
    // The expected y is within the panel, so the 50-high panels above it are added: the second
    // case gives 21 + 50 = 71.
    EXPECT_EQ(played->y, c.y + 50 * float(i));
    EXPECT_FLOAT_EQ(played->xscale, c.xscale);
    EXPECT_FLOAT_EQ(played->yscale, c.yscale);
    // A moved element is evaluated at the next update even while it is paused.
    EXPECT_NE(played->changed & world::kSequenceChangedPosition, 0u);
  }
}

TEST_F(UiSequenceElementTest, AnUnsizedLeafTakesItsSequencesSize) {
  // Given no lengths, so its size can come only from measuring its sequence element.
  UiNodeDesc leaf;
  leaf.children = {SequenceElement()};
  UiNodeDesc row = Panel(300, 100, {leaf});
  row.container.align_items = 1;     // flex-start: the leaf keeps its own height
  row.container.flex_direction = 2;  // row
  ASSERT_EQ(Load({Layer("gui", 1, {row})}), "");
  AttachUILayers();
  LayoutUILayersForPass({0, 0, 640, 480}, kPassDisplay);
  // In the row, the width is the main axis and is not grown, so it stays 40 rather than filling
  // 300; flex-start keeps the height at 20 rather than 100.
  const flex::LayoutResults& box = InfoOf(FirstPanel()->node.ChildAt(0))->node.Layout();
  EXPECT_EQ(box.width, 40);
  EXPECT_EQ(box.height, 20);
}

TEST_F(UiSequenceElementTest, TheStructFormReadsItsKeysRefusesOthersAndWritesThemBack) {
  const std::string index = std::to_string(m_played->index);
  // The same route a script takes: a struct parsed from JSON is handed to the built-in, and NodeOf
  // turns the returned handle into its node.
  const script::RValue& node =
      Call("flexpanel_create_node",
           {Str(("{\"layerElements\": [{\"type\": \"Sequence\", \"sequenceIndex\": " + index +
                 ", \"sequenceHeadPosition\": 3, \"sequenceScaleX\": 2, \"flexAnchor\": \"MiddleCentre\"}]}")
                    .c_str())});
  const auto& elements = NodeOf(node)->container->elements;
  ASSERT_EQ(elements.size(), 1u);
  const auto* element = dynamic_cast<const UILayerSequenceGraphic*>(elements[0].get());
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->asset, m_played->index);
  // The head position is kept in the frame field. The vertical scale and the colour below are not
  // in the JSON and show the values used when a key is left out.
  EXPECT_EQ(element->frame, 3);
  EXPECT_EQ(element->xscale, 2);
  EXPECT_EQ(element->yscale, 1);
  EXPECT_EQ(element->colour, 0u);
  EXPECT_EQ(element->flex.anchor, Origin::MiddleCentre);
  script::RValue written;
  script::RValueInitUndefined(&written);
  element->ToStruct(&written);
  // Borrowed from written, so it is valid only until the RValueFree below.
  script::VVObjectBase* out = written.pObj;
  EXPECT_EQ(std::string(script::StringText(*out->FindVariableByName("type"))), "Sequence");
  EXPECT_EQ(script::RefIndex(*out->FindVariableByName("sequenceIndex")), m_played->index);
  EXPECT_EQ(script::RValueToReal(*out->FindVariableByName("sequenceHeadPosition")), 3);
  EXPECT_EQ(std::string(script::StringText(*out->FindVariableByName("flexAnchor"))), "MiddleCentre");
  script::RValueFree(&written);

  // Apart from the first, the refused elements all give sequenceIndex, so that the missing key
  // cannot be the error reported in place of the one under test.
  struct Refusal {
    const char* element;
    const char* error;
  };
  const Refusal refusals[] = {
      {R"({"type": "Sequence"})", "Required key 'sequenceIndex' missing in flexpanel struct"},
      {R"({"type": "Sequence", "sequenceIndex": 0, "spriteIndex": 0})",
       "Unknown property 'spriteIndex' in flexpanel element data"},
      {R"({"type": "Sequence", "sequenceIndex": 0, "flexAnchor": "Middle"})",
       "Invalid enum constant 'Middle' in flexpanel struct"},
      {R"({"type": "Seq", "sequenceIndex": 0})",
       "Unknown layer element type 'Seq' in flexpanel element data"},
  };
  for (const Refusal& r : refusals) {
    const std::string json = std::string(R"({"layerElements": [)") + r.element + "]}";
    EXPECT_EQ(Raised([&] { Call("flexpanel_create_node", {Str(json.c_str())}); }), r.error) << r.element;
  }
}

// --- Hostile chunks --------------------------------------------------------------------------------

class UiLayerChunkTest : public UiLayerTest {
 protected:
  // Refused whole means that the message tells of an offset and that no layer and no node stays
  // behind. A chunk that loads fails here too, since its empty message holds no "offset". The
  // UiSystem must hold no layers or nodes before the call.
  void ExpectRefused(const std::vector<uint8_t>& p_bytes, size_t p_payload, const char* p_what) {
    const std::string error = Read(p_bytes, p_payload);
    EXPECT_NE(error.find("offset"), std::string::npos) << p_what << ": " << error;
    EXPECT_TRUE(Layers().empty()) << p_what;
    EXPECT_EQ(UiSystem::State().nodes.Count(), 0) << p_what;
  }
};

TEST_F(UiLayerChunkTest, EveryCutOfTheFileIsRefusedWhole) {
  size_t payload = 0;
  const std::vector<uint8_t> bytes =
      FileOf({Layer("hud", 1, {Panel(10, 10, {Sprite()}), Sprite()}), Layer("map", 2, {})}, &payload);
  // The chunk's records and texts lie in the payload and the string table after it.
  for (size_t end = payload + 4; end < bytes.size(); end += 13) {
    // Steps of 13 leave remainder 1 when divided by 4, so successive cuts fall at a different
    // place within a four-byte word.
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(end));
    ExpectRefused(cut, payload, ("cut at " + std::to_string(end)).c_str());
  }
  // The uncut file loads, which shows that the cuts caused the refusals. It has to come last,
  // because it leaves layers behind that ExpectRefused would count.
  EXPECT_EQ(Read(bytes, payload), "");
}

TEST_F(UiLayerChunkTest, OffsetsCountsAndLoopsThatDoNotFitAreRefused) {
  size_t payload = 0;
  const std::vector<uint8_t> good =
      FileOf({Layer("hud", 1, {Panel(10, 10, {Panel(5, 5, {Sprite()})})})}, &payload);
  // Overwrites four bytes, low byte first, in a copy. Nothing is inserted, so the other offsets
  // stay right and each case has a single wrong value.
  auto patched = [&](size_t p_at, uint32_t p_value) {
    std::vector<uint8_t> bytes = good;
    for (int i = 0; i < 4; ++i) bytes[p_at + size_t(i)] = uint8_t(p_value >> (8 * i));
    return bytes;
  };
  auto word = [&](size_t p_at) {
    return uint32_t(good[p_at]) | uint32_t(good[p_at + 1]) << 8 | uint32_t(good[p_at + 2]) << 16 |
           uint32_t(good[p_at + 3]) << 24;
  };
  // Words of the format used here: the payload holds the layer count, then the first layer's
  // offset. In a layer or panel, +4 is the offset of its properties, +8 its child count and +12
  // its first child's offset. Offsets count from the start of the file, so they index the bytes
  // directly.
  const uint32_t layer = word(payload + 4);
  const uint32_t outer = word(layer + 12);
  const uint32_t inner = word(outer + 12);
  // Four-byte offsets for 0x40000000 layers take 2^32 bytes, which is 0 in 32 bits: a size check
  // whose product wraps would let this count through.
  ExpectRefused(patched(payload, 0x40000000), payload, "a huge layer count");
  ExpectRefused(patched(payload + 4, uint32_t(good.size()) + 100), payload, "a layer past the end");
  ExpectRefused(patched(layer + 8, 0xFFFFFFF0u), payload, "a huge child count");
  // The properties start 8 bytes before the end, so their offset is within the file but the record
  // runs past it. Checking only where it starts is not enough.
  ExpectRefused(patched(layer + 4, uint32_t(good.size()) - 8), payload, "properties past the end");
  // All offsets here are in range; only the loop is wrong, and following it would not end.
  ExpectRefused(patched(outer + 12, outer), payload, "a panel that is its own child");
  // A loop of two steps, outer to inner and back, which comparing a panel only with its direct
  // child would miss.
  ExpectRefused(patched(inner + 12, outer), payload, "a panel whose child is its parent");
  ExpectRefused(patched(inner + 4, 0), payload, "a panel without properties");
}

}  // namespace
}  // namespace ui
