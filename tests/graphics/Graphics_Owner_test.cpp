// The graphics owner: it holds the renderer from Create to Destroy (or to its own end), it is
// needed before a renderer can be made, and a second one is refused.
#include <gtest/gtest.h>

#include "runner/graphics/Graphics.h"

namespace graphics {
namespace {

TEST(GraphicsOwner, TheRendererLivesInTheOwnerAndGoesWithIt) {
  EXPECT_EQ(Graphics::Get(), nullptr);
  {
    const GraphicsSystem owner;
    EXPECT_EQ(Graphics::Get(), nullptr) << "a new owner has no renderer";
    Graphics& renderer = Graphics::Create();
    EXPECT_EQ(Graphics::Get(), &renderer);
    Graphics::Destroy();
    EXPECT_EQ(Graphics::Get(), nullptr);
    Graphics::Create();  // left for the owner to free
  }
  EXPECT_EQ(Graphics::Get(), nullptr);
  Graphics::Destroy();  // nothing without an owner
}

TEST(GraphicsOwnerDeathTest, ARendererNeedsAnOwnerAndAnOwnerIsMadeOnce) {
  EXPECT_DEATH(Graphics::Create(), "the graphics subsystem is used before its owner is made");
  EXPECT_DEATH(
      {
        const GraphicsSystem first;
        const GraphicsSystem second;
      },
      "the graphics subsystem's owner exists already");
}

}  // namespace
}  // namespace graphics
