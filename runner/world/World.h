#pragma once
// The world as other subsystems and the game's code call it: object definitions and their
// per-event lists, the event types, events and their dispatch, instances by reference (`CInstance`
// is declared here, with its flag bits and path state; its fields are in World_Host.h), the
// instance commands and iteration over
// instances and `with`, random numbers, rooms with their table, order, layers and flow, the game's
// classic state and saves, bounding boxes, the spatial index, timelines and paths, the world's
// built-ins and services. The collision queries, motion planning and its grids, the spatial tree
// and tile collision stay behind it: only the world's own sources include them.
//
// What the instance's fields, the step's phases and the world's owner hold is in World_Host.h,
// for the frame, the start-up and the sources that read or write an instance's fields: an edit of
// them recompiles those and the world, not every user of rooms and objects. The owner alone
// (World_Owner.h) serves what holds the world without reaching into it (the runner's state).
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
#include "runner/world/Instance_Access.h"
#include "runner/world/Instance_Commands.h"
#include "runner/world/Instance_Iterator.h"
#include "runner/world/Instance_State.h"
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
#include "runner/world/Time_Source.h"
#include "runner/world/Timeline.h"
#include "runner/world/With_Iterator.h"
#include "runner/world/World_Builtins.h"
#include "runner/world/World_Services.h"

namespace world {
class CInstance;
}  // namespace world
