#pragma once
// The fixture skeleton (Skeleton_Fixture.h) read as a skeleton sprite's data, as the game data
// would hand it over: its texts scrambled, one 64 x 64 page.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "runner/sprite/Sprite_Skeleton_Data.h"
#include "tests/support/Skeleton_Fixture.h"

namespace skeleton_fixture {

inline std::unique_ptr<sprite::SkeletonSpriteData> LoadSpriteData() {
  auto data = std::make_unique<sprite::SkeletonSpriteData>();
  std::vector<uint8_t> json(kSkeleton, kSkeleton + std::strlen(kSkeleton));
  std::vector<uint8_t> atlas(kAtlas, kAtlas + std::strlen(kAtlas));
  sprite::ScrambleSkeletonText(json);
  sprite::ScrambleSkeletonText(atlas);
  const sprite::SkeletonPageRecord page{64, 64};
  EXPECT_TRUE(data->LoadFromGameData(json, atlas, {&page, 1}, nullptr)) << data->LastError();
  return data;
}

}  // namespace skeleton_fixture
