#pragma once
// The demo game's data file, built from the asset manifest (game/assets/) and the name table of
// the compiled game (game/Name_Table.h), so that the data and the code cannot disagree:
//
//   GEN8  the general settings; the room order starts with the manifest's start room
//   OPTN  the default options with integer collisions (boxes are inclusive pixel ranges)
//   CODE  one entry per compiled function, in code-index order, named as the name table says,
//         without bytecode (the compiled functions stand in for it)
//   SCPT  one script per script function, named by its code name, with its code index
//   GLOB  the code indices of the script assets' top levels, in code-index order
//   OBJT  every object of the manifest (placeholders included) with its parent and flags; its
//         events are the name table's object events that name it
//   ROOM  every room of the manifest; the start room holds `o_control` and then `o_input`, and a
//         room's creation code is the name table's room creation code that names it; a room's
//         layers are the manifest's layers of it (a tilemap's cells a drawn sea floor, a
//         particles layer one particle-system element at the room's bottom centre)
//   PSEM  the emitters of the manifest's particle systems, designed by each system's role
//   PSYS  every particle system of the manifest, listing its emitters
//   TXTR  one texture page of procedurally drawn placeholder art (Demo_Art.h)
//   TPAG  one entry on that page per sprite of the manifest, in sprite-index order
//   SHDR  the manifest's shaders, one slot each (Demo_Shaders.h), then the placeholder filters'
//   SOND, AGRP, AUDO  the manifest's sounds, the audio groups and group 0's sound data
//         (Demo_Sounds.h); the other groups' data goes into the audio group files given back
//   ACRV, SEQN, UILR  the showcase room's curve, sequence and UI layer (Demo_Showcase.h)
//   STRG  the texts
//
// Building fails (an error text, no bytes) when the name table names an object or room that the
// manifest lacks; a manifest without `o_control` or `o_input` does not compile.

#include <vector>

#include "tools/demo/Demo_Sounds.h"
#include "tools/wad/Wad_Writer.h"

namespace demo {

[[nodiscard]] wad::WadFile BuildDemoFile(std::vector<AudioGroupFile>* out_groups);

}  // namespace demo
