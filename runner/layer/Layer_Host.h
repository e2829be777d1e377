#pragma once
// The layer subsystem's parts, beside its interface (Layer.h), for the layer's tests, benchmarks
// and fuzz entries that drive them: cameras and their manager, the room's views, layer effects,
// particle types, systems, emitters and assets, the room draw's passes and state, tilemaps, the
// window's view table, the per-element draw of a room's layers with the instances' drawable test
// (which reads the instance's flags) and the text items' drawing. The layer's own sources include
// the part headers they use.
//
// What stands here changes with the drawing's inner workings and the instance's layout: an edit
// recompiles the layer subsystem and the few files that include this header.
//
// Threads: main thread only.

#include "runner/layer/Camera_Main.h"
#include "runner/layer/Camera_Views.h"
#include "runner/layer/Layer.h"
#include "runner/layer/Layer_Effects.h"
#include "runner/layer/Layer_Render.h"
#include "runner/layer/Particle_Assets.h"
#include "runner/layer/Particle_Run.h"
#include "runner/layer/Particle_Sim.h"
#include "runner/layer/Particle_System.h"
#include "runner/layer/Particle_Types.h"
#include "runner/layer/Room_Render.h"
#include "runner/layer/Text_Item_Draw.h"
#include "runner/layer/Tilemap_Main.h"
#include "runner/layer/View_Mapping.h"
