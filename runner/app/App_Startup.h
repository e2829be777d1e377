#pragma once
// Start-up and shut-down of one cycle of the restart loop: the early initialisation
// (`InitRunner`), the logged start-up stages (`StartRunner`), the registration of the built-in
// groups, the preparation of the loaded game, the splash, and the shut-down order.
//
// Stages, each logged to the start-up console (silent unless -debugoutput): "Create Error
// Form", the job manager, the game file, "Get Resolution", "Create Window", "Init Graphics",
// "IO Init", "Process Messages", "Splash!", "Start Frame", "Part Create Textures", "Debug Init
// Remote Interface", "VM Init", "Create Load Form", "Do The Work", the game data,
// "Variable_Global_Init()", "PrepareGame()", "Run_Start".
//
// The window comes from the platform's table of backends (runner/platform/Window_System.h); the
// renderer made on it takes its device from the graphics device layer's table (App_Renderer.h).
//
// Threads: main thread only.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "runner/app/App.h"
#include "runner/host/Host.h"

namespace app {

// The compiled game whose link record the loader asks for (kept for every cycle).
void SetCompiledGame(const CompiledGame& p_game);
[[nodiscard]] const CompiledGame& GetCompiledGame();

// What StartRunner ended with.
enum class StartOutcome {
  Started,  // the game runs, or its data could not be loaded or prepared (exit code 1 is set
            // and the running flag stays clear): the cycle goes on to end the game and shut down
  Exit,     // no game file, a file that cannot be walked, no window or no device: the process
            // shuts down and ends with GetHostState().exit_code
};

// Runs the early initialisation. True; a script exception takes the unhandled-exception path.
bool InitRunner();
StartOutcome StartRunner();
// The state dump (App_State_Dump.cpp): the game's state as one JSON object, and its writing as
// a whole file (temporary file and rename); false, with a line on standard error, when it could
// not be written.
[[nodiscard]] std::string StateDumpText();
[[nodiscard]] bool WriteStateDump(const std::string& p_path);
// The file of the dump written after frame p_frame: p_path with "-<frame>" before its extension.
[[nodiscard]] std::string StateDumpPathAt(const std::string& p_path, int64_t p_frame);
// The ledger of built-ins not built yet (App_Builtin_Ledger.cpp, Unbuilt_Builtins.inc).
struct UnbuiltBuiltin {
  const char* name;
  int32_t argument_count;  // -1: variable
  const char* waits_for;   // the section of the design that describes it
  const char* built_by;    // the open issue that builds it; "-" for none yet
};
[[nodiscard]] std::span<const UnbuiltBuiltin> UnbuiltBuiltins();
// The catalogue of every built-in function the design names (Builtin_Catalogue.inc, written by
// scripts/builtin-catalogue): each is registered or waits in the ledger.
struct CatalogueBuiltin {
  const char* name;
  int32_t argument_count;  // -1: variable
  const char* section;     // the section of the design that describes it
};
[[nodiscard]] std::span<const CatalogueBuiltin> BuiltinCatalogue();
// Every registered built-in ("name count", in index order), then every ledger entry ("name count
// unbuilt"), one a line.
[[nodiscard]] std::string BuiltinListText();
[[nodiscard]] bool WriteBuiltinList(const std::string& p_path);
// The game's preparation; false (message shown) when a step failed.
bool PrepareGame();
void Game_Prepare();
void ShutdownRunner();

// Records the checking mode of the grid and vertex built-ins (tsl_release_mode).
void SetBuiltinCheckingMode(int32_t p_mode);
[[nodiscard]] int32_t BuiltinCheckingMode();

// A message in a box over the main window (not headless, and only where the window can show
// one); always on the release console.
void ShowRunnerMessageBox(const char* p_text);

// --- Splash ---------------------------------------------------------------------------------------
inline constexpr int32_t kSplashFrames = 5;
inline constexpr int64_t kSplashFramePauseUs = 500000;

// The rectangle, in fractions of the window (left, top, right, bottom), that shows an image
// keeping its aspect: bars left and right when the window is wider, above and below when the
// image is.
struct SplashRect {
  double left = 0;
  double top = 0;
  double right = 1;
  double bottom = 1;
};
[[nodiscard]] SplashRect FitSplash(int32_t p_window_width, int32_t p_window_height, int32_t p_image_width,
                                   int32_t p_image_height);
// Whether "splash.png" is among the game's files.
[[nodiscard]] bool SplashAvailable();
// Splash frame p_frame: "splash.png" (read and made a texture on the first call) fitted into the
// window by FitSplash, one white quad into the vertex batch under a window-sized orthographic
// projection; nothing without the file, a renderer or an image that decodes. -1 frees the bytes
// and the texture.
void ShowSplash(int32_t p_frame);

}  // namespace app
