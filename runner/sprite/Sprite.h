#pragma once
// Sprites: the sprite table and the `CSprite` record with its collision masks, as instances and
// collision read them, and the precise tests of a mask against a shape.
//
// Threads: main thread only.

#include "runner/sprite/Sprite_Main.h"
