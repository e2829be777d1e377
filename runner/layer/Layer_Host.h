#pragma once
// The drawing of layers, particles and text items as the sources that draw elements themselves
// see it, beside Layer.h: the per-element draw of a room's layers and the instances' drawable
// test (which reads the instance's flags), the text items' drawing and clip stack.
//
// What stands here changes with the drawing's inner workings and the instance's layout: an edit
// recompiles the layer subsystem and the few files that include this header.
//
// Threads: main thread only.

#include "runner/layer/Layer.h"
#include "runner/layer/Layer_Render.h"
#include "runner/layer/Text_Item_Draw.h"
