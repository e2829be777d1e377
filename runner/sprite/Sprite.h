#pragma once
// The sprite interface other subsystems call: the sprites' owner (`SpriteSystem`, Sprite_Owner.h)
// and the sprite table, the `CSprite` record with its collision masks as instances and collision
// read them, the precise tests of a mask against a shape and the renderer's frame source
// (Sprite_Main.h, with the vector data a record holds, Sprite_Vector.h); run-time sprites (Sprite_Add.h); the
// drawing group's built-ins (Sprite_Draw_Builtins.h); the skeleton layer's data, animation state and the
// skeleton instances that instances show (Skeleton_Data.h, Skeleton_Animation.h, Sprite_Skeleton_Data.h,
// Sprite_Skeleton_Draw.h, Sprite_Skeleton_Instance.h). Of other subsystems it reaches the renderer's
// interface (Graphics.h) and platform's service slot, owner shape and overlay masks, not the script runtime.
//
// The sprite's parts stay in their own headers for its sources and tests: nine slices, shapes, the load
// queue, poses and the skeleton file reader. Beside this header, two are public: the run of plain instance
// draws (Sprite_Instance_Run.h) and the run-time skins, which are collected script objects
// (Sprite_Skeleton_Skin.h).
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
