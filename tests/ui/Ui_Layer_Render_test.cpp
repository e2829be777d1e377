// A UI layer drawn by the room's draw on llvmpipe and read back: laid out in the GUI pass, its
// sprite element stretched over its panel's box.
#include <optional>

#include "runner/ui/Ui.h"
#include "runner/ui/Ui_Layer.h"
#include "runner/world/World_Host.h"
#include "tests/layer/Render_Fixture.h"
#include "tools/wad/Wad_Ui_Layers.h"

namespace ui {
namespace {

using layer::render_test::kNothing;
using sprite_test::kYellow;

class UiLayerRenderTest : public layer::render_test::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    m_ui.emplace();
    InstallUiServices();
  }
  void TearDown() override {
    RemoveUiServices();
    m_ui.reset();
    RenderTest::TearDown();
  }
  std::optional<UiSystem> m_ui;
};

TEST_F(UiLayerRenderTest, AStretchedSpriteFillsItsCentredPanel) {
  ASSERT_TRUE(f.r.Ready());
  wad::UiNodeDesc sprite;
  sprite.type = wad::kUiSprite;
  sprite.asset = f.Sprite().index;
  sprite.stretch_width = sprite.stretch_height = true;
  wad::UiNodeDesc panel;
  panel.lengths[0] = {16, 1};
  panel.lengths[1] = {8, 1};
  panel.children = {sprite};
  wad::UiLayerDesc gui;
  gui.name = "gui";
  gui.space = kSpaceDisplay;
  gui.container.justify_content = 1;  // centre
  gui.container.align_items = 2;      // centre
  gui.children = {panel};
  wad::WadWriter writer;
  wad::AddUiLayers(writer, {gui});
  const wad::WadFile file = writer.Finish();
  ASSERT_TRUE(file.Ok());
  const platform::ByteReader bytes(file.bytes.data(), file.bytes.size());
  std::string error;
  platform::ByteReader whole = bytes;
  ASSERT_TRUE(LoadUILayerChunk(whole.SubView(file.chunks[0].offset + 8, file.chunks[0].size), bytes, &error))
      << error;
  AttachUILayers();
  Frame();
  // The 64 x 32 window's centre holds the panel: (24, 12) to (39, 19).
  for (const auto& [x, y] : {std::pair{24, 12}, {39, 12}, {24, 19}, {39, 19}, {31, 15}})
    EXPECT_EQ(Pixel(x, y), kYellow) << x << "," << y;
  for (const auto& [x, y] : {std::pair{23, 15}, {40, 15}, {31, 11}, {31, 20}, {2, 2}})
    EXPECT_EQ(Pixel(x, y), kNothing) << x << "," << y;
}

}  // namespace
}  // namespace ui
