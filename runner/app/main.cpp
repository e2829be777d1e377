// The runner executable, carrying the compiled game: the game data's code names bind to the
// game's functions when the data file is loaded.

#include "game/Name_Table.h"
#include "runner/app/App.h"

int main(int argc, char** argv) {
  return app::RunnerMain(argc, argv, app::CompiledGame{.fill_link_record = &game::FillLinkRecord});
}
