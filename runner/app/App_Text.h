#pragma once
// What the runner asks of the renderer's shaders and fonts: the readers of the shader and font
// chunks (App_Text.cpp).
//
// Threads: main thread only.

#include <cstdint>
#include <string>
#include <vector>

namespace app {

// InitRunner: registers the "SHDR" and "FONT" readers and the font module's load step.
void InstallTextReaders();

}  // namespace app
