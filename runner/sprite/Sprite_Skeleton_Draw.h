#pragma once
// Drawing skeletons: the geometry writer for a posed skeleton, the bounding polygons as lines,
// and the entries that pose a temporary instance of a skeleton sprite and draw it (at a frame, at
// a time in seconds, or its bounds). Colours are BGR words (red in the low byte), alpha 0..1,
// angles degrees anticlockwise on screen about the skeleton's position.
//
// Threads: main thread only.

#include <cstdint>

#include "runner/sprite/Skeleton_Pose.h"

namespace sprite {

class CSprite;
class SkeletonSpriteData;
class CSkeletonInstance;

// The region and mesh attachments in draw order as triangles of the 24-byte format: vertex
// colour = skeleton x slot x attachment colour x (the word's channels, alpha); a clipping
// attachment clips the slots after it up to its end slot; with skeleton blend modes on, each
// slot's blend mode sets the blend states, which are put back afterwards. Pages without a
// texture draw nothing.
void DrawSkeletonGeometry(const SkeletonSpriteData& p_data, const skel::Skeleton& p_skeleton,
                          uint32_t p_colour, float p_alpha, float p_angle, float p_cx, float p_cy);
// One line in the draw colour: the draw state's line (draw offset added), or with a game shader
// set a line list of two textured vertices on the white texture (u = v = 0, no offset).
void DrawSkeletonLine(float p_x1, float p_y1, float p_x2, float p_y2);
// The bounds' box and every polygon, in the draw colour, line by line.
void DrawSkeletonBounds(const skel::SkeletonBounds& p_bounds);
// p_own (an instance's own skeleton), else a temporary instance, posed at p_frame with the named
// animation and skin (the first animation and the default skin when none is named) and drawn.
void DrawSkeletonSprite(const SkeletonSpriteData& p_data, const char* p_animation, const char* p_skin,
                        float p_frame, float p_x, float p_y, float p_xscale, float p_yscale, float p_angle,
                        uint32_t p_colour, float p_alpha, CSkeletonInstance* p_own, const CSprite* p_sprite);
// The sprite draw of a skeleton sprite: the current skeleton owner's own skeleton when it shows
// p_sprite (its Animation Update event runs, and its bounds are drawn when it asks), else a
// temporary instance in the set-up skin.
void DrawSkeletonForOwner(const SkeletonSpriteData& p_data, float p_frame, float p_x, float p_y,
                          float p_xscale, float p_yscale, float p_angle, uint32_t p_colour, float p_alpha,
                          const CSprite& p_sprite);
// A copy of p_source (what it shows, its mixes and pose), with the named animation and skin,
// posed at p_frame and drawn.
void DrawSkeletonInstanceCopy(const CSkeletonInstance& p_source, const SkeletonSpriteData& p_data,
                              const char* p_animation, const char* p_skin, float p_frame, float p_x,
                              float p_y, float p_xscale, float p_yscale, float p_angle, uint32_t p_colour,
                              float p_alpha);
// The same at a time in seconds, frames counted at the game's speed.
void DrawSkeletonAtTime(const SkeletonSpriteData& p_data, const char* p_animation, const char* p_skin,
                        float p_time, float p_x, float p_y, float p_xscale, float p_yscale, float p_angle,
                        uint32_t p_colour, float p_alpha);
// A temporary instance's bounding polygons at p_frame, in the draw colour.
void DrawSkeletonCollision(const SkeletonSpriteData& p_data, const char* p_animation, float p_frame,
                           float p_x, float p_y, float p_xscale, float p_yscale, float p_angle,
                           const CSprite* p_sprite);

}  // namespace sprite
