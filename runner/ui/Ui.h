#pragma once
// The UI subsystem as the rest of the runner sees it: its owner (Ui_Owner.h), the flexpanel_*
// built-ins, the reader of the game data's "UILR" chunk, the UI layers' attachment to the first
// room and their layout in the draw, the services it provides the world and the room drawing, and
// what the debugger reads of flex-panel nodes, the debug variable references (Debug_Refs.h) and
// the debug overlay (Debug_Overlay.h).
//
// Threads: main thread only.

#include <cstdint>
#include <span>
#include <string>

#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/ui/Debug_Overlay.h"
#include "runner/ui/Ui_Owner.h"

namespace ui {

// Adds the flexpanel_* built-ins to the built-in table, in their fixed order.
void RegisterFlexpanelBuiltins();
// ref_create (RegisterDebugRefBuiltins) is declared in Debug_Refs.h.
// Adds the debug views' dbg_* built-ins and dbg_add_font_glyphs.
void RegisterDebugViewBuiltins();

// Reads the "UILR" chunk (p_payload inside p_file, whose offsets the records use). A chunk that is
// malformed anywhere builds nothing: false, with what is wrong and where in out_error.
[[nodiscard]] bool LoadUILayerChunk(platform::ByteReader p_payload, platform::ByteReader p_file,
                                    std::string* out_error);

// The debugger's read of a flex-panel node: its struct, or unset for an id of no live node.
void FlexNodeStructForDebugger(int32_t p_id, script::RValue* r_result);
// The element records of the game data's "UILR" chunk, depth first in chunk order (the debugger's
// creation-code listing); empty without the chunk or the subsystem's owner.
[[nodiscard]] std::span<const ChunkElementRecord> ChunkElementRecords();

// Installs the UI layers' providers in the world's and the room drawing's service slots (the
// runner's start-up, with the owner alive), and removes them.
void InstallUiServices();
void RemoveUiServices();

}  // namespace ui
