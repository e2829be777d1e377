#pragma once
// The fixture skeleton (Skeleton_Fixture.h), or other skeleton and atlas texts, read as a skeleton
// sprite's data, as the game data would hand it over: its texts scrambled, one page (64 x 64
// unless given), bound to the first frame of the sprite when one is given.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "runner/sprite/Sprite_Skeleton_Data.h"
#include "tests/support/Skeleton_Fixture.h"

namespace skeleton_fixture {

inline std::unique_ptr<sprite::SkeletonSpriteData> LoadSpriteData(
    const char* p_json = kSkeleton, const char* p_atlas = kAtlas,
    sprite::SkeletonPageRecord p_page = {64, 64}, const sprite::CSprite* p_sprite = nullptr) {
  auto data = std::make_unique<sprite::SkeletonSpriteData>();
  std::vector<uint8_t> json(p_json, p_json + std::strlen(p_json));
  std::vector<uint8_t> atlas(p_atlas, p_atlas + std::strlen(p_atlas));
  sprite::ScrambleSkeletonText(json);
  sprite::ScrambleSkeletonText(atlas);
  EXPECT_TRUE(data->LoadFromGameData(json, atlas, {&p_page, 1}, p_sprite)) << data->LastError();
  return data;
}

}  // namespace skeleton_fixture
