#pragma once
// The world: object definitions, instances and their life cycle, the event types, events and
// their dispatch, the per-event object lists and the phases of the step, random numbers, rooms
// with their table, order and flow, the game's classic state, iteration over instances and
// `with`, bounding boxes, the spatial index and the collision pass. It offers readers of the
// object and room records (the runner's start-up registers them with the loader) and hooks the
// frame calls. The collision queries, motion planning and its grids, the spatial tree and tile
// collision stay behind it: only the world's own sources include them.
//
// Invariants: the game is always in one live room; instances are reached by id through the id
// map and the room owns them; an event runs only on an instance that is live and existed before
// the step began; a malformed object or room record changes nothing.
//
// Threads: main thread only (the collector thread may free an instance nothing reaches).

#include "runner/world/Asset_Tags.h"
#include "runner/world/Background_Table.h"
#include "runner/world/Event_Class.h"
#include "runner/world/Event_Dispatch.h"
#include "runner/world/Event_Names.h"
#include "runner/world/Event_Types.h"
#include "runner/world/Game_Save.h"
#include "runner/world/Game_State.h"
#include "runner/world/Highscore_Table.h"
#include "runner/world/Instance_Class.h"
#include "runner/world/Instance_Commands.h"
#include "runner/world/Instance_Iterator.h"
#include "runner/world/Language_Table.h"
#include "runner/world/Layer_Types.h"
#include "runner/world/Object_Class.h"
#include "runner/world/Object_Lists.h"
#include "runner/world/Path_Class.h"
#include "runner/world/Random_Numbers.h"
#include "runner/world/Room_Flow.h"
#include "runner/world/Room_Layers.h"
#include "runner/world/Room_Main.h"
#include "runner/world/Room_Table.h"
#include "runner/world/Spatial_Index.h"
#include "runner/world/Step_Phases.h"
#include "runner/world/Time_Source.h"
#include "runner/world/Timeline.h"
#include "runner/world/With_Iterator.h"
#include "runner/world/World_Builtins.h"
#include "runner/world/World_Owner.h"
#include "runner/world/World_Services.h"
