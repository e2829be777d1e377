#pragma once
// What the runner asks of the renderer's shaders and fonts: the readers of the shader and font
// chunks, and the files font_add reads (App_Text.cpp).
//
// Threads: main thread only.

#include <cstdint>
#include <string>
#include <vector>

namespace app {

// InitRunner: registers the "SHDR" and "FONT" readers and the font module's load step.
void InstallTextReaders();
// font_add's file by name: the save area, the game's files, then the system font folder by a
// plain file name. False when none can be read.
[[nodiscard]] bool ReadFontFile(const std::string& p_name, std::vector<uint8_t>* out_bytes);

}  // namespace app
