#pragma once
// Sprites: the sprite table (held by the sprites' owner, `SpriteSystem`) and the `CSprite` record with its
// collision masks, as instances and collision read them, the precise tests of a mask against a shape, and the
// sprite drawing built-ins of the drawing group, the run of plain instance draws of one sprite, and the
// skeleton layer's data, its readers, poses and animation state, and the skeleton instances that
// instances show.
//
// Threads: main thread only.

#include "runner/sprite/Skeleton_Animation.h"
#include "runner/sprite/Skeleton_Data.h"
#include "runner/sprite/Sprite_Add.h"
#include "runner/sprite/Sprite_Draw_Builtins.h"
#include "runner/sprite/Sprite_Main.h"
#include "runner/sprite/Sprite_Owner.h"
#include "runner/sprite/Sprite_Skeleton_Data.h"
#include "runner/sprite/Sprite_Skeleton_Draw.h"
#include "runner/sprite/Sprite_Skeleton_Instance.h"
#include "runner/sprite/Sprite_Skeleton_Skin.h"
